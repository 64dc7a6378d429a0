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
  await expect(page.locator('#form-message')).toHaveText('이름에는 빗금(/)이나 역빗금(\\)을 쓸 수 없습니다.');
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
  // The backup is the device's, whoever plays: both players and their logs.
  const backup = await download(page, '#download-all');
  expect(backup.name).toBe(`보랄미-기록모음-${today()}.json`);
  expect(JSON.parse(backup.text).players.map((p) => [p.name, p.code])).toEqual([['김영희', 'P017'], ['이순자', '']]);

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

// A phone on its side with five players: the list scrolls in its place with
// the line that says it goes on below, and the buttons under it stay whole in
// view; the one who plays now is marked, and shown when the list opens.
test('phone on its side: many players scroll in their place and the buttons under them stay in view', async ({ browser }) => {
  test.setTimeout(120_000);
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await openGame(page);
  const names = ['김영희', '이순자', '박철수', '최영자', '정미숙'];
  for (const name of names) await addPlayer(page, name);
  await openPlayers(page);
  const look = () => page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
    };
    const list = document.querySelector('#modal-choices .players');
    const more = list.nextElementSibling;
    const panel = document.querySelector('#modal .panel');
    const inView = (el, within) => {
      const r = box(el);
      const w = box(within);
      return r.top >= w.top - 1 && r.bottom <= w.bottom + 1 && r.left >= w.left - 1 && r.right <= w.right + 1;
    };
    return {
      actions: [...document.querySelectorAll('#modal-choices .actions button')].map((b) =>
        inView(b, panel) && b.getBoundingClientRect().bottom <= innerHeight),
      panelScrolls: panel.scrollHeight > panel.clientHeight + 1,
      listScrolls: list.scrollHeight > list.clientHeight + 1,
      cue: !more.hidden && getComputedStyle(more).visibility === 'visible' ? more.textContent : '',
      current: document.querySelector('#modal-choices button[aria-current="true"]') &&
        inView(document.querySelector('#modal-choices button[aria-current="true"]'), list),
      last: inView(list.lastElementChild, list),
    };
  });
  // The list opens on who plays now, the last one added.
  expect(await look()).toMatchObject({ actions: [true, true, true, true], panelScrolls: false, listScrolls: true,
    current: true });
  await expect(page.locator('#modal-choices button[aria-current="true"]')).toContainText('정미숙');
  await expect(page.locator('#modal-choices button[aria-current="true"] .now')).toHaveText('지금 하는 분');
  // Scrolled to the top and then to its end: at the end the line says nothing more.
  await page.locator('#modal-choices .players').evaluate((el) => { el.scrollTop = 0; });
  await expect.poll(async () => (await look()).cue).toBe('아래로 더 있습니다');
  await page.locator('#modal-choices .players').evaluate((el) => { el.scrollTop = el.scrollHeight; });
  await expect.poll(async () => (await look()).cue).toBe('');
  expect((await look()).last).toBe(true);
  await context.close();
});

// The players' list and a player's form at every size, their controls visited
// with Tab: no focus outline lies over a label or another control's text.
test('a focus outline on the players\' screens covers no label', async ({ browser }) => {
  test.setTimeout(120_000);
  const sizes = [[390, 844], [844, 390], [768, 1024], [1024, 768], [1280, 720]];
  for (const [width, height] of sizes) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    await openGame(page);
    await openPlayers(page);
    // Where the focused control's outline is drawn against every other text's box.
    const covered = () => page.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      const out = Math.max(0, parseFloat(style.outlineOffset)) + parseFloat(style.outlineWidth);
      if (style.outlineStyle === 'none' || !(out > 0)) return { name: el.id || el.textContent, none: true };
      const r = el.getBoundingClientRect();
      const inset = parseFloat(style.outlineOffset) < 0;
      const ring = inset ? r : { left: r.left - out, right: r.right + out, top: r.top - out, bottom: r.bottom + out };
      const texts = [...document.querySelectorAll('#modal label, #modal h1, #modal p, #modal button')]
        .filter((t) => t !== el && !t.contains(el) && !el.contains(t) && t.getClientRects().length > 0 && t.textContent.trim());
      const over = texts.filter((t) => {
        const range = document.createRange();
        range.selectNodeContents(t);
        return [...range.getClientRects()].some((b) => b.width > 0 && b.left < ring.right && ring.left < b.right &&
          b.top < ring.bottom && ring.top < b.bottom);
      }).map((t) => t.textContent);
      return { name: el.id || el.textContent, over };
    });
    for (const screen of ['list', 'form']) {
      if (screen === 'form') {
        await choice(page, '새 사람 추가').click();
        await expect(page.locator('#player-name')).toBeFocused();
      }
      const seen = new Set();
      for (let i = 0; i < 8; i++) {
        await page.keyboard.press('Tab');
        const c = await covered();
        seen.add(c.name);
        expect(c.none, `${width} x ${height}, ${screen}: ${c.name} shows its focus`).toBeFalsy();
        expect(c.over, `${width} x ${height}, ${screen}: the outline of ${c.name}`).toEqual([]);
      }
      if (screen === 'form') expect([...seen]).toEqual(expect.arrayContaining(['player-name', 'player-code']));
    }
    await context.close();
  }
});
