// The rules the page holds to as the game does, read from the case tables both
// test suites read (tests/fixtures/): which folder is a player's, and how a
// log's text reads as CSV records.
const { execFileSync } = require('child_process');
const path = require('path');
const { pathToFileURL } = require('url');
const { test, expect } = require('@playwright/test');
const { openGame } = require('./helpers');
const { ready, DIR, SESSIONS, sessionRow } = require('./store_helpers');
const folders = require('../fixtures/player_folders.json');
const csv = require('../fixtures/csv_cases.json');

test('the store takes the rows of a player\'s folder exactly where the game names one', async ({ page }) => {
  await openGame(page);
  await ready(page);
  const taken = await page.evaluate(([ids, dir, file, row]) => ids.map(
    (id) => window.BoralmiLogStore.append(`${dir}/players/${id}/${file}`, row)),
  [[...folders.players, ...folders.not_players], DIR, SESSIONS, sessionRow('01', '09')]);
  expect(taken).toEqual([...folders.players.map(() => true), ...folders.not_players.map(() => false)]);
});

// The page's reader, the store's module as it is, run by node (the test runner
// would rewrite its imports): each case's records, or null.
function pageReads(cases) {
  const csvModule = pathToFileURL(path.join(__dirname, '..', '..', 'web', 'storage', 'csv.js')).href;
  const script = `
    import { splitRecords, parseRecord } from ${JSON.stringify(csvModule)};
    const read = (text) => {
      const { records, rest } = splitRecords(text);
      const fields = records.map(parseRecord);
      return rest !== '' || fields.includes(null) ? null : fields;
    };
    process.stdout.write(JSON.stringify(${JSON.stringify(cases.map((c) => c.text))}.map(read)));`;
  return JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' }));
}

test('a log\'s text reads as the game reads it: its records\' fields, or nothing for a text the game never writes',
  () => {
    const read = pageReads(csv.cases);
    csv.cases.forEach((c, i) => expect(read[i], JSON.stringify(c.text)).toEqual(c.records));
  });
