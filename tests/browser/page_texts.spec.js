// The built page carries its own texts from the game's text table
// (scripts/make-site writes them in), so its menu has its words before the
// program runs: the same words the program's first state hands over.
const { test, expect } = require('@playwright/test');
const { recordStates, holdProgram } = require('./helpers');

// Every element's text by the key it names in data-text, and every label by data-text-label.
const pageWords = () => {
  const words = {};
  document.querySelectorAll('[data-text]').forEach((el) => { words[el.dataset.text] = el.textContent; });
  document.querySelectorAll('[data-text-label]').forEach((el) => {
    words[el.dataset.textLabel] = el.getAttribute('aria-label');
  });
  return words;
};

test('the menu has the words of the first state before the program runs', async ({ page }) => {
  const release = await holdProgram(page);
  await recordStates(page);
  await page.goto(process.env.BORALMI_WEB_URL);
  const before = await page.evaluate(pageWords);
  await expect(page.locator('#start')).toBeDisabled();
  release();
  await page.waitForFunction(() => window.__states.length > 0);
  const { texts } = JSON.parse(await page.evaluate(() => window.__states[0]));

  const named = Object.keys(before);
  expect(named).toEqual(expect.arrayContaining(['title', 'page_start', 'page_canvas_label']));
  // Each element the page names a text for has it from the start, as the program words it.
  expect(before).toEqual(Object.fromEntries(named.map((key) => [key, texts[key]])));
  expect(named.every((key) => texts[key] !== '')).toBe(true);
  expect(await page.evaluate(pageWords)).toEqual(before);
});
