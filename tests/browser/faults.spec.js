// The game keeps playing whatever the page's game-UI object does: throwing from
// every operation, being replaced mid-game, or handing over thousands of actions.
const { test, expect } = require('@playwright/test');
const { openGame, lastState, startGame, canvasPixel, frames } = require('./helpers');

const WHITE = [255, 255, 255];
const BACKGROUND = [250, 250, 245];

test('a game-UI object that throws from every operation is ignored, and a new one gets the current state',
  async ({ page }) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await openGame(page);
    await startGame(page);
    const good = await page.evaluate(() => {
      window.__saved = window.__tavunGameUi;
      window.__calls = 0;
      const fail = () => { window.__calls++; throw new Error('page broke'); };
      // Bypass the recording setter of the test helpers: a plain object that throws.
      Object.defineProperty(window, '__tavunGameUi', {
        configurable: true, writable: true,
        value: { focusCanvas: fail, consumeAction: fail, setState: fail },
      });
      return window.__states.length;
    });
    // The canvas still takes the player's answer: the ring moves and the answer is taken.
    await page.locator('#canvas').focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await frames(page, 10);
    expect(await page.evaluate(() => window.__calls)).toBeGreaterThan(5);
    expect(await canvasPixel(page, 200, 290)).toEqual(WHITE);
    // A working object again: it receives the next state that differs from the last one
    // offered (at the latest when the toast ends and the next question shows).
    await page.evaluate(() => {
      const saved = window.__saved;
      Object.defineProperty(window, '__tavunGameUi', { configurable: true, writable: true, value: saved });
    });
    await page.waitForFunction((n) => window.__states.length > n, good, { timeout: 10000 });
    const state = await lastState(page);
    expect(state.hudVisible).toBe(true);
    expect(await page.locator('#hud-left')).toContainText('문항');
    expect(errors).toEqual([]);
  });

test('thousands of queued actions are taken one a frame and leave the game consistent', async ({ page }) => {
  // 2,000 frames take 33 s at full speed and longer on a busy machine: room for the 120 s wait below.
  test.setTimeout(180_000);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openGame(page);
  // 2,000 actions: the three real ones in every order, junk texts and non-text values.
  await page.evaluate(() => {
    const queue = [];
    const kinds = ['start', 'next', 'menu', 'Start', ' start', '', 0, false, null, 1, true, 'x'.repeat(500)];
    for (let i = 0; i < 2000; i++) queue.push(kinds[(i * 7 + (i >> 3)) % kinds.length]);
    const ui = window.__tavunGameUi;
    ui.consumeAction = () => (queue.length ? queue.shift() : null);
    window.__queue = queue;
    // As the page does when it queues an action, it wakes a game that rests
    // (the nulls in the queue read as "nothing pending" and let it rest).
    const wake = setInterval(() => (queue.length ? window.Module._boralmi_wake() : clearInterval(wake)), 10);
  });
  await page.waitForFunction(() => window.__queue.length === 0, null, { timeout: 120000 });
  await frames(page, 3);
  const state = await lastState(page);
  // Whatever the order, the game is in one of its states and the page shows it.
  expect(state.menuVisible || state.hudVisible || state.modalVisible).toBe(true);
  if (state.menuVisible) {
    expect(await canvasPixel(page, 200, 290)).toEqual(BACKGROUND);
  }
  expect(errors).toEqual([]);
});
