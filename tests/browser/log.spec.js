// The session log in the browser: one row per finished session, kept in the
// browser's storage across reloads, offered for download.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { openGame, startGame, inFeedback, finishLevel, leaveLevelResult } = require('./helpers');

const HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,' +
  'wrong_actions,hints_used,restarts,score';

async function readLog(page) {
  return page.evaluate(() => window.__tavunSessionLog.read());
}

test('"menu" on a level result writes one stopped row that survives a reload and downloads', async ({ page }) => {
  await openGame(page);
  // Chromium does not promise to keep this site's storage: the menu says so, once.
  await expect(page.locator('#log-status')).toHaveText('이 브라우저는 저장 공간이 모자라거나 오래 쓰지 않으면 ' +
    '게임 기록을 지울 수 있습니다. ‘보관 파일 받기’로 모든 기록을 받아 두면 기록을 지킬 수 있습니다.');
  expect(await page.evaluate(() => window.__tavunSessionLog.durable)).toBe(false);
  expect(await readLog(page)).toBeNull();

  // Every button a notice of the menu names, in ‘ ’, is there under that name.
  const labels = await page.locator('#menu button').allTextContents();
  const named = await page.evaluate(() => window.BoralmiLogStore.STATUS_TEXTS.join(' ').match(/‘[^’]+’/g) || []);
  expect(named.length).toBeGreaterThan(0);
  for (const name of named) expect(labels).toContain(name.slice(1, -1));

  await startGame(page);
  await finishLevel(page);
  await leaveLevelResult(page);
  await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);

  const text = await readLog(page);
  const lines = text.trimEnd().split(/\r?\n/);
  expect(lines).toHaveLength(2);
  expect(lines[0]).toBe(HEADER);
  const row = Object.fromEntries(HEADER.split(',').map((name, i) => [name, lines[1].split(',')[i]]));
  expect(row).toMatchObject({ game: 'halvek_66_price_compare', status: 'stopped', language: 'ko' });
  expect(Number(row.correct_actions) + Number(row.wrong_actions)).toBe(5);
  expect(Number(row.score)).toBe(Number(row.correct_actions));

  await test.step('the row is still there after a reload', async () => {
    await page.reload();
    await page.waitForFunction(() => window.__tavunSessionLog && window.__tavunSessionLog.persistent === true);
    expect(await readLog(page)).toBe(text);
    await expect(page.locator('#log-status')).toHaveText('게임 기록은 이 브라우저에 저장됩니다.');
  });

  await test.step('the page offers it for download', async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
    expect(download.suggestedFilename()).toMatch(/^보랄미-기록-\d{4}-\d{2}-\d{2}\.csv$/);
    expect(fs.readFileSync(await download.path(), 'utf8')).toBe(`\ufeff${text}`);  // the mark for spreadsheets
  });
});

test('without IndexedDB the game still plays and the page says once that the records are not kept', async ({ page }) => {
  await page.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  await openGame(page);
  await expect(page.locator('#log-status')).toHaveText(
    '이 브라우저에는 게임 기록을 저장할 수 없습니다. 기록은 이 창을 닫으면 사라지니, 게임을 마치면 ‘보관 파일 받기’로 모든 기록을 받아 두세요.');
  await startGame(page);
});

test('a game in progress when the page is closed is logged as stopped', async ({ page, context }) => {
  await openGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);
  await startGame(page);
  await page.locator('#canvas').focus();
  await page.keyboard.press('Enter');  // one answer
  await expect.poll(() => inFeedback(page)).toBe(true);
  await page.close({ runBeforeUnload: true });

  const again = await context.newPage();
  await openGame(again);
  await again.waitForFunction(() => window.__tavunSessionLog.persistent === true);
  const lines = (await readLog(again) || '').trimEnd().split(/\r\n/);
  expect(lines).toHaveLength(2);
  expect(lines[0]).toBe(HEADER);
  const fields = lines[1].split(',');
  expect(fields[1]).toBe('stopped');
  expect(Number(fields[7]) + Number(fields[8])).toBe(1);
});
