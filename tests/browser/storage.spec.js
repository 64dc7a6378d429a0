// The page's log store: every row committed when it is written survives a
// crashed tab and a killed browser; two copies of the page share the logs; the
// logs of the previous storage (IDBFS files and their localStorage copy) are
// moved once; the backup file goes to another browser and a foreign one is refused.
const { test, expect, chromium } = require('@playwright/test');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const config = require('./playwright.config.js');
const { openGame, settle, startGame, answerWithEnter, lastState, leaveGame } = require('./helpers');

const SESSIONS = 'halvek_66_price_compare_sessions.csv';
const ANSWERS = 'halvek_66_price_compare_answers.csv';
const SESSION_HEADER = 'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,' +
  'wrong_actions,hints_used,restarts,score\r\n';
const ANSWER_HEADER = 'session_started_at,answer_number,level,question,kind,prompt,options,correct_option,' +
  'chosen_option,correct,response_ms,input,answered_at\r\n';

// A log's data rows as the page reads it, each without its CR LF.
async function rows(page, which) {
  const text = await page.evaluate((w) => {
    const log = window.__tavunSessionLog;
    return (w === 'answers' ? log.answers : log).read();
  }, which);
  if (text === null) return [];
  const lines = text.split('\r\n');
  expect(lines.pop()).toBe('');
  expect(`${lines[0]}\r\n`).toBe(which === 'answers' ? ANSWER_HEADER : SESSION_HEADER);
  return lines.slice(1);
}

async function ready(page) {
  await page.waitForFunction(() => window.__tavunSessionLog && window.__tavunSessionLog.persistent === true);
}

// Starts a game and gives `count` answers.
async function answer(page, count) {
  await startGame(page);
  await page.locator('#canvas').focus();
  for (let i = 0; i < count; i++) await answerWithEnter(page);
}

// Leaves a game with Escape and "그만하기": its session row is written.
async function leave(page) {
  await leaveGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
}

async function download(page, button) {
  await settle(page);
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
  return fs.readFileSync(await file.path(), 'utf8');
}

test('three answers, then the tab crashes: the three answer rows are there after a reload', async () => {
  // A renderer for every page, so that the crash takes only the page that plays.
  const browser = await chromium.launch({
    ...config.use.launchOptions, args: [...config.use.launchOptions.args, '--renderer-process-limit=32'],
  });
  try {
    const context = await browser.newContext({ viewport: config.use.viewport });
    const page = await context.newPage();
    await openGame(page);
    await ready(page);
    await answer(page, 3);
    const given = await rows(page, 'answers');
    expect(given).toHaveLength(3);
    const again = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const crashed = page.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {});  // answers never: the page is gone
    await crashed;

    await openGame(again);
    await ready(again);
    expect(await rows(again, 'answers')).toEqual(given);
    expect(await rows(again, 'sessions')).toEqual([]);  // the game never ended
    // The past games show it, stopped, with its three answers.
    await settle(again);
    await again.locator('#progress').click();
    const games = again.locator('#modal-progress .score-bars li');
    await expect(games).toHaveCount(1);
    await expect(games.first().locator('.mark')).toHaveText('그만둠');
    const right = given.filter((row) => row.split(',').at(-4) === '1').length;
    await expect(games.first().locator('.share')).toHaveText(`${Math.floor((right * 200 + 3) / 6)}%`);
  } finally {
    await browser.close();
  }
});

// Chromium on a profile of its own, driven through the DevTools protocol, in a
// process group that the test can kill whole.
async function launchOnProfile(profile) {
  const port = 9300 + Math.floor(Math.random() * 500);
  const child = spawn(config.use.launchOptions.executablePath, [
    ...config.use.launchOptions.args, '--headless=new', `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`,
    '--no-default-browser-check', 'about:blank',
  ], { detached: true, stdio: 'ignore' });
  let browser = null;
  for (let i = 0; i < 100 && !browser; i++) {
    await new Promise((r) => setTimeout(r, 200));
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`).catch(() => null);
  }
  expect(browser, 'chromium answers on its debugging port').not.toBeNull();
  return { browser, kill: () => process.kill(-child.pid, 'SIGKILL') };
}

test('three answers, then the browser is killed: the three answer rows are there when it starts again', async () => {
  test.setTimeout(120_000);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'boralmi-profile-'));
  const running = [];
  try {
    running.push(await launchOnProfile(profile));
    const page = await running[0].browser.contexts()[0].newPage();
    await page.setViewportSize({ width: 1280, height: 720 });
    await openGame(page);
    await ready(page);
    await answer(page, 3);
    const given = await rows(page, 'answers');
    expect(given).toHaveLength(3);
    running.shift().kill();
    await new Promise((r) => setTimeout(r, 500));

    running.push(await launchOnProfile(profile));
    const again = await running[0].browser.contexts()[0].newPage();
    await openGame(again);
    await ready(again);
    expect(await rows(again, 'answers')).toEqual(given);
  } finally {
    for (const browser of running) browser.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('two pages taking turns in front both keep every session and every answer', async ({ context }) => {
  test.setTimeout(180_000);
  const a = await context.newPage();
  const b = await context.newPage();
  for (const page of [a, b]) {
    await openGame(page);
    await ready(page);
  }
  // A plays 2 answers, B 1, A 3: each leaves its game.
  for (const [page, count] of [[a, 2], [b, 1], [a, 3]]) {
    await page.bringToFront();
    await answer(page, count);
    await leave(page);
  }
  for (const page of [a, b]) {
    await page.bringToFront();
    const sessions = (await download(page, '#download')).split('\r\n').slice(1, -1);
    expect(sessions.map((row) => row.split(',')[1])).toEqual(['stopped', 'stopped', 'stopped']);
    expect(sessions.map((row) => Number(row.split(',')[7]) + Number(row.split(',')[8]))).toEqual([2, 1, 3]);
    const answers = (await download(page, '#download-answers')).split('\r\n').slice(1, -1);
    expect(answers.map((row) => row.split(',')[1])).toEqual(['1', '2', '1', '1', '2', '3']);
  }
  // The past games of B read A's games too.
  await b.bringToFront();
  await settle(b);
  await b.locator('#progress').click();
  await expect.poll(async () => ((await lastState(b)).progress || { games: [] }).games.length).toBe(3);
});

// The previous storage's layout: Emscripten's IDBFS database named after the
// log folder, one FILE_DATA entry per file, and the localStorage copy of the
// newest rows made when the page was hidden.
async function writePreviousStorage(page, files, copies) {
  await page.evaluate(async ([fileTexts, copyTexts]) => {
    const dir = '/boralmi/session_logs';
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(dir, 21);
      req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const tx = db.transaction(['FILE_DATA'], 'readwrite');
    const store = tx.objectStore('FILE_DATA');
    store.put({ timestamp: new Date(), mode: 16877 }, dir);
    for (const [name, text] of Object.entries(fileTexts)) {
      store.put({ timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(text) }, `${dir}/${name}`);
    }
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
    for (const [name, text] of Object.entries(copyTexts)) localStorage.setItem(`boralmi:${dir}/${name}`, text);
  }, [files, copies]);
}

const oldSession = (n, status) => `halvek_66_price_compare,${status},2026-03-0${n}T09:00:00,2026-03-0${n}T09:10:00,` +
  `600,ko,0,${n},1,0,0,${n}`;
const oldAnswer = (n) => `2026-03-01T09:00:00,${n},1,${n},cheaper,사과 / 배,"1,000원 | 2,000원",1,000원,1,000원,1,900,` +
  `keyboard,2026-03-01T09:0${n}:00`;

test('logs of the previous storage are moved once: every old row, none twice, the old data gone', async ({ page }) => {
  const base = process.env.BORALMI_WEB_URL;
  await page.goto(new URL('research.html', base).href);
  const sessions = [oldSession(1, 'completed'), oldSession(2, 'stopped')];
  const answers = [1, 2, 3].map(oldAnswer);
  // The copy holds the rows of the file plus the last game's, written while the page was closing.
  await writePreviousStorage(page,
    { [SESSIONS]: `${SESSION_HEADER}${sessions.slice(0, 1).join('\r\n')}\r\n`, [ANSWERS]: `${ANSWER_HEADER}${answers.join('\r\n')}\r\n` },
    { [SESSIONS]: `${SESSION_HEADER}${sessions.join('\r\n')}\r\n` });

  await openGame(page);
  await ready(page);
  expect(await rows(page, 'sessions')).toEqual(sessions);
  expect(await rows(page, 'answers')).toEqual(answers);
  await expect.poll(() => page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name).sort()))
    .toEqual(['boralmi-logs']);
  expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('boralmi:/')))).toEqual([]);

  await test.step('a new game adds its rows behind them, and a reload moves nothing again', async () => {
    await answer(page, 1);
    await leave(page);
    await page.reload();
    await ready(page);
    const after = await rows(page, 'sessions');
    expect(after.slice(0, 2)).toEqual(sessions);
    expect(after).toHaveLength(3);
    expect((await rows(page, 'answers')).slice(0, 3)).toEqual(answers);
    expect(await rows(page, 'answers')).toHaveLength(4);
  });
});

test('the backup file carries both logs to another browser, once; a foreign or damaged file changes nothing',
  async ({ browser, page }) => {
    test.setTimeout(120_000);
    await openGame(page);
    await ready(page);
    await answer(page, 2);
    await leave(page);
    const backup = await download(page, '#download-all');
    const there = { sessions: await rows(page, 'sessions'), answers: await rows(page, 'answers') };

    const other = await browser.newContext();
    const here = await other.newPage();
    await openGame(here);
    await ready(here);
    await answer(here, 1);
    await leave(here);
    const own = { sessions: await rows(here, 'sessions'), answers: await rows(here, 'answers') };
    const status = here.locator('#log-status');
    const load = async (name, text) => {
      await here.locator('#logs-file').setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
    };

    await load('backup.json', backup);
    await expect(status).toHaveText('기록을 불러왔습니다. 지난 게임 1판과 답한 문제 2개를 더했습니다.');
    // The rows from the other browser are older: they come first.
    expect(await rows(here, 'sessions')).toEqual([...there.sessions, ...own.sessions]);
    expect(await rows(here, 'answers')).toEqual([...there.answers, ...own.answers]);

    await load('backup.json', backup);
    await expect(status).toHaveText('불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다.');
    expect(await rows(here, 'sessions')).toHaveLength(2);

    const data = JSON.parse(backup);
    const cut = structuredClone(data);
    cut.logs[1].rows[0] = cut.logs[1].rows[0].replace(/,[^,]*\r\n$/, '\r\n');  // a field short
    const otherColumns = structuredClone(data);
    otherColumns.logs[0].header = otherColumns.logs[0].header.replace('score', 'points');
    for (const [name, text, says] of [
      ['notes.json', '{"hello": "world"}', '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.'],
      ['cut.json', backup.slice(0, backup.length / 2), '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.'],
      ['rows.json', JSON.stringify(cut), '이 파일은 손상되어 불러올 수 없습니다. 기록은 바뀌지 않았습니다.'],
      ['columns.json', JSON.stringify(otherColumns),
        '이 파일의 기록은 이 게임의 기록과 형식이 달라 불러올 수 없습니다. 기록은 바뀌지 않았습니다.'],
    ]) {
      await here.evaluate(() => { document.getElementById('log-status').textContent = ''; });
      await load(name, text);
      await expect(status, name).toHaveText(says);
    }
    await here.reload();
    await ready(here);
    expect(await rows(here, 'sessions')).toEqual([...there.sessions, ...own.sessions]);
    expect(await rows(here, 'answers')).toEqual([...there.answers, ...own.answers]);
    await other.close();
  });

test('a store that answers after the game started adds what it holds and keeps the rows written meanwhile',
  async ({ page }) => {
    await openGame(page);
    await ready(page);
    await answer(page, 1);
    await leave(page);
    const before = await rows(page, 'answers');
    expect(before).toHaveLength(1);

    // The next load's store answers only after 6 s, when the game has long started without it.
    await page.addInitScript(() => {
      const open = IDBFactory.prototype.open;
      let delayed = false;
      IDBFactory.prototype.open = function (name, ...rest) {
        if (name !== 'boralmi-logs' || delayed) return open.call(this, name, ...rest);
        delayed = true;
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
        }, 6000);
        return late;
      };
    });
    await page.reload();
    await page.waitForFunction(() => window.__states.length > 0);
    expect(await page.evaluate(() => window.__tavunSessionLog.persistent)).toBe(false);
    await answer(page, 1);
    await ready(page);
    const after = await rows(page, 'answers');
    expect(after).toHaveLength(2);
    expect(after[0]).toBe(before[0]);
    await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
    await page.reload();
    await ready(page);
    expect(await rows(page, 'answers')).toEqual(after);
  });
