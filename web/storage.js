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

import { addPlayers, devicePlayers, importFile, newPlayerId } from './storage/backup.js';
import { parseRecord, splitRecords } from './storage/csv.js';
import { download, downloadAll } from './storage/downloads.js';
import { OPEN_WAIT_MS, OUTBOX, PLAYER_SETTING } from './storage/keys.js';
import { moveRows } from './storage/move.js';
import { moveOldLogs } from './storage/old_logs.js';
import { adoptWaiting, emptyOutbox } from './storage/outbox.js';
import { lend } from './storage/lent.js';
import { keepFiles, restoreKept, restoreMirrors } from './storage/player_files.js';
import { commitWaiting, loadPlayer, local, markUnnamed, locate, logsOf, onCommitted, openDatabase, playFor, readPlayerRows, refresh,
  store, tell } from './storage/records.js';
import { loadSetting, restoreSettings, saveSetting } from './storage/settings.js';
import { STATUS_TEXTS, askToKeep, statusText } from './storage/status.js';
import { listen } from './storage/tabs.js';
import { TEXTS } from './storage/texts.js';
import { publish } from './storage/view.js';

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
  // The game starts without the store after a while; the store is still
  // reading then, and takes the rows written meanwhile once it answers.
  const waited = setTimeout(() => {
    if (store.state === 'loading') {
      store.state = 'late';
      tell();
    }
  }, OPEN_WAIT_MS);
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
      } catch { /* tried again at the next load */ }
      let refused = [];
      try {
        refused = await emptyOutbox();
      } catch { /* tried again at the next load */ }
      try {
        await restoreKept();
      } catch { /* the program starts with the files it makes */ }
      try {
        await restoreSettings();
      } catch { /* the settings of localStorage serve */ }
      // The player the program starts with: the one chosen last while on the
      // list, else the unnamed player; only their records are read now. The
      // unnamed player's log shows that they have rows (the list offers them).
      const remembered = loadSetting(PLAYER_SETTING) || '';
      store.current = devicePlayers().some((p) => p.id === remembered) ? remembered : '';
      await loadPlayer(store.current);
      if (store.current !== '') await markUnnamed();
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
  if (store.state !== 'loading' && store.state !== 'late') return;
  store.state = 'unavailable';
  store.reason = String(why);
  tell();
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

export const logStore = {
  TEXTS, STATUS_TEXTS, mount, append, keepFiles, moveRows, refresh, statusText, download, downloadAll, importFile,
  loadSetting,
  // The program's choice of player is a setting: their logs are read then.
  saveSetting: (key, value) => {
    if (key === PLAYER_SETTING) playFor(String(value));
    return saveSetting(key, value);
  },
  // For the program: 0 while it waits for the store, 1 when the records are
  // read, 2 when it starts without them (no store, or one that is late).
  state: () => ({ loading: 0, ready: 1, late: 2, unavailable: 2 })[store.state],
  // For the parts of the page that send rows on: each row as it is committed,
  // and a player's records.
  onCommitted, readPlayerRows,
  // For the centre's client (web/centre): who plays on this device, new players, rows lent to the past games.
  devicePlayers, newPlayerId, addPlayers, lend,
  // For tests of the parts that need no page.
  splitRecords, parseRecord,
};
