// The device's backup, and loading one (or a log of the first version).
import { isGameRow, parseRecord } from './csv.js';
import { BACKUP_FORMAT, PLAYERS, PLAYER_CARD, PLAYER_ID, PLAYER_LIST } from './keys.js';
import { keepFiles } from './player_files.js';
import { folderOf, isLoaded, kindOf, logsOf, mergeRows, playerAt, readPlayerRows, refresh, store, storedPlayers, tell }
  from './records.js';
import { TEXTS } from './texts.js';

// A player id of the forms the program makes (its folder's name).
export const GAME_PLAYER_ID = PLAYER_ID;

// The text of a file in the memory file system read as JSON, or null.
export function readJson(path) {
  const bytes = store.files.read(path);
  try {
    return bytes ? JSON.parse(new TextDecoder().decode(bytes)) : null;
  } catch {
    return null;
  }
}

// A player as the program writes them; their order of levels ("levels") only
// where it is the adaptive one, as the program writes it.
export const playerOf = (p) => (p && typeof p.id === 'string' && GAME_PLAYER_ID.test(p.id) && typeof p.name === 'string' &&
  p.name.trim() !== '' ? { id: p.id, name: p.name, code: typeof p.code === 'string' ? p.code : '',
  created: typeof p.created === 'string' ? p.created : '', ...(p.levels === 'adaptive' ? { levels: 'adaptive' } : {}) } : null);

// The device's players as the program lists them: those of its list, then
// those whose own file says they are on it that the list lacks.
export function devicePlayers() {
  const dir = `${store.dir}/${PLAYERS}`;
  const players = [];
  const take = (p) => {
    const player = playerOf(p);
    if (player && !players.some((other) => other.id === player.id)) players.push(player);
  };
  const list = readJson(`${dir}/${PLAYER_LIST}`);
  if (list && Array.isArray(list.players)) list.players.forEach(take);
  const cards = [];
  for (const path of store.files.list(dir)) {
    const parts = path.slice(dir.length + 1).split('/');
    if (parts.length !== 2 || parts[1] !== PLAYER_CARD) continue;
    const card = readJson(path);
    if (card && card.id === parts[0] && card.removed !== true) cards.push(card);
  }
  cards.sort((a, b) => (String(a.created) < String(b.created) ? -1 : String(a.created) > String(b.created) ? 1 : 0));
  cards.forEach(take);
  return players;
}

// A new player id, as the program draws them (the crypto random), that no
// player of this device has, on the list or off it.
export function newPlayerId() {
  for (;;) {
    const bytes = crypto.getRandomValues(new Uint8Array(8));
    const id = `p${[...bytes].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
    if (!store.files.list(folderOf(id)).length && !store.players.has(id)) return id;
  }
}

// Players new here ({id, name, code, created}) join the list: the program
// reads their own files when it next shows its players.
export function addPlayers(cards) {
  for (const card of cards) {
    const dir = `${folderOf(card.id)}`;
    store.files.mkdirTree(dir);
    store.files.write(`${dir}/${PLAYER_CARD}`, `${JSON.stringify({ ...card, removed: false })}\n`);
  }
  if (cards.length) keepFiles(`${store.dir}/${PLAYERS}`);
}

// The device's backup: its players' list, and every log of every player
// (the unnamed player's, and those of players taken off the list), each
// row that waits for the store marked by its place in `waiting`.
export async function backupText() {
  const players = devicePlayers();
  const logs = [];
  const held = [...store.players.keys()].filter(isLoaded);
  // The index names the named players only: the unnamed player is read too.
  const others = ['', ...(await storedPlayers())].filter((player) => !held.includes(player));
  for (const player of held) {
    for (const log of logsOf(player)) {
      if (log.items.length === 0) continue;
      const entry = { player, file: log.file, header: log.header, rows: log.items.map((item) => item.row) };
      const waiting = log.items.flatMap((item, i) => (item.key === null ? [i] : []));
      if (waiting.length) entry.waiting = waiting;
      logs.push(JSON.stringify(entry));
    }
  }
  // The others' records one player at a time, each read a task of its own;
  // the status line counts the players read.
  const total = held.length + others.length;
  try {
    for (const [i, player] of others.entries()) {
      store.reading = { total, read: held.length + i };
      tell();
      const rows = await readPlayerRows(player);
      store.kinds.forEach(({ file, header }) => {
        if (rows.get(file).length) logs.push(JSON.stringify({ player, file, header, rows: rows.get(file) }));
      });
    }
  } finally {
    if (store.reading) {
      store.reading = null;
      tell();
    }
  }
  const head = JSON.stringify({ format: BACKUP_FORMAT, version: 2, savedAt: new Date().toISOString(), players });
  const parts = [`${head.slice(0, -1)},"logs":[`];
  logs.forEach((entry, i) => parts.push(i ? `,${entry}` : entry));
  parts.push(']}');
  return { players, logs, parts };
}

// A backup file read: {version, players, entries: [{owner, kind, rows}]}, the
// owner the player's id in the file ('' the unnamed player; null in files of
// the first version, which held one player's logs and no name), or the text
// that says why it is refused. One row the game cannot write refuses it whole.
export function readBackup(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return { error: TEXTS.notBackup };
  }
  if (!data || data.format !== BACKUP_FORMAT || !Array.isArray(data.logs)) return { error: TEXTS.notBackup };
  if (data.version !== 1 && data.version !== 2) return { error: TEXTS.otherColumns };
  const players = [];
  if (data.version === 2) {
    if (!Array.isArray(data.players)) return { error: TEXTS.damaged };
    for (const p of data.players) {
      const player = playerOf(p);
      if (!player || players.some((other) => other.id === player.id)) return { error: TEXTS.damaged };
      players.push(player);
    }
  }
  const entries = [];
  const unnamed = logsOf('');
  for (const entry of data.logs) {
    if (!entry || typeof entry.file !== 'string' || typeof entry.header !== 'string' || !Array.isArray(entry.rows)) {
      return { error: TEXTS.damaged };
    }
    const owner = data.version === 1 ? null : entry.player;
    if (owner !== null && owner !== '' && !(typeof owner === 'string' && GAME_PLAYER_ID.test(owner))) {
      return { error: TEXTS.damaged };
    }
    const kind = kindOf(entry.file);
    if (kind < 0) return { error: TEXTS.notBackup };  // another game's logs
    if (entries.some((e) => e.owner === owner && e.kind === kind)) return { error: TEXTS.damaged };
    if (entry.header !== unnamed[kind].header) return { error: TEXTS.otherColumns };
    const named = players.find((p) => p.id === owner);
    for (let i = 0; i < entry.rows.length; i++) {
      const row = entry.rows[i];
      if (!isGameRow(unnamed[kind], typeof row === 'string' ? parseRecord(row) : null)) {
        const whose = owner === null ? '' : owner === '' ? TEXTS.unnamedWhose : named ? TEXTS.playerWhose(named.name) :
          TEXTS.unlistedWhose;
        return { error: TEXTS.notGameRow(whose, TEXTS.logNames[kind], i + 1) };
      }
    }
    entries.push({ owner, kind, rows: entry.rows });
  }
  if (data.version === 1 && entries.length !== store.kinds.length) return { error: TEXTS.damaged };
  return { version: data.version, players, entries };
}

// Whose rows the backup's `owner` become on this device: {player (id, ''
// for the unnamed player), label (whose records, for what the page says),
// card (a player to add to the list)}; null when the one who loads the file
// says no. `ask` puts a question to them (a {title, body, choices} of
// {value, label}) and resolves to the value of their choice.
export async function targetOf(owner, backup, device, current, ask) {
  if (owner === '') return { player: '', label: TEXTS.unnamedRecords };
  if (owner === null) {
    const named = device.find((p) => p.id === current);
    const label = current === '' ? TEXTS.unnamedRecords : named ? TEXTS.playerRecords(named.name) : TEXTS.unlistedRecords;
    return (await ask(TEXTS.askUnowned(label))) === 'add' ? { player: current, label } : null;
  }
  const own = backup.players.find((p) => p.id === owner);
  const idFree = (id) => !device.some((p) => p.id === id) &&
    (/^p[0-9a-f]{16}$/.test(id) || !store.files.list(folderOf(id)).length);
  if (!own) {
    // A player taken off the list where the file was made: their rows stay
    // off it here too, under their id unless someone here is listed with it.
    return { player: device.some((p) => p.id === owner) ? newPlayerId() : owner, label: TEXTS.unlistedRecords };
  }
  const byId = device.find((p) => p.id === own.id);
  const byCode = own.code ? device.find((p) => p.code === own.code) : undefined;
  const byName = device.find((p) => p.name === own.name);
  const match = byId || byCode || byName;
  if (match) {
    const same = (match === byId || match === byCode) && match.name === own.name && match.code === own.code;
    const answer = same ? 'same' : await ask(TEXTS.askSame(own, match));
    if (answer === 'same') return { player: match.id, label: TEXTS.playerRecords(match.name) };
    if (answer !== 'new') return null;
  }
  const id = idFree(own.id) ? own.id : newPlayerId();
  return { player: id, label: TEXTS.playerRecords(own.name), card: { ...own, id } };
}

// Loads a backup file (a File or Blob). The device's backup restores its
// players by their id or study code, asking (through `ask`, see targetOf)
// before it adds rows to a player that differs, and adds those missing; a
// backup of the first version goes to the player whose log folder is
// `folder` (as for download), once they say so. The rows that are not there
// yet are added in one transaction; for a file that is refused, or a "no",
// nothing. Resolves to the text that says what happened, and whose rows it added.
export async function importFile(blob, folder, ask = async () => 'cancel') {
  const current = playerAt(folder);
  if (current === null) throw new Error(`${folder}: no player's log folder`);
  let text;
  try {
    text = await (blob.text ? blob.text() : new Response(blob).text());
  } catch {
    return TEXTS.unreadable;
  }
  const backup = readBackup(text);
  if (backup.error) return backup.error;
  if (!store.db) return TEXTS.cannotLoad;
  const device = devicePlayers();
  const owners = [...new Set([...backup.players.map((p) => p.id), ...backup.entries.map((e) => e.owner)])];
  const targets = new Map();
  for (const owner of owners) {
    const target = await targetOf(owner, backup, device, current, ask);
    if (!target) return TEXTS.notLoaded;
    targets.set(owner, target);
  }
  const plan = new Map();  // device player -> file -> rows
  for (const { owner, kind, rows } of backup.entries) {
    const { player } = targets.get(owner);
    if (!plan.has(player)) plan.set(player, new Map());
    const rowsByFile = plan.get(player);
    const file = store.kinds[kind].file;
    rowsByFile.set(file, [...(rowsByFile.get(file) || []), ...rows]);
  }
  let added;
  try {
    added = await mergeRows([...plan].map(([player, rowsByFile]) => ({ player, rowsByFile })));
  } catch {
    return TEXTS.cannotLoad;
  }
  const cards = [...targets.values()].filter((target) => target.card);
  addPlayers(cards.map(({ card }) => card));
  if (store.channel) store.channel.postMessage({ merged: true });
  await refresh();
  window.dispatchEvent(new CustomEvent('tavunrowsmerged'));  // for the centre's client (web/centre)
  const said = cards.map(({ card }) => TEXTS.addedPlayer(card.name));
  const told = new Set();
  for (const { player, label } of targets.values()) {
    if (told.has(player) || !added.has(player)) continue;
    told.add(player);
    const counts = store.kinds.map(({ file }) => added.get(player).get(file) || 0);
    if (counts.some((n) => n > 0)) said.push(TEXTS.addedTo(label, counts[0], counts[1] || 0));
  }
  return said.length ? TEXTS.loaded(said) : TEXTS.nothingNew;
}
