// Moving a game to another player.
import { MERGES, META, OUTBOX } from './keys.js';
import { done, isLoaded, loadPlayer, local, locate, logsOf, ownerOf, recordOf, refresh, store, writeFailed } from './records.js';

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
export function moveRows(moves) {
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
    if (!isLoaded(source.player)) return `${from}: the log store is still reading the log`;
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
    // A player whose records are not read yet reads the moved ones with the
    // rest; where some of theirs are in memory already, the rest are read now.
    if (isLoaded(to.player) || to.items.length) to.insert(item);
    if (!isLoaded(to.player) && to.items.length) loadPlayer(to.player);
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
  let counted = null;
  meta.get(MERGES).onsuccess = (e) => {
    counted = e.target.result || 0;
    meta.put(counted + 1, MERGES);
  };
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
    // This copy's logs hold the move already: only a merge of another copy meanwhile reads them again.
    if (store.merges === counted) store.merges = counted + 1;
    refresh();
    window.dispatchEvent(new CustomEvent('tavunrowsmerged'));  // for the centre's client (web/centre)
  }, (e) => {
    writeFailed(e);
    store.merges = null;
    refresh();
  });
  return '';
}
