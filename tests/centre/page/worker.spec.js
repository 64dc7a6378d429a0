// The worker's page against the real centre, with rows from a scripted tablet:
// logging in, the participants' attendance, one participant's weeks and games,
// the report on one A4 page, the devices with a join code and a disconnect,
// the exports, hostile names shown as text, the keyboard, and axe-core; and
// the game's own site loaded from the centre, as the tablets load it.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { startCentre, Tablet, gameRows, PASSWORD } = require('./centre');

const AXE = path.join(__dirname, '..', '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

let centre;
test.beforeEach(async () => {
  centre = await startCentre();
});
test.afterEach(async () => {
  await centre.stop();
});

async function logIn(page) {
  await page.goto(`${centre.url}centre/`);
  await page.getByLabel('담당자 비밀번호').fill(PASSWORD);
  await page.getByRole('button', { name: '로그인' }).click();
  await expect(page.getByRole('heading', { level: 2, name: '참여자' })).toBeFocused();
}

// A join code from the page, and a tablet joined with it.
async function joinTablet(page) {
  await page.getByRole('link', { name: '기기' }).click();
  await page.getByRole('button', { name: '새 연결 코드 만들기' }).click();
  const code = (await page.locator('.code-box .code').textContent()).trim();
  expect(code).toMatch(/^\d{6}$/);
  const tablet = new Tablet(centre.url);
  await tablet.join(code);
  return tablet;
}

// The same date as the page's programme uses: today minus `days`, as YYYY-MM-DD.
function daysAgo(days) {
  const d = new Date(Date.now() - days * 86400000);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// axe-core put in through the debugger, as the page's own policy lets no other script run.
async function noAxeViolations(page, where) {
  await page.evaluate(fs.readFileSync(AXE, 'utf8'));
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  expect(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), where).toEqual([]);
}

test('the worker follows a participant from the rows of a tablet: attendance, weeks, report, export', async ({ page }) => {
  // A wrong password is said in plain words and keeps the form.
  await page.goto(`${centre.url}centre/`);
  await page.getByLabel('담당자 비밀번호').fill('not the password');
  await page.getByLabel('담당자 비밀번호').press('Enter');
  await expect(page.getByRole('alert')).toHaveText('비밀번호가 맞지 않습니다.');
  await noAxeViolations(page, 'login');
  await page.getByLabel('담당자 비밀번호').fill(PASSWORD);
  await page.getByLabel('담당자 비밀번호').press('Enter');
  await expect(page.getByRole('heading', { level: 2, name: '참여자' })).toBeFocused();

  // The programme began 13 days ago, twice a week.
  await page.getByLabel('시작 날짜').fill(daysAgo(13));
  await page.getByRole('button', { name: '저장' }).click();
  await expect(page.getByRole('status')).toHaveText('저장했습니다.');

  const tablet = await joinTablet(page);
  const kim = await tablet.addParticipant('김영희', 'P017');
  const rows = [
    ...gameRows(kim.id, 'g1', `${daysAgo(13)}T10:00:00`, [['cheaper', 1, 2000], ['gap', 0, 4000], ['unit', 1, 3000]], true),
    ...gameRows(kim.id, 'g2', `${daysAgo(10)}T10:00:00`, [['cheaper', 1, 1000], ['bundle', 1, 5000]]),
    ...gameRows(kim.id, 'g3', `${daysAgo(2)}T10:00:00`, [['cheaper', 1, 1500]]),
  ];
  const sent = await tablet.send(rows, rows.length);
  expect(sent.body.held).toHaveLength(rows.length);

  // Attendance: week 1 met the target (2 days), week 2 did not (1 day).
  await page.getByRole('link', { name: '참여자' }).click();
  const row = page.locator('#attendance tbody tr', { hasText: '김영희' });
  await expect(row.locator('td')).toHaveText(['P017', '2/2일 ✓', '1/2일', '3', /\d+월 \d+일/]);
  await noAxeViolations(page, 'participants');

  // The participant's weeks and games.
  await row.getByRole('link', { name: '김영희' }).click();
  await expect(page.getByRole('heading', { level: 2, name: '김영희 님 (P017)' })).toBeFocused();
  const week1 = page.locator('table', { hasText: '주별 기록' }).locator('tbody tr').first();
  await expect(week1.locator('td').nth(1)).toHaveText('2');   // games
  await expect(week1.locator('td').nth(2)).toHaveText('80%'); // 4 of 5
  const games = page.locator('table', { hasText: '게임' }).last().locator('tbody tr');
  await expect(games).toHaveCount(3);
  await expect(games.first().locator('td').nth(1)).toHaveText('그만둠');
  await noAxeViolations(page, 'participant');

  // The report: the first two weeks against the last two, one A4 page when printed.
  await page.getByRole('link', { name: '보고서 보기·인쇄' }).click();
  await expect(page.getByRole('heading', { level: 2, name: '보랄미 참여 보고서' })).toBeFocused();
  await expect(page.locator('.report-who')).toHaveText('김영희 님 (연구 번호 P017)');
  await expect(page.locator('table.compare tbody tr').first()).toContainText('83% (6문제 중 5)');
  await expect(page.locator('.bars li')).toHaveCount(3);
  await noAxeViolations(page, 'report');
  await page.emulateMedia({ media: 'print' });
  await expect(page.locator('header.top')).toBeHidden();
  const pdf = await page.pdf({ format: 'A4', preferCSSPageSize: true });
  const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  expect(pages).toBe(1);
  await page.emulateMedia({ media: 'screen' });

  // The export, with the logs' columns and whose each row is.
  await page.getByRole('link', { name: '내려받기' }).click();
  await noAxeViolations(page, 'export');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name: '문제 기록(CSV)' }).click(),
  ]);
  expect(download.suggestedFilename()).toMatch(/^보랄미-센터-문제기록-\d{4}-\d{2}-\d{2}\.csv$/);
  const text = fs.readFileSync(await download.path(), 'utf8');
  const lines = text.replace(/^\ufeff/, '').split('\r\n').filter((l) => l);
  expect(lines[0]).toBe('session_started_at,answer_number,level,question,kind,prompt,options,correct_option,'
    + 'chosen_option,correct,response_ms,input,answered_at,participant_code,device,record_id');
  expect(lines).toHaveLength(1 + 6);
  expect(lines[1]).toMatch(/,P017,태블릿 1,g1\.1$/);
});

test('devices: a join code, the list with what each sent, a disconnect that the tablet is told', async ({ page }) => {
  await logIn(page);
  const tablet = await joinTablet(page);
  const kim = await tablet.addParticipant('김영희');
  await tablet.send(gameRows(kim.id, 'd1', '2025-03-04T10:00:00', [['gap', 1, 900]]), 4);
  // A row out of form is refused and listed, never dropped silently.
  await tablet.send([{ record_id: 'd9.1', log: 'answers', participant: kim.id, row: 'not,a,row\r\n' }], 3);

  await page.getByRole('link', { name: '기기' }).click();
  const device = page.locator('#devices tbody tr', { hasText: '태블릿 1' });
  await expect(device.locator('td').nth(1)).toHaveText('3');  // waiting
  await expect(device.locator('td').nth(2)).toHaveText('2');  // received
  await expect(device.locator('td').nth(3)).toHaveText('연결됨');
  await expect(page.locator('table', { hasText: '받지 않은 기록' }).locator('tbody tr')).toContainText(
    ['태블릿 1d9.1칸 수가 기록의 칸 수와 다릅니다.']);
  await noAxeViolations(page, 'devices');

  page.once('dialog', (dialog) => dialog.accept());
  await device.getByRole('button', { name: '태블릿 1 연결 끊기' }).click();
  await expect(page.getByRole('status')).toHaveText('태블릿 1의 연결을 끊었습니다.');
  await expect(page.locator('#devices tbody tr', { hasText: '태블릿 1' }).locator('td').nth(3)).toHaveText('연결 끊김');
  const after = await tablet.send(gameRows(kim.id, 'd2', '2025-03-05T10:00:00', [['gap', 1, 900]]));
  expect(after.status).toBe(401);
  expect(after.body.message).toBe('이 기기는 센터와 연결이 끊겼습니다. 기록은 이 기기에 그대로 있습니다.');
});

test('a hostile name is shown as text, and the page works from the keyboard', async ({ page }) => {
  await page.goto(`${centre.url}centre/`);
  // Only the keyboard: the password field has the focus, Enter logs in.
  await expect(page.getByLabel('담당자 비밀번호')).toBeFocused();
  await page.keyboard.type(PASSWORD);
  await page.keyboard.press('Enter');
  await expect(page.getByRole('heading', { level: 2, name: '참여자' })).toBeFocused();

  const hostile = '<img src=x alt=y>';
  await page.getByLabel('이름', { exact: true }).fill(hostile);
  await page.getByLabel('이름', { exact: true }).press('Enter');
  await expect(page.getByRole('status')).toHaveText(`${hostile} 님을 추가했습니다.`);
  await expect(page.locator('#attendance tbody th')).toHaveText(hostile);
  await expect(page.locator('main img')).toHaveCount(0);

  // The same name again is refused in plain words, and the name field takes the focus.
  await page.getByLabel('이름', { exact: true }).fill(hostile);
  await page.getByRole('button', { name: '참여자 추가' }).click();
  await expect(page.locator('#add-message')).toHaveText('같은 이름의 참여자가 이미 있습니다.');
  await expect(page.getByLabel('이름', { exact: true })).toBeFocused();

  // Tab reaches the menu; Enter opens the devices' view with its heading focused.
  await page.keyboard.press('Shift+Tab');
  for (let i = 0; i < 20 && !(await page.evaluate(() => document.activeElement.textContent === '기기')); i++) {
    await page.keyboard.press('Shift+Tab');
  }
  await page.keyboard.press('Enter');
  await expect(page.getByRole('heading', { level: 2, name: '기기' })).toBeFocused();

  await page.getByRole('button', { name: '로그아웃' }).click();
  await expect(page.getByLabel('담당자 비밀번호')).toBeFocused();
  expect(centre.log()).not.toContain(PASSWORD);
});

test('a view that answers late never covers the one asked for after it', async ({ page }) => {
  await logIn(page);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/api/worker/overview', async (route) => {
    await held;
    await route.continue();
  });
  await page.getByRole('link', { name: '내려받기' }).click();
  await page.getByRole('link', { name: '참여자' }).click();  // its overview is held back
  await page.getByRole('link', { name: '기기' }).click();
  await expect(page.getByRole('heading', { level: 2, name: '기기' })).toBeFocused();
  release();
  await page.waitForResponse('**/api/worker/overview');
  await page.waitForTimeout(300);
  await expect(page.getByRole('heading', { level: 2 })).toHaveText('기기');
});

test('the tablets load the game itself from the centre', async ({ page }) => {
  const missing = [];
  page.on('response', (response) => {
    if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`);
  });
  await page.goto(centre.url);
  await expect(page.locator('#start')).toBeVisible({ timeout: 30_000 });
  await expect.poll(() => page.evaluate(() => window.__tavunSessionLog && window.__tavunSessionLog.persistent)).toBe(true);
  expect(missing).toEqual([]);
});
