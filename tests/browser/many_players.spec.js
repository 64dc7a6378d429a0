// A device's store shared by many players, as on a centre's tablet: the page
// reads the records of the player it plays for, and that player's past games
// and downloads hold exactly their rows, whoever else has played.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { openGame, settle, lastState, openPlayers } = require('./helpers');
const { SESSION_HEADER, ANSWER_HEADER, ready, committed, folderOf, logPath, sessionRow, answerRow, put } =
  require('./store_helpers');

const PLAYERS = 30;
const GAMES = 4;       // per player
const ANSWERS = 3;     // per game
const id = (i) => `p${i}`;
const name = (i) => `사람${i}`;

// Each player's games, rows as the game writes them; the unnamed player plays too.
function history() {
  const logs = new Map();
  for (let i = 0; i <= PLAYERS; i++) {
    const sessions = [];
    const answers = [];
    for (let g = 0; g < GAMES; g++) {
      const day = String(1 + g * 7 + (i % 7)).padStart(2, '0');
      const hour = String(8 + (i % 12)).padStart(2, '0');
      for (let n = 1; n <= ANSWERS; n++) answers.push(answerRow(day, hour, n));
      sessions.push(sessionRow(day, hour));
    }
    logs.set(i === 0 ? '' : id(i), { sessions, answers });
  }
  return logs;
}

// The files of a page's memory file system under the players' folder that are logs.
const logFiles = (page) => page.evaluate((folder) => {
  const FS = window.Module.FS;
  const found = [];
  const walk = (at) => {
    for (const entry of FS.readdir(at)) {
      if (entry === '.' || entry === '..') continue;
      const full = `${at}/${entry}`;
      if (FS.isDir(FS.stat(full).mode)) walk(full);
      else if (full.endsWith('.csv')) found.push(full);
    }
  };
  try {
    walk(folder);
  } catch { /* no folder */ }
  return found.sort();
}, `${folderOf('')}/players`);

async function download(page, button) {
  await settle(page);
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
  return fs.readFileSync(await file.path(), 'utf8');
}

async function pastGames(page) {
  await settle(page);
  await page.locator('#progress').click();
  await expect(page.locator('#modal-progress')).toBeVisible();
  const games = (await lastState(page)).progress.games.length;
  await settle(page);
  await page.locator('#modal-primary').click();
  await expect(page.locator('#menu')).toBeVisible();
  return games;
}

test('with thirty players\' rows in the store, the one who plays has exactly their own past games and downloads, ' +
  'and nobody else\'s records are read', async ({ page }) => {
  test.setTimeout(120_000);
  await openGame(page);
  await ready(page);
  const logs = history();
  // The device's players, as the program keeps them.
  await page.evaluate(([dir, count]) => {
    const FS = window.Module.FS;
    const players = [];
    for (let i = 1; i <= count; i++) {
      players.push({ id: `p${i}`, name: `사람${i}` });
      FS.mkdirTree(`${dir}/p${i}`);
      FS.writeFile(`${dir}/p${i}/player.json`, `${JSON.stringify({ id: `p${i}`, name: `사람${i}`, code: '' })}\n`);
    }
    FS.writeFile(`${dir}/players.json`, `${JSON.stringify({ players })}\n`);
    window.BoralmiLogStore.keepFiles(dir);
  }, [`${folderOf('')}/players`, PLAYERS]);
  // Game after game, the players taking turns, as the rows come on a shared tablet.
  for (let g = 0; g < GAMES; g++) {
    for (const [player, { sessions, answers }] of logs) {
      await put(page, player, 'answers', answers.slice(g * ANSWERS, (g + 1) * ANSWERS));
      await put(page, player, 'sessions', [sessions[g]]);
    }
  }
  await committed(page);
  await page.evaluate(() => window.BoralmiLogStore.saveSetting('player', 'p17'));

  await page.reload();
  await ready(page);
  await expect(page.locator('#menu-player')).toHaveText(`${name(17)} 님`);
  const own = logs.get(id(17));
  const file = (path) => page.evaluate((p) => new TextDecoder().decode(window.Module.FS.readFile(p)), path);
  expect(await file(logPath(id(17), 'sessions'))).toBe(SESSION_HEADER + own.sessions.join(''));
  expect(await file(logPath(id(17), 'answers'))).toBe(ANSWER_HEADER + own.answers.join(''));
  // Nobody else's log is in the program's files: their records were not read.
  expect(await logFiles(page)).toEqual([logPath(id(17), 'answers'), logPath(id(17), 'sessions')].sort());

  expect(await pastGames(page)).toBe(GAMES);
  expect(await download(page, '#download')).toBe(`\ufeff${SESSION_HEADER}${own.sessions.join('')}`);
  expect(await download(page, '#download-answers')).toBe(`\ufeff${ANSWER_HEADER}${own.answers.join('')}`);

  await test.step('another player chosen: their rows are read, and theirs only are shown', async () => {
    await openPlayers(page);
    await page.locator('#modal-choices button.player', { hasText: new RegExp(`^${name(3)}`) }).click();
    await expect(page.locator('#menu-player')).toHaveText(`${name(3)} 님`);
    expect(await pastGames(page)).toBe(GAMES);
    expect(await download(page, '#download')).toBe(`\ufeff${SESSION_HEADER}${logs.get(id(3)).sessions.join('')}`);
    expect(await download(page, '#download-answers')).toBe(`\ufeff${ANSWER_HEADER}${logs.get(id(3)).answers.join('')}`);
  });

  await test.step('the backup still holds every player\'s rows', async () => {
    const backup = JSON.parse(await download(page, '#download-all'));
    const held = new Map(backup.logs.map((entry) => [`${entry.player}/${entry.file}`, entry.rows.join('')]));
    for (const [player, { sessions, answers }] of logs) {
      expect(held.get(`${player}/${logPath('', 'sessions').split('/').pop()}`), player || 'unnamed').toBe(sessions.join(''));
      expect(held.get(`${player}/${logPath('', 'answers').split('/').pop()}`), player || 'unnamed').toBe(answers.join(''));
    }
  });
});
