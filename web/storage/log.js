// One player's log in memory, and its file in the program's memory file system.
import { parseRecord } from './csv.js';

// One player's log in memory: its rows in the order of their records' keys,
// followed by the rows written here that the store has not confirmed yet. Its
// file in the program's memory file system always holds the header and these
// rows (once it has had a row: only the header when every row has moved away).
export class Log {
  constructor(folder, player, kind, logKind, files) {
    this.kind = kind;       // the index of its log among the mounted ones
    this.player = player;   // '' for the unnamed player
    this.file = logKind.file;
    this.folder = folder;
    this.path = `${folder}/${logKind.file}`;
    this.header = logKind.header;
    const columns = parseRecord(logKind.header) || [];
    this.columns = columns.length;
    this.timeColumn = columns.indexOf(logKind.timeColumn);
    this.rules = Array.isArray(logKind.rules) && logKind.rules.length === this.columns ? logKind.rules : null;
    this.files = files;
    this.items = [];        // {key, id, row}; key null until the store confirms the row
    this.ids = new Map();   // id -> item
    this.shown = false;     // whether its file is in the memory file system
    this.lent = [];         // rows of the player's other devices, from the centre (see lent.js): in the file only
  }

  text() {
    return this.items.length || this.lent.length ? this.header + this.fileRows().join('') : null;
  }

  // The file's rows: its own, with those lent to it placed among them by their times.
  fileRows() {
    const own = this.items.map((item) => item.row);
    if (!this.lent.length) return own;
    const rows = [];
    let next = 0;
    for (const row of own) {
      while (next < this.lent.length && this.timeOf(this.lent[next]) < this.timeOf(row)) rows.push(this.lent[next++]);
      rows.push(row);
    }
    return rows.concat(this.lent.slice(next));
  }

  // Rows written here (or left by an earlier visit) that the store has not confirmed.
  waiting() {
    return this.items.filter((item) => item.key === null).length;
  }

  // Writes the file whole.
  show() {
    if (!this.items.length && !this.lent.length && !this.shown) return;
    if (!this.shown) this.files.mkdirTree(this.folder);
    this.files.write(this.path, this.text() || this.header);
    this.shown = true;
  }

  // The file holds the header at least, whatever is in memory.
  showHeader() {
    if (this.shown) return;
    this.files.mkdirTree(this.folder);
    this.files.write(this.path, this.text() || this.header);
    this.shown = true;
  }

  // The file gains `row` at its end.
  showAppended(row) {
    if (this.shown && this.items.length > 1 && !this.lent.length) this.files.append(this.path, row);
    else this.show();
  }

  // Where an item with `key` belongs: after every confirmed item with a lower key.
  placeOf(key) {
    let at = this.items.length;
    while (at > 0 && (this.items[at - 1].key === null || this.items[at - 1].key > key)) at--;
    return at;
  }

  // A row written here, at the end.
  addLocal(id, row) {
    const item = { key: null, id, row };
    this.items.push(item);
    this.ids.set(id, item);
    this.showAppended(row);
    return item;
  }

  // A record of the store: a new row takes its place, a row written here gets
  // its key (and moves if the other copies' rows came first). Whether the text changed.
  merge(key, id, row) {
    const known = this.ids.get(id);
    if (known && known.key !== null) return false;
    if (known) {
      const from = this.items.indexOf(known);
      this.items.splice(from, 1);
      known.key = key;
      const to = this.placeOf(key);
      this.items.splice(to, 0, known);
      if (to !== from) this.show();
      return to !== from;
    }
    this.insert({ key, id, row });
    return true;
  }

  // Takes in an item with its key (or, without one, at the end) and shows it.
  insert(item) {
    const at = item.key === null ? this.items.length : this.placeOf(item.key);
    this.items.splice(at, 0, item);
    this.ids.set(item.id, item);
    if (at === this.items.length - 1) this.showAppended(item.row);
    else this.show();
  }

  // Lets go of an item (the file is written by the caller).
  remove(item) {
    this.items.splice(this.items.indexOf(item), 1);
    this.ids.delete(item.id);
  }

  // The log as the store holds it: `records` ({key, id, row}, in key order),
  // then the rows confirmed after the read that gave them (keys above
  // `newest`, from the other copies' messages), then the rows written here
  // that the store has not confirmed. Rows that left the log in the store
  // leave it here.
  rebuild(records, newest) {
    const before = this.text();
    const items = [];
    const ids = new Map();
    const take = (item) => {
      items.push(item);
      ids.set(item.id, item);
    };
    for (const { key, id, row } of records) {
      const item = this.ids.get(id) || { key, id, row };
      item.key = key;
      item.row = row;
      take(item);
    }
    for (const item of this.items) {
      if (item.key !== null && newest !== null && item.key > newest && !ids.has(item.id)) take(item);
    }
    for (const item of this.items) if (item.key === null && !ids.has(item.id)) take(item);
    this.items = items;
    this.ids = ids;
    if (this.text() !== before) this.show();
  }

  // The local time a row was written at, as the logs write it, or '' when it has none.
  timeOf(row) {
    const fields = this.timeColumn < 0 ? null : parseRecord(row);
    return fields ? fields[this.timeColumn] : '';
  }
}
