// The copies of the page in other tabs: their rows, merges, moves and kept files.
import { CHANNEL } from './keys.js';
import { readKept } from './player_files.js';
import { kindOf, logsOf, ownerOf, refresh, store } from './records.js';

// Rows of the other copies as they commit them, their merges, moves and kept
// files, and a fresh read when this copy comes to the front.
export function listen() {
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
