// The page on phones and tablets either way round and on a desktop window:
// large text, targets of at least 44 x 44, nothing cut off, no page scrolling,
// on every screen of a game; and a game turned between upright and on its
// side goes on.
// With BORALMI_SCREENSHOTS set to a folder, the question screens of the phone
// and of the tablet, upright, are saved there (the README's pictures).
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  openGame, lastState, settle, startGame, inFeedback, goOn, frames, blocksOf, blockLocator, addPlayer, standInSpeech, PLACES,
  holdProgram,
} = require('./helpers');

// Each test has a browser context of its own: they may run side by side.
test.describe.configure({ mode: 'parallel' });

// The page lays itself out for the game's logical screen before the program
// runs, choosing it as the game does: the cases are the C++ test's too
// (tests/content/constants_test.cc). A viewport no window can have is the C++ test's alone.
const VIEWPORT_CASES = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'cases', 'viewport_screens.json'), 'utf8'))
  .cases.filter((c) => c.viewport.every((v) => typeof v === 'number' && v > 0));

test('before the program runs the page takes the screen the game will choose for its viewport', async ({ page }) => {
  expect(VIEWPORT_CASES.length).toBeGreaterThan(8);
  await holdProgram(page);
  const shown = [];
  for (const c of VIEWPORT_CASES) {
    await page.setViewportSize({ width: c.viewport[0], height: c.viewport[1] });
    await page.goto(process.env.BORALMI_WEB_URL, { waitUntil: 'domcontentloaded' });
    const screen = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('frame'));
      return ['--w', '--h'].map((name) => parseFloat(style.getPropertyValue(name)));
    });
    shown.push({ what: c.what, screen });
  }
  expect(shown).toEqual(VIEWPORT_CASES.map((c) => ({ what: c.what, screen: c.screen })));
});

// The sizes, in CSS pixels, the smallest question and answer text each keeps,
// and the game's logical screen there.
const SIZES = [
  { name: 'phone upright', width: 390, height: 844, touch: true, minText: 20, screen: [720, 1558], shot: 'web_phone.png' },
  { name: 'phone on its side', width: 844, height: 390, touch: true, minText: 20, screen: [1440, 665] },
  { name: 'tablet upright', width: 768, height: 1024, touch: true, minText: 24, screen: [720, 960], shot: 'web_tablet.png' },
  { name: 'tablet on its side', width: 1024, height: 768, touch: true, minText: 24, screen: [1440, 900] },
  { name: 'desktop window', width: 1280, height: 720, touch: false, minText: 24, screen: [1440, 900] },
];

// Everything the player sees now, measured in the page: the page's own
// scrolling, every visible control of the menu or dialog (its box, and
// whether its panel shows it whole), the top bar's texts and box, its stop
// button, and the question's and answers' blocks (their boxes, text sizes and
// whether their text fits them).
function measure() {
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, right: r.right, bottom: r.bottom };
  };
  // Where an element's text is drawn, which may run past its box.
  const textBox = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const r = range.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, right: r.right, bottom: r.bottom };
  };
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const size = (el) => parseFloat(getComputedStyle(el).fontSize);
  const controls = [...document.querySelectorAll('.layer:not([hidden]) button')].filter(visible).map((b) => {
    const panel = box(b.closest('.panel'));
    const r = box(b);
    return { label: b.textContent, ...r, inPanel: r.y >= panel.y - 1 && r.bottom <= panel.bottom + 1 &&
      r.x >= panel.x - 1 && r.right <= panel.right + 1 };
  });
  const panels = [...document.querySelectorAll('.layer:not([hidden]) .panel')].map((p) => ({
    ...box(p), scrolls: p.scrollHeight > p.clientHeight + 1,
  }));
  const hud = document.getElementById('hud');
  const hudTexts = visible(hud)
    ? [...hud.querySelectorAll('.hud-side > div, #hud-center')].filter((el) => el.textContent !== '')
      .map((el) => ({ text: el.textContent, size: size(el), side: (el.closest('.hud-side') || el).id, ...textBox(el) }))
    : [];
  const blocks = [...document.querySelectorAll('#blocks .block')].map((el) => ({
    role: el.dataset.role, option: el.dataset.option, text: el.textContent, size: size(el), ...box(el),
    fits: el.scrollHeight <= el.clientHeight + 1,
  }));
  const stop = document.getElementById('stop');
  return {
    viewport: { w: innerWidth, h: innerHeight },
    page: { w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight },
    controls, panels, hud: visible(hud) ? box(hud) : null, hudTexts, blocks,
    stop: visible(stop) ? { text: stop.textContent, size: size(stop), ...box(stop) } : null,
  };
}

// A touch screen shows no word that names a key; a keyboard's screen shows the keys' sentence.
async function checkKeyWords(page, size, what) {
  const shown = await page.locator('#modal').innerText();
  expect(/키|Esc|스페이스바|엔터/.test(shown), `${size.name}, ${what}: keys named`).toBe(!size.touch);
}

// The checks every screen passes at every size.
async function checkScreen(page, size, what) {
  const m = await page.evaluate(measure);
  const where = `${size.name}, ${what}`;
  expect(m.page.w, `${where}: no sideways page scrolling`).toBeLessThanOrEqual(m.viewport.w);
  expect(m.page.h, `${where}: no page scrolling`).toBeLessThanOrEqual(m.viewport.h);
  for (const c of m.controls) {
    const name = `${where}: "${c.label}"`;
    expect(c.w, `${name} wide enough`).toBeGreaterThanOrEqual(44);
    expect(c.h, `${name} high enough`).toBeGreaterThanOrEqual(44);
    expect(c.inPanel, `${name} whole in its panel: ${JSON.stringify({ control: c, panels: m.panels })}`).toBe(true);
    expect(c.x >= 0 && c.y >= 0 && c.right <= m.viewport.w && c.bottom <= m.viewport.h, `${name} in view`).toBe(true);
  }
  for (const p of m.panels) {
    expect(p.scrolls, `${where}: the panel itself does not scroll`).toBe(false);
    expect(p.y >= 0 && p.bottom <= m.viewport.h, `${where}: the panel in view`).toBe(true);
  }
  for (const [i, t] of m.hudTexts.entries()) {
    const name = `${where}: top bar "${t.text}"`;
    expect(t.size, `${name} large enough`).toBeGreaterThanOrEqual(16);
    expect(t.x >= m.hud.x && t.right <= m.hud.right && t.y >= m.hud.y && t.bottom <= m.hud.bottom,
      `${name} inside its bar`).toBe(true);
    for (const u of m.hudTexts.slice(i + 1).filter((v) => v.side !== t.side)) {
      const apart = t.right <= u.x || u.right <= t.x || t.bottom <= u.y || u.bottom <= t.y;
      expect(apart, `${name} clear of "${u.text}"`).toBe(true);
    }
  }
  // The stop button: a touch's size, in view, its label large, clear of the
  // bar's texts and of the message after an answer.
  expect(m.stop !== null, `${where}: the stop button shows with the top bar`).toBe(m.hud !== null);
  if (m.stop) {
    const s = m.stop;
    expect(s.w >= 44 && s.h >= 44, `${where}: the stop button ${s.w} x ${s.h}`).toBe(true);
    expect(s.x >= 0 && s.y >= 0 && s.right <= m.viewport.w && s.bottom <= m.viewport.h, `${where}: stop in view`).toBe(true);
    expect(s.size, `${where}: the stop button's label large enough`).toBeGreaterThanOrEqual(16);
    for (const t of [...m.hudTexts, ...m.blocks.filter((b) => b.role === 'message' || b.role === 'hint')]) {
      const apart = t.right <= s.x || s.right <= t.x || t.bottom <= s.y || s.bottom <= t.y;
      expect(apart, `${where}: the stop button clear of "${t.text}"`).toBe(true);
    }
  }
  return m;
}

// The question and the four answers: large, whole, in view, the answers'
// buttons at least 44 x 44, the question no smaller than the answers.
function checkQuestion(m, size, what) {
  const where = `${size.name}, ${what}`;
  const question = m.blocks.find((b) => b.role === 'question');
  const answers = m.blocks.filter((b) => b.role === 'option');
  expect(question, `${where}: the question`).toBeTruthy();
  expect(answers.length, `${where}: the answers`).toBe(4);
  for (const b of [question, ...answers]) {
    const name = `${where}: "${b.text}"`;
    expect(b.size, `${name} large enough`).toBeGreaterThanOrEqual(size.minText);
    expect(b.fits, `${name} whole in its box`).toBe(true);
    expect(b.x >= 0 && b.y >= 0 && b.right <= m.viewport.w && b.bottom <= m.viewport.h, `${name} in view`).toBe(true);
  }
  for (const a of answers) {
    expect(a.w, `${where}: answer "${a.text}" wide enough`).toBeGreaterThanOrEqual(44);
    expect(a.h, `${where}: answer "${a.text}" high enough`).toBeGreaterThanOrEqual(44);
    expect(question.size, `${where}: the question no smaller than "${a.text}"`).toBeGreaterThanOrEqual(a.size);
  }
}

// Waits until the game's state has the screen expected at `size` (a mobile
// viewport may settle after the page's first measurement) and the face is in.
async function screenIs(page, size) {
  await expect.poll(async () => {
    const s = await lastState(page);
    return [s.screenWidth, s.screenHeight];
  }).toEqual(size.screen);
  await page.evaluate(() => document.fonts.ready);
  await frames(page, 3);
}

async function openAt(browser, size) {
  const context = await browser.newContext({
    viewport: { width: size.width, height: size.height }, hasTouch: size.touch, isMobile: size.touch,
  });
  const page = await context.newPage();
  await openGame(page);
  await screenIs(page, size);
  return { context, page };
}

// Presses a control as this device's player would: a tap on a touch screen, a click elsewhere.
async function press(page, size, locator) {
  if (size.touch) await locator.tap();
  else await locator.click();
}

for (const size of SIZES) {
  test(`${size.name} (${size.width} x ${size.height}): every screen of a game is large, whole and in view`, async ({ browser }) => {
    test.setTimeout(120_000);  // a whole level and four dialogs, each screen's half second waited out
    const { context, page } = await openAt(browser, size);
    await checkScreen(page, size, 'start menu');
    await expect(page.locator('#download')).toBeInViewport({ ratio: 1 });

    await press(page, size, page.locator('#start'));
    await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
    await settle(page);
    expect([(await lastState(page)).screenWidth, (await lastState(page)).screenHeight]).toEqual(size.screen);
    checkQuestion(await checkScreen(page, size, 'question'), size, 'question');
    if (process.env.BORALMI_SCREENSHOTS && size.shot) {
      await page.screenshot({ path: path.join(process.env.BORALMI_SCREENSHOTS, size.shot) });
    }

    // An answer: the message stands in the top bar, the marks' words on the options.
    await page.keyboard.press('Enter');
    await expect.poll(() => inFeedback(page)).toBe(true);
    await frames(page, 3);
    const feedback = await checkScreen(page, size, 'feedback');
    checkQuestion(feedback, size, 'feedback');
    const message = feedback.blocks.find((b) => b.role === 'message');
    expect(message, `${size.name}: the message`).toBeTruthy();
    expect(message.size, `${size.name}: the message large enough`).toBeGreaterThanOrEqual(16);
    expect(message.y >= feedback.hud.y && message.bottom <= feedback.hud.bottom + 1,
      `${size.name}: the message in the top bar`).toBe(true);
    await goOn(page);

    // The rest of the level, then its result.
    for (let question = 2; question <= 5; question++) {
      await expect(page.locator('#hud-left')).toContainText(`5문제 중 ${PLACES[question - 1]} 번째`);
      await page.keyboard.press('Enter');
      await expect.poll(() => inFeedback(page)).toBe(true);
      await goOn(page);
    }
    await expect(page.locator('#modal-kicker')).toHaveText('단계 결과');
    await checkScreen(page, size, 'level result');
    await checkKeyWords(page, size, 'level result');

    // The final result, as the game describes it (reaching it takes a hundred answers).
    const final = { ...(await lastState(page)), modalKicker: 'COMPLETE', modalKickerText: '최종 결과', modalTitle: '모든 단계를 마쳤습니다',
      modalTitleText: '모든 단계를 마쳤습니다', modalBody: '메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.',
      modalBodyText: '‘처음 화면으로’를 누르면 처음부터 다시 할 수 있습니다.', modalKeysText: '스페이스바나 엔터 키를 눌러도 됩니다.',
      modalLines: ['100문제 가운데 87문제를 맞혔습니다.'], primaryAction: 'menu', primaryLabel: '메인으로',
      primaryLabelText: '처음 화면으로', secondaryAction: '', secondaryLabel: '', secondaryLabelText: '' };
    await page.evaluate((text) => window.__tavunGameUi.setState(text), JSON.stringify(final));
    await expect(page.locator('#modal-kicker')).toHaveText('최종 결과');
    await checkScreen(page, size, 'final result');

    // Its button sends "menu" to the game, still on its level result, which
    // asks whether to stop; its question fits too.
    await settle(page);
    await press(page, size, page.locator('#modal-primary'));
    await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
    await checkScreen(page, size, 'stop question over the level result');
    await settle(page);
    await press(page, size, page.locator('#modal-secondary'));
    await expect(page.locator('#menu')).toBeVisible();
    await settle(page);

    // The guide: its long text scrolls inside the dialog, its button stays in view.
    await press(page, size, page.locator('#guide'));
    await expect(page.locator('#modal-kicker')).toHaveText('게임 안내');
    await checkScreen(page, size, 'guide');
    await checkKeyWords(page, size, 'guide');
    await expect(page.locator('#modal-primary')).toBeInViewport({ ratio: 1 });
    await settle(page);
    await press(page, size, page.locator('#modal-primary'));
    await expect(page.locator('#menu')).toBeVisible();
    await settle(page);

    // The past games, with the one stopped game of this visit.
    await press(page, size, page.locator('#progress'));
    await expect(page.locator('#modal-progress')).toBeVisible();
    await checkScreen(page, size, 'past games');
    await expect(page.locator('#modal-primary')).toBeInViewport({ ratio: 1 });
    await context.close();
  });
}

// The top bar's boxes as the player sees them: where the text of each line
// of the level, the centre line, the score and (after an answer) the message
// and its hint is drawn, and the boxes of "다시 듣기" and "그만하기"; for the
// message and the hint, how many lines they show.
function barBoxes() {
  const hud = document.getElementById('hud');
  const rect = (r) => ({ x: r.left, y: r.top, right: r.right, bottom: r.bottom });
  const textOf = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    return range;
  };
  const shows = (el) => el.getClientRects().length > 0 && el.textContent !== '';
  const size = (el) => parseFloat(getComputedStyle(el).fontSize);
  const boxes = [];
  for (const el of hud.querySelectorAll('.hud-side > div, #hud-center')) {
    if (!shows(el)) continue;
    boxes.push({ text: el.textContent, group: (el.closest('.hud-side') || el).id, size: size(el),
      ...rect(textOf(el).getBoundingClientRect()) });
  }
  for (const el of [document.getElementById('read-again'), document.getElementById('stop')]) {
    if (shows(el)) boxes.push({ text: el.textContent, group: el.id, button: true, size: size(el), ...rect(el.getBoundingClientRect()) });
  }
  for (const el of document.querySelectorAll('#blocks .block')) {
    if (!['message', 'hint', 'score'].includes(el.dataset.role)) continue;
    const range = textOf(el);
    const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
    boxes.push({ text: el.textContent, group: el.dataset.role, lines, size: size(el), ...rect(range.getBoundingClientRect()) });
  }
  return { bar: rect(hud.getBoundingClientRect()), boxes };
}

// Every box inside the bar and clear of every other (a side's lines follow
// each other), its text 16 px or more, a button 44 x 44 or more; the message
// and the hint show the lines the game broke them into, broken at their spaces.
async function checkBar(page, where, expected) {
  const m = await page.evaluate(barBoxes);
  const state = await lastState(page);
  const groups = m.boxes.map((b) => b.group);
  for (const group of expected) expect(groups, `${where}: the bar shows its ${group}`).toContain(group);
  for (const [i, b] of m.boxes.entries()) {
    const name = `${where}: "${b.text}"`;
    expect(b.x >= m.bar.x && b.right <= m.bar.right && b.y >= m.bar.y && b.bottom <= m.bar.bottom,
      `${name} inside the bar ${JSON.stringify({ box: b, bar: m.bar })}`).toBe(true);
    expect(b.size, `${name} large enough`).toBeGreaterThanOrEqual(16);
    if (b.button) expect(b.right - b.x >= 44 && b.bottom - b.y >= 44, `${name} a touch's size`).toBe(true);
    for (const c of m.boxes.slice(i + 1).filter((o) => o.group !== b.group)) {
      const apart = b.right <= c.x || c.right <= b.x || b.bottom <= c.y || c.bottom <= b.y;
      expect(apart, `${name} clear of "${c.text}" ${JSON.stringify([b, c])}`).toBe(true);
    }
  }
  const said = { message: state.toastText, hint: '화면을 누르면 다음으로 넘어갑니다.' };
  for (const b of m.boxes.filter((box) => said[box.group] !== undefined)) {
    expect(b.lines, `${where}: "${b.text}" in the game's lines`).toBe(b.text.split('\n').length);
    expect(b.text.replace(/\n/g, ' '), `${where}: "${b.text}" broken between words`).toBe(said[b.group]);
  }
}

// Presses the right option of a question of the first levels (which of two
// goods is cheaper, as its first two lines say), or another; the feedback shows.
async function answerFirstLevel(page, right) {
  const s = await lastState(page);
  const lines = blocksOf(s, 'question')[0].text.split('\n');
  const price = (line) => Number(line.match(/([\d,]+)원/)[1].replace(/,/g, ''));
  const cheaper = price(lines[0]) < price(lines[1]) ? lines[0] : lines[1];
  const options = blocksOf(s, 'option');
  const good = options.find((o) => cheaper.startsWith(`${o.text} `));
  const chosen = right ? good : options.find((o) => o !== good);
  await blockLocator(page, 'option', chosen.option).click({ force: true });
  await expect.poll(async () => (await lastState(page)).toastText).toMatch(right ? /^맞았습니다/ : /^아쉽습니다/);
  await frames(page, 3);
}

// At each size, without reading aloud and with it (and a named player's
// third line at the left): the question's bar, then after a right answer and
// after a wrong one, nothing over another and nothing out of the bar.
for (const size of SIZES) {
  for (const reading of [false, true]) {
    test(`${size.name}: the top bar's texts and buttons stay apart inside it, reading aloud ${reading ? 'on' : 'off'}`, async ({ browser }) => {
      const context = await browser.newContext({
        viewport: { width: size.width, height: size.height }, hasTouch: size.touch, isMobile: size.touch,
      });
      const page = await context.newPage();
      if (reading) await standInSpeech(page);
      await openGame(page);
      await screenIs(page, size);
      if (reading) {
        await addPlayer(page, '김영희');
        await settle(page);
        await page.locator('#reading').click();
        await expect(page.locator('#reading')).toHaveAttribute('aria-checked', 'true');
      }
      await startGame(page);
      const where = `${size.name}, reading ${reading ? 'on' : 'off'}`;
      await checkBar(page, `${where}, question`, reading ? ['hud-left', 'read-again', 'hud-right', 'stop'] : ['hud-left', 'hud-center', 'hud-right', 'stop']);
      await answerFirstLevel(page, true);
      await checkBar(page, `${where}, right answer`, ['message', 'stop']);
      await goOn(page);
      await answerFirstLevel(page, false);
      await checkBar(page, `${where}, wrong answer`, ['message', 'hint', 'stop']);
      await context.close();
    });
  }
}

// On a phone held upright the guide's text scrolls in its dialog: the line
// under it says, with an arrow, that it goes on below, until its last line
// (where the guide says what the game is not) is in view.
test('phone upright: the guide says that it goes on below until its last line shows', async ({ browser }) => {
  const phone = SIZES[0];
  const { context, page } = await openAt(browser, phone);
  await settle(page);
  await page.locator('#guide').tap();
  await expect(page.locator('#modal-guide')).toBeVisible();
  await frames(page, 2);
  const cue = page.locator('#guide-more');
  const look = () => page.evaluate(() => {
    const guide = document.getElementById('modal-guide');
    const more = document.getElementById('guide-more');
    const last = guide.lastElementChild.getBoundingClientRect();
    const box = guide.getBoundingClientRect();
    const arrow = getComputedStyle(more, '::after');
    return {
      shows: !more.hidden && getComputedStyle(more).visibility === 'visible',
      lastInView: last.top >= box.top - 1 && last.bottom <= box.bottom + 1,
      arrow: arrow.content !== 'none' && parseFloat(arrow.width) > 0,
      size: parseFloat(getComputedStyle(more).fontSize),
    };
  });
  await expect(cue).toHaveText('아래로 더 있습니다');
  await expect(cue).toBeInViewport({ ratio: 1 });
  expect(await look()).toEqual({ shows: true, lastInView: false, arrow: true, size: expect.any(Number) });
  expect((await look()).size).toBeGreaterThanOrEqual(18);
  // A tap on the line scrolls on, until the last line shows and the line says nothing more.
  for (let i = 0; i < 20 && (await look()).shows; i++) {
    await cue.tap();
    await frames(page, 2);
  }
  expect(await look()).toMatchObject({ shows: false, lastInView: true });
  await expect(page.locator('#modal-guide p').last()).toContainText('참고 연구 글');
  await context.close();
});

// On a phone, by touch alone: the top bar's stop button asks whether to stop,
// in a dialog that fits the phone, "계속하기" first; it goes on with the same
// question; asked again, "그만하기" returns to the menu and logs the game stopped.
test('the stop button by touch on a phone asks first, and only 그만하기 stops', async ({ browser }) => {
  const phone = SIZES[0];
  const { context, page } = await openAt(browser, phone);
  await settle(page);
  await page.locator('#start').tap();
  await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
  await settle(page);
  const question = (await lastState(page)).contentBlocks.find((b) => b.role === 'question').text;

  await page.locator('#stop').tap();
  await expect(page.locator('#modal-title')).toHaveText('게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.');
  await expect(page.locator('#modal-primary')).toHaveText('계속하기');
  await expect(page.locator('#modal-primary')).toBeFocused();
  await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
  await checkScreen(page, phone, 'stop question');
  await settle(page);
  await page.locator('#modal-primary').tap();
  await expect(page.locator('#modal')).toBeHidden();
  await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
  expect((await lastState(page)).contentBlocks.find((b) => b.role === 'question').text).toBe(question);
  expect((await page.evaluate(() => window.__tavunSessionLog.read())) || '').not.toContain('stopped');

  await settle(page);
  await page.locator('#stop').tap();
  await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
  await settle(page);
  await page.locator('#modal-secondary').tap();
  await expect(page.locator('#menu')).toBeVisible();
  await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
  const rows = (await page.evaluate(() => window.__tavunSessionLog.read())).trimEnd().split('\r\n');
  expect(rows).toHaveLength(2);
  expect(rows[1].split(',')[1]).toBe('stopped');
  await context.close();
});

// Plays on, answering whatever is focused, until a four-line bundle question
// (from level 18 on) waits for its answer. Runs in the page: a key on the
// canvas every 100 ms, which the game takes once each screen's half second is over.
async function playToABundleQuestion(page) {
  await page.evaluate(() => new Promise((resolve) => {
    const canvas = document.getElementById('canvas');
    const timer = setInterval(() => {
      const s = JSON.parse(window.__states[window.__states.length - 1]);
      const block = s.hudVisible && s.toastText === '' ? s.contentBlocks.find((b) => b.role === 'question') : null;
      const question = block ? block.text : '';
      if (question.split('\n').length === 4 && question.includes('묶음')) {
        clearInterval(timer);
        resolve();
        return;
      }
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true }));
    }, 100);
  }));
}

// A game is played upright on a phone up to a four-line bundle question, which
// is then turned through every size: each time the game lays it out for the
// new shape, large and whole, and goes on with the same question.
test('a bundle question turned between upright and on its side stays large, whole and playable', async ({ browser }) => {
  test.setTimeout(600_000);  // some ninety answers, each screen's half second waited out
  const [phone, ...others] = SIZES;
  const { context, page } = await openAt(browser, phone);
  await startGame(page);
  await playToABundleQuestion(page);
  await settle(page);
  const before = await lastState(page);
  expect([before.screenWidth, before.screenHeight]).toEqual(phone.screen);
  checkQuestion(await checkScreen(page, phone, 'bundle question'), phone, 'bundle question');

  for (const size of [...others, phone]) {
    await page.setViewportSize({ width: size.width, height: size.height });
    await screenIs(page, size);
    checkQuestion(await checkScreen(page, size, 'bundle question, turned'), size, 'bundle question, turned');
    // The same question, its answers in the same order, on the same level.
    const now = await lastState(page);
    expect(now.contentBlocks.map((b) => [b.role, b.option, b.text])).toEqual(
      before.contentBlocks.map((b) => [b.role, b.option, b.text]));
    expect(now.leftLines).toEqual(before.leftLines);
  }

  // Still playable: a tap on "알 수 없습니다", never the right answer, answers it.
  await settle(page);
  const unknown = (await page.evaluate(measure)).blocks.find((b) => b.role === 'option' && b.text === '알 수 없습니다');
  await page.touchscreen.tap(unknown.x + unknown.w / 2, unknown.y + unknown.h / 2);
  await expect.poll(() => inFeedback(page)).toBe(true);
  expect((await lastState(page)).contentBlocks.some((b) => b.role === 'mark')).toBe(true);

  // Its message names a bundle's label, the longest kind of answer: at every
  // size it stays in the bar in whole words, clear of the hint, the score and
  // the stop button.
  expect((await lastState(page)).toastText).toMatch(/^아쉽습니다\. 정답은 ‘.*사기 \(.*\)’입니다\.$/);
  for (const size of [...others, phone]) {
    await page.setViewportSize({ width: size.width, height: size.height });
    await screenIs(page, size);
    await checkBar(page, `${size.name}, a bundle's wrong answer`, ['message', 'hint', 'stop']);
  }
  await context.close();
});
