// Two tablets and a care centre: the real boralmi-centre (BORALMI_CENTRE,
// default build/boralmi-centre) serving the built site, two browser contexts
// as two tablets that join it from the players' screen, a participant who
// plays on both, offline and online, and a centre killed with SIGKILL while a
// batch is on its way; then the worker's page shows and exports every row once.
const fs = require('fs');
const { test, expect } = require('@playwright/test');
const {
  lastState, settle, addPlayer, openPlayers, startGame, answerWithEnter, leaveGame, recordStates,
} = require('./helpers');
const { pastGames } = require('./store_helpers');
const { startCentre, PASSWORD } = require('../centre/page/centre');

const CONNECTED = (name) => `센터: ${name} 연결됨`;
const ALL_SENT = '센터에 모두 보냈습니다.';
const WAITING = (n) => `센터에 보내지 못한 기록이 ${n}개 있습니다. 연결되면 보냅니다.`;

let centre;
test.beforeAll(async () => {
  centre = await startCentre();
});
test.afterAll(async () => {
  if (centre) await centre.stop();
});

// A join code from the worker's page (logged in on `worker`).
async function joinCode(worker) {
  await worker.getByRole('link', { name: '기기' }).click();
  await worker.getByRole('button', { name: '새 연결 코드 만들기' }).click();
  return (await worker.locator('.code-box .code').textContent()).trim();
}

// The game, loaded from the centre as a tablet loads it.
async function openTablet(context) {
  const page = await context.newPage();
  await recordStates(page);
  await page.goto(centre.url);
  await page.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
  return page;
}

// Joins from the players' screen with `code`; the address is the page's own.
async function join(page, code) {
  await openPlayers(page);
  await page.locator('#modal-choices button', { hasText: '센터에 연결' }).click();
  await expect(page.locator('#centre-address')).toHaveValue(centre.url.replace(/\/$/, ''));
  await expect(page.locator('#centre-code')).toBeFocused();
  await page.locator('#centre-code').fill(code);
  await page.keyboard.press('Enter');
  await expect(page.locator('#centre-join')).toBeHidden();
}

// Plays `answers` answers of a game and leaves it (a stopped game's row).
async function play(page, answers) {
  await startGame(page);
  for (let i = 0; i < answers; i++) await answerWithEnter(page);
  await leaveGame(page);
}

// Every named player's rows on the tablet, per log, as its store holds them.
const ownRows = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const files = [window.__tavunSessionLog.fileName, window.__tavunSessionLog.answers.fileName];
  const open = indexedDB.open('boralmi-logs');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction(files, 'readonly');
    const reads = files.map((file) => tx.objectStore(file).getAll());
    tx.oncomplete = () => {
      open.result.close();
      const [sessions, answers] = reads.map((read) => read.result.filter((r) => r.player).map((r) => r.row));
      resolve({ sessions, answers });
    };
  };
}));

// The worker's export of one log: its rows as the tablets wrote them (the
// log's columns) and the record ids.
async function exported(worker, link) {
  await worker.getByRole('link', { name: '내려받기' }).click();
  const [download] = await Promise.all([worker.waitForEvent('download'), worker.getByRole('link', { name: link }).click()]);
  const lines = fs.readFileSync(await download.path(), 'utf8').replace(/^\ufeff/, '').split('\r\n').filter((l) => l);
  return lines.slice(1);
}

test('two tablets join, a participant plays on both, offline and through a killed centre: every row arrives once',
  async ({ browser }) => {
    test.setTimeout(180_000);
    const workerContext = await browser.newContext({ acceptDownloads: true });
    const worker = await workerContext.newPage();
    await worker.goto(`${centre.url}centre/`);
    await worker.getByLabel('담당자 비밀번호').fill(PASSWORD);
    await worker.getByLabel('담당자 비밀번호').press('Enter');
    await expect(worker.getByRole('heading', { level: 2, name: '참여자' })).toBeFocused();

    const contextA = await browser.newContext();
    const contextB = await browser.newContext();
    const a = await openTablet(contextA);
    const b = await openTablet(contextB);

    await test.step('tablet A, with a player already, joins and is asked whether she is new at the centre', async () => {
      await addPlayer(a, '김영희', 'P017');
      await join(a, await joinCode(worker));
      await expect(a.locator('#ask-title')).toHaveText('김영희(P017) 님을 센터에 새로 더할까요?');
      await a.locator('#ask-choices button', { hasText: '센터에 더하기' }).click();
      await a.keyboard.press('Escape');
      await expect(a.locator('#centre-name')).toHaveText(CONNECTED('태블릿 1'));
      await expect(a.locator('#centre-status')).toHaveText(ALL_SENT);
    });

    await test.step('three answers offline wait on the tablet, and go once it is online', async () => {
      await contextA.setOffline(true);
      await play(a, 3);
      await expect(a.locator('#centre-status')).toHaveText(WAITING(4));  // three answers and the game
      await contextA.setOffline(false);
      await expect(a.locator('#centre-status')).toHaveText(ALL_SENT);
    });

    await test.step('tablet B joins with no players of its own: the centre\'s participant becomes its player', async () => {
      await join(b, await joinCode(worker));
      await expect(b.locator('#ask')).toBeHidden();
      await b.keyboard.press('Escape');
      await expect(b.locator('#centre-name')).toHaveText(CONNECTED('태블릿 2'));
      await expect.poll(() => b.evaluate(() => window.BoralmiLogStore.devicePlayers().map((p) => p.name)))
        .toEqual(['김영희']);
      await openPlayers(b);
      const kim = b.locator('#modal-choices button.player', { hasText: '김영희' });
      await expect(kim).toBeVisible();
      await kim.click();
      await expect(b.locator('#menu-player')).toHaveText('김영희 님');
      await play(b, 2);
      await expect(b.locator('#centre-status')).toHaveText(ALL_SENT);
    });

    await test.step('지난 기록 on A shows the games of both tablets; offline, its own with a line that says so', async () => {
      expect(await pastGames(a)).toBe(2);
      await contextA.setOffline(true);
      await settle(a);
      await a.locator('#progress').click();
      await expect(a.locator('#modal-progress')).toBeVisible();
      await expect(a.locator('#centre-past')).toHaveText('센터에 닿지 않아 이 기기에서 한 게임만 보여 드립니다.');
      expect((await lastState(a)).progress.games.length).toBe(1);
      await settle(a);
      await a.keyboard.press('Escape');
      await expect(a.locator('#menu')).toBeVisible();
      await contextA.setOffline(false);
      expect(await pastGames(a)).toBe(2);
      await expect(a.locator('#centre-past')).toBeHidden();
    });

    await test.step('the centre is killed once it took a batch and before it answered, then started again', async () => {
      let killed = false;
      await a.route('**/api/device/rows', async (route) => {
        if (killed) return route.continue();
        killed = true;
        await route.fetch();  // the centre commits the batch; its answer never reaches the tablet
        await centre.kill();
        await route.abort('connectionreset');
        setTimeout(() => centre.restart(), 500);
        return undefined;
      });
      await play(a, 2);
      await expect.poll(() => killed).toBe(true);
      await expect(a.locator('#centre-status')).toHaveText(ALL_SENT, { timeout: 30_000 });
    });

    await test.step('the worker sees the participant\'s attendance and exports each row once', async () => {
      // The worker's session outlived the centre's restart.
      await worker.getByRole('link', { name: '참여자' }).click();
      const row = worker.locator('#attendance tbody tr', { hasText: '김영희' });
      await expect(row.locator('td').nth(0)).toHaveText('P017');
      await expect(row.locator('td').nth(-2)).toHaveText('3');  // games played, of both tablets
      const [ownA, ownB] = [await ownRows(a), await ownRows(b)];
      const answers = await exported(worker, '문제 기록(CSV)');
      const sessions = await exported(worker, '게임 기록(CSV)');
      const strip = (line) => line.split(',').slice(0, -3).join(',');  // the log's columns
      expect(answers.map(strip).sort()).toEqual([...ownA.answers, ...ownB.answers].map((r) => r.slice(0, -2)).sort());
      expect(sessions.map(strip).sort()).toEqual([...ownA.sessions, ...ownB.sessions].map((r) => r.slice(0, -2)).sort());
      expect(answers).toHaveLength(7);
      expect(answers.filter((l) => l.includes(',태블릿 1,'))).toHaveLength(5);
    });

    await test.step('A\'s backup loaded on B brings rows the centre holds already: none is sent twice', async () => {
      await settle(a);
      const [download] = await Promise.all([a.waitForEvent('download'), a.locator('#download-all').click()]);
      const backup = fs.readFileSync(await download.path());
      await settle(b);
      await b.locator('#logs-file').setInputFiles({ name: 'backup.json', mimeType: 'application/json', buffer: backup });
      await expect(b.locator('#log-status')).toContainText('김영희 님의 기록에');
      await expect(b.locator('#centre-status')).toHaveText(ALL_SENT);
      expect(await pastGames(b)).toBe(3);
      expect(await exported(worker, '문제 기록(CSV)')).toHaveLength(7);
    });

    await test.step('disconnected by the worker, B says so, keeps playing and keeps its rows', async () => {
      await worker.getByRole('link', { name: '기기' }).click();
      worker.once('dialog', (dialog) => dialog.accept());
      await worker.getByRole('button', { name: '태블릿 2 연결 끊기' }).click();
      await expect(worker.getByRole('status')).toHaveText('태블릿 2의 연결을 끊었습니다.');
      await play(b, 1);
      await expect(b.locator('#centre-name')).toHaveText('센터와의 연결이 끊겼습니다. 게임과 기록은 이 기기에 그대로 남습니다.');
      await expect(b.locator('#centre-status')).toHaveText(WAITING(2));
      expect((await ownRows(b)).answers).toHaveLength(8);
      expect(await exported(worker, '문제 기록(CSV)')).toHaveLength(7);
    });

    await test.step('rows of a player whose logs the page did not read at its start still go', async () => {
      await addPlayer(a, '박철수', 'P018');
      await expect(a.locator('#centre-status')).toHaveText(ALL_SENT);
      await a.route('**/api/device/rows', (route) => route.abort('connectionrefused'));
      await play(a, 1);
      await expect(a.locator('#centre-status')).toHaveText(WAITING(2));
      await openPlayers(a);
      await a.locator('#modal-choices button.player', { hasText: '김영희' }).click();
      await expect(a.locator('#menu-player')).toHaveText('김영희 님');
      // The page starts again with 김영희's records only; 박철수's wait in the store.
      await a.reload();
      await a.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
      await expect(a.locator('#centre-status')).toHaveText(WAITING(2));
      await a.unroute('**/api/device/rows');
      await contextA.setOffline(true);
      await contextA.setOffline(false);
      await expect(a.locator('#centre-status')).toHaveText(ALL_SENT);
      const answers = await exported(worker, '문제 기록(CSV)');
      expect(answers.filter((l) => l.includes(',P018,'))).toHaveLength(1);
    });

    await Promise.all([contextA.close(), contextB.close(), workerContext.close()]);
  });
