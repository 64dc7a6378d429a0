// The page's log store: the game's CSV logs kept in IndexedDB, one record per
// row, each row committed in a transaction of its own the moment the game
// writes it. The CSV files are assembled from the records: for the downloads,
// and as a mirror in the program's memory file system, which the game reads
// back for its past games. A crash or a killed tab loses at most the row in
// flight; a killed browser, the row in flight too (the transactions are strict).
//
// Several copies of the page (two tabs, the installed app beside a tab) share
// the records: each only ever adds rows, and its mirror only ever gains rows,
// from its own writes, from the other copies' messages and from reading the
// store again (when it comes to the front, before the past games and the
// downloads). Nothing is written back from memory, and a late answer of the
// store adds what it holds and removes nothing.
//
// A row is first kept in localStorage (its "outbox" entry, removed once its
// record is committed), so that a row written while the page goes away, or
// whose transaction the browser drops, is added by the next load; each row's
// id makes that add harmless when the record made it after all.
//
// Logs of earlier versions (files of Emscripten's IDBFS, and their copy in
// localStorage) are moved into the records once, in one transaction with the
// mark that says so; the old data is removed only after that commits.
//
// The program mounts the store (platform/canvas/canvas_js.cc) and hands it each
// row; the page (app.js) shows its status and offers the downloads and the
// backup. window.__tavunSessionLog lets the page and its tests read the logs.
'use strict';

(function () {
  // Every text the page shows for the logs.
  const TEXTS = {
    loading: '기록 저장소를 준비하고 있습니다.',
    kept: '게임 기록은 이 브라우저에 저장됩니다.',
    notKept: '이 브라우저에는 게임 기록을 저장할 수 없습니다. 기록은 이 창을 닫으면 사라지니, ' +
      '게임을 마치면 기록을 내려받아 두세요.',
    mayBeDeleted: '이 브라우저는 저장 공간이 모자라거나 오래 쓰지 않으면 게임 기록을 지울 수 있습니다. ' +
      '"기록 모두 내려받기"로 파일을 받아 두면 기록을 지킬 수 있습니다.',
    notWritten: '게임 기록을 이 브라우저에 저장하지 못했습니다. 창을 닫기 전에 기록을 내려받아 두세요.',
    downloads: [
      { name: '보랄미-기록', empty: '아직 내려받을 기록이 없습니다. 게임을 한 판 마치면 기록이 생깁니다.' },
      { name: '보랄미-문제기록', empty: '아직 내려받을 문제 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.' },
    ],
    downloaded: (name) => `내려받았습니다: ${name}`,
    backupName: '보랄미-기록모음',
    backupEmpty: '아직 내려받을 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.',
    loaded: (games, answers) => `기록을 불러왔습니다. 지난 게임 ${games}판과 답한 문제 ${answers}개를 더했습니다.`,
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
  const MERGES = 'merges';           // meta key: counts merges, which may place rows between others
  const OUTBOX = 'boralmi:outbox:';  // + a row's id: the row until its record is committed
  const OLD_COPY = 'boralmi:';       // + a log's path: earlier versions' copy of the newest rows
  const NOTICE_SHOWN = 'boralmi:storage-notice-shown';
  const CHANNEL = 'boralmi-logs';
  const OPEN_WAIT_MS = 4000;         // the game starts without the store after this long
  const BACKUP_FORMAT = 'boralmi-logs';
  const CRLF = '\r\n';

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

  // A log's rows in memory, in the order of their records' keys, followed by the
  // rows written here that the store has not confirmed yet. Its file in the
  // program's memory file system always holds the header and these rows.
  class Log {
    constructor(dir, spec, files) {
      this.file = spec.file;
      this.path = `${dir}/${spec.file}`;
      this.header = spec.header;
      const columns = parseRecord(spec.header) || [];
      this.columns = columns.length;
      this.timeColumn = columns.indexOf(spec.timeColumn);
      this.files = files;
      this.items = [];        // {key, id, row}; key null until the store confirms the row
      this.ids = new Map();   // id -> item
      this.lastSeen = null;   // the highest key read from the store
    }

    text() {
      return this.items.length ? this.header + this.items.map((item) => item.row).join('') : null;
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
      if (this.items.length === 1) this.files.write(this.path, this.header + row);
      else this.files.append(this.path, row);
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
        if (to !== from) this.files.write(this.path, this.text());
        return to !== from;
      }
      const item = { key, id, row };
      const at = this.placeOf(key);
      this.items.splice(at, 0, item);
      this.ids.set(id, item);
      if (this.items.length === 1) this.files.write(this.path, this.header + row);
      else if (at === this.items.length - 1) this.files.append(this.path, row);
      else this.files.write(this.path, this.text());
      return true;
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
    logs: [],
    merges: 0,           // the merge count last read from the store
    copy: '',
    seq: 0,
    committed: 0,        // rows this page committed
    channel: null,
  };

  const byPath = (path) => store.logs.find((log) => log.path === path);
  const byFile = (file) => store.logs.find((log) => log.file === file);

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
        for (const log of store.logs) {
          if (!db.objectStoreNames.contains(log.file)) {
            db.createObjectStore(log.file, { autoIncrement: true }).createIndex('id', 'id', { unique: true });
          }
        }
      };
      req.onsuccess = () => {
        const db = req.result;
        const missing = [META, ...store.logs.map((log) => log.file)].some((name) => !db.objectStoreNames.contains(name));
        if (!missing) return resolve(db);
        db.close();
        openDatabase(db.version + 1).then(resolve, reject);
      };
      req.onerror = () => reject(req.error || new Error('IndexedDB refused'));
      req.onblocked = () => {};
    });
  }

  // Reads the records added since the last read (all of them after a merge,
  // which may place rows between others) into the logs.
  function refresh() {
    if (!store.db) return Promise.resolve();
    let tx;
    try {
      tx = store.db.transaction([META, ...store.logs.map((log) => log.file)], 'readonly');
    } catch (e) {
      return Promise.resolve();
    }
    const read = [];
    const meta = tx.objectStore(META).get(MERGES);
    meta.onsuccess = () => {
      const merges = meta.result || 0;
      const all = merges !== store.merges;
      for (const log of store.logs) {
        const range = !all && log.lastSeen !== null ? IDBKeyRange.lowerBound(log.lastSeen, true) : undefined;
        const os = tx.objectStore(log.file);
        const keys = os.getAllKeys(range);
        const values = os.getAll(range);
        read.push({ log, keys, values });
      }
      store.merges = merges;
    };
    return done(tx).then(() => {
      for (const { log, keys, values } of read) {
        keys.result.forEach((key, i) => {
          log.merge(key, values.result[i].id, values.result[i].row);
          if (log.lastSeen === null || key > log.lastSeen) log.lastSeen = key;
        });
      }
    }, () => {});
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
    const add = tx.objectStore(log.file).add({ id: item.id, row: item.row });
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
      if (store.channel) store.channel.postMessage({ file: log.file, key: add.result, id: item.id, row: item.row });
    }, (e) => {
      item.writing = false;
      writeFailed(e);
    });
  }

  function writeFailed(e) {
    store.reason = String((e && e.message) || e);
    if (!store.writeFailed) {
      store.writeFailed = true;
      tell();
    }
  }

  // Commits every row written here that the store has not confirmed, oldest first.
  function commitWaiting() {
    for (const log of store.logs) {
      for (const item of log.items) if (item.key === null && item.id.startsWith(store.copy)) commit(log, item);
    }
  }

  // Adds `rowsByFile` (file -> rows) to the store in one transaction: each row
  // that the store holds fewer times than the list, placed among the others by
  // the time it was written. With `mark`, only when the meta store lacks that
  // key, which the same transaction sets. Resolves to the rows added per file.
  function mergeRows(rowsByFile, mark) {
    const files = [...rowsByFile.keys()];
    const tx = store.db.transaction([META, ...files], 'readwrite', { durability: 'strict' });
    const added = new Map();
    const meta = tx.objectStore(META);
    const go = () => {
      meta.get(MERGES).onsuccess = (e) => meta.put((e.target.result || 0) + 1, MERGES);
      if (mark) meta.put(new Date().toISOString(), mark);
      for (const file of files) {
        const log = byFile(file);
        const os = tx.objectStore(file);
        const keys = os.getAllKeys();
        const values = os.getAll();
        values.onsuccess = () => {
          const have = new Map();
          for (const v of values.result) have.set(v.row, (have.get(v.row) || 0) + 1);
          const fresh = [];
          for (const row of rowsByFile.get(file)) {
            const n = have.get(row) || 0;
            if (n > 0) have.set(row, n - 1);
            else fresh.push(row);
          }
          added.set(file, fresh.length);
          const placed = place(log, keys.result, values.result, fresh);
          placed.forEach(({ key, row }, i) => os.add({ id: `${store.copy}m${store.seq}.${i}`, row }, key));
          store.seq++;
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

  // Keys for `rows` that put each after the stored rows written at or before its
  // time, spread between the neighbours (the stored rows are in time order but
  // for clock changes, which only move a row among rows of about its time).
  function place(log, keys, values, rows) {
    const times = values.map((v) => log.timeOf(v.row));
    const after = new Map();  // index of the stored row a group follows (-1: before all) -> rows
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
    const placed = [];
    for (const [at, group] of after) {
      const next = at + 1 < keys.length ? keys[at + 1] : undefined;
      const low = at >= 0 ? keys[at] : (next !== undefined ? next - 1 : 0);
      group.forEach((row, i) => {
        const key = next === undefined ? low + i + 1 : low + ((next - low) * (i + 1)) / (group.length + 1);
        placed.push({ key, row });
      });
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
          for (const log of store.logs) {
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
    for (const log of store.logs) {
      const rows = rowsOf(log, files && files.get(log.file));
      const have = new Set(rows);
      const copy = local((ls) => ls.getItem(OLD_COPY + log.path));
      for (const row of rowsOf(log, copy)) if (!have.has(row)) rows.push(row);
      rowsByFile.set(log.file, rows);
    }
    await mergeRows(rowsByFile, MOVED);
    await removeOldLogs(dir);
  }

  async function removeOldLogs(dir) {
    for (const log of store.logs) local((ls) => ls.removeItem(OLD_COPY + log.path));
    try {
      indexedDB.deleteDatabase(dir);
    } catch (e) { /* left for the next load */ }
    const tx = store.db.transaction([META], 'readwrite');
    tx.objectStore(META).put('cleaned', MOVED);
    await done(tx);
  }

  // Rows that a page left in the outbox (gone before its record was committed):
  // added now, unless their record is there already.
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
        const { file, row } = JSON.parse(value);
        if (byFile(file) && typeof row === 'string') rows.push({ key, file, row, id: key.slice(OUTBOX.length) });
      } catch (e) { /* not ours */ }
    }
    if (rows.length === 0) return;
    const tx = store.db.transaction([...new Set(rows.map((r) => r.file))], 'readwrite', { durability: 'strict' });
    for (const r of rows) {
      const add = tx.objectStore(r.file).add({ id: r.id, row: r.row });
      add.onerror = (e) => {
        if (add.error && add.error.name === 'ConstraintError') e.preventDefault();
      };
    }
    await done(tx);
    for (const r of rows) local((ls) => ls.removeItem(r.key));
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

  // --- mounting ---------------------------------------------------------------

  // Called by the program at its start: `dir` is the log folder of its memory
  // file system, `logs` the logs ({file, header, timeColumn}), `files` writes
  // and appends to files there.
  function mount({ dir, logs, files }) {
    store.logs = logs.map((spec) => new Log(dir, spec, files));
    store.copy = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}.`;
    publish(dir);
    askToKeep();
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      unavailable('IndexedDB is not available');
      return;
    }
    const waited = setTimeout(() => unavailable('IndexedDB did not answer'), OPEN_WAIT_MS);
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
        try {
          await emptyOutbox();
        } catch (e) { /* tried again at the next load */ }
        await refresh();
        clearTimeout(waited);
        // A store that answers late still takes the rows written meanwhile.
        store.state = 'ready';
        commitWaiting();
        listen();
        tell();
      })
      .catch((e) => {
        clearTimeout(waited);
        unavailable((e && e.message) || e);
      });
  }

  function unavailable(why) {
    if (store.state !== 'loading') return;
    store.state = 'unavailable';
    store.reason = String(why);
    tell();
  }

  // Rows of the other copies as they commit them, and a fresh read when this
  // copy comes to the front.
  function listen() {
    if (typeof BroadcastChannel === 'function') {
      store.channel = new BroadcastChannel(CHANNEL);
      store.channel.onmessage = (e) => {
        const m = e.data || {};
        if (m.merged) return refresh();
        const log = byFile(m.file);
        if (log && typeof m.row === 'string') log.merge(m.key, m.id, m.row);
        return undefined;
      };
    }
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') refresh();
    });
    window.addEventListener('focus', () => refresh());
    window.addEventListener('pageshow', () => refresh());
  }

  // Called by the program for every row it writes to `path`; false when that is
  // no log of the store (the program then keeps the file itself).
  function append(path, row) {
    const log = byPath(path);
    if (!log) return false;
    const id = `${store.copy}${store.seq++}`;
    log.addLocal(id, row);
    if (store.state !== 'unavailable' || store.db) {
      local((ls) => ls.setItem(OUTBOX + id, JSON.stringify({ file: log.file, row })));
    }
    if (store.state === 'ready') commitWaiting();  // rows whose writing failed go first
    return true;
  }

  // --- what the page offers -----------------------------------------------------

  function statusText() {
    if (store.state === 'loading') return TEXTS.loading;
    if (store.state === 'unavailable') return TEXTS.notKept;
    if (store.writeFailed) return TEXTS.notWritten;
    return noticeDue() ? TEXTS.mayBeDeleted : TEXTS.kept;
  }

  // Today's local date as YYYY-MM-DD, for the names of downloaded files.
  function today() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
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

  // A downloaded log opens in a spreadsheet: Excel reads a CSV file without a
  // byte-order mark in the local code page, and the Korean comes out garbled.
  // The stored logs keep their bytes; only the copy for people gets the mark.
  const BOM = '\ufeff';

  // Downloads log `index` (0 the session log, 1 the answers log) as the game
  // writes it, with the other copies' rows, after a byte-order mark; resolves
  // to the text that says what happened.
  function download(index) {
    return refresh().then(() => {
      const log = store.logs[index];
      const text = log ? log.text() : null;
      if (text === null) return TEXTS.downloads[index].empty;
      return TEXTS.downloaded(offer(BOM + text, TEXTS.downloads[index].name, 'text/csv;charset=utf-8'));
    });
  }

  // One file holding every log, which importFile loads on another browser.
  function backupText() {
    return JSON.stringify({
      format: BACKUP_FORMAT,
      version: 1,
      savedAt: new Date().toISOString(),
      logs: store.logs.map((log) => ({ file: log.file, header: log.header, rows: log.items.map((item) => item.row) })),
    });
  }

  function downloadAll() {
    return refresh().then(() => {
      if (store.logs.every((log) => log.items.length === 0)) return TEXTS.backupEmpty;
      return TEXTS.downloaded(offer(backupText(), TEXTS.backupName, 'application/json'));
    });
  }

  // The rows of a backup file per log file, or the text that says why it is refused.
  function readBackup(text) {
    let data;
    try {
      data = JSON.parse(text);
    } catch (e) {
      return { error: TEXTS.notBackup };
    }
    if (!data || data.format !== BACKUP_FORMAT || !Array.isArray(data.logs)) return { error: TEXTS.notBackup };
    if (data.version !== 1) return { error: TEXTS.otherColumns };
    const rowsByFile = new Map();
    for (const entry of data.logs) {
      if (!entry || typeof entry.file !== 'string' || typeof entry.header !== 'string' || !Array.isArray(entry.rows)) {
        return { error: TEXTS.damaged };
      }
      const log = byFile(entry.file);
      if (!log) return { error: TEXTS.notBackup };  // another game's logs
      if (rowsByFile.has(log.file)) return { error: TEXTS.damaged };
      if (entry.header !== log.header) return { error: TEXTS.otherColumns };
      for (const row of entry.rows) {
        const fields = typeof row === 'string' ? parseRecord(row) : null;
        if (!fields || fields.length !== log.columns) return { error: TEXTS.damaged };
      }
      rowsByFile.set(log.file, entry.rows);
    }
    if (rowsByFile.size !== store.logs.length) return { error: TEXTS.damaged };
    return { rowsByFile };
  }

  // Loads a backup file (a File or Blob): its rows that are not here yet are
  // added in one transaction, or, for a file that is refused, nothing. Resolves
  // to the text that says what happened.
  async function importFile(blob) {
    let text;
    try {
      text = await (blob.text ? blob.text() : new Response(blob).text());
    } catch (e) {
      return TEXTS.unreadable;
    }
    const { rowsByFile, error } = readBackup(text);
    if (error) return error;
    if (!store.db) return TEXTS.cannotLoad;
    let added;
    try {
      added = await mergeRows(rowsByFile);
    } catch (e) {
      return TEXTS.cannotLoad;
    }
    if (store.channel) store.channel.postMessage({ merged: true });
    await refresh();
    const counts = store.logs.map((log) => added.get(log.file) || 0);
    return counts.every((n) => n === 0) ? TEXTS.nothingNew : TEXTS.loaded(counts[0], counts[1] || 0);
  }

  // --- window.__tavunSessionLog: the logs as the page and its tests read them ---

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
    const session = view(store.logs[0]);
    Object.defineProperties(session, {
      persistent: { get: () => (store.state === 'loading' ? null : store.state === 'ready') },
      reason: { get: () => store.reason },
      durable: { get: () => store.durable },
      committed: { get: () => store.committed },
      // Rows written here whose records are not committed yet.
      pending: { get: () => store.logs.reduce((n, log) => n + log.items.filter((i) => i.key === null).length, 0) },
    });
    session.dir = dir;
    session.answers = view(store.logs[1]);
    window.__tavunSessionLog = session;
  }

  window.BoralmiLogStore = {
    TEXTS, mount, append, refresh, statusText, download, downloadAll, importFile,
    state: () => ({ loading: 0, ready: 1, unavailable: 2 })[store.state],
    // For tests of the parts that need no page.
    splitRecords, parseRecord,
  };
})();
