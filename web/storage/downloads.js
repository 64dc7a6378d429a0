// Downloads: a player's log as a CSV file, and the device's backup.
import { backupText } from './backup.js';
import { BOM, safeRow } from './csv.js';
import { loadPlayer, logsOf, playerAt, refresh, store } from './records.js';
import { TEXTS } from './texts.js';

// Today's local date as YYYY-MM-DD, for the names of downloaded files.
export function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// A downloaded file's name before its date: "보랄미", the player's label
// (their study code or name; none for the unnamed player) with what no file
// name may hold made "_", and what the file holds.
export function fileName(what, label) {
  // eslint-disable-next-line no-control-regex -- control characters are what it looks for
  const tidy = String(label || '').replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '_').trim();
  return [TEXTS.filePrefix, tidy, what].filter((part) => part !== '').join('-');
}

// Offers `parts` (texts) as one file; returns the file's name.
export function offer(parts, name, type) {
  const url = URL.createObjectURL(new Blob(parts, { type }));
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
export function logsAt(folder) {
  const player = playerAt(folder);
  if (player === null) throw new Error(`${folder}: no player's log folder`);
  return logsOf(player);
}

// Downloads log `index` (0 the session log, 1 the answers log) of the player
// whose log folder is `folder`, as the game writes it, with the other copies'
// rows and those that wait for the store, after a byte-order mark; `label`
// names the player in the file's name ('' for the unnamed player). Resolves
// to the text that says what happened.
export function download(index, folder, label = '') {
  return refresh().then(() => loadPlayer(playerAt(folder))).then(() => {
    const log = logsAt(folder)[index];
    if (!log || log.items.length === 0) return TEXTS.downloads[index].empty;
    const text = [BOM, log.header, ...log.items.map((item) => safeRow(item.row))];
    const name = offer(text, fileName(TEXTS.downloads[index].name, label), 'text/csv;charset=utf-8');
    const waiting = store.writeFailed ? log.waiting() : 0;
    return waiting > 0 ? TEXTS.downloadedWaiting(name, waiting) : TEXTS.downloaded(name);
  });
}

// Downloads the device's backup, which importFile loads on another browser
// (or this one after its storage was cleared).
export async function downloadAll() {
  await refresh();
  const { players, logs, parts } = await backupText();
  if (logs.length === 0 && players.length === 0) return TEXTS.backupEmpty;
  return TEXTS.downloaded(offer(parts, fileName(TEXTS.backupName, ''), 'application/json'));
}
