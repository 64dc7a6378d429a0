// The past games in the page: the "지난 기록" dialog after two short games, how
// it closes and prints; after 25 games on every screen shape, large, whole and
// saying when there is more below; and both logs offered for download.
// With BORALMI_SCREENSHOTS set to a folder, the dialog on each shape is saved there.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const path = require('path');
const { openGame, settle, startGame, finishLevel, answerWithEnter, leaveGame, leaveLevelResult, frames } = require('./helpers');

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

// Two games left part-way: a whole level then "처음 화면으로" and "그만하기" on its
// result, and two answers then Escape and "그만하기".
async function playTwoShortGames(page) {
  await startGame(page);
  await finishLevel(page);
  await leaveLevelResult(page);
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
    ['최근 게임의 맞힌 비율', '문제 종류별 맞힌 비율', '지난 4주 동안 게임한 날: 하루']);

  // Each bar: the share of right answers among the answers given, and how far the game went.
  const games = progress.locator('.score-bars li');
  await expect(games).toHaveCount(2);
  const [y, m, d] = today().split('-').map(Number);
  for (let i = 0; i < 2; i++) {
    const [right, wrong] = [Number(sessions[i][7]), Number(sessions[i][8])];
    const answered = right + wrong;
    expect(answered).toBe(i === 0 ? 5 : 2);
    await expect(games.nth(i).locator('.date')).toHaveText(`${m}월 ${d}일`);
    await expect(games.nth(i).locator('.share')).toHaveText(`${Math.floor((right * 200 + answered) / (2 * answered))}%`);
    await expect(games.nth(i).locator('.reached')).toHaveText('1단계까지');
    await expect(games.nth(i).locator('.mark')).toHaveText('중간에 그만함');
    await expect(games.nth(i).locator('.time')).toHaveText(/^한 문제에 \d+\.\d초$/);
  }
  expect(y).toBeGreaterThan(2000);

  // Level 1 asks only which is cheaper: its accuracy over the seven answers.
  const right = answers.filter((a) => a[a.length - 4] === '1').length;
  const table = progress.locator('table.compare');
  await expect(table.locator('thead th')).toHaveText(['문제 종류', '최근 5판', '그전 20판']);
  await expect(table.locator('tbody th')).toHaveText(
    ['싼 쪽 고르기', '값 차이', '한 개 값', '묶음', '한 문제에 걸린 시간(보통)']);
  await expect(table.locator('tbody tr').first().locator('td')).toHaveText(
    [`${Math.floor((right * 200 + 7) / 14)}%`, '없음']);
  await expect(table.locator('tbody tr').nth(1).locator('td')).toHaveText(['없음', '없음']);

  // Weeks from Sunday: three whole ones, then this one up to today.
  const days = progress.locator('ol.days li');
  await expect(days).toHaveCount(22 + new Date().getDay());
  await expect(progress.locator('.weekdays span')).toHaveText(['일', '월', '화', '수', '목', '금', '토']);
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

test('both logs download under dated Korean names, a byte-order mark before the bytes as stored, and say so', async ({ page }) => {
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
  const status = page.locator('#log-status');
  await expect(status).toHaveAttribute('role', 'status');  // read out as it changes
  const before = await status.textContent();
  for (const [button, name, which] of [['#download', '보랄미-기록', 'sessions'],
    ['#download-answers', '보랄미-문제기록', 'answers']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
    const file = `${name}-${today()}.csv`;
    expect(download.suggestedFilename()).toBe(file);
    // Excel takes a CSV file with the UTF-8 byte-order mark as UTF-8; the stored log has none.
    const stored = await bytes(page, which);
    expect(stored.subarray(0, 3)).not.toEqual(Buffer.from([0xef, 0xbb, 0xbf]));
    expect(fs.readFileSync(await download.path())).toEqual(Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), stored]));
    await expect(status).toHaveText(`내려받았습니다: ${file}`);
  }
  // For a few seconds; then the status as before.
  await expect(status).toHaveText(before, { timeout: 15_000 });
});

// --- the dialog on every screen shape, after 25 games ------------------------

const SESSION_HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,' +
  'correct_actions,wrong_actions,hints_used,restarts,score\r\n';
const ANSWER_HEADER = 'session_started_at,answer_number,level,question,kind,prompt,options,correct_option,' +
  'chosen_option,correct,response_ms,input,answered_at\r\n';
const KINDS = ['cheaper', 'gap', 'unit', 'bundle'];

// Local time as the logs write it.
function logTime(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}T` +
    `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// A device's backup ("기록 모두 내려받기") of `count` games of the unnamed player over the last weeks,
// up to this morning: most played through, every sixth left part-way (after 7
// to 55 answers), the share of right answers rising, the answers quicker.
function generatedBackup(count) {
  const sessions = [];
  const answers = [];
  const now = new Date();
  for (let n = 0; n < count; n++) {
    const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - Math.floor((count - 1 - n) * 1.2),
      n % 2 ? 15 : 9, n);
    if (start > now) start.setTime(now.getTime() - 3_600_000);
    const stopped = n % 6 === 4;
    const asked = stopped ? 7 + 2 * n : 100;
    let right = 0;
    for (let a = 0; a < asked; a++) {
      const correct = (a * 7 + n) % 100 < 55 + n;
      right += correct ? 1 : 0;
      const at = logTime(new Date(start.getTime() + (a + 1) * 6000));
      answers.push(`${logTime(start)},${a + 1},${Math.floor(a / 5) + 1},${(a % 5) + 1},${KINDS[Math.floor(a / 25)]},` +
        `q,a|b|c|d,0,${correct ? 0 : 1},${correct ? 1 : 0},${9000 - 200 * n + (a % 7) * 300},touch,${at}\r\n`);
    }
    const end = logTime(new Date(start.getTime() + (asked + 1) * 6000));
    sessions.push(`halvek_66_price_compare,${stopped ? 'stopped' : 'completed'},${logTime(start)},${end},` +
      `${(asked + 1) * 6},ko,0,${right},${asked - right},0,0,${right}\r\n`);
  }
  return JSON.stringify({
    format: 'boralmi-logs', version: 2, savedAt: now.toISOString(), players: [], logs: [
      { player: '', file: 'halvek_66_price_compare_sessions.csv', header: SESSION_HEADER, rows: sessions },
      { player: '', file: 'halvek_66_price_compare_answers.csv', header: ANSWER_HEADER, rows: answers },
    ],
  });
}

// Every text the dialog shows, with its font size and its line boxes, seen
// through the figures' scrolling box (texts scrolled out of it are left out,
// those partly in it are cut to what shows), and that box's measures.
function measureDialog() {
  const rect = (r) => ({ l: r.left, t: r.top, r: r.right, b: r.bottom });
  const panel = document.querySelector('#modal .panel');
  const box = document.getElementById('modal-progress');
  const boxRect = box.getBoundingClientRect();
  const view = { l: boxRect.left + box.clientLeft, t: boxRect.top + box.clientTop,
    r: boxRect.left + box.clientLeft + box.clientWidth, b: boxRect.top + box.clientTop + box.clientHeight };
  const texts = [];
  const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || el.closest('.sr') || getComputedStyle(el).visibility === 'hidden') continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const lines = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0).map(rect);
    if (lines.length === 0) continue;  // not on show
    const inBox = box.contains(el);
    const shown = inBox
      ? lines.filter((r) => r.b > view.t && r.t < view.b)
        .map((r) => ({ l: r.l, r: r.r, t: Math.max(r.t, view.t), b: Math.min(r.b, view.b) }))
      : lines;
    texts.push({
      text: node.textContent, inBox, lines, shown, size: parseFloat(getComputedStyle(el).fontSize),
      figure: el.matches('.date, .share, .reached, .time, .mark, .day, .games, td, .weekdays span'),
    });
  }
  const more = document.getElementById('modal-more');
  return {
    texts, view, panel: rect(panel.getBoundingClientRect()), viewport: { w: innerWidth, h: innerHeight },
    scrolls: box.scrollHeight > box.clientHeight + 1, sideways: box.scrollWidth > box.clientWidth + 1,
    more: more.hidden || getComputedStyle(more).visibility === 'hidden' ? '' : more.textContent,
    bars: document.querySelectorAll('.score-bars li:not([hidden])').length,
    rows: document.querySelector('.score-bars').classList.contains('rows'),
  };
}

const DIALOG_SHAPES = [
  { name: 'phone upright', width: 390, height: 844, touch: true, phone: true },
  { name: 'phone on its side', width: 844, height: 390, touch: true, phone: true },
  { name: 'tablet upright', width: 768, height: 1024, touch: true },
  { name: 'tablet on its side', width: 1024, height: 768, touch: true },
  { name: 'desktop window', width: 1280, height: 720, touch: false },
];

for (const shape of DIALOG_SHAPES) {
  test(`${shape.name} (${shape.width} x ${shape.height}): 25 past games, large, whole, none on another, and more below said`, async ({ browser }) => {
    test.setTimeout(120_000);
    const context = await browser.newContext({
      viewport: { width: shape.width, height: shape.height }, hasTouch: shape.touch, isMobile: shape.touch,
    });
    const page = await context.newPage();
    await openGame(page);
    await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);
    await page.locator('#logs-file').setInputFiles(
      { name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(generatedBackup(25)) });
    await expect(page.locator('#log-status')).toContainText('지난 게임 25판');
    await settle(page);
    if (shape.touch) await page.locator('#progress').tap();
    else await page.locator('#progress').click();
    await expect(page.locator('#modal-progress .score-bars')).toBeVisible();
    await page.evaluate(() => document.fonts.ready);
    await frames(page, 3);

    const check = async (where) => {
      const m = await page.evaluate(measureDialog);
      const at = `${shape.name}, ${where}`;
      expect(m.bars, `${at}: the last games as bars`).toBeGreaterThanOrEqual(shape.phone && m.rows ? 7 : 5);
      expect(m.sideways, `${at}: no sideways scrolling`).toBe(false);
      expect(m.panel.t >= 0 && m.panel.b <= m.viewport.h && m.panel.l >= 0 && m.panel.r <= m.viewport.w,
        `${at}: the dialog in view`).toBe(true);
      const problems = [];
      for (const t of m.texts) {
        const what = `"${t.text}"`;
        if (t.size < (shape.phone && !t.figure ? 16 : 18)) problems.push(`${what} is ${t.size} px`);
        if (t.figure && new Set(t.lines.map((r) => Math.round(r.t))).size !== 1) problems.push(`${what} on two lines`);
        const within = t.inBox ? m.view : m.panel;
        for (const r of t.lines) {
          if (r.l < within.l - 0.5 || r.r > within.r + 0.5) problems.push(`${what} cut at the side`);
          if (!t.inBox && (r.t < within.t - 0.5 || r.b > within.b + 0.5)) problems.push(`${what} cut`);
        }
      }
      // No text runs into another where they show (labels of neighbouring bars above all).
      const shown = m.texts.flatMap((t) => t.shown.map((r) => ({ ...r, text: t.text })));
      for (let i = 0; i < shown.length; i++) {
        for (let j = i + 1; j < shown.length; j++) {
          const [a, b] = [shown[i], shown[j]];
          const overlap = Math.max(0, Math.min(a.r, b.r) - Math.max(a.l, b.l)) * Math.max(0, Math.min(a.b, b.b) - Math.max(a.t, b.t));
          if (overlap >= 2) problems.push(`"${a.text}" runs into "${b.text}"`);
        }
      }
      expect(problems, at).toEqual([]);
      return m;
    };

    if (process.env.BORALMI_SCREENSHOTS) {
      await page.screenshot({ path: path.join(process.env.BORALMI_SCREENSHOTS, `progress_${shape.width}x${shape.height}.png`) });
    }
    const top = await check('at the top');
    if (top.scrolls) {
      // A row cut by the box's edge is fine where the dialog says that there is more.
      expect(top.more, `${shape.name}: says that there is more below`).toBe('아래로 더 있습니다');
      await page.locator('#modal-progress').evaluate((box) => { box.scrollTop = box.scrollHeight; });
      await frames(page, 2);
      const end = await check('scrolled to the end');
      expect(end.more, `${shape.name}: at the end nothing more is said`).toBe('');
      const last = end.texts.filter((t) => t.inBox).at(-1);
      expect(last.lines.at(-1).b, `${shape.name}: the last text whole`).toBeLessThanOrEqual(end.view.b + 0.5);
    } else {
      expect(top.more, `${shape.name}: nothing said about more`).toBe('');
    }
    await context.close();
  });
}
