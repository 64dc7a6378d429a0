// The past games in the page: the "지난 기록" dialog after two short games, how
// it closes and prints, and both logs offered for download.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { openGame, settle, startGame, finishLevel, answerWithEnter, leaveGame } = require('./helpers');

// Today's local date as the page names its downloads (the browser runs on this machine's clock).
function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// A log's data rows, split at commas: every field of the session log, and the
// answers log's last four (correct, response_ms, input, answered_at), hold none.
async function rows(page, which) {
  const text = await page.evaluate((w) => {
    const log = window.__tavunSessionLog;
    return (w === 'answers' ? log.answers : log).read();
  }, which);
  return text.trimEnd().split('\r\n').slice(1).map((row) => row.split(','));
}

async function bytes(page, which) {
  return Buffer.from(await page.evaluate((w) => {
    const log = window.__tavunSessionLog;
    return Array.from((w === 'answers' ? log.answers : log).bytes());
  }, which));
}

// Two games left part-way: a whole level then "처음 화면으로" on its result, and two
// answers then Escape and "그만하기".
async function playTwoShortGames(page) {
  await startGame(page);
  await finishLevel(page);
  await settle(page);  // a dialog's buttons rest for half a second after it appears
  await page.locator('#modal-secondary').click();
  await expect(page.locator('#menu')).toBeVisible();
  await startGame(page);
  await page.locator('#canvas').focus();
  await answerWithEnter(page);
  await answerWithEnter(page);
  await leaveGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
}

test('the dialog shows both of two short games, closes with Escape and prints on one A4 page', async ({ page }) => {
  test.setTimeout(120_000);
  await openGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);

  await test.step('before any game it says what will appear', async () => {
    await settle(page);  // the menu's buttons rest for half a second after it appears
    await page.locator('#progress').click();
    await expect(page.locator('#modal-title')).toHaveText('지난 기록');
    await expect(page.locator('#modal-progress .progress-empty')).toContainText('아직 게임 기록이 없습니다.');
    await settle(page);
    await page.locator('#modal-primary').click();
    await expect(page.locator('#menu')).toBeVisible();
  });

  await playTwoShortGames(page);
  const sessions = await rows(page, 'sessions');
  const answers = await rows(page, 'answers');
  expect(sessions).toHaveLength(2);
  expect(answers).toHaveLength(7);

  await settle(page);
  await page.keyboard.press('KeyR');  // the menu's key for the same dialog
  await expect(page.locator('#modal')).toBeVisible();
  await expect(page.locator('#modal-primary')).toHaveText('처음 화면으로');
  await expect(page.locator('#modal-print')).toBeVisible();
  const progress = page.locator('#modal-progress');
  await expect(progress.locator('h2')).toHaveText(
    ['최근 점수 (100점 만점)', '문제 종류별 정답률', '최근 4주 동안 게임한 날: 1일']);

  const games = progress.locator('.score-bars li');
  await expect(games).toHaveCount(2);
  const [y, m, d] = today().split('-').map(Number);
  for (let i = 0; i < 2; i++) {
    await expect(games.nth(i).locator('.date')).toHaveText(`${m}월 ${d}일`);
    await expect(games.nth(i).locator('.score')).toHaveText(sessions[i][11]);
    await expect(games.nth(i).locator('.mark')).toHaveText('중단');
    await expect(games.nth(i).locator('.time')).toHaveText(/^\d+\.\d초$/);
  }
  expect(y).toBeGreaterThan(2000);

  // Level 1 asks only which is cheaper: its accuracy over the seven answers.
  const right = answers.filter((a) => a[a.length - 4] === '1').length;
  const table = progress.locator('table.compare');
  await expect(table.locator('thead th')).toHaveText(['문제 종류', '최근 5판', '그전 20판']);
  await expect(table.locator('tbody th')).toHaveText(['싼 쪽 고르기', '값 차이', '개당 값', '묶음', '답한 시간 (보통)']);
  await expect(table.locator('tbody tr').first().locator('td')).toHaveText(
    [`${Math.floor((right * 200 + 7) / 14)}%`, '없음']);
  await expect(table.locator('tbody tr').nth(1).locator('td')).toHaveText(['없음', '없음']);

  const days = progress.locator('ol.days li');
  await expect(days).toHaveCount(28);
  await expect(days.last()).toHaveClass(/played/);
  await expect(days.last()).toHaveClass(/today/);
  await expect(days.last().locator('.sr')).toHaveText(new RegExp(`^${m}월 ${d}일 \\(.\\), 오늘, 2판$`));
  await expect(progress.locator('ol.days li.played')).toHaveCount(1);

  await test.step('it prints on one A4 page', async () => {
    const pdf = await page.pdf({ format: 'A4' });
    expect(pdf.toString('latin1').match(/\/Type\s*\/Page\b(?!s)/g)).toHaveLength(1);
  });

  await page.locator('#modal-primary').focus();
  await settle(page);
  await page.keyboard.press('Escape');
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#modal')).toBeHidden();
});

test('both logs download under dated Korean names with their bytes as stored', async ({ page }) => {
  await openGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);
  await startGame(page);
  await page.locator('#canvas').focus();
  await answerWithEnter(page);
  await leaveGame(page);

  const answers = await rows(page, 'answers');
  expect(answers).toHaveLength(1);
  const ms = Number(answers[0][answers[0].length - 3]);
  expect(ms).toBeGreaterThan(0);
  expect(ms).toBeLessThan(120_000);
  expect(answers[0][answers[0].length - 2]).toBe('keyboard');

  await settle(page);
  for (const [button, name, which] of [['#download', '보랄미-기록', 'sessions'],
    ['#download-answers', '보랄미-문제기록', 'answers']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
    expect(download.suggestedFilename()).toBe(`${name}-${today()}.csv`);
    expect(fs.readFileSync(await download.path())).toEqual(await bytes(page, which));
  }
});
