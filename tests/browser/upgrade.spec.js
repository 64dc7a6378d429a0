// A device's store as the site wrote it before the records had an index on the
// player (tests/fixtures/store_before_index.json, made by the site of then with
// tests/browser/make_store_before_index.js), opened by the site of today: the upgrade
// keeps every record, the player's past games and downloads are theirs, and a
// second open upgrades nothing.
const { test, expect } = require('@playwright/test');
const { openGame } = require('./helpers');
const { SESSIONS, ANSWERS, SESSION_HEADER, ANSWER_HEADER, ready, download, pastGames } = require('./store_helpers');
const { dumpStore, writeStore } = require('./old_store');
const before = require('../fixtures/store_before_index.json');

// The upgrades the database goes through from the page's next load on, as [old, new] versions.
const countUpgrades = (page) => page.addInitScript(() => {
  window.__upgrades = [];
  const open = indexedDB.open.bind(indexedDB);
  indexedDB.open = (...args) => {
    const req = open(...args);
    req.addEventListener('upgradeneeded', (e) => window.__upgrades.push([e.oldVersion, e.newVersion]));
    return req;
  };
});
const rowsOf = (dump, file, player) => dump.stores[file].records
  .filter(([, value]) => (value.player || '') === player).map(([, value]) => value.row);

test('a store of the site before the index on the player is upgraded once, with every record kept', async ({ page }) => {
  // The old store is written where the page has not opened one yet.
  await page.goto(`${process.env.BORALMI_WEB_URL}no-page-here`);
  await writeStore(page, before);
  expect(await dumpStore(page), 'the fixture written back as it was dumped').toEqual(before);

  await countUpgrades(page);
  await openGame(page);
  await ready(page);
  expect(await page.evaluate(() => window.__upgrades)).toEqual([[before.version, before.version + 1]]);
  const after = await dumpStore(page);
  for (const file of [SESSIONS, ANSWERS]) {
    expect(after.stores[file].records, file).toEqual(before.stores[file].records);
    expect(after.stores[file].indexes.map((index) => index.name), file).toEqual(['id', 'player']);
  }
  await expect(page.locator('#menu-player')).toHaveText('박철수 님');
  const sessions = rowsOf(before, SESSIONS, 'p2');
  const answers = rowsOf(before, ANSWERS, 'p2');
  expect(sessions).toHaveLength(2);
  expect(await pastGames(page)).toBe(sessions.length);
  expect(await download(page, '#download')).toBe(`\ufeff${SESSION_HEADER}${sessions.join('')}`);
  expect(await download(page, '#download-answers')).toBe(`\ufeff${ANSWER_HEADER}${answers.join('')}`);

  await page.reload();
  await ready(page);
  expect(await page.evaluate(() => window.__upgrades), 'a second open upgrades again').toEqual([]);
  const again = await dumpStore(page);
  expect(again.version).toBe(after.version);
  for (const file of [SESSIONS, ANSWERS]) expect(again.stores[file].records, file).toEqual(before.stores[file].records);
});
