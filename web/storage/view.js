// window.__tavunSessionLog: the logs as the page and its tests read them.
import { allLogs, loadPlayer, logsOf, playerAt, store } from './records.js';

// The unnamed player's session log, with the store's status, `answers` (the
// answers log), and `of(folder)`: the same two logs of the player whose log
// folder is `folder`, from the log folder ("players/p1", '' for the unnamed
// player) or a full path; null for a folder that is no player's.
export function publish(dir) {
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
    // load(): resolves once the player's logs hold what the store holds of them.
    return player === null ? null : Object.assign(views(logsOf(player)), { load: () => loadPlayer(player) });
  };
  window.__tavunSessionLog = session;
}
