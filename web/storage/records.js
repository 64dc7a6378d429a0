// The record store: the logs' rows as IndexedDB records, one per row, read into
// the players' logs and committed one by one.
import { BY_PLAYER, DB_NAME, MERGES, META, OUTBOX, PLAYERS, PLAYER_ID } from './keys.js';
import { Log } from './log.js';

export const store = {
  state: 'loading',   // 'ready' once the records are read; 'unavailable' without IndexedDB
  reason: '',
  writeFailed: false,  // a row's transaction failed; the row waits in memory and in the outbox
  durable: null,       // whether the browser keeps the records even when it needs room
  db: null,
  opening: false,      // the database is asked for and has not answered yet
  dir: '',             // the log folder
  kinds: [],           // the mounted logs: {file, header, timeColumn}
  players: new Map(),  // player id ('' for the unnamed player) -> their logs, one per kind
  loads: new Map(),    // player id -> the read of their records (see loadPlayer), once asked for
  current: '',         // the player the program plays for (its setting), whose logs a refresh loads
  committedListeners: [],  // called with each row this copy commits (see onCommitted)
  files: null,         // the program's memory file system (see mount)
  lastSeen: [],        // per kind, the highest key read from the store
  merges: 0,           // the merge count last read from the store
  moves: 0,            // moves made here: a read begun before one is not used
  lastRead: Promise.resolve(),
  nextRead: null,      // the read waiting for the one under way
  unkept: new Set(),   // folders the program asked to keep before the store opened
  mirrored: new Map(), // folder -> when the copy in localStorage that the mount wrote back was kept
  settings: new Map(), // the settings as the store keeps them
  unsaved: new Map(),  // settings saved before the store opened
  copy: '',
  seq: 0,
  committed: 0,        // rows this page committed
  reading: null,       // the backup's read under way: {total, read} players
  channel: null,
};

export const kindOf = (file) => store.kinds.findIndex((logKind) => logKind.file === file);
export const folderOf = (player) => (player ? `${store.dir}/${PLAYERS}/${player}` : store.dir);
// Whose a record is: '' for the unnamed player, null for a name that no folder can have.
export const ownerOf = (value) => {
  if (value.player === undefined || value.player === '') return '';
  return typeof value.player === 'string' && PLAYER_ID.test(value.player) ? value.player : null;
};
// A record as the store keeps it: the unnamed player's say no player, as the
// records of the versions before players (the index on the player leaves them out).
export const recordOf = (player, id, row) => (player ? { id, row, player } : { id, row });

// The player's logs, made when first asked for.
export function logsOf(player) {
  let logs = store.players.get(player);
  if (!logs) {
    logs = store.kinds.map((logKind, kind) => new Log(folderOf(player), player, kind, logKind, store.files));
    store.players.set(player, logs);
  }
  return logs;
}

export const allLogs = () => [...store.players.values()].flat();

// The player and log of a file's path, or null when it is none of the store's logs.
export function locate(path) {
  const prefix = `${store.dir}/`;
  if (typeof path !== 'string' || !path.startsWith(prefix)) return null;
  const parts = path.slice(prefix.length).split('/');
  let player = '';
  if (parts.length === 3 && parts[0] === PLAYERS && PLAYER_ID.test(parts[1])) player = parts[1];
  else if (parts.length !== 1) return null;
  const kind = kindOf(parts[parts.length - 1]);
  return kind < 0 ? null : { player, kind };
}

// The player whose log folder `folder` is (the log folder itself when it is
// left out), or null when it is no player's.
export function playerAt(folder) {
  if (folder === undefined || folder === store.dir) return '';
  const prefix = `${store.dir}/${PLAYERS}/`;
  if (typeof folder !== 'string' || !folder.startsWith(prefix)) return null;
  const id = folder.slice(prefix.length);
  return PLAYER_ID.test(id) ? id : null;
}

// The status changed (state, a failed write, the browser's answer on keeping the records).
export function tell() {
  try {
    window.dispatchEvent(new CustomEvent('tavunsessionlog'));
  } catch { /* no page to tell */ }
}

export function local(action) {
  try {
    return action(window.localStorage);
  } catch {
    return null;
  }
}

export const request = (req) => new Promise((resolve, reject) => {
  req.onsuccess = () => resolve(req.result);
  req.onerror = () => reject(req.error);
});
export const done = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = () => resolve();
  tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
  tx.onerror = () => {};
});

// Opens the records' database, with a store per log (keys from a key
// generator, a unique index on the row's id and an index on the named
// players' records) and the meta store. A database of an earlier layout is
// upgraded once: the index is made from the records there, in the upgrade's
// transaction, which commits the whole or nothing.
export function openDatabase(version) {
  return new Promise((resolve, reject) => {
    const req = version ? indexedDB.open(DB_NAME, version) : indexedDB.open(DB_NAME);
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(META)) db.createObjectStore(META);
      for (const { file } of store.kinds) {
        const os = db.objectStoreNames.contains(file) ? req.transaction.objectStore(file) :
          db.createObjectStore(file, { autoIncrement: true });
        if (!os.indexNames.contains('id')) os.createIndex('id', 'id', { unique: true });
        if (!os.indexNames.contains(BY_PLAYER)) os.createIndex(BY_PLAYER, 'player');
      }
    };
    req.onsuccess = () => {
      const db = req.result;
      const laidOut = (name) => db.objectStoreNames.contains(name) &&
        (name === META || db.transaction([name]).objectStore(name).indexNames.contains(BY_PLAYER));
      if ([META, ...store.kinds.map((logKind) => logKind.file)].every(laidOut)) return resolve(db);
      db.close();
      openDatabase(db.version + 1).then(resolve, reject);
    };
    req.onerror = () => reject(req.error || new Error('IndexedDB refused'));
    req.onblocked = () => {};
  });
}

// Whose logs are held in memory whole: the players whose records were read
// (see loadPlayer); every player's, without a store.
export const isLoaded = (player) => !store.db || (store.loads.has(player) && store.loads.get(player).done);

// Reads one player's records into their logs through the index on the player;
// once per player (the other copies' rows and the merges reach them after
// that by refresh). Resolves when their logs hold what the store holds of them.
export function loadPlayer(player) {
  if (!store.db) return Promise.resolve();
  let load = store.loads.get(player);
  if (!load) {
    load = { done: false };
    load.promise = store.lastRead.then(() => readPlayers([player])).then(() => {
      load.done = true;
    });
    store.loads.set(player, load);
  }
  return load.promise;
}

// Called by the program when it plays for another player: their logs are read.
export function playFor(player) {
  store.current = player;
  return loadPlayer(player);
}

// A player's records of every log: per log, {keys, values} in key order, read
// in `tx`, a transaction over the logs. A named player's through the index;
// the unnamed player's are the keys the index lacks, read run by run.
function readOwn(tx, player) {
  return Promise.all(store.kinds.map(({ file }) => ownRecords(tx.objectStore(file), player)));
}

// A player's records of one log's object store `os`: {keys, values} in key order.
async function ownRecords(os, player) {
  const index = os.index(BY_PLAYER);
  if (player !== '') {
    const [keys, values] = await Promise.all([request(index.getAllKeys(IDBKeyRange.only(player))),
      request(index.getAll(IDBKeyRange.only(player)))]);
    return { keys, values };
  }
  const [all, named] = await Promise.all([request(os.getAllKeys()), request(index.getAllKeys())]);
  if (named.length === 0) return { keys: all, values: await request(os.getAll()) };
  const others = new Set(named);
  const runs = [];  // [first, last] of each run of the unnamed player's keys
  let open = null;
  for (const key of all) {
    if (others.has(key)) open = null;
    else if (open) open[1] = key;
    else runs.push((open = [key, key]));
  }
  const values = (await Promise.all(runs.map(([first, last]) => request(os.getAll(IDBKeyRange.bound(first, last))))))
    .flat();
  return { keys: all.filter((key) => !others.has(key)), values };
}
const recordsOf = ({ keys, values }) => keys.map((key, i) => ({ key, value: values[i] }));

// The highest key of each log in the store, read in `tx`: the requests.
const newestKeys = (tx) => store.kinds.map(({ file }) => tx.objectStore(file).openKeyCursor(null, 'prev'));
const keyOf = (req) => (req.result ? req.result.key : null);

// A read of the meta store and both logs; null without a store or when it
// cannot be had (the database is closing).
function readTransaction() {
  if (!store.db) return null;
  try {
    return store.db.transaction([META, ...store.kinds.map((logKind) => logKind.file)], 'readonly');
  } catch {
    return null;
  }
}

// Rebuilds `players`' logs from their records, in one transaction; the first
// read also learns the newest key of each log, from which refresh reads on.
function readPlayers(players) {
  const tx = readTransaction();
  if (!tx) return Promise.resolve();
  const moves = store.moves;
  const merges = tx.objectStore(META).get(MERGES);
  const newest = newestKeys(tx);
  const read = players.map((player) => ({ player, kinds: readOwn(tx, player) }));
  return done(tx).then(async () => {
    if (moves !== store.moves) return readPlayers(players);
    if (store.lastSeen.every((key) => key === null)) {
      store.lastSeen = newest.map(keyOf);
      store.merges = merges.result || 0;
    }
    for (const { player, kinds } of read) {
      const logs = logsOf(player);
      (await kinds).forEach((requests, kind) => {
        const records = recordsOf(requests).map(({ key, value }) => ({ key, id: value.id, row: value.row }));
        logs[kind].rebuild(records, store.lastSeen[kind]);
      });
    }
    return undefined;
  }, () => {});
}

// Reads the store into the logs; one read at a time, in the order asked, and
// a read asked for while one waits is that one. The logs of the player the
// program plays for are read first where they are not yet.
export function refresh() {
  if (!store.nextRead) {
    store.nextRead = Promise.all([store.lastRead, loadPlayer(store.current)]).then(() => {
      store.nextRead = null;
      store.lastRead = readOnce();
      return store.lastRead;
    });
  }
  return store.nextRead;
}

// Reads the records added since the last read into the logs held in memory;
// after a merge or a move of another copy (the count changed), those logs are
// rebuilt from their players' records. A read begun before a move made here
// is dropped: the move reads again.
export function readOnce() {
  const tx = readTransaction();
  if (!tx) return Promise.resolve();
  const moves = store.moves;
  const read = [];
  const held = [...store.loads.keys()].filter((player) => store.loads.get(player).done);
  let merges = 0;
  let all = false;
  let own = [];
  let newest = [];
  const meta = tx.objectStore(META).get(MERGES);
  meta.onsuccess = () => {
    merges = meta.result || 0;
    all = merges !== store.merges;
    if (all) {
      own = held.map((player) => ({ player, kinds: readOwn(tx, player) }));
      newest = newestKeys(tx);
      return;
    }
    store.kinds.forEach((logKind, kind) => {
      const last = store.lastSeen[kind];
      const range = last !== null ? IDBKeyRange.lowerBound(last, true) : undefined;
      const os = tx.objectStore(logKind.file);
      read.push({ kind, keys: os.getAllKeys(range), values: os.getAll(range) });
    });
  };
  return done(tx).then(async () => {
    if (moves !== store.moves) return;
    store.merges = merges;
    if (all) {
      store.lastSeen = newest.map(keyOf);
      for (const { player, kinds } of own) {
        const logs = logsOf(player);
        (await kinds).forEach((requests, kind) => {
          const records = recordsOf(requests).map(({ key, value }) => ({ key, id: value.id, row: value.row }));
          logs[kind].rebuild(records, store.lastSeen[kind]);
        });
      }
      return;
    }
    for (const { kind, keys, values } of read) {
      const records = recordsOf({ keys: keys.result, values: values.result });
      for (const { key, value } of records) {
        const player = ownerOf(value);
        // A player whose records are not read yet reads these with the rest.
        if (player !== null && held.includes(player)) logsOf(player)[kind].merge(key, value.id, value.row);
      }
      const last = records.length ? records[records.length - 1].key : null;
      if (last !== null && (store.lastSeen[kind] === null || last > store.lastSeen[kind])) store.lastSeen[kind] = last;
    }
  }, () => {});
}

// Every record of one player, as the store holds it: per log file, the rows
// in key order (the rows written here that the store has not confirmed are
// not among them). For the parts of the page that send a player's rows on.
export async function readPlayerRows(player) {
  const rows = new Map(store.kinds.map(({ file }) => [file, []]));
  if (!store.db) return rows;
  const tx = store.db.transaction(store.kinds.map((logKind) => logKind.file), 'readonly');
  const kinds = readOwn(tx, player);
  await done(tx);
  (await kinds).forEach((requests, kind) => {
    rows.set(store.kinds[kind].file, recordsOf(requests).map(({ value }) => value.row));
  });
  return rows;
}

// Where the unnamed player has records that are not read, their session log's
// file holds its header, so that the program knows they have played.
export async function markUnnamed() {
  if (!store.db || isLoaded('')) return;
  const { file } = store.kinds[0];
  const tx = store.db.transaction([file], 'readonly');
  const os = tx.objectStore(file);
  const [all, named] = await Promise.all([request(os.count()), request(os.index(BY_PLAYER).count())]);
  if (all > named) logsOf('')[0].showHeader();
}

// Every player who has records in the store, in the order of their ids.
export async function storedPlayers() {
  if (!store.db) return [];
  const tx = store.db.transaction(store.kinds.map((logKind) => logKind.file), 'readonly');
  const found = new Set();
  for (const { file } of store.kinds) {
    tx.objectStore(file).index(BY_PLAYER).openKeyCursor(null, 'nextunique').onsuccess = (e) => {
      const cursor = e.target.result;
      if (!cursor) return;
      if (ownerOf({ player: cursor.key }) !== null) found.add(ownerOf({ player: cursor.key }));
      cursor.continue();
    };
  }
  await done(tx);
  return [...found].sort();
}

// `listener` is called with each row this copy commits ({player, file, key,
// id, row}), once its transaction is complete.
export function onCommitted(listener) {
  store.committedListeners.push(listener);
}

// Commits one row written here in a transaction of its own.
export function commit(log, item) {
  if (!store.db || item.writing || item.key !== null) return;
  let tx;
  try {
    tx = store.db.transaction([log.file], 'readwrite', { durability: 'strict' });
  } catch (e) {
    writeFailed(e);
    return;
  }
  item.writing = true;
  const add = tx.objectStore(log.file).add(recordOf(log.player, item.id, item.row));
  let already = false;
  add.onerror = (e) => {
    // Another copy added it from the outbox first.
    if (add.error && add.error.name === 'ConstraintError') {
      already = true;
      e.preventDefault();
    }
  };
  if (tx.commit) tx.commit();
  done(tx).then(() => {
    item.writing = false;
    local((ls) => ls.removeItem(OUTBOX + item.id));
    store.committed++;
    if (store.writeFailed) {
      store.writeFailed = false;
      tell();
    }
    if (already) {
      refresh();
      return;
    }
    log.merge(add.result, item.id, item.row);
    const committed = { file: log.file, player: log.player, key: add.result, id: item.id, row: item.row };
    if (store.channel) store.channel.postMessage(committed);
    for (const listener of store.committedListeners) {
      try {
        listener(committed);
      } catch { /* a listener's fault is its own */ }
    }
  }, (e) => {
    item.writing = false;
    writeFailed(e);
  });
}

// A write failed: the status says so, and how many rows wait.
export let toldWaiting = '';
export function writeFailed(e) {
  store.reason = String((e && e.message) || e);
  const { games, answers } = waitingRows();
  const waiting = `${games}/${answers}`;
  if (!store.writeFailed || waiting !== toldWaiting) {
    store.writeFailed = true;
    toldWaiting = waiting;
    tell();
  }
}

// Commits every row that the store has not confirmed (written here, or left
// in the outbox by an earlier visit that the store could not take), oldest first.
export function commitWaiting() {
  for (const log of allLogs()) {
    for (const item of log.items) if (item.key === null) commit(log, item);
  }
}

// Adds rows to players' logs in the store in one transaction: `plan` is
// [{player, rowsByFile (file -> rows)}], and each row goes in that the store
// holds fewer times for that player than the list, placed among the player's
// others by the time it was written. With `mark`, only when the meta store
// lacks that key, which the same transaction sets. Only the players' own
// records are read (through the index on the player). Resolves to the rows
// added, per player and file (player -> file -> count).
export async function mergeRows(plan, mark) {
  const files = [...new Set(plan.flatMap(({ rowsByFile }) => [...rowsByFile.keys()]))];
  const tx = store.db.transaction([META, ...files], 'readwrite', { durability: 'strict' });
  const finished = done(tx);
  const added = new Map(plan.map(({ player }) => [player, new Map()]));
  const meta = tx.objectStore(META);
  try {
    if (mark && (await request(meta.get(mark))) !== undefined) {
      await finished;
      return added;
    }
    meta.put(((await request(meta.get(MERGES))) || 0) + 1, MERGES);
    if (mark) meta.put(new Date().toISOString(), mark);
    // One player and log after another: each placing sees the rows placed before it.
    for (const { player, rowsByFile } of plan) {
      for (const [file, rows] of rowsByFile) {
        const os = tx.objectStore(file);
        const { keys, values } = await ownRecords(os, player);
        const have = new Map();
        for (const v of values) have.set(v.row, (have.get(v.row) || 0) + 1);
        const fresh = [];
        for (const row of rows) {
          const n = have.get(row) || 0;
          if (n > 0) have.set(row, n - 1);
          else fresh.push(row);
        }
        added.get(player).set(file, fresh.length);
        const log = logsOf(player)[kindOf(file)];
        const placed = await place(log, os, keys, values, fresh);
        placed.forEach(({ key, row }, i) => os.add(recordOf(player, `${store.copy}m${store.seq}.${i}`, row), key));
        store.seq++;
      }
    }
  } catch (e) {
    try {
      tx.abort();
    } catch { /* it ended already */ }
    await finished.catch(() => {});
    throw e;
  }
  await finished;
  return added;
}

// Keys for `rows` of `log` that put each after the player's stored rows
// written at or before its time (the stored rows are in time order but for
// clock changes, which only move a row among rows of about its time), spread
// between that row's key and the next key of the store, whoever's it is.
// `keys` and `values` are the player's own records in key order; `os` the
// log's object store, in the transaction that adds them.
async function place(log, os, keys, values, rows) {
  const times = values.map((v) => log.timeOf(v.row));
  const after = new Map();  // index into keys of the row a group follows (-1: before all) -> rows
  for (const row of rows) {
    const t = log.timeOf(row);
    let at = keys.length - 1;
    if (t !== '') {
      let low = -1;  // times[low] <= t, or low = -1
      let high = keys.length;
      while (high - low > 1) {
        const mid = (low + high) >> 1;
        if (times[mid] <= t) low = mid;
        else high = mid;
      }
      at = low;
    }
    if (!after.has(at)) after.set(at, []);
    after.get(at).push(row);
  }
  // The store's key next below `key`, or null for none.
  const before = async (key) => {
    const cursor = await request(os.openKeyCursor(IDBKeyRange.upperBound(key, true), 'prev'));
    return cursor ? cursor.key : null;
  };
  const placed = [];
  for (const [at, group] of after) {
    if (at === keys.length - 1) {
      // After the player's newest row: after every key of the store.
      const cursor = await request(os.openKeyCursor(null, 'prev'));
      const last = cursor ? cursor.key : 0;
      group.forEach((row, i) => placed.push({ key: last + i + 1, row }));
      continue;
    }
    // Between the key before the player's next row and that row's.
    const high = keys[at + 1];
    const below = await before(high);
    const low = below === null ? high - 1 : below;
    group.forEach((row, i) => placed.push({ key: low + ((high - low) * (i + 1)) / (group.length + 1), row }));
  }
  return placed;
}

// The rows that wait for the store, of every player: session rows and answer rows.
export function waitingRows() {
  const counts = [0, 0];
  for (const log of allLogs()) counts[log.kind] += log.waiting();
  return { games: counts[0], answers: counts[1] || 0 };
}
