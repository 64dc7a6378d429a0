// Who plays, when the log store is slow or localStorage is missing: a store
// that answers 20 s after the game started without it takes the player added
// meanwhile beside those it kept (no id made twice, each game its player's),
// and the player chosen last is remembered by localStorage and the store alike.
const { test, expect } = require('@playwright/test');
const path = require('path');
const { openGame, lastState, startGame, answerWithEnter, leaveGame, addPlayer } =
  require('./helpers');
const { ready, logsOf, committed, listed } = require('./store_helpers');

// The page's next load asks for the log store's database and has its answer
// `ms` later: the game starts without it after 4 s, as it does on a slow device.
async function holdStore(page, ms) {
  await page.addInitScript((wait) => {
    const open = IDBFactory.prototype.open;
    let held = false;
    IDBFactory.prototype.open = function (name, ...rest) {
      if (name !== 'boralmi-logs' || held) return open.call(this, name, ...rest);
      held = true;
      const late = {};
      setTimeout(() => {
        const real = open.call(this, name, ...rest);
        for (const event of ['upgradeneeded', 'success', 'error', 'blocked']) {
          real[`on${event}`] = (e) => {
            late.result = real.result;
            late.transaction = real.transaction;
            late.error = real.error;
            if (late[`on${event}`]) late[`on${event}`](e);
          };
        }
      }, wait);
      return late;
    };
  }, ms);
}

// One answer, then "그만하기": a game of one answer for whoever plays.
async function playOne(page) {
  await startGame(page);
  await page.locator('#canvas').focus();
  await answerWithEnter(page);
  await leaveGame(page);
}

// The id of who plays now, from their log folder.
const playing = async (page) => path.basename((await lastState(page)).logFolder);

test('a page whose store answers 20 s late keeps the player chosen last, adds a player under an id nobody has, ' +
  'and each player keeps their own games', async ({ context }) => {
  test.setTimeout(180_000);
  const first = await context.newPage();
  await openGame(first);
  await ready(first);
  await addPlayer(first, '김영희', 'P017');
  const yeonghui = await playing(first);
  await playOne(first);
  await committed(first);

  const second = await context.newPage();
  await holdStore(second, 20_000);
  await openGame(second);
  expect(await second.evaluate(() => window.__tavunSessionLog.persistent)).toBe(false);
  // The players and who played last are there before the store answers.
  await expect(second.locator('#menu-player')).toHaveText('김영희 님');
  expect(await playing(second)).toBe(yeonghui);
  await addPlayer(second, '이순자');
  expect(await second.evaluate(() => window.__tavunSessionLog.persistent)).toBe(false);
  const sunja = await playing(second);
  expect(sunja).not.toBe(yeonghui);
  await playOne(second);

  await ready(second);
  await committed(second);
  for (const page of [second, first]) {
    await expect.poll(async () => (await logsOf(page, yeonghui)).sessions.length, '김영희').toBe(1);
    await expect.poll(async () => (await logsOf(page, sunja)).sessions.length, '이순자').toBe(1);
    expect((await logsOf(page, '')).sessions).toEqual([]);
  }

  await test.step('after a reload both are on the list, and the one chosen last plays', async () => {
    await second.reload();
    await second.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
    await expect(second.locator('#menu-player')).toHaveText('이순자 님');
    expect(await listed(second)).toEqual(['김영희', '이순자']);
    expect((await logsOf(second, yeonghui)).sessions).toHaveLength(1);
    expect((await logsOf(second, sunja)).sessions).toHaveLength(1);
  });
});

test('without localStorage the store remembers who played last', async ({ page }) => {
  await page.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('The page may not use storage.', 'SecurityError');
      },
    });
  });
  await openGame(page);
  await ready(page);
  await addPlayer(page, '김영희');
  await page.reload();
  await page.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
  await expect(page.locator('#menu-player')).toHaveText('김영희 님');
});
