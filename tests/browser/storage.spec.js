// The page's log store: every row committed when it is written survives a
// crashed tab and a killed browser; two copies of the page share the logs; the
// logs of the previous storage (IDBFS files and their localStorage copy) are
// moved once; the backup file goes to another browser and a foreign one is refused;
// each player's logs stay apart, their kept files come back, a game moves between them.
const { test, expect, chromium } = require('@playwright/test');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const config = require('./playwright.config.js');
const { openGame, settle, lastState, leaveGame } = require('./helpers');
const {
  SESSIONS, ANSWERS, SESSION_HEADER, ANSWER_HEADER, rows, ready, answer, leave, download, DIR, folderOf, logPath,
  sessionRow, answerRow, put, logsOf, committed, records,
} = require('./store_helpers');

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
    await expect(games.first().locator('.mark')).toHaveText('중간에 그만함');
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
    await expect(status).toHaveText('기록을 불러왔습니다. 이름 없이 한 기록에 지난 게임 1판과 답한 2문제를 더했습니다.');
    // The rows from the other browser are older: they come first.
    expect(await rows(here, 'sessions')).toEqual([...there.sessions, ...own.sessions]);
    expect(await rows(here, 'answers')).toEqual([...there.answers, ...own.answers]);

    await load('backup.json', backup);
    await expect(status).toHaveText('불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다.');
    expect(await rows(here, 'sessions')).toHaveLength(2);

    const data = JSON.parse(backup);
    const cut = structuredClone(data);
    cut.logs[1].rows[0] = cut.logs[1].rows[0].replace(/,[^,]*\r\n$/, '\r\n');  // a field short
    const damaged = structuredClone(data);
    damaged.logs[1].rows = damaged.logs[1].rows.join('');
    const otherColumns = structuredClone(data);
    otherColumns.logs[0].header = otherColumns.logs[0].header.replace('score', 'points');
    for (const [name, text, says] of [
      ['notes.json', '{"hello": "world"}', '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.'],
      ['cut.json', backup.slice(0, backup.length / 2), '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.'],
      ['rows.json', JSON.stringify(cut),
        '이 파일의 이름 없이 한 문제별 기록 1번째 줄은 이 게임이 남기는 기록과 달라 파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.'],
      ['damaged.json', JSON.stringify(damaged), '이 파일은 손상되어 불러올 수 없습니다. 기록은 바뀌지 않았습니다.'],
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

test('a full store: the status line says which rows wait, and the past games and the downloads have them, at ' +
  'this visit and the next; a visit with room commits them', async ({ context }) => {
  test.setTimeout(120_000);
  const page = await context.newPage();
  // Every transaction that adds a row's record fails as it ends, as in a store
  // that has no room left.
  await page.addInitScript(() => {
    const add = IDBObjectStore.prototype.add;
    IDBObjectStore.prototype.add = function (...args) {
      const req = add.apply(this, args);
      if (this.name.endsWith('.csv')) {
        const tx = this.transaction;
        tx.commit = () => {};
        req.addEventListener('success', () => tx.abort());
      }
      return req;
    };
  });
  await openGame(page);
  await ready(page);
  await answer(page, 1);
  await leaveGame(page);
  const status = page.locator('#log-status');
  const waiting = '이 브라우저에 아직 저장하지 못한 기록이 있습니다: 지난 게임 1판과 답한 1문제. ' +
    '지난 기록과 받는 파일에는 들어 있습니다. 창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 받아 두세요.';
  await expect(status).toHaveText(waiting);
  const given = { sessions: await rows(page, 'sessions'), answers: await rows(page, 'answers') };
  expect(given.sessions).toHaveLength(1);

  await test.step('the next visit, its store still full', async () => {
    await page.reload();
    await ready(page);
    await expect(status).toHaveText(waiting);
    expect({ sessions: await rows(page, 'sessions'), answers: await rows(page, 'answers') }).toEqual(given);
    await settle(page);
    await page.locator('#progress').click();
    await expect(page.locator('#modal-progress .score-bars li')).toHaveCount(1);
    await settle(page);
    await page.locator('#modal-primary').click();
    await expect(page.locator('#menu')).toBeVisible();
    expect(await download(page, '#download')).toBe(`\ufeff${SESSION_HEADER}${given.sessions.join('\r\n')}\r\n`);
    await expect(status).toHaveText(
      /^내려받았습니다: 보랄미-기록-[0-9-]+\.csv\. 이 파일의 기록 가운데 1줄은 아직 이 브라우저에 저장하지 못한 것입니다\.$/);
    const backup = JSON.parse(await download(page, '#download-all'));
    expect(backup.logs.map(({ rows: list, waiting: marked }) => [list.length, marked])).toEqual([[1, [0]], [1, [0]]]);
  });

  await test.step('a visit with room commits them', async () => {
    await page.close();
    const other = await context.newPage();
    await openGame(other);
    await ready(other);
    await committed(other);
    expect((await records(other, SESSIONS)).map((r) => r.row)).toEqual(given.sessions.map((row) => `${row}\r\n`));
    expect(await records(other, ANSWERS)).toHaveLength(1);
    await expect(other.locator('#log-status')).not.toHaveText(waiting);
  });
});

// --- players: each one's logs, their kept files, a game moved between them ---
// These drive the store through window.BoralmiLogStore as the program does,
// and read the program's memory file system through Module.FS.

test('each player\'s rows stay in their own logs, survive a reload and reach the other tab', async ({ context }) => {
  const a = await context.newPage();
  const b = await context.newPage();
  for (const page of [a, b]) {
    await openGame(page);
    await ready(page);
  }
  expect(await put(a, '', 'sessions', [sessionRow('01', '09')])).toEqual([true]);
  expect(await put(a, 'p1', 'sessions', [sessionRow('02', '09'), sessionRow('02', '10')])).toEqual([true, true]);
  expect(await put(a, 'p1', 'answers', [answerRow('02', '09', 1)])).toEqual([true]);
  expect(await put(a, 'p_2-x', 'sessions', [sessionRow('03', '09')])).toEqual([true]);
  // Paths that are none of the store's logs: the program keeps those files itself.
  const refused = await a.evaluate(([dir, file]) => [
    `${dir}/players/../${file}`, `${dir}/players/p1/sub/${file}`, `${dir}/players/${'p'.repeat(41)}/${file}`,
    `${dir}/players/p 1/${file}`, `${dir}/players/p1/other.csv`, `${dir}/players/${file}`, `/elsewhere/${file}`,
  ].filter((where) => window.BoralmiLogStore.append(where, 'x\r\n')), [DIR, SESSIONS]);
  expect(refused).toEqual([]);
  await committed(a);

  const expected = {
    '': { sessions: [sessionRow('01', '09')], answers: [] },
    p1: { sessions: [sessionRow('02', '09'), sessionRow('02', '10')], answers: [answerRow('02', '09', 1)] },
    'p_2-x': { sessions: [sessionRow('03', '09')], answers: [] },
  };
  for (const [player, logs] of Object.entries(expected)) expect(await logsOf(a, player), player).toEqual(logs);
  // The unnamed player's records say no player, as the records of the versions before players.
  expect(await records(a, SESSIONS)).toEqual([
    { row: sessionRow('01', '09'), player: undefined },
    { row: sessionRow('02', '09'), player: 'p1' },
    { row: sessionRow('02', '10'), player: 'p1' },
    { row: sessionRow('03', '09'), player: 'p_2-x' },
  ]);
  for (const [player, logs] of Object.entries(expected)) {
    await expect.poll(() => logsOf(b, player), `the other tab, ${player}`).toEqual(logs);
  }

  await test.step('a row of the other tab joins its player\'s log here; a reload reads every player back', async () => {
    await put(b, 'p1', 'answers', [answerRow('02', '10', 1)]);
    await committed(b);
    expected.p1.answers.push(answerRow('02', '10', 1));
    await expect.poll(() => logsOf(a, 'p1')).toEqual(expected.p1);
    await a.reload();
    await ready(a);
    for (const [player, logs] of Object.entries(expected)) expect(await logsOf(a, player), player).toEqual(logs);
    expect(await logsOf(a, 'p9')).toEqual({ sessions: [], answers: [] });
  });
});

test('a kept folder comes back into the memory file system at the next load, and into the other tab at once',
  async ({ context }) => {
    const a = await context.newPage();
    const b = await context.newPage();
    for (const page of [a, b]) {
      await openGame(page);
      await ready(page);
    }
    const players = `${DIR}/players`;
    // The folder's files in a page's memory file system, by path from the folder.
    const filesIn = (page) => page.evaluate((folder) => {
      const FS = window.Module.FS;
      const found = {};
      const walk = (at) => {
        for (const name of FS.readdir(at)) {
          if (name === '.' || name === '..') continue;
          const full = `${at}/${name}`;
          if (FS.isDir(FS.stat(full).mode)) walk(full);
          else found[full.slice(folder.length + 1)] = new TextDecoder().decode(FS.readFile(full));
        }
      };
      try {
        walk(folder);
      } catch { /* no folder */ }
      return found;
    }, players);
    // Writes `files` (path from the folder -> text, null to remove) into a's memory file system, then keeps the folder.
    const change = (files) => a.evaluate(([folder, list]) => {
      const FS = window.Module.FS;
      for (const [name, text] of Object.entries(list)) {
        const full = `${folder}/${name}`;
        if (text === null) FS.unlink(full);
        else {
          FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
          FS.writeFile(full, text);
        }
      }
      return window.BoralmiLogStore.keepFiles(folder);
    }, [players, files]);

    const list = '{"players":[{"id":"p1","name":"김영희"}]}\n';
    const card = '{"id":"p1","name":"김영희","code":"P017"}\n';
    await put(a, 'p1', 'sessions', [sessionRow('02', '09')]);  // a log: the store keeps it as rows, not as a file
    expect(await change({ 'players.json': list, 'p1/player.json': card })).toBe(true);
    const first = { 'players.json': list, 'p1/player.json': card, [`p1/${SESSIONS}`]: SESSION_HEADER + sessionRow('02', '09') };
    await expect.poll(() => filesIn(b)).toEqual(first);
    expect(await a.evaluate(() => window.BoralmiLogStore.keepFiles('players'))).toBe(false);  // not a folder's full path

    await test.step('the next load finds them before the game starts', async () => {
      await a.reload();
      await ready(a);
      // A log's file is there once its player's records are read (the program reads them as it plays for them).
      await a.evaluate(() => window.__tavunSessionLog.of('players/p1').load());
      expect(await filesIn(a)).toEqual(first);
    });

    await test.step('a new snapshot replaces the old one whole, here, in the other tab and at the next load', async () => {
      const list2 = '{"players":[{"id":"p1","name":"김영희"},{"id":"p2","name":"박철수"}]}\n';
      const card2 = '{"id":"p2","name":"박철수","code":""}\n';
      expect(await change({ 'players.json': list2, 'p2/player.json': card2, 'players.json.damaged-1': '{"pla', 'p1/player.json': null }))
        .toBe(true);
      const second = { 'players.json': list2, 'p2/player.json': card2, 'players.json.damaged-1': '{"pla',
        [`p1/${SESSIONS}`]: SESSION_HEADER + sessionRow('02', '09') };
      await expect.poll(() => filesIn(b)).toEqual(second);
      await b.reload();
      await ready(b);
      await b.evaluate(() => window.__tavunSessionLog.of('players/p1').load());
      expect(await filesIn(b)).toEqual(second);
    });
  });

test('a game moved to another player leaves one log and joins the other by its keys, here, in the other tab ' +
  'and after a reload; moved back, it stands among the first log\'s rows again', async ({ context }) => {
  const a = await context.newPage();
  const b = await context.newPage();
  for (const page of [a, b]) {
    await openGame(page);
    await ready(page);
  }
  const early = sessionRow('01', '09');
  const game = sessionRow('01', '10');
  const answers = [answerRow('01', '10', 1), answerRow('01', '10', 2)];
  const theirs = sessionRow('01', '11');
  await put(a, '', 'sessions', [early, game]);
  await put(a, '', 'answers', answers);
  await put(a, 'p2', 'sessions', [theirs]);  // written after the game: it stays after it
  await committed(a);
  await expect.poll(async () => (await logsOf(b, 'p2')).sessions).toEqual([theirs]);

  // The files change within the call, before the store has committed anything.
  const [why, sessionsFile, theirsFile] = await a.evaluate(([moves, files]) => {
    const result = window.BoralmiLogStore.moveRows(moves);
    return [result, ...files.map((file) => new TextDecoder().decode(window.Module.FS.readFile(file)))];
  }, [[{ from: logPath('', 'sessions'), to: logPath('p2', 'sessions'), rows: [game] },
    { from: logPath('', 'answers'), to: logPath('p2', 'answers'), rows: answers }],
  [logPath('', 'sessions'), logPath('p2', 'sessions')]]);
  expect(why).toBe('');
  expect(sessionsFile).toBe(SESSION_HEADER + early);
  expect(theirsFile).toBe(SESSION_HEADER + game + theirs);

  const moved = { '': { sessions: [early], answers: [] }, p2: { sessions: [game, theirs], answers } };
  for (const [player, logs] of Object.entries(moved)) {
    expect(await logsOf(a, player), player).toEqual(logs);
    await expect.poll(() => logsOf(b, player), `the other tab, ${player}`).toEqual(logs);
  }
  await a.reload();
  await ready(a);
  for (const [player, logs] of Object.entries(moved)) expect(await logsOf(a, player), `after a reload, ${player}`).toEqual(logs);
  expect((await records(a, ANSWERS)).map((r) => r.player)).toEqual(['p2', 'p2']);

  await test.step('the other tab moves it back after a row of its own: it goes between the rows it came from', async () => {
    const late = sessionRow('01', '12');
    await put(b, '', 'sessions', [late]);
    await committed(b);
    expect(await b.evaluate((moves) => window.BoralmiLogStore.moveRows(moves), [
      { from: logPath('p2', 'sessions'), to: logPath('', 'sessions'), rows: [game] },
      { from: logPath('p2', 'answers'), to: logPath('', 'answers'), rows: answers }])).toBe('');
    const back = { '': { sessions: [early, game, late], answers }, p2: { sessions: [theirs], answers: [] } };
    for (const page of [b, a]) {
      for (const [player, logs] of Object.entries(back)) await expect.poll(() => logsOf(page, player), player).toEqual(logs);
    }
    await b.reload();
    await ready(b);
    for (const [player, logs] of Object.entries(back)) expect(await logsOf(b, player), player).toEqual(logs);
    // Back with the unnamed player, the records say no player again.
    expect((await records(b, ANSWERS)).map((r) => r.player)).toEqual([undefined, undefined]);
  });
});

test('a move the store cannot make changes nothing; one whose transaction fails is taken back and reported',
  async ({ page }) => {
    await openGame(page);
    await ready(page);
    const game = sessionRow('01', '10');
    const other = sessionRow('01', '11');
    const answered = answerRow('01', '10', 1);
    await put(page, '', 'sessions', [game]);
    await put(page, '', 'answers', [answered]);
    await put(page, 'p1', 'sessions', [other]);
    await committed(page);
    const before = { '': await logsOf(page, ''), p1: await logsOf(page, 'p1') };
    const sessionsTo = (player, moved) => ({ from: logPath('', 'sessions'), to: logPath(player, 'sessions'), rows: moved });
    const answersTo = (player, moved) => ({ from: logPath('', 'answers'), to: logPath(player, 'answers'), rows: moved });
    for (const [name, moves] of [
      ['a row of another player', [sessionsTo('p2', [other])]],
      ['the same row twice', [sessionsTo('p2', [game, game])]],
      ['a row without its CR LF', [sessionsTo('p2', [game.slice(0, -2)])]],
      ['the second move refused', [answersTo('p2', [answered]), sessionsTo('p2', [other])]],
      ['to the same player', [sessionsTo('', [game])]],
      ['to another log', [{ from: logPath('', 'sessions'), to: logPath('p2', 'answers'), rows: [game] }]],
      ['to no log', [{ from: logPath('', 'sessions'), to: `${DIR}/players/p2/notes.csv`, rows: [game] }]],
    ]) {
      const why = await page.evaluate((m) => window.BoralmiLogStore.moveRows(m), moves);
      expect(why, name).toMatch(/^[^\n]+$/);
      expect({ '': await logsOf(page, ''), p1: await logsOf(page, 'p1'), p2: await logsOf(page, 'p2') }, name)
        .toEqual({ ...before, p2: { sessions: [], answers: [] } });
    }
    // A row written a moment ago, not committed yet.
    const fresh = sessionRow('01', '12');
    const why = await page.evaluate(([log, row, moves]) => {
      window.BoralmiLogStore.append(log, row);
      return window.BoralmiLogStore.moveRows(moves);
    }, [logPath('', 'sessions'), fresh, [sessionsTo('p2', [fresh])]]);
    expect(why).toMatch(/not stored/);
    await committed(page);
    before[''].sessions.push(fresh);
    expect(await logsOf(page, '')).toEqual(before['']);

    await test.step('a transaction that fails: the logs go back to what the store holds, the page says so', async () => {
      await page.evaluate(() => {
        const realPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function () {
          IDBObjectStore.prototype.put = realPut;
          throw new Error('the disk is full');
        };
      });
      expect(await page.evaluate((m) => window.BoralmiLogStore.moveRows(m), [sessionsTo('p1', [game])])).toBe('');
      await expect.poll(() => page.evaluate(() => window.BoralmiLogStore.statusText()))
        .toBe('게임 기록을 이 브라우저에 저장하지 못했습니다. 창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 받아 두세요.');
      await expect.poll(() => logsOf(page, '')).toEqual(before['']);
      expect(await logsOf(page, 'p1')).toEqual(before.p1);
      await page.reload();
      await ready(page);
      expect(await logsOf(page, '')).toEqual(before['']);
      expect(await logsOf(page, 'p1')).toEqual(before.p1);
    });
  });

test('a player\'s downloads carry their label in the name and only their logs; the backup is the device\'s; ' +
  'an old one goes to the player at play', async ({ page }) => {
  await openGame(page);
  await ready(page);
  const sessions = [sessionRow('02', '09'), sessionRow('02', '10')];
  const answers = [answerRow('02', '09', 1), answerRow('02', '10', 1)];
  await put(page, 'p1', 'sessions', sessions);
  await put(page, 'p1', 'answers', answers);
  await put(page, '', 'sessions', [sessionRow('01', '09')]);
  await committed(page);
  const offered = async (call, args) => {
    const [file, says] = await Promise.all([page.waitForEvent('download'),
      page.evaluate(([name, list]) => window.BoralmiLogStore[name](...list), [call, args])]);
    expect(says).toBe(`내려받았습니다: ${file.suggestedFilename()}`);
    return { name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8') };
  };
  const date = '\\d{4}-\\d{2}-\\d{2}';
  for (const [call, args, name, text] of [
    ['download', [0, folderOf('p1'), 'P017'], `보랄미-P017-기록-${date}\\.csv`, `\ufeff${SESSION_HEADER}${sessions.join('')}`],
    ['download', [1, folderOf('p1'), '김 영희'], `보랄미-김 영희-문제기록-${date}\\.csv`, `\ufeff${ANSWER_HEADER}${answers.join('')}`],
    ['download', [0, DIR, ''], `보랄미-기록-${date}\\.csv`, `\ufeff${SESSION_HEADER}${sessionRow('01', '09')}`],
    ['download', [0], `보랄미-기록-${date}\\.csv`, `\ufeff${SESSION_HEADER}${sessionRow('01', '09')}`],
  ]) {
    const file = await offered(call, args);
    expect(file.name).toMatch(new RegExp(`^${name}$`));
    expect(file.text).toBe(text);
  }
  expect(await page.evaluate((f) => window.BoralmiLogStore.download(1, f, 'P018'), folderOf('p2')))
    .toBe('아직 내려받을 문제 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.');

  // The backup is the device's: every player's logs, whose they are, and the players' list.
  const backup = await offered('downloadAll', []);
  expect(backup.name).toMatch(new RegExp(`^보랄미-기록모음-${date}\\.json$`));
  const data = JSON.parse(backup.text);
  expect(data.version).toBe(2);
  expect(data.logs.map((log) => [log.player, log.file, log.rows])).toEqual([
    ['', SESSIONS, [sessionRow('01', '09')]], ['p1', SESSIONS, sessions], ['p1', ANSWERS, answers]]);

  await test.step('a backup of the earlier versions (one player\'s logs, no name) goes to the player at play, ' +
    'once they say so', async () => {
    const old = JSON.stringify({ format: 'boralmi-logs', version: 1, savedAt: '2026-03-03T10:00:00.000Z', logs: [
      { file: SESSIONS, header: SESSION_HEADER, rows: sessions }, { file: ANSWERS, header: ANSWER_HEADER, rows: answers }] });
    await page.evaluate((dir) => {
      window.Module.FS.mkdirTree(`${dir}/players`);
      window.Module.FS.writeFile(`${dir}/players/players.json`,
        '{"players": [{"id": "p3", "name": "박영수", "code": "", "created": ""}]}\n');
    }, DIR);
    const load = (reply) => page.evaluate(async ([text, f, a]) => {
      const asked = [];
      const said = await window.BoralmiLogStore.importFile(new Blob([text]), f, async (question) => {
        asked.push(question);
        return a;
      });
      return { said, asked };
    }, [old, folderOf('p3'), reply]);
    const question = {
      title: '이 파일의 기록을 박영수 님의 기록에 더할까요?',
      body: '이 파일에는 누구의 기록인지 적혀 있지 않습니다.',
      choices: [{ value: 'add', label: '더하기' }, { value: 'cancel', label: '불러오지 않기' }],
    };
    expect(await load('cancel')).toEqual({ said: '파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.', asked: [question] });
    expect(await logsOf(page, 'p3')).toEqual({ sessions: [], answers: [] });
    expect(await load('add')).toEqual({
      said: '기록을 불러왔습니다. 박영수 님의 기록에 지난 게임 2판과 답한 2문제를 더했습니다.', asked: [question] });
    expect((await load('add')).said).toBe('불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다.');
    await page.reload();
    await ready(page);
    expect(await logsOf(page, 'p3')).toEqual({ sessions, answers });
    expect(await logsOf(page, 'p1')).toEqual({ sessions, answers });
    expect(await logsOf(page, '')).toEqual({ sessions: [sessionRow('01', '09')], answers: [] });
  });
});
