// Rows and CSV: the records of a log's text, the fields of a row as the game's
// CSV writer makes it, a row as a downloaded file holds it, and whether a row
// is one the game can write.
import { CRLF, FORMULA } from './keys.js';

// The records of `text`, each with its CR LF; line breaks inside quotes belong
// to their record. `rest` is what follows the last CR LF (a row cut off).
export function splitRecords(text) {
  const records = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    else if (!quoted && c === '\r' && text[i + 1] === '\n') {
      records.push(text.slice(start, i + 2));
      start = i + 2;
      i++;
    }
  }
  return { records, rest: text.slice(start) };
}

// The fields of one record as the game's CSV writer makes it (CR LF at its
// end, a field quoted with its quotes doubled), or null for anything else.
export function parseRecord(record) {
  if (!record.endsWith(CRLF)) return null;
  const text = record.slice(0, -2);
  const fields = [];
  let i = 0;
  for (;;) {
    let field = '';
    if (text[i] === '"') {
      for (i++; ; i++) {
        if (i >= text.length) return null;
        if (text[i] === '"') {
          if (text[i + 1] !== '"') break;
          i++;
        }
        field += text[i];
      }
      i++;
    } else {
      while (i < text.length && text[i] !== ',') {
        if (text[i] === '"' || text[i] === '\r' || text[i] === '\n') return null;
        field += text[i++];
      }
    }
    fields.push(field);
    if (i === text.length) return fields;
    if (text[i] !== ',') return null;
    i++;
  }
}

// A downloaded log opens in a spreadsheet: Excel reads a CSV file without a
// byte-order mark in the local code page, and the Korean comes out garbled.
// The stored logs keep their bytes; only the copy for people gets the mark.
export const BOM = '\ufeff';

export const csvField = (field) => (/[",\r\n]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field);

// A row as a downloaded file holds it: a cell that a spreadsheet would take
// for a formula (one that begins with =, +, -, @, a tab or a carriage return)
// is written as text, behind an apostrophe and in quotes, as OWASP advises.
// The game's own texts never begin so: its rows keep their bytes.
export function safeRow(row) {
  const fields = parseRecord(row);
  if (!fields || !fields.some((field) => FORMULA.test(field))) return row;
  return fields.map((field) => (FORMULA.test(field) ? `"'${field.replace(/"/g, '""')}"` : csvField(field)))
    .join(',') + CRLF;
}

// Whether `text` is a local date and time as the logs write it, of a real day.
export function isLocalTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day, hour, minute, second] = m.slice(1).map(Number);
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();  // of that month
  return month >= 1 && month <= 12 && day >= 1 && day <= days && hour < 24 && minute < 60 && second < 60;
}

// Whether `fields` are a row the game can write to `log`: each column as its
// rules say (known values, local times of real days, counts within what a
// game reaches, texts without control characters that no spreadsheet takes
// for a formula).
export function isGameRow(log, fields) {
  if (!fields || fields.length !== log.columns) return false;
  if (!log.rules) return true;
  return log.rules.every((rule, i) => {
    const value = fields[i];
    if (Array.isArray(rule.values)) return rule.values.includes(value);
    if (rule.form === 'time') return isLocalTime(value);
    if (rule.form === 'count') {
      if (!/^(0|[1-9][0-9]{0,15})$/.test(value)) return false;
      const n = Number(value);
      return n >= (rule.low || 0) && (typeof rule.high !== 'number' || n <= rule.high);
    }
    // eslint-disable-next-line no-control-regex -- control characters are what it looks for
    return value !== '' && !FORMULA.test(value) && !/[\u0000-\u001f\u007f]/.test(value);
  });
}
