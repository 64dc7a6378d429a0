// Reading aloud on the page, with the browser's speech synthesis replaced by a
// recording stand-in: the menu's switch, what is read for a question, an
// answer that stops the reading, "다시 듣기", and no switch without a Korean voice.
const { test, expect } = require('@playwright/test');
const { openGame, lastState, settle, startGame, blockLocator, standInSpeech } = require('./helpers');

const spoken = (page) => page.evaluate(() => window.__speech.filter((e) => !e.cancel).map((e) => e.text));

// Turns the menu's switch on and starts a game.
async function startReading(page) {
  await settle(page);
  await page.locator('#reading').click();
  await expect(page.locator('#reading')).toHaveAttribute('aria-checked', 'true');
  await startGame(page);
}

test('the switch is offered with a Korean voice, off at first, and remembered on the device', async ({ page }) => {
  await standInSpeech(page);
  await openGame(page);
  const button = page.locator('#reading');
  await expect(button).toBeVisible();
  await expect(button).toHaveText('읽어 주기: 꺼짐', { useInnerText: true });
  await expect(button).toHaveAttribute('aria-checked', 'false');
  await settle(page);
  await button.click();
  await expect(button).toHaveAttribute('aria-checked', 'true');
  await expect(button).toHaveText('읽어 주기: 켜짐', { useInnerText: true });
  expect(await page.evaluate(() => window.localStorage.getItem('boralmi.reading'))).toBe('on');

  await page.reload();
  await page.waitForFunction(() => window.__states.length > 0);
  await expect(page.locator('#reading')).toHaveAttribute('aria-checked', 'true');
});

test('reads the question, then each option behind its ordinal, one sentence an utterance', async ({ page }) => {
  await standInSpeech(page);
  await openGame(page);
  await startReading(page);
  await expect.poll(() => spoken(page)).toContainEqual(expect.stringMatching(/^네 번째, /));
  const texts = await spoken(page);
  const first = texts.findIndex((t) => t.startsWith('첫 번째, '));
  expect(first).toBeGreaterThan(0);  // the question's sentences come first
  expect(texts.slice(first, first + 4).map((t) => t.split(', ')[0])).toEqual(['첫 번째', '두 번째', '세 번째', '네 번째']);
  // Words, not digits: "4,500원" is read 사천오백 원; every sentence ends with its mark.
  for (const t of texts) {
    expect(t).not.toMatch(/[0-9()\n]/);
    expect(t).toMatch(/[.?]$/);
  }
  const options = await page.locator('#blocks [data-role="option"]').allTextContents();
  expect(options).toHaveLength(4);
  const log = await page.evaluate(() => window.__speech);
  expect(log[0]).toEqual({ cancel: true });  // a new reading starts by stopping the voice
  for (const u of log.filter((e) => !e.cancel)) {
    expect(u.lang).toMatch(/^ko/);
    expect(u.voice).toBe('Stand-in');
    expect(u.rate).toBeGreaterThanOrEqual(0.9);
    expect(u.rate).toBeLessThanOrEqual(1.0);
  }
});

test('an answer in the middle of a sentence stops the voice and reads the feedback', async ({ page }) => {
  await standInSpeech(page, { endless: true });
  await openGame(page);
  await startReading(page);
  await expect.poll(async () => (await spoken(page)).length).toBe(1);  // the first sentence goes on and on
  await blockLocator(page, 'option', 0).click({ force: true });  // a tap on the option, as the canvas gets it
  await expect.poll(async () => (await spoken(page)).length).toBe(2);
  const log = await page.evaluate(() => window.__speech);
  const texts = log.filter((e) => !e.cancel).map((e) => e.text);
  const firstAt = log.findIndex((e) => !e.cancel);
  const secondAt = log.findIndex((e, i) => i > firstAt && !e.cancel);
  expect(log.slice(firstAt + 1, secondAt).some((e) => e.cancel)).toBe(true);  // the voice was stopped in between
  expect(texts[1]).toMatch(/^(맞았습니다|아쉽습니다)\./);
  expect(texts.some((t) => t.startsWith('첫 번째, '))).toBe(false);  // the options were never reached
  const state = await lastState(page);
  expect(state.readingOn).toBe(true);
});

test('다시 듣기 reads the question again from its start', async ({ page }) => {
  await standInSpeech(page);
  await openGame(page);
  await startReading(page);
  await expect.poll(() => spoken(page)).toContainEqual(expect.stringMatching(/^네 번째, /));
  const once = await spoken(page);
  const again = page.locator('#read-again');
  await expect(again).toBeVisible();
  await expect(again).toHaveText('다시 듣기');
  await again.click();
  await expect.poll(async () => (await spoken(page)).length).toBeGreaterThanOrEqual(once.length * 2);
  expect((await spoken(page)).slice(once.length, once.length * 2)).toEqual(once);
});

test('no switch and nothing read without a Korean voice; a Korean voice that comes late brings it', async ({ page }) => {
  await standInSpeech(page, { lang: 'kok' });  // Konkani: its code begins with "ko" too
  await openGame(page);
  await settle(page);
  await expect(page.locator('#reading')).toBeHidden();
  expect((await lastState(page)).readingOffered).toBeUndefined();
  await page.keyboard.press('KeyS');  // the menu's key does nothing either
  await startGame(page);
  await expect(page.locator('#read-again')).toBeHidden();
  expect(await spoken(page)).toEqual([]);

  const late = await page.context().newPage();
  await standInSpeech(late, { late: true });
  await openGame(late);
  await settle(late);
  await expect(late.locator('#reading')).toBeHidden();
  await late.evaluate(() => window.__voicesArrive());
  await expect(late.locator('#reading')).toBeVisible();
});
