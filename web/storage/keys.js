// The names the log store keeps things under (IndexedDB, localStorage, the
// channel between tabs) and the shapes of the folders and rows it knows.

export const DB_NAME = 'boralmi-logs';
export const META = 'meta';
export const BY_PLAYER = 'player';  // each log's index on the player whose record it is
export const MOVED = 'moved-from-files';  // meta key: the earlier versions' logs are in the records
export const MERGES = 'merges';           // meta key: counts merges and moves, which place rows among others or take them away
export const KEPT = 'files:';             // meta key + a folder's path: the files kept of that folder
export const OUTBOX = 'boralmi:outbox:';  // + a row's id: the row until its record is committed
export const OLD_COPY = 'boralmi:';       // + a log's path: earlier versions' copy of the newest rows
export const NOTICE_SHOWN = 'boralmi:storage-notice-shown';
export const MIRROR = 'boralmi:files:';   // + a folder's path: the files kept of that folder, in localStorage too
export const SETTING = 'boralmi.';        // + a setting's key: the setting in localStorage
export const PLAYER_SETTING = 'player';  // the setting that names the player chosen last
export const KEPT_SETTING = 'setting:';   // meta key + a setting's key: the setting in the store
export const CHANNEL = 'boralmi-logs';
export const OPEN_WAIT_MS = 4000;         // the game starts without the store after this long
export const BACKUP_FORMAT = 'boralmi-logs';
export const CRLF = '\r\n';
export const PLAYERS = 'players';         // the players' folder in the log folder
export const PLAYER_LIST = 'players.json';  // the players' list there, as the program writes it
export const PLAYER_CARD = 'player.json';   // each player's own file, in their folder
export const PLAYER_ID = /^[A-Za-z0-9_-]{1,40}$/;
// A cell a spreadsheet would take for a formula (OWASP, CSV injection).
export const FORMULA = /^[=+\-@\t\r]/;
