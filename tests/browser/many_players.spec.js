// A device's store shared by many players, as on a centre's tablet: the page
// reads the records of the player it plays for, and that player's past games
// and downloads hold exactly their rows, whoever else has played.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { openGame, settle, openPlayers } = require('./helpers');
const { SESSION_HEADER, ANSWER_HEADER, ready, committed, folderOf, logPath, sessionRow, answerRow, put, pastGames } =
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

  await test.step('the backup still holds every player\'s rows, the status line counting the players read', async () => {
    await page.evaluate(() => {
      window.__said = [];
      const line = document.getElementById('log-status');
      new MutationObserver(() => window.__said.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
    });
    const backup = JSON.parse(await download(page, '#download-all'));
    const said = await page.evaluate(() => window.__said);
    // The two players read already count as read; the others' records are read one player after another.
    const counts = said.map((text) => /^보관 파일을 만들고 있습니다. 31명 가운데 (\d+)명의 기록을 읽었습니다.$/.exec(text))
      .filter((m) => m).map((m) => Number(m[1]));
    expect(counts).toEqual(Array.from({ length: 29 }, (_, i) => 2 + i));
    expect(said[said.length - 1]).toMatch(/^내려받았습니다: 보랄미-기록모음-/);
    const held = new Map(backup.logs.map((entry) => [`${entry.player}/${entry.file}`, entry.rows.join('')]));
    for (const [player, { sessions, answers }] of logs) {
      expect(held.get(`${player}/${logPath('', 'sessions').split('/').pop()}`), player || 'unnamed').toBe(sessions.join(''));
      expect(held.get(`${player}/${logPath('', 'answers').split('/').pop()}`), player || 'unnamed').toBe(answers.join(''));
    }
  });
});
