// Several players on one device, in the page: two people take turns, each
// plays on their own record and sees only their own past games, a study code
// names a researcher's files, the list survives a reload, and a game played
// under the wrong name moves whole to the right one.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const path = require('path');
const { openGame, settle, startGame, answerWithEnter, lastState, leaveGame, choice, openPlayers, addPlayer } =
  require('./helpers');

const AXE = path.join(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

async function choosePlayer(page, name) {
  await openPlayers(page);
  await page.locator('#modal-choices button.player', { hasText: name }).click();
  await expect(page.locator('#menu-player')).toHaveText(`${name} 님`);
}

// One answer, then "그만하기": a game of one answer in the current player's record.
async function playOneAnswer(page, name) {
  await startGame(page);
  await expect(page.locator('#hud-left')).toContainText(`${name} 님`);
  // The name is a third line of the bar, inside it.
  const fits = await page.evaluate(() => {
    const bar = document.getElementById('hud').getBoundingClientRect();
    const left = document.getElementById('hud-left').getBoundingClientRect();
    return left.top >= bar.top && left.bottom <= bar.bottom;
  });
  expect(fits).toBe(true);
  await page.locator('#canvas').focus();
  await answerWithEnter(page);
  await leaveGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
}

// The past games' dialog: its title and how many games it shows; closed again.
async function pastGames(page) {
  await settle(page);
  await page.locator('#progress').click();
  await expect(page.locator('#modal-progress')).toBeVisible();
  const state = await lastState(page);
  const seen = { title: await page.locator('#modal-title').textContent(), games: state.progress.games.length };
  await settle(page);
  await page.locator('#modal-primary').click();
  await expect(page.locator('#menu')).toBeVisible();
  return seen;
}

async function download(page, button) {
  await settle(page);
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
  return { name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8') };
}

const dataRows = (csv) => csv.replace(/^\ufeff/, '').trimEnd().split('\r\n').slice(1);

test('two players take turns: each plays and sees only their own games, files are named by study code, '
  + 'and the list stays after a reload', async ({ page }) => {
  test.setTimeout(180_000);
  await openGame(page);
  await page.waitForFunction(() => window.__tavunSessionLog.persistent === true);
  await expect(page.locator('#menu-player')).toBeHidden();

  // A name with a path separator is refused in plain words, and nothing is added.
  await openPlayers(page);
  await choice(page, '새 사람 추가').click();
  await settle(page);
  await page.locator('#player-name').fill('김/영희');
  await page.keyboard.press('Enter');
  await expect(page.locator('#form-message')).toHaveText('이름에는 / 나 \\ 를 쓸 수 없습니다.');
  await expect(page.locator('#player-name')).toHaveValue('김/영희');
  await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }))
    .then((r) => r.violations.map((v) => v.id));
  expect(violations).toEqual([]);
  await page.keyboard.press('Escape');
  await expect(page.locator('#modal-title')).toHaveText('누가 하시나요?');
  await expect(page.locator('#modal-choices button.player .name')).toHaveText(['이름 없이 하기']);
  await expect(page.locator('#modal-choices button.player[aria-current="true"]')).toHaveText('이름 없이 하기지금 하는 분');
  await settle(page);
  await page.keyboard.press('Escape');
  await expect(page.locator('#menu')).toBeVisible();

  await addPlayer(page, '김영희', 'P017');
  await playOneAnswer(page, '김영희');
  await addPlayer(page, '이순자');
  await playOneAnswer(page, '이순자');

  expect(await pastGames(page)).toEqual({ title: '이순자 님의 지난 기록', games: 1 });
  const named = await download(page, '#download');
  expect(named.name).toBe(`보랄미-이순자-기록-${today()}.csv`);

  await choosePlayer(page, '김영희');
  expect(await pastGames(page)).toEqual({ title: '김영희 님의 지난 기록', games: 1 });
  const sessions = await download(page, '#download');
  expect(sessions.name).toBe(`보랄미-P017-기록-${today()}.csv`);
  expect(dataRows(sessions.text)).toHaveLength(1);
  const answers = await download(page, '#download-answers');
  expect(answers.name).toBe(`보랄미-P017-문제기록-${today()}.csv`);
  expect(dataRows(answers.text)).toHaveLength(1);
  const backup = await download(page, '#download-all');
  expect(backup.name).toBe(`보랄미-P017-기록모음-${today()}.json`);
  expect(backup.text).not.toContain('김영희');  // a file named by a code carries no name

  // The unnamed player's logs stay empty: nobody played without a name.
  expect(await page.evaluate(() => window.__tavunSessionLog.read())).toBeNull();

  // After a reload the device still knows both, and who played last.
  await page.reload();
  await page.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
  await expect(page.locator('#menu-player')).toHaveText('김영희 님');
  await openPlayers(page);
  await expect(page.locator('#modal-choices button.player .name')).toHaveText(['김영희', '이순자']);
  await expect(page.locator('#modal-choices button.player[aria-current="true"] .name')).toHaveText('김영희');
  await settle(page);
  await page.keyboard.press('Escape');
  await expect(page.locator('#menu')).toBeVisible();
  expect(await pastGames(page)).toEqual({ title: '김영희 님의 지난 기록', games: 1 });

  // 김영희's next game was really 이순자's: it moves whole, after a question in plain words.
  await playOneAnswer(page, '김영희');
  await settle(page);
  await page.locator('#progress').click();
  await settle(page);
  await page.locator('#modal-secondary', { hasText: '게임 옮기기' }).click();
  await expect(page.locator('#modal-title')).toHaveText('누구의 게임이었나요?');
  await settle(page);
  await page.locator('#modal-choices button.player', { hasText: '이순자' }).click();
  await expect(page.locator('#modal-title')).toContainText('이순자 님의 기록으로 옮길까요?');
  await settle(page);
  await choice(page, '옮기기').click();
  await expect(page.locator('#modal-progress')).toBeVisible();
  expect((await lastState(page)).progress.games).toHaveLength(1);
  await settle(page);
  await page.locator('#modal-primary').click();

  await page.reload();
  await page.waitForFunction(() => window.__states.length > 0 && window.__tavunSessionLog.persistent === true);
  expect(await pastGames(page)).toEqual({ title: '김영희 님의 지난 기록', games: 1 });
  await choosePlayer(page, '이순자');
  expect(await pastGames(page)).toEqual({ title: '이순자 님의 지난 기록', games: 2 });
  const moved = await download(page, '#download-answers');
  expect(dataRows(moved.text)).toHaveLength(2);
});
