// Shared steps of the log store's tests: the two logs' names and headers, rows
// as the game writes them, and a player's logs read and written through the
// store as the program does.
const { expect } = require('@playwright/test');
const fs = require('fs');
const { settle, startGame, answerWithEnter, leaveGame, openPlayers } = require('./helpers');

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

const DIR = '/boralmi/session_logs';
const folderOf = (player) => (player ? `${DIR}/players/${player}` : DIR);
const logPath = (player, which) => `${folderOf(player)}/${which === 'answers' ? ANSWERS : SESSIONS}`;
const sessionRow = (day, hour) => `halvek_66_price_compare,stopped,2026-03-${day}T${hour}:00:00,` +
  `2026-03-${day}T${hour}:10:00,600,ko,0,1,1,0,0,1\r\n`;
const answerRow = (day, hour, n) => `2026-03-${day}T${hour}:00:00,${n},1,${n},cheaper,사과 / 배,` +
  `"1,000원 | 2,000원",1,1,1,900,keyboard,2026-03-${day}T${hour}:0${n}:00\r\n`;

// Hands `rows` of a player's log to the store as the program does; whether each was taken.
async function put(page, player, which, list) {
  return page.evaluate(([path, rowList]) => rowList.map((row) => window.BoralmiLogStore.append(path, row)),
    [logPath(player, which), list]);
}

// A player's two logs as the store reads them, each as its rows with their CR
// LF; each file in the memory file system holds the same (only the header once
// every row has left it).
async function logsOf(page, player) {
  const folder = player ? `players/${player}` : '';
  await page.evaluate((f) => window.__tavunSessionLog.of(f).load(), folder);
  const got = await page.evaluate(([name, paths]) => {
    const view = window.__tavunSessionLog.of(name);
    const file = (path) => {
      try {
        return new TextDecoder().decode(window.Module.FS.readFile(path));
      } catch {
        return null;
      }
    };
    return { texts: [view.read(), view.answers.read()], files: paths.map(file) };
  }, [folder, [logPath(player, 'sessions'), logPath(player, 'answers')]]);
  const [sessions, answers] = [SESSION_HEADER, ANSWER_HEADER].map((header, i) => {
    const text = got.texts[i];
    if (text === null) {
      expect([null, header], `${player || 'unnamed'}'s file ${i}`).toContain(got.files[i]);
      return [];
    }
    expect(got.files[i], `${player || 'unnamed'}'s file ${i}`).toBe(text);
    expect(text.startsWith(header)).toBe(true);
    return text.slice(header.length).split(/(?<=\r\n)/);
  });
  return { sessions, answers };
}

const committed = (page) => page.waitForFunction(() => window.__tavunSessionLog.pending === 0);

// Every record of a log in the store as {row, player}.
async function records(page, file) {
  return page.evaluate((name) => new Promise((resolve, reject) => {
    const req = indexedDB.open('boralmi-logs');
    req.onsuccess = () => {
      const all = req.result.transaction([name]).objectStore(name).getAll();
      all.onsuccess = () => {
        resolve(all.result.map((v) => ({ row: v.row, player: v.player })));
        req.result.close();
      };
    };
    req.onerror = () => reject(req.error);
  }), file);
}

// Who the players' list offers, by name, closed again.
async function listed(page) {
  await openPlayers(page);
  const names = await page.locator('#modal-choices button.player .name').allTextContents();
  await settle(page);
  await page.keyboard.press('Escape');
  await expect(page.locator('#menu')).toBeVisible();
  return names;
}

module.exports = {
  SESSIONS, ANSWERS, SESSION_HEADER, ANSWER_HEADER, rows, ready, answer, leave, download, DIR, folderOf, logPath,
  sessionRow, answerRow, put, logsOf, committed, records, listed,
};
