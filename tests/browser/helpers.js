// Shared steps of the browser tests: open the page with every setState call
// recorded, start a game, answer questions.
const { expect } = require('@playwright/test');

// The logical screen of the browser build.
const LOGICAL = { width: 1440, height: 900 };

// Records each text handed to __tavunGameUi.setState in window.__states from
// the page's next load on. With `missing` ('null' or 'undefined') the page's
// object reads as that value until the test sets window.__held to false.
async function recordStates(page, missing = null) {
  await page.addInitScript((kind) => {
    window.__states = [];
    window.__held = kind !== null;
    let ui;
    Object.defineProperty(window, '__tavunGameUi', {
      configurable: true,
      get: () => (window.__held ? (kind === 'null' ? null : undefined) : ui),
      set(value) {
        const setState = value.setState;
        value.setState = function (text) {
          window.__states.push(text);
          return setState.call(this, text);
        };
        ui = value;
      },
    });
  }, missing);
}

// Opens the page with its states recorded (recordStates) and fails any request
// that leaves the test server.
async function openGame(page) {
  const base = process.env.BORALMI_WEB_URL;
  const outside = [];
  await page.route('**/*', (route) => {
    if (route.request().url().startsWith(base)) return route.continue();
    outside.push(route.request().url());
    return route.abort();
  });
  await recordStates(page);
  await page.goto(base);
  await page.waitForFunction(() => window.__states.length > 0);
  return { outside };
}

async function lastState(page) {
  return JSON.parse(await page.evaluate(() => window.__states[window.__states.length - 1]));
}

// Waits out the rest after a change of screen in which presses and keys do
// nothing, as the game's state gives it (restMs): a fifth longer than that on
// the clock (the page's controls count from when they appeared), and half as
// many display frames again as the game counts in it (it counts frames, which
// a busy machine stretches).
async function settle(page) {
  await page.waitForFunction(() => window.__states && window.__states.length > 0);  // a reload starts a new list
  const { restMs } = await lastState(page);
  await Promise.all([frames(page, Math.ceil(restMs * 60 / 1000 * 1.5)), page.waitForTimeout(restMs * 1.2)]);
}

// The state's content blocks of one role ("question", "option", "message",
// "hint", "mark"), in their order.
const blocksOf = (state, role) => state.contentBlocks.filter((b) => b.role === role);

// The page's element for a block of `role` (and option `option`).
function blockLocator(page, role, option) {
  const which = option === undefined ? '' : `[data-option="${option}"]`;
  return page.locator(`#blocks [data-role="${role}"]${which}`);
}

// A question's place in its level as the top bar says it ("5문제 중 두 번째"): PLACES[0] is the first.
const PLACES = ['첫', '두', '세', '네', '다섯'];

// Starts a game from the menu, once its buttons take presses (half a second after it appears).
async function startGame(page) {
  await settle(page);
  await page.locator('#start').click();
  await expect(page.locator('#hud')).toBeVisible();
  await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
  await settle(page);
}

// Whether the game shows the feedback after an answer.
async function inFeedback(page) {
  return (await lastState(page)).toastText !== '';
}

// Ends the feedback: a right answer's ends by itself, a wrong one's at a press
// (Enter, on the focused canvas); then waits out the next screen's half second.
async function goOn(page) {
  for (let i = 0; i < 10 && await inFeedback(page); i++) {
    await settle(page);
    if (await inFeedback(page)) await page.keyboard.press('Enter');
  }
  await expect.poll(() => inFeedback(page)).toBe(false);
  await settle(page);
}

// Answers the current question with the focused option and goes on.
async function answerWithEnter(page) {
  await page.keyboard.press('Enter');
  await expect.poll(() => inFeedback(page)).toBe(true);
  await goOn(page);
}

// Answers all five questions of a level; the level result opens.
async function finishLevel(page) {
  for (let question = 1; question <= 5; question++) {
    await expect(page.locator('#hud-left')).toContainText(`5문제 중 ${PLACES[question - 1]} 번째`);
    await answerWithEnter(page);
  }
  await expect(page.locator('#modal')).toBeVisible();
}

// Leaves a game in play: Escape asks whether to stop, and the question's
// "그만하기" (pressed once its dialog takes presses) returns to the menu.
async function leaveGame(page) {
  await page.keyboard.press('Escape');
  await expect.poll(async () => (await lastState(page)).secondaryAction).toBe('end');
  await expect(page.locator('#modal-primary')).toBeFocused();
  await settle(page);
  await page.locator('#modal-secondary').click();
  await expect(page.locator('#menu')).toBeVisible();
}

// Leaves the game from its level result: "처음 화면으로" asks whether to stop,
// and the question's "그만하기" (each pressed once its dialog takes presses)
// returns to the menu.
async function leaveLevelResult(page) {
  await settle(page);
  await page.locator('#modal-secondary').click();
  await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
  await settle(page);
  await page.locator('#modal-secondary').click();
  await expect(page.locator('#menu')).toBeVisible();
}

const choice = (page, text) => page.locator('#modal-choices button', { hasText: text });

// Opens the players' list from the menu.
async function openPlayers(page) {
  await settle(page);
  await page.locator('#players').click();
  await expect(page.locator('#modal-title')).toHaveText('누가 하시나요?');
  await settle(page);
}

// Adds a player through the list and its form, then chooses them on the list,
// which shows again with the new name; the menu then names them.
async function addPlayer(page, name, code = '') {
  await openPlayers(page);
  await choice(page, '새 사람 추가').click();
  await expect(page.locator('#player-name')).toBeFocused();
  await settle(page);
  await page.locator('#player-name').fill(name);
  await page.locator('#player-code').fill(code);
  await page.keyboard.press('Enter');
  await expect(page.locator('#modal-lines')).toHaveText(`${name} 님을 목록에 넣었습니다. 하실 분의 이름을 누르세요.`);
  const added = page.locator('#modal-choices button.player', { hasText: name });
  await expect(added).toBeFocused();
  await settle(page);
  await added.click();
  await expect(page.locator('#menu-player')).toHaveText(`${name} 님`);
}

// Holds the program's wasm file back until the returned function is called:
// the page as a slow network leaves it before the program runs. With
// { face: true } the page's face files are held back with it.
async function holdProgram(page, { face = false } = {}) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route(face ? /boralmi\.wasm|fonts\/boralmi-gothic-/ : /boralmi\.wasm/, async (route) => {
    await held;
    await route.continue();
  });
  return release;
}

// A speechSynthesis with one voice of `lang` that records each utterance and
// each cancel in window.__speech. An utterance ends after 200 ms, or never
// when `endless`. With `late`, the voice arrives only at window.__voicesArrive().
async function standInSpeech(page, options = {}) {
  await page.addInitScript(({ lang = 'ko-KR', late = false, endless = false }) => {
    const log = (window.__speech = []);
    const voice = { name: 'Stand-in', lang, localService: true, default: true, voiceURI: 'stand-in' };
    let arrived = !late;
    const changed = [];
    let current = null;
    const synth = {
      getVoices: () => (arrived ? [voice] : []),
      speak(u) {
        log.push({ text: u.text, lang: u.lang, rate: u.rate, voice: u.voice && u.voice.name });
        current = u;
        if (endless) return;
        setTimeout(() => {
          if (current !== u) return;
          current = null;
          if (u.onend) u.onend({});
        }, 200);
      },
      cancel() {
        log.push({ cancel: true });
        const u = current;
        current = null;
        if (u && u.onerror) setTimeout(() => u.onerror({ error: 'canceled' }), 0);
      },
      addEventListener(type, fn) {
        if (type === 'voiceschanged') changed.push(fn);
      },
    };
    window.__voicesArrive = () => {
      arrived = true;
      changed.forEach((fn) => fn());
    };
    Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
    window.SpeechSynthesisUtterance = class {
      constructor(text) {
        this.text = text;
      }
    };
  }, options);
}

// Lets the page run `count` display frames.
async function frames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    let seen = 0;
    const step = () => (++seen >= n ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

// RGB of a canvas pixel in logical coordinates, read back from the canvas itself.
async function canvasPixel(page, x, y) {
  return page.evaluate(([px, py]) => {
    const data = document.getElementById('canvas').getContext('2d').getImageData(px, py, 1, 1).data;
    return [data[0], data[1], data[2]];
  }, [x, y]);
}

// How many canvas pixels of a logical rectangle have the colour [r, g, b].
async function canvasCount(page, { x, y, w, h }, colour) {
  return page.evaluate(([rect, rgb]) => {
    const data = document.getElementById('canvas').getContext('2d').getImageData(rect.x, rect.y, rect.w, rect.h).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) n += data[i] === rgb[0] && data[i + 1] === rgb[1] && data[i + 2] === rgb[2];
    return n;
  }, [{ x, y, w, h }, colour]);
}

module.exports = {
  LOGICAL, recordStates, openGame, lastState, settle, startGame, inFeedback, goOn, answerWithEnter, finishLevel,
  leaveGame, leaveLevelResult, canvasPixel, canvasCount, frames, blocksOf, blockLocator, holdProgram, choice, openPlayers, addPlayer,
  standInSpeech, PLACES,
};
