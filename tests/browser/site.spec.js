// The site as a player meets it: what a first visit costs, the loading state and
// a program that cannot load, play without a network after one visit, a new
// build at the next visit, the words on a touch screen, and the research notes.
const { test, expect } = require('@playwright/test');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('../../scripts/serve-web');
const { siteDir } = require('./global-setup');
const { watchNetwork } = require('./network');
const { recordStates, startGame, answerWithEnter, leaveGame, frames, holdProgram } = require('./helpers');

const ROOT = path.resolve(__dirname, '..', '..');
const LOADING = '불러오는 중입니다…';

test('a first visit up to the first question moves at most 400 KB in at most 10 requests', async ({ browser }) => {
  const context = await browser.newContext({ serviceWorkers: 'allow' });
  const page = await context.newPage();
  const network = await watchNetwork(page);
  await recordStates(page);  // the states say how long a screen rests
  await page.goto(process.env.BORALMI_WEB_URL);
  await page.waitForFunction(() => window.__states.length > 0);
  await startGame(page);
  await page.evaluate(() => document.fonts.ready);
  await frames(page, 30);
  const requests = network.requests();
  const summary = requests.map((r) => `${r.status} ${r.bytes} ${r.encoding} ${new URL(r.url).pathname}`).join('\n');
  expect(requests.length, summary).toBeLessThanOrEqual(10);
  expect(network.bytes(), summary).toBeLessThanOrEqual(400_000);
  expect(requests.every((r) => r.status === 200), summary).toBe(true);
  // The program and the face came compressed or as WOFF2.
  expect(requests.filter((r) => /\.(wasm|js)$/.test(new URL(r.url).pathname)).map((r) => r.encoding))
    .toEqual(['br', 'br', 'br']);
  await context.close();
});

test.describe('loading', () => {
  test('the menu says it is loading, with its buttons off, until the game can start', async ({ page }) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const release = await holdProgram(page);
    await recordStates(page);
    await page.goto(process.env.BORALMI_WEB_URL);
    await expect(page.locator('#log-status')).toHaveText(LOADING);
    await expect(page.locator('#start')).toBeDisabled();
    await expect(page.locator('#guide')).toBeDisabled();
    await frames(page, 30);
    await expect(page.locator('#start')).toBeDisabled();
    // A window that changes shape while the program still loads (a phone's
    // viewport settling) must not break the start.
    await page.waitForFunction(() => typeof window.Module._boralmi_wake === 'function');
    await page.setViewportSize({ width: 844, height: 390 });
    await frames(page, 5);
    release();
    await expect(page.locator('#start')).toBeEnabled();
    await expect(page.locator('#log-status')).not.toHaveText(LOADING);
    await startGame(page);
    expect(errors).toEqual([]);
  });

  for (const [what, pattern, answer] of [
    ['the program script is not found', /boralmi\.js/, (route) => route.fulfill({ status: 404, body: '' })],
    ['the network drops the program script', /boralmi\.js/, (route) => route.abort('internetdisconnected')],
    ['the network drops the program file', /boralmi\.wasm/, (route) => route.abort('internetdisconnected')],
  ]) {
    test(`a clear message when ${what}`, async ({ page }) => {
      await page.route(pattern, answer);
      await page.goto(process.env.BORALMI_WEB_URL);
      await expect(page.locator('#log-status')).toHaveText(/^게임을 불러오지 못했습니다\. /);
      await expect(page.locator('#reload')).toBeVisible();
      // The reload button is whole inside the menu's panel, not cut off at its foot.
      const [reload, panel] = await Promise.all(['#reload', '#menu .panel'].map((s) => page.locator(s).boundingBox()));
      expect(reload.y + reload.height).toBeLessThanOrEqual(panel.y + panel.height);
      await expect(page.locator('#start')).toBeDisabled();
      await page.unroute(pattern);
      await page.locator('#reload').click();  // the network is back: this time it loads
      await expect(page.locator('#start')).toBeEnabled();
      await expect(page.locator('#reload')).toBeHidden();
    });
  }
});

// A site served by a server of the test's own, which the test stops.
async function ownServer(root) {
  return serve({ root });
}

// Waits until the site's service worker controls the page and keeps every file of the build.
async function waitForWorker(page, site) {
  const settled = () => page.evaluate(async ({ version, files }) => {
    const registration = await navigator.serviceWorker.getRegistration();
    const active = registration && registration.active && registration.active.state === 'activated' &&
      !registration.installing && !registration.waiting && navigator.serviceWorker.controller !== null;
    const keys = await caches.keys();
    if (!active || keys.length !== 1 || keys[0] !== `boralmi-${version}`) return false;
    return (await (await caches.open(keys[0])).keys()).length === files.length;
  }, site);
  await expect.poll(settled, { timeout: 20_000 }).toBe(true);
}

// The build's version and the files its service worker keeps, as the site's sw.js names them.
function siteOf(root) {
  const first = fs.readFileSync(path.join(root, 'sw.js'), 'utf8').split('\n')[0];
  return JSON.parse(first.replace(/^const SITE = /, '').replace(/;$/, ''));
}

test.describe('offline', () => {
  test.use({ serviceWorkers: 'allow' });

  test('after one visit the game installs, and loads, plays and logs with the server stopped', async ({ page, context }) => {
    const server = await ownServer(siteDir());
    await recordStates(page);
    await page.goto(server.url);
    await waitForWorker(page, siteOf(siteDir()));
    // Installable as an app, but for the test browser's private profile.
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    expect(manifest.errors).toEqual([]);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    expect(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito')).toEqual([]);
    await server.close();

    await page.reload();
    await startGame(page);
    await page.locator('#canvas').focus();
    await answerWithEnter(page);
    await leaveGame(page);  // the game in progress ends "stopped"
    await page.waitForFunction(() => window.__tavunSessionLog.pending === 0);
    const rows = (await page.evaluate(() => window.__tavunSessionLog.read())).trimEnd().split('\r\n');
    expect(rows).toHaveLength(2);
    expect(rows[1].split(',')[1]).toBe('stopped');

    const notes = await context.newPage();
    await notes.goto(new URL('research.html', server.url).href);
    await expect(notes.locator('h1')).toHaveText('보랄미 참고 연구');
  });

  test('build A visited, build B published: the next visit shows B, and B is kept offline', async ({ page }) => {
    test.setTimeout(120_000);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'boralmi-update-'));
    const served = path.join(work, 'served');
    const webB = path.join(work, 'web');
    try {
      fs.cpSync(siteDir(), served, { recursive: true });
      // Build B: the same program, the page's title worded anew.
      fs.cpSync(path.join(ROOT, 'web'), webB, { recursive: true });
      const index = path.join(webB, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>보랄미</title>', '<title>보랄미!</title>'));
      execFileSync(path.join(ROOT, 'scripts', 'make-site'), ['--program', served, '--web', webB,
                                                           '--out', path.join(work, 'b')]);
      const siteA = siteOf(served);
      const siteB = siteOf(path.join(work, 'b'));
      expect(siteB.version).not.toBe(siteA.version);

      const server = await ownServer(served);
      await recordStates(page);  // the states say how long a screen rests
      await page.goto(server.url);
      await expect(page).toHaveTitle('보랄미');
      await waitForWorker(page, siteA);

      fs.rmSync(served, { recursive: true });
      fs.renameSync(path.join(work, 'b'), served);
      await page.goto(server.url);
      await expect(page).toHaveTitle('보랄미!');
      await expect(page.locator('#start')).toBeEnabled();
      await waitForWorker(page, siteB);

      await server.close();
      await page.reload();
      await expect(page).toHaveTitle('보랄미!');
      await page.waitForFunction(() => window.__states.length > 0);
      await startGame(page);
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});

// Words that name a key, which a touch screen never shows.
const KEY_NAMES = /키|Esc|스페이스바|엔터/;

test.describe('words for every hand', () => {
  test('on a touch screen the guide button names no key and the key hint is gone', async ({ browser }) => {
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.goto(process.env.BORALMI_WEB_URL);
    expect(await page.evaluate(() => matchMedia('(hover: none) and (pointer: coarse)').matches)).toBe(true);
    await expect(page.locator('#guide')).toHaveText('게임 안내', { useInnerText: true });
    await expect(page.locator('#guide')).toHaveAccessibleName('게임 안내');
    await expect(page.locator('#guide-hint')).toBeHidden();

    await page.locator('#guide').tap();
    await expect(page.locator('#modal-kicker')).toHaveText('게임 안내');
    // The guide's sentence names its button by the button's own label, and
    // nothing in the dialog names a key.
    const label = await page.locator('#modal-primary').textContent();
    await expect(page.locator('#modal-body')).toContainText(`‘${label}’`);
    expect(await page.locator('#modal').innerText()).not.toMatch(KEY_NAMES);
    await expect(page.locator('#modal-guide h2').first()).toBeVisible();
    await context.close();
  });

});

test('the research notes open from the guide in a new tab, as UTF-8 HTML', async ({ page, context }) => {
  await page.goto(process.env.BORALMI_WEB_URL);
  await page.locator('#guide').click();
  const link = page.locator('#modal-guide a');
  await expect(link).toHaveText('참고 연구 글');
  const responses = [];
  context.on('response', (r) => { if (new URL(r.url()).pathname.endsWith('/research.html')) responses.push(r); });
  const [notes] = await Promise.all([context.waitForEvent('page'), link.click()]);
  await notes.waitForLoadState();
  expect(responses.map((r) => r.headers()['content-type'])).toEqual(['text/html; charset=utf-8']);
  expect(await notes.evaluate(() => document.characterSet)).toBe('UTF-8');
  await expect(notes.locator('h1')).toHaveText('보랄미 참고 연구');
  await expect(notes.locator('h2').first()).toHaveText('값을 견주는 힘은 왜 중요한가요');
  await expect(notes.locator('a[href^="https://doi.org/"]')).toHaveCount(13);
  // The game stays where it was, in its own tab.
  await expect(page.locator('#modal')).toBeVisible();
});
