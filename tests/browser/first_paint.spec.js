// The menu as a slow network first shows it: its words at the first paint, in
// the face's first part that the style sheet carries, before the program and
// the face's files are fetched; and nothing on it moves when they arrive, when
// the log store answers and when the game's first state fills it in.
const { test, expect } = require('@playwright/test');
const { holdProgram, frames, addPlayer, openGame } = require('./helpers');

const LOADING = '불러오는 중입니다…';

// Every layout shift of the page, from its first paint on, in window.__shifts.
async function recordShifts(page) {
  await page.addInitScript(() => {
    window.__shifts = [];
    new PerformanceObserver((list) => {
      list.getEntries().forEach((e) => window.__shifts.push({
        value: e.value, nodes: e.sources.map((s) => (s.node ? s.node.id || s.node.className || s.node.nodeName : '')),
      }));
    }).observe({ type: 'layout-shift', buffered: true });
  });
}

// The place of everything in the menu's panel that takes space, by its path in
// the panel; of the log's status line, whose words change, where it begins.
const menuBoxes = () => {
  const boxes = {};
  const walk = (el, path) => {
    [...el.children].forEach((child, i) => {
      const at = `${path}/${child.id || child.localName}${child.id ? '' : i}`;
      const r = child.getBoundingClientRect();
      const box = child.id === 'log-status' ? [r.x, r.y, r.width] : [r.x, r.y, r.width, r.height];
      if (r.width > 0 || r.height > 0) boxes[at] = box.map((v) => Math.round(v * 10) / 10);
      walk(child, at);
    });
  };
  walk(document.querySelector('#menu .panel'), '');
  return boxes;
};

// Opens the page with the program and the face's files held back, until its words show.
async function openHeld(page) {
  await recordShifts(page);
  const release = await holdProgram(page, { face: true });
  await page.goto(process.env.BORALMI_WEB_URL, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.getElementById('frame').classList.contains('words'));
  await frames(page, 2);
  return release;
}

// Lets the program and the face in, and waits for the game's first state, every
// part of the face and the log store's word.
async function arrive(page, release) {
  release();
  await expect(page.locator('#start')).toBeEnabled();
  // (The third weight comes with the past games.)
  await page.waitForFunction(() => [...document.fonts].every((f) => f.weight === '700' || f.status === 'loaded'));
  await expect(page.locator('#log-status')).not.toHaveText(LOADING);
  await frames(page, 10);
}

for (const [what, options] of [
  ['a window', { viewport: { width: 1280, height: 720 } }],
  ['an upright phone', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }],
]) {
  test(`in ${what} the menu's words show before the program runs, and nothing moves when it comes`, async ({ browser }) => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const release = await openHeld(page);

    for (const id of ['menu-title', 'start', 'progress', 'download']) await expect(page.locator(`#${id}`)).toBeVisible();
    await expect(page.locator('.subtitle')).toBeVisible();
    await expect(page.locator('#log-status')).toHaveText(LOADING);
    await expect(page.locator('#start')).toBeDisabled();
    await expect(page.locator('#download')).toBeDisabled();
    const before = await page.evaluate(menuBoxes);

    await arrive(page, release);
    expect(await page.evaluate(menuBoxes)).toEqual(before);
    expect(await page.evaluate(() => window.__shifts)).toEqual([]);
    await context.close();
  });
}

test('a player who played last has their line from the first paint, named there once the face is in', async ({ page }) => {
  await openGame(page);
  await addPlayer(page, '김영희', 'P017');

  const release = await openHeld(page);
  await expect(page.locator('#menu-player')).toHaveText('김영희 님');
  await expect(page.locator('#menu-player')).toBeHidden();  // a name waits for the face's files
  const before = await page.evaluate(menuBoxes);
  expect(Object.keys(before)).toContain('/menu-player');
  await arrive(page, release);
  await expect(page.locator('#menu-player')).toBeVisible();
  expect(await page.evaluate(menuBoxes)).toEqual(before);
  expect(await page.evaluate(() => window.__shifts)).toEqual([]);
});

// What the page lays out before the program runs must not wait for the face's
// files: each character of it, in its weight, is in the face's first part.
test("every character the menu lays out before the program runs is in the face's first part of its weight", async ({ page }) => {
  const release = await openHeld(page);
  const { faces, texts } = await page.evaluate(() => {
    const points = (range) => range.split(',').flatMap((part) => {
      const [a, b] = part.trim().replace(/^U\+/i, '').split('-').map((h) => parseInt(h, 16));
      return Array.from({ length: (b || a) - a + 1 }, (_, i) => a + i);
    });
    const found = {};
    document.fonts.forEach((f) => {
      if (f.family.replace(/"/g, '') === 'Boralmi Gothic' && f.unicodeRange !== 'U+0-10FFFF') {
        found[f.weight] = points(f.unicodeRange);
      }
    });
    const laid = [];
    const walker = document.createTreeWalker(document.getElementById('menu'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (node.data.trim() === '' || el.getClientRects().length === 0) continue;  // laid out only
      laid.push({ text: node.data, weight: getComputedStyle(el).fontWeight, where: el.id || el.className });
    }
    const status = document.getElementById('log-status');
    laid.push({ text: status.dataset.failed, weight: getComputedStyle(status).fontWeight, where: 'data-failed' });
    return { faces: found, texts: laid };
  });
  release();
  expect(Object.keys(faces).sort()).toEqual(['400', '800']);
  const missing = texts.flatMap(({ text, weight, where }) => [...text]
    .filter((c) => !/\s/.test(c) && !(faces[weight] || []).includes(c.codePointAt(0)))
    .map((c) => `${c} (${weight}, ${where})`));
  expect(missing).toEqual([]);
  expect(texts.map((t) => t.where)).toEqual(expect.arrayContaining(['menu-title', 'subtitle', 'log-status', 'hint unseen']));
});
