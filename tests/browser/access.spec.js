// The page by keyboard alone and for screen readers: where the focus goes and
// stays, what the question screen exposes, and axe-core on every screen.
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  openGame, lastState, settle, startGame, inFeedback, goOn, blocksOf, blockLocator, standInSpeech, PLACES,
} = require('./helpers');

const AXE = path.join(__dirname, '..', '..', 'node_modules', 'axe-core', 'axe.min.js');

// The id (or tag and text) of the focused element, and whether it shows.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const name = el.id ? `#${el.id}` : `${el.localName}:${el.textContent}`;
    return { name, visible: el.getClientRects().length > 0 && !el.closest('[hidden]') };
  });
}

// The focus stops of `count` presses of Tab (Shift+Tab with `back`).
async function tabStops(page, count, back = false) {
  const stops = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    stops.push(await focused(page));
  }
  return stops;
}

const question = (page) => blockLocator(page, 'question');
const option = (page, text) => page.locator('#blocks').getByRole('button', { name: text, exact: true });

test('keyboard alone: the start button, a level answered with the arrows and Enter, the guide scrolled by keys', async ({ page }) => {
  await openGame(page);
  await expect(page.locator('#start')).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.locator('#hud-left')).toContainText('5문제 중 첫 번째');
  await settle(page);

  for (let n = 1; n <= 5; n++) {
    await expect(page.locator('#hud-left')).toContainText(`5문제 중 ${PLACES[n - 1]} 번째`);
    const s = await lastState(page);
    // A new question: its heading has the focus, the ring is on the first option.
    await expect(question(page)).toHaveText(blocksOf(s, 'question')[0].text);
    await expect(question(page)).toHaveJSProperty('localName', 'h1');
    await expect(question(page)).toBeFocused();
    const options = blocksOf(s, 'option').map((b) => b.text);
    expect(options).toHaveLength(4);
    await expect(page.locator('#blocks').getByRole('button')).toHaveText(options);
    // The focus follows the ring: the option it moves to is the focused button.
    // Each key is waited out: the game takes one a frame, and the ring passes
    // the third option on the way to it.
    const moves = n % 2 ? ['ArrowDown', 'ArrowDown'] : ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp'];
    let ring = 0;
    for (const key of moves) {
      await page.keyboard.press(key);
      ring += key === 'ArrowDown' ? 1 : -1;
      await expect.poll(async () => (await lastState(page)).focusIndex).toBe(ring);
      await expect(option(page, options[ring])).toBeFocused();
    }
    expect(ring).toBe(2);
    await page.keyboard.press('Enter');
    await expect.poll(() => inFeedback(page)).toBe(true);
    // The message is announced once, by the live region; the blocks are not live.
    await expect(page.locator('#toast')).toHaveText((await lastState(page)).toastText);
    expect(await page.locator('[aria-live]').count()).toBe(1);
    await expect(option(page, options[2])).toBeFocused();
    // The mark's word on the option is said with it.
    await expect(option(page, options[2])).toHaveAccessibleDescription(/^(정답|고른 답)$/);
    await goOn(page);  // Enter on the focused option ends a wrong answer's feedback
  }
  await expect(page.locator('#modal')).toBeVisible();
  await expect(page.locator('#modal-primary')).toBeFocused();
  await settle(page);
  await page.keyboard.press('Tab');
  await expect(page.locator('#modal-secondary')).toBeFocused();
  await page.keyboard.press('Enter');  // "처음 화면으로" asks first, 계속하기 ringed
  await expect(page.locator('#modal-title')).toHaveText('게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.');
  await expect(page.locator('#modal-body')).toHaveText('그만하면 다음에는 1단계부터 다시 시작합니다.');
  await expect(page.locator('#modal-primary')).toBeFocused();
  await settle(page);
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#modal-secondary')).toBeFocused();
  await page.keyboard.press('Enter');  // 그만하기
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#start')).toBeFocused();
  await settle(page);

  await page.keyboard.press('Tab');
  await expect(page.locator('#guide')).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.locator('#modal-guide')).toBeVisible();
  await expect(page.locator('#modal-primary')).toBeFocused();
  await settle(page);
  const guide = page.locator('#modal-guide');
  const top = () => guide.evaluate((g) => g.scrollTop);
  const bottom = () => guide.evaluate((g) => g.scrollHeight - g.clientHeight);
  expect(await bottom()).toBeGreaterThan(100);  // the guide's text is longer than its box
  await page.keyboard.press('ArrowDown');
  const line = await top();
  expect(line).toBeGreaterThan(10);
  await page.keyboard.press('PageDown');
  expect(await top()).toBeGreaterThan(line * 3);
  await page.keyboard.press('End');
  expect(await top()).toBeCloseTo(await bottom(), -1);
  await page.keyboard.press('PageUp');
  expect(await top()).toBeLessThan(await bottom());
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Home');
  expect(await top()).toBe(0);
  await expect(page.locator('#modal-primary')).toBeFocused();  // the keys scrolled, the focus stayed
  await page.keyboard.press('Escape');
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#start')).toBeFocused();
});

test('Tab visits only what shows: the menu\'s controls, the option under the ring, and a dialog\'s controls round and round', async ({ page }) => {
  await openGame(page);
  await expect(page.locator('#start')).toBeFocused();
  // The menu: its other seven buttons, then out of the page and round to the
  // start button, never the canvas behind the menu (nor the hidden file input).
  const menu = await tabStops(page, 9);
  expect(menu.slice(0, 7).map((st) => st.name))
    .toEqual(['#guide', '#progress', '#players', '#download', '#download-answers', '#download-all', '#load-logs']);
  for (const stop of menu) expect(stop.name.startsWith('body') || (stop.visible && stop.name !== '#canvas')).toBe(true);
  expect(menu.map((st) => st.name)).toContain('#start');

  await page.locator('#start').focus();
  await settle(page);
  await page.keyboard.press('Enter');
  await expect(question(page)).toBeFocused();
  await settle(page);
  // The question screen: one stop, the option under the ring.
  const s = await lastState(page);
  await page.keyboard.press('Tab');
  await expect(option(page, blocksOf(s, 'option')[0].text)).toBeFocused();
  // The focused option hands Escape to the game, which asks whether to stop:
  // its dialog takes the focus on "계속하기", and Tab goes round its two buttons.
  await page.keyboard.press('Escape');
  await expect(page.locator('#modal-primary')).toBeFocused();
  await expect(page.locator('#modal-primary')).toHaveText('계속하기');
  const asked = await tabStops(page, 3);
  expect(asked.map((st) => st.name)).toEqual(['#modal-secondary', '#modal-primary', '#modal-secondary']);
  await settle(page);
  await page.keyboard.press('Enter');  // 그만하기
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#start')).toBeFocused();
  await settle(page);

  // The guide's dialog: its link and its button, in turn, either way round.
  await page.keyboard.press('i');
  await expect(page.locator('#modal-primary')).toBeFocused();
  const forth = await tabStops(page, 5);
  const back = await tabStops(page, 5, true);
  for (const stop of [...forth, ...back]) expect(stop.visible).toBe(true);
  expect(forth.map((st) => st.name)).toEqual(['a:참고 연구 글', '#modal-primary', 'a:참고 연구 글',
    '#modal-primary', 'a:참고 연구 글']);
  expect(back.map((st) => st.name)).toEqual(['#modal-primary', 'a:참고 연구 글', '#modal-primary',
    'a:참고 연구 글', '#modal-primary']);
});

// The arrows move the focus among the menu's buttons (시작하기, 게임 안내 and
// 지난 기록 in a row, 다른 사람 and 읽어 주기 under them) and between the stop
// question's two, left and right within a row, up and down to the nearest
// row, never past the last; Enter presses the one they reached.
test('the arrows move the focus in the menu and in the stop question, and Enter presses', async ({ page }) => {
  await standInSpeech(page);  // a Korean voice: the menu offers 읽어 주기 too
  await openGame(page);
  await expect(page.locator('#reading')).toBeVisible();
  await expect(page.locator('#start')).toBeFocused();
  const steps = [
    ['ArrowRight', '#guide'], ['ArrowRight', '#progress'], ['ArrowRight', '#progress'],
    ['ArrowDown', '#reading'], ['ArrowLeft', '#players'], ['ArrowLeft', '#players'],
    ['ArrowUp', '#start'], ['ArrowUp', '#start'], ['ArrowDown', '#players'], ['ArrowRight', '#reading'],
    ['ArrowUp', '#progress'], ['ArrowLeft', '#guide'], ['ArrowLeft', '#start'],
  ];
  for (const [key, id] of steps) {
    await page.keyboard.press(key);
    await expect(page.locator(id), `${key} to ${id}`).toBeFocused();
  }
  await settle(page);
  await page.keyboard.press('Enter');
  await expect(question(page)).toBeFocused();
  await settle(page);

  await page.keyboard.press('Escape');
  await expect(page.locator('#modal-title')).toHaveText('게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.');
  await expect(page.locator('#modal-primary')).toBeFocused();
  for (const [key, id] of [['ArrowRight', '#modal-secondary'], ['ArrowRight', '#modal-secondary'],
    ['ArrowDown', '#modal-secondary'], ['ArrowLeft', '#modal-primary'], ['ArrowLeft', '#modal-primary'],
    ['ArrowRight', '#modal-secondary']]) {
    await page.keyboard.press(key);
    await expect(page.locator(id), `${key} to ${id}`).toBeFocused();
  }
  await settle(page);
  await page.keyboard.press('Enter');  // 그만하기
  await expect(page.locator('#menu')).toBeVisible();
  await expect(page.locator('#start')).toBeFocused();
});

// axe-core on every screen of the page: no violation of any rule it runs.
test('axe-core finds nothing on the menu, a question, the feedback, each dialog and the past games', async ({ page }) => {
  await openGame(page);
  await page.addScriptTag({ path: AXE });
  const audit = async () => {
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    expect(result.passes.length).toBeGreaterThan(20);  // the rules ran on the screen
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  };
  const screens = [
    ['menu', async () => expect(page.locator('#start')).toBeEnabled()],
    ['guide', async () => {
      await page.keyboard.press('i');
      await expect(page.locator('#modal-guide')).toBeVisible();
    }],
    ['question', async () => {
      await settle(page);
      await page.keyboard.press('Escape');
      await expect(page.locator('#menu')).toBeVisible();
      await settle(page);
      await startGame(page);
    }],
    ['feedback', async () => {
      await page.keyboard.press('Enter');
      await expect.poll(() => inFeedback(page)).toBe(true);
    }],
    ['stop question', async () => {
      await goOn(page);
      await page.keyboard.press('Escape');
      await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
      await settle(page);
      await page.keyboard.press('Escape');
      await expect(page.locator('#modal')).toBeHidden();
      await settle(page);
      await page.locator('#stop').click();
      await expect(page.locator('#modal-primary')).toBeFocused();
    }],
    ['level result', async () => {
      await settle(page);
      await page.locator('#modal-primary').click();
      await expect(page.locator('#modal')).toBeHidden();
      await goOn(page);
      await finishLevelFrom(page);
    }],
    ['past games', async () => {
      await settle(page);
      await page.locator('#modal-secondary').click();  // 처음 화면으로: asks, then 그만하기
      await expect(page.locator('#modal-secondary')).toHaveText('그만하기');
      await settle(page);
      await page.locator('#modal-secondary').click();
      await expect(page.locator('#menu')).toBeVisible();
      await settle(page);
      await page.locator('#progress').click();
      await expect(page.locator('#modal-progress li').first()).toBeVisible();
    }],
    ['final result', async () => {
      const final = { ...(await lastState(page)), modalKicker: 'COMPLETE', modalKickerText: '최종 결과', modalTitle: '모든 단계를 마쳤습니다',
        modalTitleText: '모든 단계를 마쳤습니다', modalBody: '메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.',
        modalBodyText: '‘처음 화면으로’를 누르면 처음부터 다시 할 수 있습니다.', modalKeysText: '스페이스바나 엔터 키를 눌러도 됩니다.',
        modalLines: ['100문제 가운데 87문제를 맞혔습니다.'], primaryAction: 'menu', primaryLabel: '메인으로',
        primaryLabelText: '처음 화면으로', secondaryAction: '', secondaryLabel: '', secondaryLabelText: '' };
      delete final.progress;
      await page.evaluate((text) => window.__tavunGameUi.setState(text), JSON.stringify(final));
      await expect(page.locator('#modal-title')).toHaveText('모든 단계를 마쳤습니다');
    }],
  ];
  for (const [name, reach] of screens) {
    await test.step(name, async () => {
      await reach();
      await expect(page.locator('h1:visible')).toHaveCount(1);
      expect(await audit()).toEqual([]);
    });
  }
});

// Answers the rest of the level with Enter: the level result opens.
async function finishLevelFrom(page) {
  while (await page.locator('#modal').isHidden()) {
    await page.keyboard.press('Enter');
    await expect.poll(() => inFeedback(page)).toBe(true);
    await goOn(page);
  }
  await expect(page.locator('#modal-primary')).toBeFocused();
}
