// The device's backup: "기록 모두 내려받기" saves every player of the device,
// "기록 불러오기" restores them by id or study code, asks before it adds rows
// to a player that differs and says whose rows it added; a file with a row
// the game cannot write is refused whole; a downloaded cell that a spreadsheet
// would take for a formula shows as text.
const { test, expect } = require('@playwright/test');
const path = require('path');
const { openGame, lastState, addPlayer, settle, choice, openPlayers } = require('./helpers');
const {
  SESSIONS, ANSWERS, ANSWER_HEADER, ready, download, put, logsOf, committed, sessionRow, answerRow, listed,
} = require('./store_helpers');

const AXE = path.join(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

const playing = async (page) => path.basename((await lastState(page)).logFolder);

async function load(page, text) {
  await settle(page);
  await page.locator('#logs-file').setInputFiles({ name: 'backup.json', mimeType: 'application/json',
    buffer: Buffer.from(text) });
}

test('the device backup restores two players and the unnamed one into a fresh browser, and into one where a ' +
  'player of that name has other rows after asking whether she is the same', async ({ browser }) => {
  test.setTimeout(180_000);
  const made = await browser.newContext();
  const page = await made.newPage();
  await openGame(page);
  await ready(page);
  await addPlayer(page, '김영희', 'P017');
  const yeonghui = await playing(page);
  await addPlayer(page, '이순자');
  const sunja = await playing(page);
  const logs = {
    [yeonghui]: { sessions: [sessionRow('01', '09')], answers: [answerRow('01', '09', 1)] },
    [sunja]: { sessions: [sessionRow('02', '09')], answers: [answerRow('02', '09', 1)] },
    '': { sessions: [sessionRow('03', '09')], answers: [answerRow('03', '09', 1)] },
  };
  for (const [player, { sessions, answers }] of Object.entries(logs)) {
    await put(page, player, 'sessions', sessions);
    await put(page, player, 'answers', answers);
  }
  await committed(page);
  const backup = await download(page, '#download-all');
  await made.close();

  await test.step('a fresh browser gets both players under their ids, and every log', async () => {
    const fresh = await browser.newContext();
    const there = await fresh.newPage();
    await openGame(there);
    await ready(there);
    await load(there, backup);
    await expect(there.locator('#log-status')).toHaveText('기록을 불러왔습니다. ' +
      '김영희 님을 이 기기의 사람으로 더했습니다. 이순자 님을 이 기기의 사람으로 더했습니다. ' +
      '김영희 님의 기록에 지난 게임 1판과 답한 1문제를 더했습니다. ' +
      '이순자 님의 기록에 지난 게임 1판과 답한 1문제를 더했습니다. ' +
      '이름 없이 한 기록에 지난 게임 1판과 답한 1문제를 더했습니다.');
    expect(await listed(there)).toEqual(['김영희', '이순자', '이름 없이 하기']);
    for (const [player, expected] of Object.entries(logs)) expect(await logsOf(there, player), player).toEqual(expected);
    await fresh.close();
  });

  await test.step('where another 김영희 has rows: the question, then whose rows were added', async () => {
    const other = await browser.newContext();
    const there = await other.newPage();
    await openGame(there);
    await ready(there);
    await addPlayer(there, '김영희');
    const hers = await playing(there);
    expect(hers).not.toBe(yeonghui);
    const own = { sessions: [sessionRow('05', '09')], answers: [answerRow('05', '09', 1)] };
    await put(there, hers, 'sessions', own.sessions);
    await put(there, hers, 'answers', own.answers);
    await committed(there);

    await load(there, backup);
    const question = there.locator('#ask');
    await expect(question).toBeVisible();
    await expect(there.locator('#ask-title')).toHaveText('이 파일의 김영희(P017) 님과 이 기기의 김영희 님이 같은 분인가요?');
    await expect(there.locator('#ask-body')).toHaveText(
      '같은 분이면 이 파일의 기록을 김영희 님의 기록에 더합니다. 다른 분이면 김영희 님을 새 사람으로 더합니다.');
    const choices = there.locator('#ask-choices button');
    await expect(choices).toHaveText(['같은 분입니다', '다른 분입니다', '불러오지 않기']);
    await expect(choices.first()).toBeFocused();
    await there.addScriptTag({ path: AXE });
    const violations = await there.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }))
      .then((r) => r.violations.map((v) => v.id));
    expect(violations).toEqual([]);
    // The keys are the question's: I (the guide's key) opens nothing under it.
    await there.keyboard.press('KeyI');
    await there.keyboard.press('Tab');
    await expect(choices.nth(1)).toBeFocused();
    await choices.first().click();
    await expect(question).toBeHidden();
    await expect(there.locator('#log-status')).toHaveText('기록을 불러왔습니다. ' +
      '이순자 님을 이 기기의 사람으로 더했습니다. ' +
      '김영희 님의 기록에 지난 게임 1판과 답한 1문제를 더했습니다. ' +
      '이순자 님의 기록에 지난 게임 1판과 답한 1문제를 더했습니다. ' +
      '이름 없이 한 기록에 지난 게임 1판과 답한 1문제를 더했습니다.');
    await expect(there.locator('#menu')).toBeVisible();
    expect((await lastState(there)).menuVisible).toBe(true);
    // Hers now hold the file's rows too, the older first.
    expect(await logsOf(there, hers)).toEqual({
      sessions: [...logs[yeonghui].sessions, ...own.sessions], answers: [...logs[yeonghui].answers, ...own.answers] });
    expect(await logsOf(there, sunja)).toEqual(logs[sunja]);
    expect(await listed(there)).toEqual(['김영희', '이순자', '이름 없이 하기']);

    // Asked again (her study code still differs), Escape loads nothing.
    await load(there, backup);
    await expect(question).toBeVisible();
    await there.keyboard.press('Escape');
    await expect(question).toBeHidden();
    await expect(there.locator('#log-status')).toHaveText('파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.');
    await expect(there.locator('#load-logs')).toBeFocused();
    await other.close();
  });
});

// A player's order of levels is kept with the player: through a reload of
// the page and through the device's backup into a fresh browser.
test('a player set to 실력에 맞춰 keeps it after a reload and in a fresh browser loaded from the backup',
  async ({ browser }) => {
    test.setTimeout(120_000);
    const made = await browser.newContext();
    const page = await made.newPage();
    await openGame(page);
    await ready(page);
    await addPlayer(page, '박철수', 'S-001');  // the fixed order, as every new player's
    await expect(page.locator('#menu-start')).toBeHidden();
    await expect(page.locator('#menu .subtitle')).toBeVisible();
    await openPlayers(page);
    await choice(page, '새 사람 추가').click();
    await settle(page);
    await page.locator('#player-name').fill('김영희');
    await choice(page, '단계: 1단계부터 차례로').click();
    await expect(choice(page, '단계: 실력에 맞춰')).toBeVisible();
    await expect(page.locator('#player-name')).toHaveValue('김영희');
    await settle(page);
    await choice(page, '추가하기').click();
    await settle(page);
    await page.locator('#modal-choices button.player', { hasText: '김영희' }).click();
    await expect(page.locator('#menu-start')).toHaveText('1단계부터 시작합니다');
    await expect(page.locator('#menu .subtitle')).toBeHidden();
    await expect(page.locator('#start-first')).toBeHidden();
    // A game of hers with five right at 6단계, as the program writes its answers.
    const row = (n) => `2026-03-01T09:00:00,${n},6,${n},cheaper,사과 / 배,"1,000원 | 2,000원",1,1,1,900,` +
      `keyboard,2026-03-01T09:0${n}:00\r\n`;
    await put(page, await playing(page), 'answers', [1, 2, 3, 4, 5].map(row));
    await committed(page);

    await page.reload();
    await ready(page);
    await expect(page.locator('#menu-player')).toHaveText('김영희 님');
    await expect(page.locator('#menu-start')).toHaveText('5단계부터 시작합니다');
    await expect(page.locator('#start-first')).toHaveText('1단계부터 하기');
    await committed(page);
    const backup = await download(page, '#download-all');
    await made.close();

    const fresh = await browser.newContext();
    const there = await fresh.newPage();
    await openGame(there);
    await ready(there);
    await load(there, backup);
    await expect(there.locator('#log-status')).toContainText('김영희 님을 이 기기의 사람으로 더했습니다.');
    for (const [name, start] of [['박철수', ''], ['김영희', '5단계부터 시작합니다']]) {
      await openPlayers(there);
      await there.locator('#modal-choices button.player', { hasText: name }).click();
      await expect(there.locator('#menu-player')).toHaveText(`${name} 님`);
      if (start) {
        await expect(there.locator('#menu-start')).toHaveText(start);
      } else {
        await expect(there.locator('#menu-start')).toBeHidden();
      }
    }
    // 1단계부터 하기 starts this one game at 1단계.
    await settle(there);
    await there.locator('#start-first').click();
    await expect.poll(async () => (await lastState(there)).leftLines[0]).toBe('20단계 중 1단계');
    await fresh.close();
  });

test('a backup with one row the game cannot write is refused whole, naming the row; a stored cell that a ' +
  'spreadsheet would take for a formula downloads as text', async ({ page }) => {
  await openGame(page);
  await ready(page);
  const game = { sessions: [sessionRow('01', '09'), sessionRow('01', '10')],
    answers: [answerRow('01', '09', 1), answerRow('01', '09', 2)] };
  await put(page, '', 'sessions', game.sessions);
  await put(page, '', 'answers', game.answers);
  await committed(page);
  const backup = JSON.parse(await download(page, '#download-all'));
  const before = await logsOf(page, '');

  // Changes one cell of one row of the backup's `which` log.
  const changed = (which, row, column, value) => {
    const data = structuredClone(backup);
    const log = data.logs.find((l) => l.file === (which === 'answers' ? ANSWERS : SESSIONS));
    const fields = log.rows[row].slice(0, -2).split(/,(?=(?:[^"]*"[^"]*")*[^"]*$)/);
    fields[column] = value;
    log.rows[row] = `${fields.join(',')}\r\n`;
    return data;
  };
  const theirs = structuredClone(backup);
  theirs.players = [{ id: 'p0123456789abcdef', name: '김영희', code: 'P017', created: '2026-03-01T08:00:00' }];
  theirs.logs.push({ player: 'p0123456789abcdef', file: ANSWERS, header: ANSWER_HEADER,
    rows: [answerRow('01', '09', 1).replace(',keyboard,', ',voice,')] });
  const refused = (whose, n) => `이 파일의 ${whose} ${n}번째 줄은 이 게임이 남기는 기록과 달라 파일을 불러오지 않았습니다. ` +
    '기록은 바뀌지 않았습니다.';
  for (const [name, data, says] of [
    ['another game\'s row', changed('sessions', 1, 0, 'halvek_65_memory'), refused('이름 없이 한 게임별 기록', 2)],
    ['a status no game ends with', changed('sessions', 1, 1, 'won'), refused('이름 없이 한 게임별 기록', 2)],
    ['more right answers than a game has', changed('sessions', 0, 7, '101'), refused('이름 없이 한 게임별 기록', 1)],
    ['a day that does not exist', changed('sessions', 0, 2, '2026-02-30T09:00:00'), refused('이름 없이 한 게임별 기록', 1)],
    ['a 21st level', changed('answers', 1, 2, '21'), refused('이름 없이 한 문제별 기록', 2)],
    ['a kind of question the game has not', changed('answers', 0, 4, 'riddle'), refused('이름 없이 한 문제별 기록', 1)],
    ['a formula', changed('answers', 0, 5, '=HYPERLINK("http://example.com","사과")'), refused('이름 없이 한 문제별 기록', 1)],
    ['a player\'s answer given by voice', theirs, refused('김영희 님의 문제별 기록', 1)],
  ]) {
    expect(await page.evaluate((text) => window.BoralmiLogStore.importFile(new Blob([text])), JSON.stringify(data)),
      name).toBe(says);
  }
  expect(await logsOf(page, '')).toEqual(before);
  expect(await logsOf(page, 'p0123456789abcdef')).toEqual({ sessions: [], answers: [] });

  await test.step('a formula cell in a stored row (which earlier versions let in) downloads as text', async () => {
    const formula = `2026-03-01T09:00:00,3,1,3,cheaper,=1+2,"-3 | @SUM(A1)",+1,1,1,900,keyboard,2026-03-01T09:03:00\r\n`;
    await put(page, '', 'answers', [formula]);
    await committed(page);
    const text = await download(page, '#download-answers');
    expect(text).toBe(`\ufeff${ANSWER_HEADER}${game.answers.join('')}` +
      `2026-03-01T09:00:00,3,1,3,cheaper,"'=1+2","'-3 | @SUM(A1)","'+1",1,1,900,keyboard,2026-03-01T09:03:00\r\n`);
    // The store keeps the row as it came.
    expect((await logsOf(page, '')).answers).toEqual([...game.answers, formula]);
  });
});
