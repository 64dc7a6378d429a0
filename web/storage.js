// The page's log store: the game's CSV logs kept in IndexedDB, one record per
// row, each row committed in a transaction of its own the moment the game
// writes it. The CSV files are assembled from the records: for the downloads,
// and as a mirror in the program's memory file system, which the game reads
// back for its past games. A crash or a killed tab loses at most the row in
// flight; a killed browser, the row in flight too (the transactions are strict).
//
// Every player has the two logs: the unnamed player's in the log folder itself
// (`<dir>/<file>`), each named player's in `<dir>/players/<id>/<file>`, made
// when their first row comes. All players' rows of one log share its object
// store; a named player's record says whose it is (`player: id`), the unnamed
// player's says nothing, as every record of the versions before players.
//
// Several copies of the page (two tabs, the installed app beside a tab) share
// the records. Rows are added, by the copies' own writes, by the other copies'
// messages and by reading the store again (when a copy comes to the front,
// before the past games and the downloads), and a late answer of the store adds
// what it holds and removes nothing. Two changes place rows among others or
// take them away: a merge (a backup loaded, the earlier versions' logs moved)
// and a move (a game given to another player, which rewrites its records with
// their new player, keys unchanged). Each counts one in the meta store, and a
// copy that sees the count change reads every record again and rebuilds each
// log from them, keeping its own rows that the store has not confirmed yet.
// Nothing is written back from memory.
//
// A row is first kept in localStorage (its "outbox" entry, removed once its
// record is committed), so that a row written while the page goes away, or
// whose transaction the browser drops, is added by the next load; each row's
// id makes that add harmless when the record made it after all. Rows the
// store refuses (a full store) wait in the logs as rows written here: the
// past games and the downloads have them, the status line counts them, and
// every commit tries them again.
//
// Logs of earlier versions (files of Emscripten's IDBFS, and their copy in
// localStorage) are moved into the records once, in one transaction with the
// mark that says so; the old data is removed only after that commits.
//
// The memory file system forgets the players' small files (the list, each
// player's card) with the page: the program asks the store to keep a folder's
// files (keepFiles), which snapshots them whole into the meta store and into
// localStorage. The mount writes localStorage's copy back at once, so that a
// store that answers late (the game starts without it after 4 s) leaves the
// game its players; the store's snapshot then replaces it, or, where the
// program changed the folder meanwhile (or localStorage's copy is newer),
// joins it: the files it lacks are written (each player's card; the program's
// list then takes in the players whose cards it lacks) and the whole is kept
// again. A snapshot kept by another copy is written into this copy's files too.
// The program's settings (the player chosen last) are kept in localStorage
// and the meta store alike, so that either alone serves.
//
// The program mounts the store (platform/canvas/canvas_js.cc) and hands it each
// row; the page (app.js) shows its status and offers the player's downloads
// and the device's backup, which restores every player elsewhere.
// window.__tavunSessionLog lets the page and its tests read the logs.

// Every text the page shows for the logs.
const TEXTS = {
  loading: '기록 저장소를 준비하고 있습니다.',
  kept: '게임 기록은 이 브라우저에 저장됩니다.',
  notKept: '이 브라우저에는 게임 기록을 저장할 수 없습니다. 기록은 이 창을 닫으면 사라지니, ' +
    '게임을 마치면 기록을 내려받아 두세요.',
  mayBeDeleted: '이 브라우저는 저장 공간이 모자라거나 오래 쓰지 않으면 게임 기록을 지울 수 있습니다. ' +
    '"기록 모두 내려받기"로 파일을 받아 두면 기록을 지킬 수 있습니다.',
  notWritten: '게임 기록을 이 브라우저에 저장하지 못했습니다. 창을 닫기 전에 기록을 내려받아 두세요.',
  // Rows that the store refused wait in this page (and in localStorage).
  waiting: (games, answers) => `이 브라우저에 아직 저장하지 못한 기록이 있습니다: ${
    [games ? `지난 게임 ${games}판` : '', answers ? `답한 문제 ${answers}개` : ''].filter((part) => part).join('과 ')
  }. 지난 기록과 내려받는 파일에는 들어 있습니다. 창을 닫기 전에 "기록 모두 내려받기"로 파일을 받아 두세요.`,
  // A downloaded file's name: "보랄미-", the player's label and "-" (none for
  // the unnamed player), what it holds, "-" and the date.
  downloads: [
    { name: '기록', empty: '아직 내려받을 기록이 없습니다. 게임을 한 판 마치면 기록이 생깁니다.' },
    { name: '문제기록', empty: '아직 내려받을 문제 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.' },
  ],
  filePrefix: '보랄미',
  downloaded: (name) => `내려받았습니다: ${name}`,
  downloadedWaiting: (name, rows) => `내려받았습니다: ${name}. 이 파일의 기록 가운데 ${rows}줄은 아직 이 브라우저에 ` +
    '저장하지 못한 것입니다.',
  backupName: '기록모음',
  backupEmpty: '아직 내려받을 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.',
  // What loading a backup did: a sentence for each player added and each one whose rows grew.
  loaded: (sentences) => `기록을 불러왔습니다. ${sentences.join(' ')}`,
  addedPlayer: (name) => `${name} 님을 이 기기의 사람으로 더했습니다.`,
  addedTo: (whose, games, answers) => `${whose}에 지난 게임 ${games}판과 답한 문제 ${answers}개를 더했습니다.`,
  playerRecords: (name) => `${name} 님의 기록`,
  unnamedRecords: '이름 없이 한 기록',
  unlistedRecords: '목록에서 뺀 사람의 기록',
  // Questions before rows go to a player: {title, body, choices}.
  askUnowned: (whose) => ({
    title: `이 파일의 기록을 ${whose}에 더할까요?`,
    body: '이 파일에는 누구의 기록인지 적혀 있지 않습니다.',
    choices: [{ value: 'add', label: '더하기' }, { value: 'cancel', label: '불러오지 않기' }],
  }),
  askSame: (theirs, ours) => {
    const who = (p) => (p.code ? `${p.name}(${p.code})` : p.name);
    return {
      title: `이 파일의 ${who(theirs)} 님과 이 기기의 ${who(ours)} 님이 같은 분인가요?`,
      body: `같은 분이면 이 파일의 기록을 ${ours.name} 님의 기록에 더합니다. 다른 분이면 ${theirs.name} 님을 ` +
        '새 사람으로 더합니다.',
      choices: [{ value: 'same', label: '같은 분입니다' }, { value: 'new', label: '다른 분입니다' },
        { value: 'cancel', label: '불러오지 않기' }],
    };
  },
  notLoaded: '파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.',
  // A row the game cannot write: whose log (the file's names), which log, its number there.
  notGameRow: (whose, log, n) => `이 파일의 ${whose}${log} ${n}번째 줄은 이 게임이 남기는 기록과 달라 ` +
    '파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.',
  playerWhose: (name) => `${name} 님의 `,
  unnamedWhose: '이름 없이 한 ',
  unlistedWhose: '목록에서 뺀 사람의 ',
  logNames: ['게임 기록', '문제 기록'],
  nothingNew: '불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다.',
  notBackup: '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.',
  damaged: '이 파일은 손상되어 불러올 수 없습니다. 기록은 바뀌지 않았습니다.',
  otherColumns: '이 파일의 기록은 이 게임의 기록과 형식이 달라 불러올 수 없습니다. 기록은 바뀌지 않았습니다.',
  cannotLoad: '이 브라우저에는 기록을 저장할 수 없어 파일을 불러오지 못했습니다.',
  unreadable: '파일을 읽지 못했습니다. 기록은 바뀌지 않았습니다.',
};

const DB_NAME = 'boralmi-logs';
const META = 'meta';
const MOVED = 'moved-from-files';  // meta key: the earlier versions' logs are in the records
const MERGES = 'merges';           // meta key: counts merges and moves, which place rows among others or take them away
const KEPT = 'files:';             // meta key + a folder's path: the files kept of that folder
const OUTBOX = 'boralmi:outbox:';  // + a row's id: the row until its record is committed
const OLD_COPY = 'boralmi:';       // + a log's path: earlier versions' copy of the newest rows
const NOTICE_SHOWN = 'boralmi:storage-notice-shown';
const MIRROR = 'boralmi:files:';   // + a folder's path: the files kept of that folder, in localStorage too
const SETTING = 'boralmi.';        // + a setting's key: the setting in localStorage
const KEPT_SETTING = 'setting:';   // meta key + a setting's key: the setting in the store
const CHANNEL = 'boralmi-logs';
const OPEN_WAIT_MS = 4000;         // the game starts without the store after this long
const BACKUP_FORMAT = 'boralmi-logs';
const CRLF = '\r\n';
const PLAYERS = 'players';         // the players' folder in the log folder
const PLAYER_LIST = 'players.json';  // the players' list there, as the program writes it
const PLAYER_CARD = 'player.json';   // each player's own file, in their folder
const PLAYER_ID = /^[A-Za-z0-9_-]{1,40}$/;
// A cell a spreadsheet would take for a formula (OWASP, CSV injection).
const FORMULA = /^[=+\-@\t\r]/;

// --- CSV records -----------------------------------------------------------

// The records of `text`, each with its CR LF; line breaks inside quotes belong
// to their record. `rest` is what follows the last CR LF (a row cut off).
function splitRecords(text) {
  const records = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    else if (!quoted && c === '\r' && text[i + 1] === '\n') {
      records.push(text.slice(start, i + 2));
      start = i + 2;
      i++;
    }
  }
  return { records, rest: text.slice(start) };
}

// The fields of one record as the game's CSV writer makes it (CR LF at its
// end, a field quoted with its quotes doubled), or null for anything else.
function parseRecord(record) {
  if (!record.endsWith(CRLF)) return null;
  const text = record.slice(0, -2);
  const fields = [];
  let i = 0;
  for (;;) {
    let field = '';
    if (text[i] === '"') {
      for (i++; ; i++) {
        if (i >= text.length) return null;
        if (text[i] === '"') {
          if (text[i + 1] !== '"') break;
          i++;
        }
        field += text[i];
      }
      i++;
    } else {
      while (i < text.length && text[i] !== ',') {
        if (text[i] === '"' || text[i] === '\r' || text[i] === '\n') return null;
        field += text[i++];
      }
    }
    fields.push(field);
    if (i === text.length) return fields;
    if (text[i] !== ',') return null;
    i++;
  }
}

// --- one log ----------------------------------------------------------------

// One player's log in memory: its rows in the order of their records' keys,
// followed by the rows written here that the store has not confirmed yet. Its
// file in the program's memory file system always holds the header and these
// rows (once it has had a row: only the header when every row has moved away).
class Log {
  constructor(folder, player, kind, logKind, files) {
    this.kind = kind;       // the index of its log among the mounted ones
    this.player = player;   // '' for the unnamed player
    this.file = logKind.file;
    this.folder = folder;
    this.path = `${folder}/${logKind.file}`;
    this.header = logKind.header;
    const columns = parseRecord(logKind.header) || [];
    this.columns = columns.length;
    this.timeColumn = columns.indexOf(logKind.timeColumn);
    this.rules = Array.isArray(logKind.rules) && logKind.rules.length === this.columns ? logKind.rules : null;
    this.files = files;
    this.items = [];        // {key, id, row}; key null until the store confirms the row
    this.ids = new Map();   // id -> item
    this.shown = false;     // whether its file is in the memory file system
  }

  text() {
    return this.items.length ? this.header + this.items.map((item) => item.row).join('') : null;
  }

  // Rows written here (or left by an earlier visit) that the store has not confirmed.
  waiting() {
    return this.items.filter((item) => item.key === null).length;
  }

  // Writes the file whole.
  show() {
    if (!this.items.length && !this.shown) return;
    if (!this.shown) this.files.mkdirTree(this.folder);
    this.files.write(this.path, this.text() || this.header);
    this.shown = true;
  }

  // The file gains `row` at its end.
  showAppended(row) {
    if (this.shown && this.items.length > 1) this.files.append(this.path, row);
    else this.show();
  }

  // Where an item with `key` belongs: after every confirmed item with a lower key.
  placeOf(key) {
    let at = this.items.length;
    while (at > 0 && (this.items[at - 1].key === null || this.items[at - 1].key > key)) at--;
    return at;
  }

  // A row written here, at the end.
  addLocal(id, row) {
    const item = { key: null, id, row };
    this.items.push(item);
    this.ids.set(id, item);
    this.showAppended(row);
    return item;
  }

  // A record of the store: a new row takes its place, a row written here gets
  // its key (and moves if the other copies' rows came first). Whether the text changed.
  merge(key, id, row) {
    const known = this.ids.get(id);
    if (known && known.key !== null) return false;
    if (known) {
      const from = this.items.indexOf(known);
      this.items.splice(from, 1);
      known.key = key;
      const to = this.placeOf(key);
      this.items.splice(to, 0, known);
      if (to !== from) this.show();
      return to !== from;
    }
    this.insert({ key, id, row });
    return true;
  }

  // Takes in an item with its key (or, without one, at the end) and shows it.
  insert(item) {
    const at = item.key === null ? this.items.length : this.placeOf(item.key);
    this.items.splice(at, 0, item);
    this.ids.set(item.id, item);
    if (at === this.items.length - 1) this.showAppended(item.row);
    else this.show();
  }

  // Lets go of an item (the file is written by the caller).
  remove(item) {
    this.items.splice(this.items.indexOf(item), 1);
    this.ids.delete(item.id);
  }

  // The log as the store holds it: `records` ({key, id, row}, in key order),
  // then the rows confirmed after the read that gave them (keys above
  // `newest`, from the other copies' messages), then the rows written here
  // that the store has not confirmed. Rows that left the log in the store
  // leave it here.
  rebuild(records, newest) {
    const before = this.text();
    const items = [];
    const ids = new Map();
    const take = (item) => {
      items.push(item);
      ids.set(item.id, item);
    };
    for (const { key, id, row } of records) {
      const item = this.ids.get(id) || { key, id, row };
      item.key = key;
      item.row = row;
      take(item);
    }
    for (const item of this.items) {
      if (item.key !== null && newest !== null && item.key > newest && !ids.has(item.id)) take(item);
    }
    for (const item of this.items) if (item.key === null && !ids.has(item.id)) take(item);
    this.items = items;
    this.ids = ids;
    if (this.text() !== before) this.show();
  }

  // The local time a row was written at, as the logs write it, or '' when it has none.
  timeOf(row) {
    const fields = this.timeColumn < 0 ? null : parseRecord(row);
    return fields ? fields[this.timeColumn] : '';
  }
}

// --- the store --------------------------------------------------------------

const store = {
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

const kindOf = (file) => store.kinds.findIndex((logKind) => logKind.file === file);
const folderOf = (player) => (player ? `${store.dir}/${PLAYERS}/${player}` : store.dir);
// Whose a record is: '' for the unnamed player, null for a name that no folder can have.
const ownerOf = (value) => {
  if (value.player === undefined || value.player === '') return '';
  return typeof value.player === 'string' && PLAYER_ID.test(value.player) ? value.player : null;
};
const recordOf = (player, id, row) => (player ? { id, row, player } : { id, row });

// The player's logs, made when first asked for.
function logsOf(player) {
  let logs = store.players.get(player);
  if (!logs) {
    logs = store.kinds.map((logKind, kind) => new Log(folderOf(player), player, kind, logKind, store.files));
    store.players.set(player, logs);
  }
  return logs;
}

const allLogs = () => [...store.players.values()].flat();

// The player and log of a file's path, or null when it is none of the store's logs.
function locate(path) {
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
function playerAt(folder) {
  if (folder === undefined || folder === store.dir) return '';
  const prefix = `${store.dir}/${PLAYERS}/`;
  if (typeof folder !== 'string' || !folder.startsWith(prefix)) return null;
  const id = folder.slice(prefix.length);
  return PLAYER_ID.test(id) ? id : null;
}

// The status changed (state, a failed write, the browser's answer on keeping the records).
function tell() {
  try {
    window.dispatchEvent(new CustomEvent('tavunsessionlog'));
  } catch (e) { /* no page to tell */ }
}

function local(action) {
  try {
    return action(window.localStorage);
  } catch (e) {
    return null;
  }
}

const request = (req) => new Promise((resolve, reject) => {
  req.onsuccess = () => resolve(req.result);
  req.onerror = () => reject(req.error);
});
const done = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = () => resolve();
  tx.onabort = () => reject(tx.error || new Error('transaction aborted'));
  tx.onerror = () => {};
});

// Opens the records' database, with a store per log (keys from a key
// generator, a unique index on the row's id) and the meta store.
function openDatabase(version) {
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
function refresh() {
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
function readOnce() {
  if (!store.db) return Promise.resolve();
  let tx;
  try {
    tx = store.db.transaction([META, ...store.kinds.map((logKind) => logKind.file)], 'readonly');
  } catch (e) {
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
function rebuild(kind, records, newest) {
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
function commit(log, item) {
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
let toldWaiting = '';
function writeFailed(e) {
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
function commitWaiting() {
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
function mergeRows(plan, mark) {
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
function place(log, keys, values, rows) {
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

// --- the logs of earlier versions -------------------------------------------

// The two files as earlier versions kept them: the IDBFS database named after
// the log folder, one entry per file with its bytes. Null when there is none.
function readOldFiles(dir) {
  return new Promise((resolve) => {
    let req;
    try {
      req = indexedDB.open(dir);
    } catch (e) {
      resolve(null);
      return;
    }
    // A database that does not exist is not made by looking for it.
    req.onupgradeneeded = (e) => {
      if (e.oldVersion === 0) req.transaction.abort();
    };
    req.onerror = (e) => {
      e.preventDefault();
      resolve(null);
    };
    req.onsuccess = () => {
      const db = req.result;
      const texts = new Map();
      try {
        const tx = db.transaction(['FILE_DATA'], 'readonly');
        for (const log of logsOf('')) {
          tx.objectStore('FILE_DATA').get(log.path).onsuccess = (e) => {
            const entry = e.target.result;
            if (entry && entry.contents) texts.set(log.file, new TextDecoder().decode(entry.contents));
          };
        }
        done(tx).then(() => {
          db.close();
          resolve(texts);
        }, () => {
          db.close();
          resolve(null);
        });
      } catch (e) {
        db.close();
        resolve(null);
      }
    };
  });
}

// A file's rows without its header; a row cut off at its end is kept, ended.
function rowsOf(log, text) {
  const { records, rest } = splitRecords(text || '');
  if (rest !== '') records.push(rest + CRLF);
  return records.length && records[0] === log.header ? records.slice(1) : records;
}

// Moves the earlier versions' logs into the records once: the IDBFS files,
// and the rows of their localStorage copy that the files lack.
async function moveOldLogs(dir) {
  const meta = store.db.transaction([META], 'readonly').objectStore(META);
  const moved = await request(meta.get(MOVED));
  if (moved !== undefined && moved !== 'cleaned') await removeOldLogs(dir);
  if (moved !== undefined) return;
  const files = await readOldFiles(dir);
  const rowsByFile = new Map();
  for (const log of logsOf('')) {
    const rows = rowsOf(log, files && files.get(log.file));
    const have = new Set(rows);
    const copy = local((ls) => ls.getItem(OLD_COPY + log.path));
    for (const row of rowsOf(log, copy)) if (!have.has(row)) rows.push(row);
    rowsByFile.set(log.file, rows);
  }
  await mergeRows([{ player: '', rowsByFile }], MOVED);
  await removeOldLogs(dir);
}

async function removeOldLogs(dir) {
  for (const log of logsOf('')) local((ls) => ls.removeItem(OLD_COPY + log.path));
  try {
    indexedDB.deleteDatabase(dir);
  } catch (e) { /* left for the next load */ }
  const tx = store.db.transaction([META], 'readwrite');
  tx.objectStore(META).put('cleaned', MOVED);
  await done(tx);
}

// Rows that a page left in the outbox (gone before its record was committed):
// added now, unless their record is there already. Resolves to the rows that
// the store refused (a full store): they wait in the outbox still.
async function emptyOutbox() {
  const entries = local((ls) => {
    const found = [];
    for (let i = 0; i < ls.length; i++) {
      const key = ls.key(i);
      if (key && key.startsWith(OUTBOX) && !key.startsWith(OUTBOX + store.copy)) found.push(key);
    }
    return found.map((key) => ({ key, value: ls.getItem(key) }));
  }) || [];
  const rows = [];
  for (const { key, value } of entries) {
    try {
      const { file, row, player = '' } = JSON.parse(value);
      if (kindOf(file) >= 0 && typeof row === 'string' && ownerOf({ player }) !== null) {
        rows.push({ key, file, row, player, id: key.slice(OUTBOX.length) });
      }
    } catch (e) { /* not ours */ }
  }
  if (rows.length === 0) return [];
  try {
    const tx = store.db.transaction([...new Set(rows.map((r) => r.file))], 'readwrite', { durability: 'strict' });
    for (const r of rows) {
      const add = tx.objectStore(r.file).add(recordOf(r.player, r.id, r.row));
      add.onerror = (e) => {
        if (add.error && add.error.name === 'ConstraintError') e.preventDefault();
      };
    }
    await done(tx);
  } catch (e) {
    writeFailed(e);
    return rows;
  }
  for (const r of rows) local((ls) => ls.removeItem(r.key));
  return [];
}

// Rows of the outbox that the store refused join their logs as rows that
// wait for it: the past games and the downloads have them, and the next
// commit tries them again. A row whose record the store holds is not taken.
function adoptWaiting(rows) {
  for (const { file, row, player, id } of rows) {
    const log = logsOf(player)[kindOf(file)];
    if (!log.ids.has(id)) log.addLocal(id, row);
  }
}

// --- persistence --------------------------------------------------------------

const installed = () => {
  try {
    return window.matchMedia('(display-mode: standalone)').matches ||
      window.matchMedia('(display-mode: fullscreen)').matches || window.navigator.standalone === true;
  } catch (e) {
    return false;
  }
};

// Asks the browser to keep the records even when it needs room.
function askToKeep() {
  const s = navigator.storage;
  if (!s || !s.persist) return;
  (s.persisted ? s.persisted() : Promise.resolve(false))
    .then((already) => already || s.persist())
    .then((granted) => {
      store.durable = granted === true;
      tell();
    }, () => {});
}

// Whether the start menu says that the browser may delete the records: once,
// on the first load at which the browser refuses to keep them.
let noticeThisLoad = null;
function noticeDue() {
  if (store.durable !== false || installed()) return false;
  if (noticeThisLoad === null) {
    noticeThisLoad = local((ls) => ls.getItem(NOTICE_SHOWN)) === null;
    if (noticeThisLoad) local((ls) => ls.setItem(NOTICE_SHOWN, new Date().toISOString()));
  }
  return noticeThisLoad;
}

// --- the players' files --------------------------------------------------------

// A folder's path as it is kept under: absolute, no slash at its end; null for anything else.
const folderName = (folder) => (typeof folder === 'string' && /^\/./.test(folder) ? folder.replace(/\/+$/, '') : null);

// The files under `folder` that are none of the store's logs: {path (from the folder), bytes}.
function snapshot(folder) {
  const files = [];
  for (const path of store.files.list(folder)) {
    if (locate(path)) continue;
    const bytes = store.files.read(path);
    if (bytes) files.push({ path: path.slice(folder.length + 1), bytes });
  }
  return files;
}

const toBase64 = (bytes) => {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
};
const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

// Keeps a folder's snapshot in localStorage as well, which answers at once
// where the store may answer late. Whether it was kept there.
function mirror(folder, kept) {
  const files = kept.files.map(({ path, bytes }) => ({ path, bytes: toBase64(bytes) }));
  return local((ls) => {
    ls.setItem(MIRROR + folder, JSON.stringify({ keptAt: kept.keptAt, files }));
    return true;
  }) === true;
}

// Called by the program after it changed the files under `folder` (the
// players' list and cards): they replace what the store kept of that folder,
// in one transaction, and its copy in localStorage. Whether either keeps
// them; the commit may come later (a failure is reported as a failed write).
// A folder changed before the store opens joins what the store holds of it
// when it opens.
function keepFiles(folder) {
  const name = folderName(folder);
  if (name === null || !store.files) return false;
  const kept = { files: snapshot(name), keptAt: new Date().toISOString() };
  const mirrored = mirror(name, kept);
  if (!store.db) {
    store.unkept.add(name);
    return mirrored;
  }
  let tx;
  try {
    tx = store.db.transaction([META], 'readwrite', { durability: 'strict' });
    tx.objectStore(META).put(kept, KEPT + name);
  } catch (e) {
    writeFailed(e);
    return mirrored;
  }
  if (tx.commit) tx.commit();
  done(tx).then(() => {
    if (store.channel) store.channel.postMessage({ kept: name });
  }, writeFailed);
  return true;
}

// The files of a kept snapshot that can be written: [{full path, bytes}].
function keptFiles(folder, kept) {
  if (!kept || !Array.isArray(kept.files)) return [];
  const files = [];
  for (const { path, bytes } of kept.files) {
    if (typeof path !== 'string' || !(bytes instanceof Uint8Array)) continue;
    if (path.split('/').some((part) => part === '' || part === '.' || part === '..')) continue;
    files.push({ full: `${folder}/${path}`, bytes });
  }
  return files;
}

// Writes what the store kept of `folder` into the memory file system: its
// files (their folders made), and no other file there but the store's logs.
// With `join`, the files there stay and only those it lacks are written: a
// snapshot beside the files made meanwhile (the program's players' list,
// and each player's own file, whose ids no two copies share).
function writeKept(folder, kept, join = false) {
  if (!kept || !Array.isArray(kept.files)) return;
  const there = new Set(join ? store.files.list(folder) : []);
  const paths = new Set();
  for (const { full, bytes } of keptFiles(folder, kept)) {
    paths.add(full);
    if (there.has(full)) continue;
    store.files.mkdirTree(full.slice(0, full.lastIndexOf('/')));
    store.files.write(full, bytes);
  }
  if (join) return;
  for (const path of store.files.list(folder)) if (!paths.has(path) && !locate(path)) store.files.remove(path);
}

// The folders kept in localStorage, written back at the mount, before the
// store answers.
function restoreMirrors() {
  const found = local((ls) => {
    const list = [];
    for (let i = 0; i < ls.length; i++) {
      const key = ls.key(i);
      if (key && key.startsWith(MIRROR)) list.push({ folder: key.slice(MIRROR.length), text: ls.getItem(key) });
    }
    return list;
  }) || [];
  for (const { folder, text } of found) {
    try {
      const kept = JSON.parse(text);
      const files = kept.files.map(({ path, bytes }) => ({ path, bytes: fromBase64(bytes) }));
      if (folderName(folder) !== folder || typeof kept.keptAt !== 'string') continue;
      writeKept(folder, { files });
      store.mirrored.set(folder, kept.keptAt);
    } catch (e) { /* not one of ours: the store's copy serves */ }
  }
}

// Every folder the store keeps, written back. A folder that the program
// changed before the store opened, or whose copy in localStorage is newer,
// keeps its files and gains the store's that it lacks, and the whole is
// kept again; so are the folders that only localStorage held.
async function restoreKept() {
  const os = store.db.transaction([META], 'readonly').objectStore(META);
  const range = IDBKeyRange.bound(KEPT, `${KEPT}\uffff`);
  const [keys, values] = await Promise.all([request(os.getAllKeys(range)), request(os.getAll(range))]);
  const again = new Set([...store.unkept, ...store.mirrored.keys()]);
  keys.forEach((key, i) => {
    const folder = key.slice(KEPT.length);
    const kept = values[i] || {};
    const mirroredAt = store.mirrored.get(folder);
    const join = store.unkept.has(folder) || (mirroredAt !== undefined && !(kept.keptAt >= mirroredAt));
    writeKept(folder, kept, join);
    if (join) return;
    again.delete(folder);
    // An earlier version kept no copy in localStorage: this one does from now on.
    if (mirroredAt !== kept.keptAt && typeof kept.keptAt === 'string') {
      mirror(folder, { files: keptFiles(folder, kept).map(({ full, bytes }) => ({ path: full.slice(folder.length + 1), bytes })), keptAt: kept.keptAt });
    }
  });
  store.unkept.clear();
  for (const folder of again) keepFiles(folder);
}

// Another copy kept `folder`: what the store holds of it is written here too.
let keptReads = Promise.resolve();
function readKept(folder) {
  keptReads = keptReads.then(async () => {
    if (!store.db) return;
    const kept = await request(store.db.transaction([META], 'readonly').objectStore(META).get(KEPT + folder));
    writeKept(folder, kept);
  }).catch(() => {});
}

// --- settings ------------------------------------------------------------------

// Called by the program for a setting it remembers (the player chosen last,
// reading aloud): localStorage's, else the store's; null for none.
function loadSetting(key) {
  const value = local((ls) => ls.getItem(SETTING + key));
  if (typeof value === 'string') return value;
  return store.settings.has(key) ? store.settings.get(key) : null;
}

// Called by the program to remember a setting: in localStorage and in the
// store (once it opens, where it has not yet). Whether either keeps it.
function saveSetting(key, value) {
  const text = String(value);
  const inLocal = local((ls) => {
    ls.setItem(SETTING + key, text);
    return true;
  }) === true;
  store.settings.set(key, text);
  if (!store.db) {
    store.unsaved.set(key, text);
    return inLocal;
  }
  try {
    const tx = store.db.transaction([META], 'readwrite');
    tx.objectStore(META).put(text, KEPT_SETTING + key);
    done(tx).catch(writeFailed);
    return true;
  } catch (e) {
    return inLocal;
  }
}

// The settings the store keeps; those saved before it opened go in.
async function restoreSettings() {
  const os = store.db.transaction([META], 'readonly').objectStore(META);
  const range = IDBKeyRange.bound(KEPT_SETTING, `${KEPT_SETTING}\uffff`);
  const [keys, values] = await Promise.all([request(os.getAllKeys(range)), request(os.getAll(range))]);
  keys.forEach((key, i) => {
    const name = key.slice(KEPT_SETTING.length);
    if (!store.unsaved.has(name) && typeof values[i] === 'string') store.settings.set(name, values[i]);
  });
  const unsaved = [...store.unsaved];
  store.unsaved.clear();
  for (const [name, value] of unsaved) saveSetting(name, value);
}

// --- moving a game to another player ----------------------------------------------

// Called by the program to give rows to another player: `moves` are
// [{from, to, rows}], `from` and `to` the same log of two players (full paths
// in the memory file system), `rows` whole rows of `from` with their CR LF.
// Every row must be in `from` (looked for from its end) and, where there is a
// store, committed; else nothing changes and the answer is one line saying
// why. The files change at once: the rows leave `from` and join `to`, placed
// by their keys among its rows. One transaction then gives their records the
// new player and counts a move, so that every copy reads everything again; if
// it fails, this copy reads everything again too (the files go back to what
// the store holds) and the failure is reported as a failed write. "" when moved.
function moveRows(moves) {
  if (store.state === 'loading') return 'the log store is still loading';
  if (store.state === 'ready' && !store.db) return 'the log store is closed';
  if (!Array.isArray(moves)) return 'no rows to move';
  const plan = [];
  const taken = new Set();
  for (const move of moves) {
    const { from, to, rows } = move || {};
    const source = locate(from);
    const target = locate(to);
    if (!source) return `${from}: none of the log store's logs`;
    if (!target) return `${to}: none of the log store's logs`;
    if (source.kind !== target.kind) return `${from} and ${to} are different logs`;
    if (source.player === target.player) return `${from}: the rows are there already`;
    if (!Array.isArray(rows)) return `${from}: no rows to move`;
    const fromLog = store.players.has(source.player) ? logsOf(source.player)[source.kind] : null;
    for (const row of rows) {
      let at = fromLog ? fromLog.items.length - 1 : -1;
      while (at >= 0 && (taken.has(fromLog.items[at]) || fromLog.items[at].row !== row)) at--;
      if (at < 0) return `${from}: a row to move is not in the log`;
      const item = fromLog.items[at];
      if (store.db && item.key === null) return `${from}: a row to move is not stored yet`;
      taken.add(item);
      plan.push({ item, from: fromLog, to: logsOf(target.player)[target.kind] });
    }
  }
  if (plan.length === 0) return '';
  let tx = null;
  if (store.db) {
    try {
      tx = store.db.transaction([META, ...new Set(plan.map(({ from }) => from.file))], 'readwrite',
        { durability: 'strict' });
    } catch (e) {
      return `the log store refused the move: ${(e && e.message) || e}`;
    }
  }
  store.moves++;
  const changed = new Set();
  for (const { item, from, to } of plan) {
    from.remove(item);
    to.insert(item);
    changed.add(from);
    // A row that waits for the store goes with its new player when the next load adds it.
    if (item.key === null && local((ls) => ls.getItem(OUTBOX + item.id)) !== null) {
      local((ls) => ls.setItem(OUTBOX + item.id, JSON.stringify(
        to.player ? { file: to.file, player: to.player, row: item.row } : { file: to.file, row: item.row })));
    }
  }
  for (const log of changed) log.show();
  if (!tx) return '';
  const meta = tx.objectStore(META);
  meta.get(MERGES).onsuccess = (e) => meta.put((e.target.result || 0) + 1, MERGES);
  for (const { item, from, to } of plan) {
    const os = tx.objectStore(from.file);
    const get = os.get(item.key);
    get.onsuccess = () => {
      const value = get.result;
      // Another copy moved it first, or the store lost it: nothing moves.
      if (!value || value.id !== item.id || ownerOf(value) !== from.player) {
        tx.abort();
        return;
      }
      os.put(recordOf(to.player, value.id, value.row), item.key);
    };
  }
  done(tx).then(() => {
    if (store.channel) store.channel.postMessage({ merged: true });
    refresh();
  }, (e) => {
    writeFailed(e);
    store.merges = null;
    refresh();
  });
  return '';
}

// --- mounting ---------------------------------------------------------------

// Called by the program at its start: `dir` is the log folder of its memory
// file system, `logs` the logs ({file, header, timeColumn}) every player has,
// `files` its way into that file system: write(path, text or bytes),
// append(path, text), mkdirTree(folder), list(folder) (every file under it,
// full paths), read(path) (bytes, or null) and remove(path).
function mount({ dir, logs, files }) {
  store.dir = dir;
  store.kinds = logs.map(({ file, header, timeColumn, rules }) => ({ file, header, timeColumn, rules }));
  store.lastSeen = store.kinds.map(() => null);
  store.files = files;
  logsOf('');
  store.copy = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}.`;
  publish(dir);
  // The players' files from localStorage at once: a store that answers late
  // must not leave the game without its players (nor a remembered one).
  restoreMirrors();
  askToKeep();
  if (typeof indexedDB === 'undefined' || !indexedDB) {
    unavailable('IndexedDB is not available');
    return;
  }
  const waited = setTimeout(() => unavailable('IndexedDB did not answer'), OPEN_WAIT_MS);
  store.opening = true;
  openDatabase()
    .then(async (db) => {
      store.db = db;
      db.onversionchange = () => {
        db.close();
        store.db = null;
      };
      try {
        await moveOldLogs(dir);
      } catch (e) { /* tried again at the next load */ }
      let refused = [];
      try {
        refused = await emptyOutbox();
      } catch (e) { /* tried again at the next load */ }
      try {
        await restoreKept();
      } catch (e) { /* the program starts with the files it makes */ }
      try {
        await restoreSettings();
      } catch (e) { /* the settings of localStorage serve */ }
      await refresh();
      adoptWaiting(refused);
      clearTimeout(waited);
      store.opening = false;
      // A store that answers late still takes the rows written meanwhile.
      store.state = 'ready';
      commitWaiting();
      listen();
      tell();
    })
    .catch((e) => {
      clearTimeout(waited);
      store.opening = false;
      unavailable((e && e.message) || e);
    });
}

function unavailable(why) {
  if (store.state !== 'loading') return;
  store.state = 'unavailable';
  store.reason = String(why);
  tell();
}

// Rows of the other copies as they commit them, their merges, moves and kept
// files, and a fresh read when this copy comes to the front.
function listen() {
  if (typeof BroadcastChannel === 'function') {
    store.channel = new BroadcastChannel(CHANNEL);
    store.channel.onmessage = (e) => {
      const m = e.data || {};
      if (m.merged) return refresh();
      if (typeof m.kept === 'string') return readKept(m.kept);
      const kind = kindOf(m.file);
      const player = ownerOf(m);
      if (kind >= 0 && player !== null && typeof m.row === 'string') logsOf(player)[kind].merge(m.key, m.id, m.row);
      return undefined;
    };
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') refresh();
  });
  window.addEventListener('focus', () => refresh());
  window.addEventListener('pageshow', () => refresh());
}

// Called by the program for every row it writes to `path`, a log in the log
// folder (the unnamed player's) or in `players/<id>/` there; false when that
// is no log of the store (the program then keeps the file itself).
function append(path, row) {
  const at = locate(path);
  if (!at) return false;
  const log = logsOf(at.player)[at.kind];
  const id = `${store.copy}${store.seq++}`;
  log.addLocal(id, row);
  // Kept for the next load too while the store may still answer, late or not.
  if (store.db || store.opening) {
    const entry = at.player ? { file: log.file, player: at.player, row } : { file: log.file, row };
    local((ls) => ls.setItem(OUTBOX + id, JSON.stringify(entry)));
  }
  if (store.state === 'ready') commitWaiting();  // rows whose writing failed go first
  return true;
}

// --- what the page offers -----------------------------------------------------

// The rows that wait for the store, of every player: session rows and answer rows.
function waitingRows() {
  const counts = [0, 0];
  for (const log of allLogs()) counts[log.kind] += log.waiting();
  return { games: counts[0], answers: counts[1] || 0 };
}

// What the status line may say by itself, before any press: statusText's
// texts (the count of waiting rows as wide syllables, which the face's first
// part has: the line reserves at least its height).
const STATUS_TEXTS = [TEXTS.loading, TEXTS.notKept, TEXTS.notWritten, TEXTS.waiting(99, 999).replace(/[0-9]/g, '판'),
  TEXTS.mayBeDeleted, TEXTS.kept];
function statusText() {
  if (store.state === 'loading') return TEXTS.loading;
  if (store.state === 'unavailable') return TEXTS.notKept;
  if (store.writeFailed) {
    const { games, answers } = waitingRows();
    return games + answers > 0 ? TEXTS.waiting(games, answers) : TEXTS.notWritten;
  }
  return noticeDue() ? TEXTS.mayBeDeleted : TEXTS.kept;
}

// Today's local date as YYYY-MM-DD, for the names of downloaded files.
function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// A downloaded file's name before its date: "보랄미", the player's label
// (their study code or name; none for the unnamed player) with what no file
// name may hold made "_", and what the file holds.
function fileName(what, label) {
  const tidy = String(label || '').replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '_').trim();
  return [TEXTS.filePrefix, tidy, what].filter((part) => part !== '').join('-');
}

// Offers `text` as a file; returns the file's name.
function offer(text, name, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = `${name}-${today()}.${type.startsWith('text/csv') ? 'csv' : 'json'}`;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return a.download;
}

// The logs of the player whose log folder is `folder` (full path; the log
// folder itself, the unnamed player's, when it is left out).
function logsAt(folder) {
  const player = playerAt(folder);
  if (player === null) throw new Error(`${folder}: no player's log folder`);
  return logsOf(player);
}

// A downloaded log opens in a spreadsheet: Excel reads a CSV file without a
// byte-order mark in the local code page, and the Korean comes out garbled.
// The stored logs keep their bytes; only the copy for people gets the mark.
const BOM = '\ufeff';

const csvField = (field) => (/[",\r\n]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field);

// A row as a downloaded file holds it: a cell that a spreadsheet would take
// for a formula (one that begins with =, +, -, @, a tab or a carriage return)
// is written as text, behind an apostrophe and in quotes, as OWASP advises.
// The game's own texts never begin so: its rows keep their bytes.
function safeRow(row) {
  const fields = parseRecord(row);
  if (!fields || !fields.some((field) => FORMULA.test(field))) return row;
  return fields.map((field) => (FORMULA.test(field) ? `"'${field.replace(/"/g, '""')}"` : csvField(field)))
    .join(',') + CRLF;
}

// Downloads log `index` (0 the session log, 1 the answers log) of the player
// whose log folder is `folder`, as the game writes it, with the other copies'
// rows and those that wait for the store, after a byte-order mark; `label`
// names the player in the file's name ('' for the unnamed player). Resolves
// to the text that says what happened.
function download(index, folder, label = '') {
  return refresh().then(() => {
    const log = logsAt(folder)[index];
    if (!log || log.items.length === 0) return TEXTS.downloads[index].empty;
    const text = log.header + log.items.map((item) => safeRow(item.row)).join('');
    const name = offer(BOM + text, fileName(TEXTS.downloads[index].name, label), 'text/csv;charset=utf-8');
    const waiting = store.writeFailed ? log.waiting() : 0;
    return waiting > 0 ? TEXTS.downloadedWaiting(name, waiting) : TEXTS.downloaded(name);
  });
}

// --- the device's backup --------------------------------------------------------

// A player id of the forms the program makes: "p1", "p2", ... or "p" and 16 hex digits.
const GAME_PLAYER_ID = /^p(?:[1-9][0-9]{0,10}|[0-9a-f]{16})$/;

// The text of a file in the memory file system read as JSON, or null.
function readJson(path) {
  const bytes = store.files.read(path);
  try {
    return bytes ? JSON.parse(new TextDecoder().decode(bytes)) : null;
  } catch (e) {
    return null;
  }
}

// A player as the program writes them; their order of levels ("levels") only
// where it is the adaptive one, as the program writes it.
const playerOf = (p) => (p && typeof p.id === 'string' && GAME_PLAYER_ID.test(p.id) && typeof p.name === 'string' &&
  p.name.trim() !== '' ? { id: p.id, name: p.name, code: typeof p.code === 'string' ? p.code : '',
  created: typeof p.created === 'string' ? p.created : '', ...(p.levels === 'adaptive' ? { levels: 'adaptive' } : {}) } : null);

// The device's players as the program lists them: those of its list, then
// those whose own file says they are on it that the list lacks.
function devicePlayers() {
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
function newPlayerId() {
  for (;;) {
    const bytes = crypto.getRandomValues(new Uint8Array(8));
    const id = `p${[...bytes].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
    if (!store.files.list(folderOf(id)).length && !store.players.has(id)) return id;
  }
}

// The device's backup: its players' list, and every log of every player
// (the unnamed player's, and those of players taken off the list), each
// row that waits for the store marked by its place in `waiting`.
function backupText() {
  const players = devicePlayers();
  const logs = [];
  for (const [player, playerLogs] of store.players) {
    for (const log of playerLogs) {
      if (log.items.length === 0) continue;
      const entry = { player, file: log.file, header: log.header, rows: log.items.map((item) => item.row) };
      const waiting = log.items.flatMap((item, i) => (item.key === null ? [i] : []));
      if (waiting.length) entry.waiting = waiting;
      logs.push(entry);
    }
  }
  const text = JSON.stringify({ format: BACKUP_FORMAT, version: 2, savedAt: new Date().toISOString(), players, logs });
  return { players, logs, text };
}

// Downloads the device's backup, which importFile loads on another browser
// (or this one after its storage was cleared).
function downloadAll() {
  return refresh().then(() => {
    const { players, logs, text } = backupText();
    if (logs.length === 0 && players.length === 0) return TEXTS.backupEmpty;
    return TEXTS.downloaded(offer(text, fileName(TEXTS.backupName, ''), 'application/json'));
  });
}

// Whether `text` is a local date and time as the logs write it, of a real day.
function isLocalTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day, hour, minute, second] = m.slice(1).map(Number);
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();  // of that month
  return month >= 1 && month <= 12 && day >= 1 && day <= days && hour < 24 && minute < 60 && second < 60;
}

// Whether `fields` are a row the game can write to `log`: each column as its
// rules say (known values, local times of real days, counts within what a
// game reaches, texts without control characters that no spreadsheet takes
// for a formula).
function isGameRow(log, fields) {
  if (!fields || fields.length !== log.columns) return false;
  if (!log.rules) return true;
  return log.rules.every((rule, i) => {
    const value = fields[i];
    if (Array.isArray(rule.values)) return rule.values.includes(value);
    if (rule.form === 'time') return isLocalTime(value);
    if (rule.form === 'count') {
      if (!/^(0|[1-9][0-9]{0,15})$/.test(value)) return false;
      const n = Number(value);
      return n >= (rule.low || 0) && (typeof rule.high !== 'number' || n <= rule.high);
    }
    return value !== '' && !FORMULA.test(value) && !/[\u0000-\u001f\u007f]/.test(value);
  });
}

// A backup file read: {version, players, entries: [{owner, kind, rows}]}, the
// owner the player's id in the file ('' the unnamed player; null in files of
// the first version, which held one player's logs and no name), or the text
// that says why it is refused. One row the game cannot write refuses it whole.
function readBackup(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch (e) {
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
async function targetOf(owner, backup, device, current, ask) {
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
async function importFile(blob, folder, ask = async () => 'cancel') {
  const current = playerAt(folder);
  if (current === null) throw new Error(`${folder}: no player's log folder`);
  let text;
  try {
    text = await (blob.text ? blob.text() : new Response(blob).text());
  } catch (e) {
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
  } catch (e) {
    return TEXTS.cannotLoad;
  }
  // The players new here join the list: the program reads their own files.
  const cards = [...targets.values()].filter((target) => target.card);
  for (const { card } of cards) {
    const dir = `${folderOf(card.id)}`;
    store.files.mkdirTree(dir);
    store.files.write(`${dir}/${PLAYER_CARD}`, `${JSON.stringify({ ...card, removed: false })}\n`);
  }
  if (cards.length) keepFiles(`${store.dir}/${PLAYERS}`);
  if (store.channel) store.channel.postMessage({ merged: true });
  await refresh();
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

// --- window.__tavunSessionLog: the logs as the page and its tests read them ---

// The unnamed player's session log, with the store's status, `answers` (the
// answers log), and `of(folder)`: the same two logs of the player whose log
// folder is `folder`, from the log folder ("players/p1", '' for the unnamed
// player) or a full path; null for a folder that is no player's.
function publish(dir) {
  const view = (log) => ({
    fileName: log.file,
    path: log.path,
    read: () => log.text(),
    bytes: () => {
      const text = log.text();
      return text === null ? null : new TextEncoder().encode(text);
    },
  });
  const views = (logs) => Object.assign(view(logs[0]), { dir: logs[0].folder, answers: view(logs[1]) });
  const session = views(logsOf(''));
  Object.defineProperties(session, {
    persistent: { get: () => (store.state === 'loading' ? null : store.state === 'ready') },
    reason: { get: () => store.reason },
    durable: { get: () => store.durable },
    committed: { get: () => store.committed },
    // Rows written here whose records are not committed yet.
    pending: { get: () => allLogs().reduce((n, log) => n + log.items.filter((i) => i.key === null).length, 0) },
  });
  session.of = (folder) => {
    const full = typeof folder === 'string' && !folder.startsWith('/') ? (folder ? `${dir}/${folder}` : dir) : folder;
    const player = playerAt(full);
    return player === null ? null : views(logsOf(player));
  };
  window.__tavunSessionLog = session;
}

export const logStore = {
  TEXTS, STATUS_TEXTS, mount, append, keepFiles, moveRows, refresh, statusText, download, downloadAll, importFile,
  loadSetting, saveSetting,
  state: () => ({ loading: 0, ready: 1, unavailable: 2 })[store.state],
  // For tests of the parts that need no page.
  splitRecords, parseRecord,
};
