// The log store's texts: what the page shows for the logs. Their words are the
// game's text table's (the keys store_*), which the site's build writes into
// the page as JSON (#store-texts); here they are only put together, numbers and
// names filled into each "{}" in order.

let table = null;
// The table's text of `key`; a key the page was not given shows as its own name, as in the game.
function text(key) {
  if (!table) {
    try {
      table = JSON.parse(document.getElementById('store-texts').textContent);
    } catch {
      table = {};
    }
  }
  return typeof table[key] === 'string' ? table[key] : key;
}
const fill = (key, ...values) => text(key).split('{}')
  .map((part, i) => (i === 0 ? part : `${i <= values.length ? values[i - 1] : '{}'}${part}`)).join('');

// Every text the page shows for the logs.
export const TEXTS = {
  get loading() { return text('store_loading'); },
  get kept() { return text('store_kept'); },
  // The store answers late: the game starts, and its rows wait for it.
  get stillReading() { return text('store_still_reading'); },
  get notKept() { return text('store_not_kept'); },
  get mayBeDeleted() { return text('store_may_be_deleted'); },
  get notWritten() { return text('store_not_written'); },
  // Rows that the store refused wait in this page (and in localStorage).
  waiting: (games, answers) => {
    const parts = [games ? fill('store_waiting_games', games) : '', answers ? fill('store_waiting_answers', answers) : '']
      .filter((part) => part);
    return fill('store_waiting', parts.length === 2 ? fill('store_waiting_both', ...parts) : parts[0] || '');
  },
  // A downloaded file's name: "보랄미-", the player's label and "-" (none for
  // the unnamed player), what it holds, "-" and the date.
  get downloads() {
    return [{ name: text('store_sessions_file'), empty: text('store_sessions_empty') },
      { name: text('store_answers_file'), empty: text('store_answers_empty') }];
  },
  get filePrefix() { return text('store_file_prefix'); },
  downloaded: (name) => fill('store_downloaded', name),
  downloadedWaiting: (name, rows) => fill('store_downloaded_waiting', name, rows),
  get backupName() { return text('store_backup_name'); },
  get backupEmpty() { return text('store_backup_empty'); },
  // What loading a backup did: a sentence for each player added and each one whose rows grew.
  loaded: (sentences) => fill('store_loaded', sentences.join(' ')),
  addedPlayer: (name) => fill('store_added_player', name),
  addedTo: (whose, games, answers) => fill('store_added_to', whose, games, answers),
  playerRecords: (name) => fill('store_player_records', name),
  get unnamedRecords() { return text('store_unnamed_records'); },
  get unlistedRecords() { return text('store_unlisted_records'); },
  // Questions before rows go to a player: {title, body, choices}.
  askUnowned: (whose) => ({
    title: fill('store_ask_unowned_title', whose),
    body: text('store_ask_unowned_body'),
    choices: [{ value: 'add', label: text('store_add') }, { value: 'cancel', label: text('store_cancel') }],
  }),
  askSame: (theirs, ours) => {
    const who = (p) => (p.code ? fill('store_coded_name', p.name, p.code) : p.name);
    return {
      title: fill('store_ask_same_title', who(theirs), who(ours)),
      body: fill('store_ask_same_body', ours.name, theirs.name),
      choices: [{ value: 'same', label: text('store_same') }, { value: 'new', label: text('store_new') },
        { value: 'cancel', label: text('store_cancel') }],
    };
  },
  get notLoaded() { return text('store_not_loaded'); },
  // A row the game cannot write: whose log (the file's names), which log, its number there.
  notGameRow: (whose, log, n) => fill('store_not_game_row', whose, log, n),
  playerWhose: (name) => fill('store_player_whose', name),
  get unnamedWhose() { return text('store_unnamed_whose'); },
  get unlistedWhose() { return text('store_unlisted_whose'); },
  get logNames() { return [text('store_sessions_log'), text('store_answers_log')]; },
  get nothingNew() { return text('store_nothing_new'); },
  get notBackup() { return text('store_not_backup'); },
  get damaged() { return text('store_damaged'); },
  get otherColumns() { return text('store_other_columns'); },
  get cannotLoad() { return text('store_cannot_load'); },
  get unreadable() { return text('store_unreadable'); },
  // The backup's read under way: how many players' records it reads, and how many it has read.
  backupProgress: (total, read) => fill('store_backup_progress', total, read),
};
