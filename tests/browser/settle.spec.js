// The page is laid out once: from the navigation until the game's first state
// is on show, nothing on the page moves (cumulative layout shift 0), on phones
// and tablets either way round and on desktop windows.
const { test, expect } = require('@playwright/test');
const { openGame, frames } = require('./helpers');

test.describe.configure({ mode: 'parallel' });

const SHAPES = [
  { name: 'phone upright', width: 390, height: 844, touch: true },
  { name: 'phone on its side', width: 844, height: 390, touch: true },
  { name: 'tablet upright', width: 768, height: 1024, touch: true },
  { name: 'tablet on its side', width: 1024, height: 768, touch: true },
  { name: 'desktop window', width: 1280, height: 720, touch: false },
  { name: 'large desktop window', width: 1440, height: 900, touch: false },
];

for (const shape of SHAPES) {
  test(`${shape.name} (${shape.width} x ${shape.height}): nothing moves until the first state shows`, async ({ browser }) => {
    const context = await browser.newContext({
      viewport: { width: shape.width, height: shape.height }, hasTouch: shape.touch, isMobile: shape.touch,
    });
    const page = await context.newPage();
    // Every layout shift from the navigation on, with what moved.
    await page.addInitScript(() => {
      window.__shifts = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          window.__shifts.push({
            value: e.value,
            moved: e.sources.map((s) => {
              const n = s.node;
              const name = !n ? '?' : n.nodeType === 3 ? `text "${n.textContent}"` : `${n.nodeName}#${n.id}.${n.className}`;
              return `${name} ${JSON.stringify(s.previousRect)} -> ${JSON.stringify(s.currentRect)}`;
            }),
          });
        }
      }).observe({ type: 'layout-shift', buffered: true });
    });
    await openGame(page);  // returns once the first state is handed over
    await expect(page.locator('#frame')).toHaveClass(/\bready\b/);
    await expect(page.locator('#start')).toBeEnabled();
    await page.evaluate(() => document.fonts.ready);
    await frames(page, 10);

    const shifts = await page.evaluate(() => window.__shifts);
    const total = shifts.reduce((sum, s) => sum + s.value, 0);
    expect(total, JSON.stringify(shifts, null, 1)).toBe(0);
    // The menu as it now stands is what the first paint laid out: its panel is
    // as high as the screen lets it.
    const panel = await page.locator('#menu .panel').boundingBox();
    expect(Math.abs(panel.height - (await page.locator('#frame').boundingBox()).height + 16)).toBeLessThanOrEqual(1);
    await context.close();
  });
}

test('the page describes itself in Korean to search engines and link previews', async ({ page }) => {
  await openGame(page);
  const description = await page.locator('meta[name="description"]').getAttribute('content');
  expect(description).toMatch(/^보랄미는 .*[가-힣].*\.$/);
  expect(description.length).toBeGreaterThan(40);
  expect(description.length).toBeLessThan(160);
});
