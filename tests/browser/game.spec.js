// The game in the host page: menu, HUD and text blocks, answering by pointer
// and keyboard, the feedback with its marks, level result, guide, the half
// second after a change of screen, and what the canvas itself shows.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  LOGICAL, recordStates, openGame, lastState, settle, startGame, inFeedback, answerWithEnter, finishLevel,
  canvasPixel, canvasCount, frames, blocksOf, blockLocator, PLACES,
} = require('./helpers');

const COLORS = {
  background: [250, 250, 245], white: [255, 255, 255], optionBorder: [148, 148, 98], ring: [204, 128, 6],
  success: [55, 129, 85], error: [209, 69, 69],
};

// The start menu's payload begins with its seventeen members as the page has
// always read them (the fixture, byte for byte); those added since follow.
const START_MENU_MEMBERS =
  fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'start_menu_payload.json'), 'utf8')
    .replace(/\}\n?$/, ', ');

// The one start-menu payload handed over so far.
async function startMenuPayloadOnce(page) {
  const states = await page.evaluate(() => window.__states);
  expect(states).toHaveLength(1);
  expect(states[0].startsWith(START_MENU_MEMBERS)).toBe(true);
  return JSON.parse(states[0]);
}

async function canvasBox(page) {
  return page.locator('#canvas').boundingBox();
}

test.describe('start menu', () => {
  test('gets the exact start-menu payload once and shows the page menu over a bare canvas', async ({ page }) => {
    const { outside } = await openGame(page);
    await frames(page, 30);
    const { texts } = await startMenuPayloadOnce(page);

    // The menu's words are the game's text table's, sent with the state.
    expect(texts.title).toBe('보랄미');
    await expect(page.locator('#menu h1')).toHaveText(texts.title);
    await expect(page.locator('#menu .subtitle')).toHaveText(texts.controls);
    await expect(page.locator('#start')).toBeVisible();
    await expect(page.locator('#start')).toHaveText(texts.page_start);
    await expect(page.locator('#guide')).toHaveText(texts.guide_button);
    await expect(page.locator('#progress')).toHaveText(texts.progress_title);
    await expect(page.locator('#guide-hint')).toBeVisible();
    await expect(page.locator('#guide-hint')).toHaveText(texts.page_guide_hint);
    await expect(page.locator('#download')).toHaveText(texts.page_download_sessions);
    await expect(page.locator('#download-answers')).toHaveText(texts.page_download_answers);
    await expect(page.locator('#modal-print')).toHaveText(texts.page_print);
    await expect(page.locator('#canvas')).toHaveAttribute('aria-label', texts.page_canvas_label);

    for (const [x, y] of [[5, 5], [720, 60], [720, 215], [720, 500], [1435, 895]]) {
      expect(await canvasPixel(page, x, y), `canvas at ${x},${y}`).toEqual(COLORS.background);
    }
    // Offline: the Korean face came from the build, and nothing left the test server.
    expect(await page.evaluate(() => document.fonts.check('800 20px "Boralmi Gothic"', '가'))).toBe(true);
    expect(outside).toEqual([]);
  });

  test('prints the five-line banner once, before the game is built and its first state handed over', async ({ page }) => {
    // Each console line with the number of states handed over before it.
    await page.addInitScript(() => {
      window.__console = [];
      const log = console.log.bind(console);
      console.log = (...args) => {
        window.__console.push({ text: args.join(' '), states: (window.__states || []).length });
        log(...args);
      };
    });
    await openGame(page);
    await frames(page, 10);
    const lines = await page.evaluate(() => window.__console);
    const rule = '='.repeat(60);
    const banner = [rule, '보랄미', '두 물건의 값을 견주어 싼 쪽을 골라 보세요.', rule, '현재 플랫폼: emscripten'];
    const at = lines.findIndex((l) => l.text === rule);
    expect(at, JSON.stringify(lines)).toBeGreaterThanOrEqual(0);
    expect(lines.slice(at, at + 5).map((l) => l.text)).toEqual(banner);
    expect(lines.slice(at, at + 5).every((l) => l.states === 0), JSON.stringify(lines)).toBe(true);
    expect(lines.filter((l) => l.text === banner[1])).toHaveLength(1);
  });

  test('fits a 1280x720 window without scrolling, with controls of at least 44x44', async ({ page }) => {
    await openGame(page);
    const sizes = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
      innerWidth, innerHeight,
    }));
    expect(sizes.scrollWidth).toBeLessThanOrEqual(sizes.innerWidth);
    expect(sizes.scrollHeight).toBeLessThanOrEqual(sizes.innerHeight);
    const box = await canvasBox(page);
    expect(box.height).toBeCloseTo(720, 0);
    expect(box.width).toBeCloseTo(720 * LOGICAL.width / LOGICAL.height, 0);
    for (const id of ['#start', '#guide', '#progress', '#download', '#download-answers']) {
      const b = await page.locator(id).boundingBox();
      expect(b.width, id).toBeGreaterThanOrEqual(44);
      expect(b.height, id).toBeGreaterThanOrEqual(44);
    }
  });
});

test.describe('question screen', () => {
  test('shows the HUD and the five text blocks on their logical places, scaled', async ({ page }) => {
    await openGame(page);
    await startGame(page);
    const state = await lastState(page);
    expect(state.leftLines).toEqual(['20단계 중 1단계', '5문제 중 첫 번째']);
    expect(state.centerLine).toBe('알맞은 것을 골라 주세요.');
    expect(state.rightLines).toEqual(['이번 단계', '맞힌 문제 0']);
    await expect(page.locator('#hud-left > div')).toHaveText(state.leftLines);
    await expect(page.locator('#hud-center')).toHaveText(state.centerLine);
    await expect(page.locator('#hud-right > div')).toHaveText(state.rightLines);

    expect(state.contentBlocks.map((b) => [b.role, b.option])).toEqual(
      [['question', undefined], ['option', 0], ['option', 1], ['option', 2], ['option', 3]]);
    const places = state.contentBlocks.map((b) => [b.x, b.y, b.w, b.h]);
    expect(places).toEqual([[188, 150, 1064, 187], [160, 383, 1120, 101], [160, 508, 1120, 101],
                            [160, 633, 1120, 101], [160, 758, 1120, 101]]);

    const canvas = await canvasBox(page);
    const scale = canvas.width / LOGICAL.width;
    await expect(page.locator('#blocks .block')).toHaveCount(5);
    for (const b of state.contentBlocks) {
      const el = blockLocator(page, b.role, b.option);
      expect(await el.evaluate((e) => e.textContent)).toBe(b.text);
      // The horizontal padding lies outside the block's fitted width.
      const box = await el.boundingBox();
      expect(box.x).toBeCloseTo(canvas.x + (b.x - b.paddingX) * scale, 0);
      expect(box.y).toBeCloseTo(canvas.y + b.y * scale, 0);
      expect(box.width).toBeCloseTo((b.w + 2 * b.paddingX) * scale, 0);
      expect(box.height).toBeCloseTo(b.h * scale, 0);
      const fontSize = await el.evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
      expect(fontSize).toBeCloseTo(b.fontSize * scale, 1);
    }
    await expect(blockLocator(page, 'question')).toHaveJSProperty('localName', 'h1');
    await expect(blockLocator(page, 'option')).toHaveCount(4);
    // The page's text stays inside the question's box at the fitted size.
    const question = await blockLocator(page, 'question').evaluate((el) => [el.scrollHeight, el.clientHeight]);
    expect(question[0]).toBeLessThanOrEqual(question[1] + 1);
  });

  // Answers by clicks until one answer is wrong (a right one, on the way, goes
  // on by itself): the message shows in the top bar over no option, the options
  // carry their marks (words on the page, signs and borders on the canvas),
  // and a wrong answer's feedback waits, with its hint, for a press.
  test('after an answer the options carry marks, the message stands in the top bar, a wrong one waits', async ({ page }) => {
    await openGame(page);
    await startGame(page);
    const canvas = await canvasBox(page);
    const scale = canvas.width / LOGICAL.width;
    const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    const inside = (a, b) => a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.width <= b.x + b.width + 1 &&
      a.y + a.height <= b.y + b.height + 1;
    let wrong = null;
    for (let question = 1; question <= 5 && !wrong; question++) {
      const chosen = question % 4;
      const before = await lastState(page);
      const option = await blockLocator(page, 'option', chosen).boundingBox();
      await page.mouse.click(option.x + option.width / 2, option.y + option.height / 2);
      await expect.poll(() => inFeedback(page)).toBe(true);
      const state = await lastState(page);
      const right = state.toastText === '맞았습니다. 잘하셨습니다!';
      // The question and the options stay; beside them the message (and hint), and the marks' words.
      const kept = (s) => s.contentBlocks.filter((b) => b.role === 'question' || b.role === 'option');
      expect(kept(state)).toEqual(before.contentBlocks);
      const texts = (role) => blocksOf(state, role).map((b) => b.text);
      const marks = blocksOf(state, 'mark');
      expect(texts('message')).toEqual([state.toastText]);
      if (right) {
        expect(state.toastText).toBe('맞았습니다. 잘하셨습니다!');
        expect(texts('hint')).toEqual([]);
        expect(marks.map((m) => [m.text, m.option])).toEqual([['정답', chosen]]);
      } else {
        expect(state.toastText).toMatch(/^아쉽습니다\. 정답은 ‘.+’입니다\.$/);
        expect(texts('hint')).toEqual(['화면을 누르면 다음으로 넘어갑니다.']);
        expect(marks.map((m) => m.text).sort()).toEqual(['고른 답', '정답'].sort());
        expect(marks.find((m) => m.text === '고른 답').option).toBe(chosen);
        expect(marks.find((m) => m.text === '정답').option).not.toBe(chosen);
      }
      expect(state.leftLines).toEqual([]);
      expect(state.centerLine).toBe('');
      const hud = await page.locator('#hud').boundingBox();
      const optionBoxes = [];
      for (let i = 0; i < 4; i++) optionBoxes.push(await blockLocator(page, 'option', i).boundingBox());
      for (const role of ['message', 'hint']) {
        const els = blockLocator(page, role);
        for (let i = 0; i < await els.count(); i++) {
          const box = await els.nth(i).boundingBox();
          expect(inside(box, hud), `${role} in the top bar`).toBe(true);
          for (const o of optionBoxes) expect(overlap(box, o)).toBe(false);
          expect(await els.nth(i).evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
        }
      }
      // Each mark's word lies on the option it marks, and describes that option's
      // button; the option's border takes the mark's colour on the canvas.
      for (const mark of marks) {
        const on = mark.option;
        const word = blockLocator(page, 'mark', on);
        expect(inside(await word.boundingBox(), optionBoxes[on]), mark.text).toBe(true);
        const wordId = await word.getAttribute('id');
        expect((await blockLocator(page, 'option', on).getAttribute('aria-describedby')).split(' ')).toContain(wordId);
        const b = blocksOf(state, 'option')[on];
        const colour = mark.text === '정답' ? COLORS.success : COLORS.error;
        expect(await canvasPixel(page, b.x + 1, b.y + Math.floor(b.h / 2))).toEqual(colour);
        // The sign stands left of its word, in the same colour.
        const sign = { x: mark.x - 80, y: b.y + 10, w: 80, h: b.h - 20 };
        expect(await canvasCount(page, sign, colour)).toBeGreaterThan(20);
        expect(await word.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
      }
      if (right) {
        const score = Number(before.rightLines[1].replace('맞힌 문제 ', ''));
        await expect(page.locator('#hud-right > div')).toHaveText(['이번 단계', `맞힌 문제 ${score + 1}`]);
        await expect.poll(() => inFeedback(page), { timeout: 10000 }).toBe(false);
        await settle(page);
        continue;
      }
      wrong = chosen;
      // Three seconds on (a right answer's feedback lasts one), it still waits; a click anywhere on the game goes on.
      await page.waitForTimeout(3000);
      expect(await inFeedback(page)).toBe(true);
      await page.mouse.click(canvas.x + 60 * scale, canvas.y + 450 * scale);
      await expect.poll(() => inFeedback(page)).toBe(false);
      await expect(page.locator('#hud-left')).toContainText(`5문제 중 ${PLACES[question]} 번째`);
    }
    expect(wrong).not.toBeNull();
  });

  test('the keyboard moves the ring with ArrowDown and answers with Enter', async ({ page }) => {
    await openGame(page);
    await startGame(page);
    // Left edge of the ring, half-way down the first and the second option.
    expect(await canvasPixel(page, 156, 433)).toEqual(COLORS.ring);
    expect(await canvasPixel(page, 156, 558)).toEqual(COLORS.background);
    await page.keyboard.press('ArrowDown');
    await frames(page, 3);
    expect(await canvasPixel(page, 156, 433)).toEqual(COLORS.background);
    expect(await canvasPixel(page, 156, 558)).toEqual(COLORS.ring);
    // The keypad's Enter answers nothing, on the canvas or on the focused option's button.
    await page.keyboard.press('NumpadEnter');
    await blockLocator(page, 'option', 1).focus();
    await page.keyboard.press('NumpadEnter');
    await frames(page, 10);
    expect(await inFeedback(page)).toBe(false);
    await page.locator('#canvas').focus();
    await answerWithEnter(page);
    await expect(page.locator('#hud-left')).toContainText('5문제 중 두 번째');
  });

  test('while a question waits the game rests: it draws and sends nothing, and asks for few frames', async ({ page }) => {
    await page.addInitScript(() => {
      window.__draws = 0;
      window.__gameFrames = 0;  // display frames the game's loop asked for
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => {
        if (/boralmi\.js/.test(new Error().stack || '')) window.__gameFrames++;
        return raf(callback);
      };
      const proto = CanvasRenderingContext2D.prototype;
      for (const name of ['fillRect', 'fill', 'stroke', 'fillText']) {
        const original = proto[name];
        proto[name] = function (...args) {
          if (this.canvas.id === 'canvas') window.__draws++;
          return original.apply(this, args);
        };
      }
    });
    await openGame(page);
    await startGame(page);
    await frames(page, 10);
    const sent = await page.evaluate(() => window.__states.length);
    await page.evaluate(() => { window.__draws = 0; window.__gameFrames = 0; });
    await frames(page, 60);
    expect(await page.evaluate(() => window.__draws)).toBe(0);
    expect(await page.evaluate(() => window.__states.length)).toBe(sent);
    // A frame every quarter second or so instead of one for each of the 60.
    expect(await page.evaluate(() => window.__gameFrames)).toBeLessThan(20);
    await page.locator('#canvas').focus();
    await page.keyboard.press('ArrowDown');
    await frames(page, 3);
    expect(await page.evaluate(() => window.__draws)).toBeGreaterThan(0);
  });

  test('a screenshot shows the canvas colours: background, white board, option border, ring', async ({ page }) => {
    await page.setViewportSize({ width: LOGICAL.width, height: LOGICAL.height });
    await openGame(page);
    await startGame(page);
    const png = (await page.screenshot()).toString('base64');
    const pixel = (points) => page.evaluate(async ([data, pts]) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return pts.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3)));
    }, [png, points]);
    const [background, board, border, ring] = await pixel([[60, 450], [170, 292], [161, 433], [156, 433]]);
    expect(background).toEqual(COLORS.background);
    expect(board).toEqual(COLORS.white);
    expect(border).toEqual(COLORS.optionBorder);
    expect(ring).toEqual(COLORS.ring);
  });
});

test.describe('dialogs', () => {
  test('after five answers the level result shows its score, and "next" starts level 2', async ({ page }) => {
    await openGame(page);
    await startGame(page);
    await finishLevel(page);
    await expect(page.locator('#modal-kicker')).toHaveText('단계 결과');
    await expect(page.locator('#modal-title')).toHaveText('1단계를 마쳤습니다');
    await expect(page.locator('#modal-lines li')).toHaveText(
      [/^(5문제 가운데 [1-5]문제를 맞혔습니다|이번에는 맞힌 문제가 없습니다\. 다음에는 천천히 해 보세요)\.$/]);
    await expect(page.locator('#modal-secondary')).toHaveText('처음 화면으로');
    // The payload keeps the words it has always carried; the page shows the table's.
    const level = await lastState(page);
    expect([level.modalKicker, level.modalTitle, level.secondaryLabel]).toEqual(['ROUND CLEAR', '단계를 마쳤습니다', '메인으로']);
    await expect(page.locator('#modal-body')).toHaveText(`${level.modalBodyText} ${level.modalKeysText}`);
    await expect(page.locator('#modal-primary')).toBeFocused();
    await page.locator('#modal-primary').click();
    await expect(page.locator('#modal')).toBeHidden();
    await expect(page.locator('#hud-left > div')).toHaveText(['20단계 중 2단계', '5문제 중 첫 번째']);
    await expect(blockLocator(page, 'question')).toBeFocused();  // the new question, whose keys go to the game
  });

  // Older hands double-tap: a second press 150 ms after the first lands on what
  // appeared in the meantime, and must do nothing there.
  test('a double press on a dialog button acts once: no answer on the next level, no download', async ({ page }) => {
    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    await openGame(page);
    await startGame(page);
    await finishLevel(page);
    await settle(page);
    // Two clicks 150 ms apart on the middle of a button; returns where they were.
    const doublePress = async (locator) => {
      const b = await locator.boundingBox();
      const at = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
      await page.mouse.click(at.x, at.y);
      await page.waitForTimeout(150);
      await page.mouse.click(at.x, at.y);
      await page.waitForTimeout(1000);
      return at;
    };
    const canvas = await canvasBox(page);

    await test.step('"다음 단계": the next level starts, its first question unanswered', async () => {
      const at = await doublePress(page.locator('#modal-primary'));
      await expect(page.locator('#hud-left > div')).toHaveText(['20단계 중 2단계', '5문제 중 첫 번째']);
      // The second press fell on an option of the new question.
      const logical = { x: (at.x - canvas.x) * LOGICAL.width / canvas.width, y: (at.y - canvas.y) * LOGICAL.height / canvas.height };
      const options = blocksOf(await lastState(page), 'option');
      expect(options.some((o) => logical.x >= o.x && logical.x < o.x + o.w && logical.y >= o.y && logical.y < o.y + o.h)).toBe(true);
      expect(await inFeedback(page)).toBe(false);
      await expect(page.locator('#hud-right > div')).toHaveText(['이번 단계', '맞힌 문제 0']);
    });

    await test.step('"처음 화면으로", then "그만하기": the menu, no download, no game started', async () => {
      await settle(page);
      await answerWithEnter(page);
      for (let q = 2; q <= 5; q++) await answerWithEnter(page);
      await expect(page.locator('#modal')).toBeVisible();
      await settle(page);
      // It asks first; the second press falls on the question, which rests, and does nothing.
      await doublePress(page.locator('#modal-secondary'));
      await expect(page.locator('#modal-title')).toHaveText('게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.');
      await settle(page);
      // The moment the menu appears, its download button is pressed too.
      await page.evaluate(() => {
        const menu = document.getElementById('menu');
        const observer = new MutationObserver(() => {
          if (menu.hidden) return;
          observer.disconnect();
          document.getElementById('download').click();
        });
        observer.observe(menu, { attributes: true });
      });
      await doublePress(page.locator('#modal-secondary'));
      await expect(page.locator('#menu')).toBeVisible();
      await expect(page.locator('#modal')).toBeHidden();
      expect(downloads).toEqual([]);
      expect((await lastState(page)).menuVisible).toBe(true);
      // Half a second on, the button works.
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
      expect(download.suggestedFilename()).toMatch(/^보랄미-기록-\d{4}-\d\d-\d\d\.csv$/);
    });
  });

  test('the guide opens with the key I on the canvas or the menu button, and leaves again', async ({ page }) => {
    await openGame(page);
    const modal = page.locator('#modal');

    await page.locator('#canvas').focus();
    await page.keyboard.press('i');
    await expect(modal).toBeVisible();
    await settle(page);
    await expect(page.locator('#modal-kicker')).toHaveText('게임 안내');
    await expect(page.locator('#modal-title')).toHaveText('게임 안내');
    await expect(page.locator('#modal-lines li')).toHaveCount(0);
    await expect(page.locator('#modal-secondary')).toBeHidden();
    // The guide's text comes from the game's text table with the dialog: two
    // headed sections, larger than their lines, and the notes, linked by name.
    const { guideLines: guide, guideKeyLines: keyLines } = await lastState(page);
    const headings = ['이렇게 합니다', '이 게임이 돕는 것'];
    await expect(page.locator('#modal-guide h2')).toHaveText(headings);
    await expect(page.locator('#modal-guide p')).toHaveText(guide.filter((line) => line !== '' && !headings.includes(line)));
    const size = (sel) => page.locator(sel).first().evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    expect(await size('#modal-guide h2')).toBeGreaterThan(await size('#modal-guide p'));
    // With a keyboard the lines about keys show (a touch screen hides them: see access.spec.js).
    expect(keyLines.length).toBeGreaterThan(0);
    await expect(page.locator('#modal-guide .keys-only')).toHaveText(keyLines.map((i) => guide[i]));
    await expect(page.locator('#modal-guide .keys-only').first()).toBeVisible();
    await expect(page.locator('#modal-guide a')).toHaveText('참고 연구 글');
    await expect(page.locator('#modal-guide a')).toHaveAttribute('href', 'research.html');
    await page.keyboard.press('Escape');
    await expect(page.locator('#menu')).toBeVisible();
    await expect(modal).toBeHidden();

    await settle(page);
    await page.locator('#guide').click();
    await expect(modal).toBeVisible();
    await settle(page);
    await page.locator('#modal-primary').click();
    await expect(page.locator('#menu')).toBeVisible();
    expect((await lastState(page)).menuVisible).toBe(true);
  });
});

// The page decides nothing about the game: Escape on a dialog goes to the game
// as its key (here the game, in its menu behind a final result the test
// shows, takes none), and the dialog's focused button sends its action.
test('keys on a dialog go to the game as they are, and its button sends its action', async ({ page }) => {
  await openGame(page);
  await page.evaluate(() => {
    const ui = window.__tavunGameUi;
    const consume = ui.consumeAction;
    window.__taken = [];
    ui.consumeAction = function () {
      const action = consume.call(this);
      if (action !== null) window.__taken.push(action);
      return action;
    };
  });
  // The final result as the game describes it (reaching it takes a hundred answers).
  const final = { ...(await lastState(page)), menuVisible: false, modalVisible: true, blockPointer: true,
    modalKicker: 'COMPLETE', modalKickerText: '최종 결과', modalTitle: '모든 단계를 마쳤습니다', modalTitleText: '모든 단계를 마쳤습니다',
    modalBody: '메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.', modalBodyText: '‘처음 화면으로’를 누르면 처음부터 다시 할 수 있습니다.',
    modalLines: ['100문제 가운데 87문제를 맞혔습니다.'], primaryAction: 'menu', primaryLabel: '메인으로', primaryLabelText: '처음 화면으로' };
  await page.evaluate((text) => window.__tavunGameUi.setState(text), JSON.stringify(final));
  await expect(page.locator('#modal-kicker')).toHaveText('최종 결과');
  await expect(page.locator('#modal-primary')).toBeFocused();
  await settle(page);
  await page.keyboard.press('Escape');
  await expect.poll(() => page.evaluate(() => window.__taken)).toEqual(['key Escape']);
  await frames(page, 5);
  await expect(page.locator('#modal')).toBeVisible();  // the game, in its menu, took no key

  await page.keyboard.press('Enter');  // the focused button goes back to the menu
  await expect.poll(() => page.evaluate(() => window.__taken)).toEqual(['key Escape', 'menu']);
});

// A game-UI object that is null or undefined is no object: nothing is handed
// to it, and the real one set later gets the start menu at the next frame.
test('a page object that is null or undefined at first, then set, gets the start menu', async ({ context }) => {
  for (const missing of ['null', 'undefined']) {
    await test.step(missing, async () => {
      const page = await context.newPage();
      await recordStates(page, missing);
      await page.goto(process.env.BORALMI_WEB_URL);
      await expect.poll(() => canvasPixel(page, 5, 5)).toEqual(COLORS.background);  // the game runs
      await frames(page, 30);
      expect(await page.evaluate(() => window.__states)).toEqual([]);
      await page.evaluate(() => { window.__held = false; });
      await expect.poll(() => page.evaluate(() => window.__states.length)).toBe(1);
      await startMenuPayloadOnce(page);
      await page.close();
    });
  }
});

test('without the page objects the game still runs on its canvas alone', async ({ page }) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openGame(page);
  await page.evaluate(() => {
    delete window.__tavunGameUi;
    delete window.__tavunCanvasMetrics;
  });
  await page.locator('#canvas').focus();
  await page.keyboard.press('Space');
  // The board and the first option's frame appear on the canvas.
  await expect.poll(() => canvasPixel(page, 170, 292)).toEqual(COLORS.white);
  expect(await canvasPixel(page, 161, 433)).toEqual(COLORS.optionBorder);
  expect(errors).toEqual([]);
});
