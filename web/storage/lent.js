// Rows lent to a player's past games: their rows of their other devices (the
// centre's, web/centre), shown in the files the past games read. They are
// never stored, downloaded, moved or backed up.
import { logsAt } from './downloads.js';

// Lends `rowsByKind` (per log, in the mounted logs' order) to the logs of the
// player whose log folder is `folder`, in place of what was lent before; null takes them away.
export function lend(folder, rowsByKind) {
  logsAt(folder).forEach((log, kind) => {
    const rows = (rowsByKind && rowsByKind[kind]) || [];
    log.lent = rows.map((row) => ({ row, time: log.timeOf(row) }))
      .sort((a, b) => (a.time < b.time ? -1 : a.time > b.time ? 1 : 0))
      .map(({ row }) => row);
    log.show();
  });
}
