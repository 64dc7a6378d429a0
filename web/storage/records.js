// The record store: the logs' rows as IndexedDB records, one per row, read into
// the players' logs and committed one by one.
import { DB_NAME, MERGES, META, OUTBOX, PLAYERS, PLAYER_ID } from './keys.js';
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
  channel: null,
};

export const kindOf = (file) => store.kinds.findIndex((logKind) => logKind.file === file);
export const folderOf = (player) => (player ? `${store.dir}/${PLAYERS}/${player}` : store.dir);
// Whose a record is: '' for the unnamed player, null for a name that no folder can have.
export const ownerOf = (value) => {
  if (value.player === undefined || value.player === '') return '';
  return typeof value.player === 'string' && PLAYER_ID.test(value.player) ? value.player : null;
};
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
// generator, a unique index on the row's id) and the meta store.
export function openDatabase(version) {
  return new Promise((resolve, reject) => {
    const req = version ? indexedDB.open(DB_NAME, version) : indexedDB.open(DB_NAME);
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(META)) db.createObjectStore(META);
      for (const { file } of store.kinds) {
        if (!db.objectStoreNames.contains(file)) {
          db.createObjectStore(file, { autoIncrement: true }).createIndex('id', 'id', { unique: true });
        }
      }
    };
    req.onsuccess = () => {
      const db = req.result;
      const missing = [META, ...store.kinds.map((logKind) => logKind.file)].some((name) => !db.objectStoreNames.contains(name));
      if (!missing) return resolve(db);
      db.close();
      openDatabase(db.version + 1).then(resolve, reject);
    };
    req.onerror = () => reject(req.error || new Error('IndexedDB refused'));
    req.onblocked = () => {};
  });
}

// Reads the store into the logs; one read at a time, in the order asked, and
// a read asked for while one waits is that one.
export function refresh() {
  if (!store.nextRead) {
    store.nextRead = store.lastRead.then(() => {
      store.nextRead = null;
      store.lastRead = readOnce();
      return store.lastRead;
    });
  }
  return store.nextRead;
}

// Reads the records added since the last read into their players' logs; after
// a merge or a move (the count changed), every record, and rebuilds the logs.
// A read begun before a move made here is dropped: the move reads again.
export function readOnce() {
  if (!store.db) return Promise.resolve();
  let tx;
  try {
    tx = store.db.transaction([META, ...store.kinds.map((logKind) => logKind.file)], 'readonly');
  } catch {
    return Promise.resolve();
  }
  const moves = store.moves;
  const read = [];
  let merges = 0;
  let all = false;
  const meta = tx.objectStore(META).get(MERGES);
  meta.onsuccess = () => {
    merges = meta.result || 0;
    all = merges !== store.merges;
    store.kinds.forEach((logKind, kind) => {
      const last = store.lastSeen[kind];
      const range = !all && last !== null ? IDBKeyRange.lowerBound(last, true) : undefined;
      const os = tx.objectStore(logKind.file);
      read.push({ kind, keys: os.getAllKeys(range), values: os.getAll(range) });
    });
  };
  return done(tx).then(() => {
    if (moves !== store.moves) return;
    store.merges = merges;
    for (const { kind, keys, values } of read) {
      const records = keys.result.map((key, i) => ({ key, value: values.result[i] }));
      const newest = records.length ? records[records.length - 1].key : null;
      if (all) rebuild(kind, records, newest);
      else {
        for (const { key, value } of records) {
          const player = ownerOf(value);
          if (player !== null) logsOf(player)[kind].merge(key, value.id, value.row);
        }
      }
      if (all) store.lastSeen[kind] = newest;
      else if (newest !== null && (store.lastSeen[kind] === null || newest > store.lastSeen[kind])) {
        store.lastSeen[kind] = newest;
      }
    }
  }, () => {});
}

// Every player's log of one kind rebuilt from every record of it.
export function rebuild(kind, records, newest) {
  const byPlayer = new Map();
  for (const { key, value } of records) {
    const player = ownerOf(value);
    if (player === null) continue;
    if (!byPlayer.has(player)) byPlayer.set(player, []);
    byPlayer.get(player).push({ key, id: value.id, row: value.row });
  }
  for (const player of byPlayer.keys()) logsOf(player);
  for (const [player, logs] of store.players) logs[kind].rebuild(byPlayer.get(player) || [], newest);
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
    if (store.channel) {
      store.channel.postMessage({ file: log.file, player: log.player, key: add.result, id: item.id, row: item.row });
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
// lacks that key, which the same transaction sets. Resolves to the rows added,
// per player and file (player -> file -> count).
export function mergeRows(plan, mark) {
  const files = [...new Set(plan.flatMap(({ rowsByFile }) => [...rowsByFile.keys()]))];
  const tx = store.db.transaction([META, ...files], 'readwrite', { durability: 'strict' });
  const added = new Map(plan.map(({ player }) => [player, new Map()]));
  const meta = tx.objectStore(META);
  const go = () => {
    meta.get(MERGES).onsuccess = (e) => meta.put((e.target.result || 0) + 1, MERGES);
    if (mark) meta.put(new Date().toISOString(), mark);
    for (const file of files) {
      const os = tx.objectStore(file);
      const keysRead = os.getAllKeys();
      const valuesRead = os.getAll();
      valuesRead.onsuccess = () => {
        const keys = keysRead.result;
        const values = valuesRead.result;
        for (const { player, rowsByFile } of plan) {
          if (!rowsByFile.has(file)) continue;
          const log = logsOf(player)[kindOf(file)];
          const have = new Map();
          for (const v of values) if (ownerOf(v) === player) have.set(v.row, (have.get(v.row) || 0) + 1);
          const fresh = [];
          for (const row of rowsByFile.get(file)) {
            const n = have.get(row) || 0;
            if (n > 0) have.set(row, n - 1);
            else fresh.push(row);
          }
          added.get(player).set(file, fresh.length);
          place(log, keys, values, fresh).forEach(({ key, row }, i) => {
            const value = recordOf(player, `${store.copy}m${store.seq}.${i}`, row);
            os.add(value, key);
            // The next player's rows are placed among these too.
            let at = keys.length;
            while (at > 0 && keys[at - 1] > key) at--;
            keys.splice(at, 0, key);
            values.splice(at, 0, value);
          });
          store.seq++;
        }
      };
    }
  };
  if (!mark) go();
  else {
    meta.get(mark).onsuccess = (e) => {
      if (e.target.result === undefined) go();
    };
  }
  return done(tx).then(() => added);
}

// Keys for `rows` of `log` that put each after the player's stored rows
// written at or before its time (the stored rows are in time order but for
// clock changes, which only move a row among rows of about its time), spread
// between that row's key and the next key of the store, whoever's it is.
// `keys` and `values` are the whole store's, in key order.
export function place(log, keys, values, rows) {
  const own = [];  // indexes into keys of the player's rows
  values.forEach((v, i) => {
    if (ownerOf(v) === log.player) own.push(i);
  });
  const times = own.map((i) => log.timeOf(values[i].row));
  const after = new Map();  // index into own of the row a group follows (-1: before all) -> rows
  for (const row of rows) {
    const t = log.timeOf(row);
    let at = own.length - 1;
    if (t !== '') {
      let low = -1;  // times[low] <= t, or low = -1
      let high = own.length;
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
  const placed = [];
  for (const [at, group] of after) {
    if (at === own.length - 1) {
      // After the player's newest row: after every key of the store.
      const last = keys.length ? keys[keys.length - 1] : 0;
      group.forEach((row, i) => placed.push({ key: last + i + 1, row }));
      continue;
    }
    const next = at >= 0 ? own[at] + 1 : own[0];  // the first key above the gap
    const low = next > 0 ? keys[next - 1] : keys[next] - 1;
    const high = keys[next];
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
