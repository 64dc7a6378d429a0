// The outbox: rows kept in localStorage until their record is committed.
import { OUTBOX } from './keys.js';
import { done, kindOf, local, logsOf, ownerOf, recordOf, store, writeFailed } from './records.js';

// Rows that a page left in the outbox (gone before its record was committed):
// added now, unless their record is there already. Resolves to the rows that
// the store refused (a full store): they wait in the outbox still.
export async function emptyOutbox() {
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
    } catch { /* not ours */ }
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
export function adoptWaiting(rows) {
  for (const { file, row, player, id } of rows) {
    const log = logsOf(player)[kindOf(file)];
    if (!log.ids.has(id)) log.addLocal(id, row);
  }
}
