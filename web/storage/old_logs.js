// Moving the logs of earlier versions into the records, once.
import { splitRecords } from './csv.js';
import { CRLF, META, MOVED, OLD_COPY } from './keys.js';
import { done, local, logsOf, mergeRows, request, store } from './records.js';

// The two files as earlier versions kept them: the IDBFS database named after
// the log folder, one entry per file with its bytes. Null when there is none.
export function readOldFiles(dir) {
  return new Promise((resolve) => {
    let req;
    try {
      req = indexedDB.open(dir);
    } catch {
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
      } catch {
        db.close();
        resolve(null);
      }
    };
  });
}

// A file's rows without its header; a row cut off at its end is kept, ended.
export function rowsOf(log, text) {
  const { records, rest } = splitRecords(text || '');
  if (rest !== '') records.push(rest + CRLF);
  return records.length && records[0] === log.header ? records.slice(1) : records;
}

// Moves the earlier versions' logs into the records once: the IDBFS files,
// and the rows of their localStorage copy that the files lack.
export async function moveOldLogs(dir) {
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

export async function removeOldLogs(dir) {
  for (const log of logsOf('')) local((ls) => ls.removeItem(OLD_COPY + log.path));
  try {
    indexedDB.deleteDatabase(dir);
  } catch { /* left for the next load */ }
  const tx = store.db.transaction([META], 'readwrite');
  tx.objectStore(META).put('cleaned', MOVED);
  await done(tx);
}
