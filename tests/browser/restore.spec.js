// The page left mid-game and brought back from Chromium's back/forward cache.
// Playwright turns that cache off by default; these tests turn it back on.
const { test, expect } = require('@playwright/test');
const { openGame, lastState, settle, startGame, answerWithEnter, leaveGame } = require('./helpers');
const config = require('./playwright.config.js');

test.use({
  launchOptions: { ...config.use.launchOptions, ignoreDefaultArgs: ['--disable-back-forward-cache'] },
});

const HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,' +
  'wrong_actions,hints_used,restarts,score';

function rows(text) {
  const lines = (text || '').split('\r\n').filter((line) => line !== '');
  expect(lines[0]).toBe(HEADER);
  return lines.slice(1).map((line) => line.split(','));
}

test('a game left for another page and restored from the cache starts again from the menu', async ({ page }) => {
  await page.addInitScript(() => {
    window.__restored = 0;
    window.addEventListener('pageshow', (e) => { if (e.persisted) window.__restored++; });
  });
  await openGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);
  await startGame(page);
  await page.locator('#canvas').focus();
  await answerWithEnter(page);

  await test.step('away to the research notes and back', async () => {
    await page.goto(new URL('research.html', process.env.BORALMI_WEB_URL).href);
    await page.goBack({ waitUntil: 'commit' });
    // The page came from the cache: the same document, told so by pageshow.
    await expect.poll(() => page.evaluate(() => window.__restored)).toBe(1);
  });

  // The game left behind was logged as stopped when the page went away; it
  // does not go on without a session.
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#hud')).toBeHidden();
  expect((await lastState(page)).menuVisible).toBe(true);
  const away = rows(await page.evaluate(() => window.__tavunSessionLog.read()));
  expect(away).toHaveLength(1);
  expect(away[0][1]).toBe('stopped');
  expect(Number(away[0][7]) + Number(away[0][8])).toBe(1);

  await test.step('the next game counts its answers and writes its own row', async () => {
    await settle(page);  // the menu has just come back: its buttons rest for half a second
    await startGame(page);
    await page.locator('#canvas').focus();
    await answerWithEnter(page);
    await answerWithEnter(page);
    await leaveGame(page);
    await page.waitForFunction(() => (window.__tavunSessionLog.read() || '').split('\r\n').length === 4);
    const after = rows(await page.evaluate(() => window.__tavunSessionLog.read()));
    expect(after).toHaveLength(2);
    expect(after[0]).toEqual(away[0]);
    expect(after[1][1]).toBe('stopped');
    expect(Number(after[1][7]) + Number(after[1][8])).toBe(2);
  });
});
