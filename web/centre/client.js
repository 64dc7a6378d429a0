// The device's side of the care centre (boralmi-centre, docs/CENTRE.md): the
// tablet joins a centre with a code, matches its players to the centre's
// participants, and hands the centre every committed row of a matched player,
// in batches, until the centre confirms it. The game plays and keeps its rows
// exactly as without a centre: this client only reads the log store's records
// (through the store: each row as it is committed, and a matched player's
// records, which the store reads from IndexedDB whether or not the player's
// logs are in memory) and keeps what it needs beside them in a database
// of its own ("boralmi-centre"): the device (the centre's address, its token,
// the device's name), each player's participant, and a mark for each row the
// centre has answered (held, or refused with its reason). A row is never
// deleted because it was sent.
//
// A row's record id at the centre is the digest of its log and its bytes: the
// same row has the same id on every device, so rows that a backup brought from
// another tablet (which the store gives new ids of its own) are the ones the
// centre holds already, and a game moved to another player moves there too.
// The logs' rows carry their times to the second (answers their answer time to
// the millisecond too): two people's rows are alike only when their games
// began and ended in the same seconds with the same counts.
//
// The client words nothing: every text comes from the game's text table
// through `pageText`.
import { sha256 } from './sha256.js';

const DB_NAME = 'boralmi-centre';
const DEVICE = 'device';    // key 'device': {address, token, name, id, connected}
const PLAYERS = 'players';  // player id -> {participant: the centre's id, or null: kept on this device}
const MARKS = 'marks';      // record id -> {participant, state: 'held' | 'refused', reason}
const LOGS = ['sessions', 'answers'];  // the centre's names of the store's logs, in the store's order
const BATCH = 500;
const FIRST_PAUSE_MS = 2000;
const LONGEST_PAUSE_MS = 5 * 60 * 1000;
const CALL_TIMEOUT_MS = 15000;
const PAST_TIMEOUT_MS = 5000;
const PAST_GAMES = 60;
const CODE = /^[0-9]{6}$/;

// A call that did not reach the centre: no answer, a timeout, a 5xx.
class Unreachable extends Error {}
// The centre's answer to a call it refused: its status and {error, message}.
class Refusal extends Error {
  constructor(status, body) {
    super(`${status} ${body && body.error}`);
    this.status = status;
    this.body = body || {};
  }
}

const request = (req) => new Promise((resolve, reject) => {
  req.onsuccess = () => resolve(req.result);
  req.onerror = () => reject(req.error);
});
const done = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = () => resolve();
  tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
});

function openOwn() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB_NAME, 1);
    req.onupgradeneeded = () => {
      for (const name of [DEVICE, PLAYERS, MARKS]) req.result.createObjectStore(name);
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// "{}" in a text, each in turn, by `values`.
export const fill = (text, ...values) => values.reduce((t, v) => t.replace('{}', String(v)), text);

// The player whose log folder is `folder` ('…/players/<id>'), or '' for none.
const playerOfFolder = (folder) => {
  const m = /\/players\/([A-Za-z0-9_-]{1,40})$/.exec(folder || '');
  return m ? m[1] : '';
};

const sameCode = (a, b) => a !== '' && a.toLowerCase() === b.toLowerCase();

export class CentreClient {
  // `logs` the log store (storage.js), `pageText(key)` a text of the game's
  // table, `ask({title, body, choices})` a question to the one at the tablet
  // (resolves to the value of the choice, 'cancel' for none), `changed()`
  // called when what the menu says about the centre changes.
  constructor({ logs, pageText, ask, changed }) {
    this.logs = logs;
    this.pageText = pageText;
    this.ask = ask;
    this.changed = changed;
    this.db = null;
    this.device = null;
    this.players = new Map();
    this.marks = new Map();
    this.ids = [new Map(), new Map()];  // per log: row -> record id
    this.waiting = 0;
    this.busy = null;       // the sending under way
    this.again = false;     // asked to send while sending
    this.participantsDue = true;
    this.failures = 0;
    this.timer = 0;
    this.batch = BATCH;
    this.asking = false;
  }

  // Reads what the device keeps of its centre; a device that never joined one
  // has no database of it (it is made on joining).
  async start() {
    try {
      const databases = typeof indexedDB.databases === 'function' ? await indexedDB.databases() : null;
      if (!databases || databases.some((d) => d.name === DB_NAME)) await this.load();
    } catch (e) {
      console.warn(`centre: no storage of its own: ${(e && e.message) || e}`);
      this.db = null;
    }
    this.logs.onCommitted(() => this.send());
    // A backup loaded, or a game given to another player.
    window.addEventListener('tavunrowsmerged', () => this.send());
    window.addEventListener('online', () => {
      this.failures = 0;
      this.participantsDue = true;
      this.hello();
    });
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') this.send();
    });
    this.changed();
    this.hello();
  }

  async load() {
    this.db = await openOwn();
    const tx = this.db.transaction([DEVICE, PLAYERS, MARKS], 'readonly');
    const device = request(tx.objectStore(DEVICE).get(DEVICE));
    const read = (name) => Promise.all([request(tx.objectStore(name).getAllKeys()),
                                        request(tx.objectStore(name).getAll())]);
    const [[playerKeys, playerValues], [markKeys, markValues]] = await Promise.all([read(PLAYERS), read(MARKS)]);
    this.device = (await device) || null;
    playerKeys.forEach((key, i) => this.players.set(key, playerValues[i]));
    markKeys.forEach((key, i) => this.marks.set(key, markValues[i]));
  }

  joined() {
    return Boolean(this.device && this.device.token);
  }

  connected() {
    return this.joined() && this.device.connected !== false;
  }

  // The menu's line naming the centre, and its status line ('' when the device never joined one).
  connectionLine() {
    if (!this.joined()) return '';
    return this.connected() ? fill(this.pageText('centre_connected'), this.device.name) :
      this.pageText('centre_no_longer');
  }

  statusLine() {
    if (!this.joined()) return '';
    return this.waiting > 0 ? fill(this.pageText('centre_waiting'), this.waiting) : this.pageText('centre_all_sent');
  }

  // The address the page came from, when the page came from a centre (it
  // answers the device API there); '' otherwise.
  async ownCentre() {
    if (!/^https?:$/.test(window.location.protocol)) return '';
    try {
      const answer = await this.call('POST', '/api/device/hello', {}, { base: window.location.origin, token: '' });
      return answer ? window.location.origin : '';
    } catch (e) {
      return e instanceof Refusal && e.status === 401 && e.body.error === 'no_token' ? window.location.origin : '';
    }
  }

  // One call of the device API: the answer's JSON, or a Refusal, or Unreachable.
  async call(method, route, body, { base = this.device && this.device.address, token = this.device && this.device.token,
    timeout = CALL_TIMEOUT_MS } = {}) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), timeout);
    let response;
    let answer;
    try {
      response = await fetch(new URL(route, base), {
        method,
        headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: abort.signal,
        cache: 'no-store',
      });
      answer = await response.json().catch(() => null);
    } catch (e) {
      throw new Unreachable((e && e.message) || String(e));
    } finally {
      clearTimeout(timer);
    }
    if (response.status >= 500) throw new Unreachable(`${response.status}`);
    if (!response.ok) throw new Refusal(response.status, answer);
    return answer || {};
  }

  // Joins the centre at `address` with `code`: '' when joined, else the text
  // that says why not.
  async join(address, code) {
    if (!this.db) {
      try {
        this.db = await openOwn();
      } catch {
        return this.pageText('centre_unreachable');
      }
    }
    let base;
    try {
      base = new URL(address.trim());
      if (base.protocol !== 'http:' && base.protocol !== 'https:') throw new Error(address);
    } catch {
      return this.pageText('centre_address_form');
    }
    if (!CODE.test(code.trim())) return this.pageText('centre_code_form');
    let answer;
    try {
      answer = await this.call('POST', '/api/device/join', { code: code.trim() }, { base: base.origin, token: '' });
    } catch (e) {
      if (e instanceof Refusal && typeof e.body.message === 'string') return e.body.message;
      return this.pageText('centre_unreachable');
    }
    // A new centre, or this one again as a new device: every row goes again.
    this.device = { address: base.origin, token: answer.token, name: answer.device.name, id: answer.device.id,
      connected: true };
    this.players = new Map();
    this.marks = new Map();
    const tx = this.db.transaction([DEVICE, PLAYERS, MARKS], 'readwrite');
    tx.objectStore(PLAYERS).clear();
    tx.objectStore(MARKS).clear();
    tx.objectStore(DEVICE).put(this.device, DEVICE);
    await done(tx);
    this.failures = 0;
    this.changed();
    return '';
  }

  // After joining: asks about each player of the device, then sends.
  async afterJoin() {
    try {
      await this.matchPlayers(true);
    } catch {
      // The centre went away meanwhile: the players not asked about yet are asked when it is back.
      this.participantsDue = true;
    }
    return this.send();
  }

  async keepPlayer(player, participant) {
    this.players.set(player, { participant });
    const tx = this.db.transaction([PLAYERS], 'readwrite');
    tx.objectStore(PLAYERS).put({ participant }, player);
    await done(tx);
  }

  // Every player of the device gets a participant or stays on the device,
  // asked (on joining, and for a player the centre refuses by its name or
  // code); a player made here while joined becomes a participant. The
  // centre's participants that the device lacks become its players.
  async matchPlayers(joining) {
    const { participants } = await this.call('GET', '/api/device/participants');
    const taken = () => new Set([...this.players.values()].map((p) => p.participant).filter((p) => p !== null));
    for (const player of this.logs.devicePlayers()) {
      if (this.players.has(player.id)) continue;
      const free = participants.filter((p) => !taken().has(p.id));
      const candidate = free.find((p) => sameCode(player.code, p.code)) || free.find((p) => p.name === player.name);
      if (!joining && !candidate) {
        await this.keepPlayer(player.id, await this.makeParticipant(player, participants));
        continue;
      }
      await this.keepPlayer(player.id, await this.askAbout(player, candidate, participants));
    }
    const have = taken();
    const cards = participants.filter((p) => !have.has(p.id)).map((p) => ({
      id: this.logs.newPlayerId(), name: p.name, code: p.code, created: localTime(new Date()), participant: p.id,
    }));
    this.logs.addPlayers(cards.map(({ id, name, code, created }) => ({ id, name, code, created })));
    for (const card of cards) await this.keepPlayer(card.id, card.participant);
    this.participantsDue = false;
  }

  // What the one at the tablet says of `player`: the candidate's id, a new
  // participant's id, or null (kept on the device).
  async askAbout(player, candidate, participants) {
    const who = (p) => (p.code ? `${p.name}(${p.code})` : p.name);
    this.asking = true;
    try {
      if (candidate) {
        const answer = await this.ask({
          title: fill(this.pageText('centre_same_title'), who(player), who(candidate)),
          body: this.pageText('centre_same_body'),
          choices: [{ value: 'same', label: this.pageText('centre_same') }, { value: 'new', label: this.pageText('centre_new') },
            { value: 'keep', label: this.pageText('centre_keep') }],
        });
        if (answer === 'same') return candidate.id;
        if (answer !== 'new') return null;
      } else {
        const answer = await this.ask({
          title: fill(this.pageText('centre_add_title'), who(player)),
          body: this.pageText('centre_add_body'),
          choices: [{ value: 'add', label: this.pageText('centre_add') }, { value: 'keep', label: this.pageText('centre_keep') }],
        });
        if (answer !== 'add') return null;
      }
    } finally {
      this.asking = false;
    }
    return this.makeParticipant(player, participants, true);
  }

  // A new participant for `player`: its id; null when the centre refuses the
  // name or code and the question (asked unless `asked`) leaves the player here.
  async makeParticipant(player, participants, asked = false) {
    try {
      const { participant } = await this.call('POST', '/api/device/participants', { name: player.name, code: player.code });
      participants.push(participant);
      return participant.id;
    } catch (e) {
      if (!(e instanceof Refusal)) throw e;
      if (e.status === 409 && !asked) {
        const candidate = participants.find((p) => sameCode(player.code, p.code)) ||
          participants.find((p) => p.name === player.name);
        if (candidate) return this.askAbout(player, candidate, participants);
      }
      console.warn(`centre: participant refused: ${e.message}`);
      return null;
    }
  }

  // A row's record id: the same row has the same id on every device.
  recordId(kind, row) {
    let id = this.ids[kind].get(row);
    if (!id) {
      id = `h${sha256(`${LOGS[kind]}\n${row}`)}`;
      this.ids[kind].set(row, id);
    }
    return id;
  }

  // The rows the centre has not answered, of the players matched to a participant, oldest first.
  async unsent() {
    const session = window.__tavunSessionLog;
    if (!session || this.logs.state() !== 1) return null;
    const files = [session.fileName, session.answers.fileName];
    const rows = [];
    const seen = new Set();
    for (const [player, match] of this.players) {
      if (match.participant === null) continue;
      const stored = await this.logs.readPlayerRows(player);
      files.forEach((file, kind) => {
        for (const row of stored.get(file) || []) {
          if (typeof row !== 'string') continue;
          const id = this.recordId(kind, row);
          const mark = this.marks.get(id);
          if ((mark && mark.participant === match.participant) || seen.has(id)) continue;
          seen.add(id);
          rows.push({ record_id: id, log: LOGS[kind], participant: match.participant, row });
        }
      });
    }
    return rows;
  }

  setWaiting(n) {
    if (n === this.waiting) return;
    this.waiting = n;
    this.changed();
  }

  // Tells the centre the device is there (at the page's start and when it comes online), then sends.
  async hello() {
    if (!this.connected()) return;
    const rows = await this.unsent().catch(() => null);
    if (rows) this.setWaiting(rows.length);
    try {
      await this.call('POST', '/api/device/hello', { waiting: this.waiting });
    } catch (e) {
      if (this.refused(e)) return;
    }
    this.send();
  }

  // Sends what waits, one batch at a time; asked again while sending, sends again after.
  send() {
    if (this.busy) {
      this.again = true;
      return this.busy;
    }
    if (!this.db) return Promise.resolve();
    if (!this.connected()) {
      // Disconnected: nothing goes, and the menu still counts what waits.
      if (this.joined()) this.unsent().then((rows) => rows && this.setWaiting(rows.length), () => {});
      return Promise.resolve();
    }
    clearTimeout(this.timer);
    this.busy = this.sendAll().finally(() => {
      this.busy = null;
      if (this.again) {
        this.again = false;
        this.send();
      }
    });
    return this.busy;
  }

  async sendAll() {
    try {
      if (this.participantsDue || this.logs.devicePlayers().some((p) => !this.players.has(p.id))) {
        if (!this.asking) await this.matchPlayers(false);
      }
      for (;;) {
        const rows = await this.unsent();
        if (rows === null) return;
        this.setWaiting(rows.length);
        if (rows.length === 0) break;
        const batch = rows.slice(0, this.batch);
        const answer = await this.call('POST', '/api/device/rows', { waiting: rows.length, rows: batch });
        if (!(await this.take(batch, answer))) throw new Error('the centre answered none of the batch');
      }
      this.failures = 0;
    } catch (e) {
      if (!this.refused(e)) this.later();
    }
  }

  // Marks what the centre answered of `batch`: whether it answered any.
  async take(batch, answer) {
    const participants = new Map(batch.map((row) => [row.record_id, row.participant]));
    const marks = [];
    for (const id of Array.isArray(answer.held) ? answer.held : []) {
      if (participants.has(id)) marks.push([id, { participant: participants.get(id), state: 'held' }]);
    }
    for (const refusal of Array.isArray(answer.refused) ? answer.refused : []) {
      if (!refusal || !participants.has(refusal.record_id)) continue;
      marks.push([refusal.record_id, { participant: participants.get(refusal.record_id), state: 'refused',
        reason: String(refusal.reason || '') }]);
    }
    if (marks.length === 0) return false;
    const tx = this.db.transaction([MARKS], 'readwrite');
    for (const [id, mark] of marks) tx.objectStore(MARKS).put(mark, id);
    await done(tx);
    for (const [id, mark] of marks) this.marks.set(id, mark);
    return true;
  }

  // What a refusal means for sending: whether it was one (else the centre was not reached).
  refused(e) {
    if (!(e instanceof Refusal)) {
      if (!(e instanceof Unreachable)) console.warn(`centre: ${(e && e.message) || e}`);
      return false;
    }
    if (e.status === 401) {
      // Disconnected by the worker, or a token the centre does not know: the rows wait here.
      this.device = { ...this.device, connected: false };
      const tx = this.db.transaction([DEVICE], 'readwrite');
      tx.objectStore(DEVICE).put(this.device, DEVICE);
      this.changed();
      return true;
    }
    if (e.status === 413) {
      this.batch = Math.max(1, Math.floor(this.batch / 2));
      setTimeout(() => this.send(), 0);
      return true;
    }
    console.warn(`centre: the centre refused a call: ${e.message}`);
    this.later();
    return true;
  }

  // Tries again after a pause that grows while the centre cannot be reached.
  later() {
    this.failures++;
    const pause = Math.min(FIRST_PAUSE_MS * 2 ** (this.failures - 1), LONGEST_PAUSE_MS) * (0.9 + Math.random() * 0.2);
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.send(), pause);
  }

  // Before the past games of the player whose log folder is `folder`: their
  // rows of the other devices, from the centre, lent to the files the games
  // are read from. Resolves to whether the centre was asked and did not answer.
  async pastGames(folder) {
    const player = playerOfFolder(folder);
    const match = player ? this.players.get(player) : undefined;
    if (!this.connected() || !match || match.participant === null) {
      if (player) this.logs.lend(folder, null);
      return false;
    }
    let answer;
    try {
      answer = await this.call('GET', `/api/device/participants/${match.participant}/rows?games=${PAST_GAMES}`,
        undefined, { timeout: PAST_TIMEOUT_MS });
    } catch (e) {
      this.logs.lend(folder, null);
      if (e instanceof Refusal) this.refused(e);
      return true;
    }
    // The device's own rows win: the centre's copies of them are left out.
    this.logs.lend(folder, null);
    const session = window.__tavunSessionLog.of(folder);
    const own = [session, session.answers].map((log) => new Set(this.logs.splitRecords(log.read() || '').records));
    this.logs.lend(folder, LOGS.map((name, kind) => (Array.isArray(answer[name]) ? answer[name] : [])
      .filter((r) => r && typeof r.row === 'string' && !own[kind].has(r.row)).map((r) => r.row)));
    return false;
  }
}

// A local time as the logs write it.
function localTime(d) {
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}:` +
    `${two(d.getSeconds())}`;
}
