// The game keeps playing whatever the page's game-UI object does: throwing from
// every operation, being replaced mid-game, or handing over thousands of actions.
const { test, expect } = require('@playwright/test');
const { openGame, lastState, startGame, canvasPixel, frames } = require('./helpers');

const WHITE = [255, 255, 255];
const BACKGROUND = [250, 250, 245];
const RING = [204, 128, 6];
// The left edge of the focus ring, half-way down the first and the second option.
const RING_ON_FIRST = [156, 433];
const RING_ON_SECOND = [156, 558];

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
    // The canvas still takes the player's keys: the ring moves to the second option...
    await page.locator('#canvas').focus();
    await page.keyboard.press('ArrowDown');
    await frames(page, 10);
    // (the frame loop rests while nothing changes, so only a few frames call the object)
    expect(await page.evaluate(() => window.__calls)).toBeGreaterThan(1);
    expect(await canvasPixel(page, ...RING_ON_FIRST)).toEqual(BACKGROUND);
    expect(await canvasPixel(page, ...RING_ON_SECOND)).toEqual(RING);
    // ...and Enter answers the first question.
    await page.keyboard.press('Enter');
    await frames(page, 3);
    // A working object again: it receives the game's state at the next frame, since a
    // failed setState is offered again (here the feedback after the answer, or the next question).
    await page.evaluate(() => {
      const saved = window.__saved;
      Object.defineProperty(window, '__tavunGameUi', { configurable: true, writable: true, value: saved });
    });
    await page.waitForFunction((n) => window.__states.length > n, good, { timeout: 10000 });
    const state = await lastState(page);
    expect(state.hudVisible).toBe(true);
    await expect(page.getByText(/맞힌 문제/)).toBeVisible();  // the score, in the bar or beside the message
    expect(errors).toEqual([]);
  });

test('thousands of queued actions are taken one a frame and leave the game consistent', async ({ page }) => {
  // One action a frame: 2,000 actions take 2,000 frames, 33 s at 60 frames a second.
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
    // Display frames from the first action taken to the last.
    window.__framesTaking = 0;
    const count = () => {
      if (queue.length < 2000) window.__framesTaking++;
      if (queue.length) requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    ui.consumeAction = () => (queue.length ? queue.shift() : null);
    window.__queue = queue;
    // As the page does when it queues an action, it wakes a game that rests
    // (the nulls in the queue read as "nothing pending" and let it rest).
    const wake = setInterval(() => (queue.length ? window.Module._boralmi_wake() : clearInterval(wake)), 10);
  });
  await page.waitForFunction(() => window.__queue.length === 0, null, { timeout: 150_000 });
  expect(await page.evaluate(() => window.__framesTaking)).toBeGreaterThanOrEqual(1999);
  await frames(page, 3);
  // The first action, "start", begins a game; every later one arrives while the first
  // question waits for an answer, where the page's actions do nothing.
  const state = await lastState(page);
  expect([state.menuVisible, state.hudVisible, state.modalVisible]).toEqual([false, true, false]);
  await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
  expect(await canvasPixel(page, 170, 292)).toEqual(WHITE);
  expect(await canvasPixel(page, ...RING_ON_FIRST)).toEqual(RING);
  expect(errors).toEqual([]);
});
