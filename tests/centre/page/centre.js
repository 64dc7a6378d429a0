// The real boralmi-centre for the page's tests: started on a free loopback
// port with a fresh data folder and a password set through --set-password,
// and a scripted tablet that uses the device API as docs/CENTRE.md says.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..', '..');
const PROGRAM = process.env.BORALMI_CENTRE || path.join(ROOT, 'build', 'boralmi-centre');
const PASSWORD = 'centre password 1';

// The game's built site where there is one (for its face), else a page of its own.
function siteDir(data) {
  const built = process.env.BORALMI_WEB_DIR || path.join(ROOT, 'build-web');
  if (fs.existsSync(path.join(built, 'index.html'))) return built;
  const site = path.join(data, 'site');
  fs.mkdirSync(site, { recursive: true });
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>보랄미</title>');
  return site;
}

// The centre on `listen` with its data in `data`: {child, url, log()}.
async function runCentre(data, listen) {
  // Through setpriv, so that the centre ends with the test's process however that ends.
  const child = spawn('setpriv', ['--pdeathsig', 'SIGKILL', '--', PROGRAM, '--listen', listen, '--data', data,
    '--site', siteDir(data), '--page', path.join(ROOT, 'src', 'centre', 'page')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`boralmi-centre ended (${code}): ${log}`)));
  });
  return { child, url, log: () => log };
}

const ended = (child) => new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() :
  child.on('exit', resolve)));

async function startCentre() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'boralmi-centre-page-'));
  const set = spawnSync(PROGRAM, ['--data', data, '--set-password'], { input: `${PASSWORD}\n` });
  if (set.status !== 0) throw new Error(`--set-password failed: ${set.stderr}`);
  let run = await runCentre(data, '127.0.0.1:0');
  return {
    url: run.url,
    log: () => run.log(),
    // Killed at once, as a power cut would (setpriv runs the centre in its own process).
    async kill() {
      run.child.kill('SIGKILL');
      await ended(run.child);
    },
    // Started again on the same address with the same data.
    async restart() {
      run = await runCentre(data, new URL(run.url).host);
    },
    async stop() {
      if (run.child.exitCode === null && run.child.signalCode === null) {
        run.child.kill('SIGTERM');
        await ended(run.child);
      }
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

// A tablet as the device API sees it.
class Tablet {
  constructor(base) {
    this.base = base;
    this.token = '';
  }

  async call(method, route, body) {
    const response = await fetch(new URL(route, this.base), {
      method,
      headers: { 'Content-Type': 'application/json', ...(this.token ? { Authorization: `Bearer ${this.token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: response.status, body: await response.json() };
  }

  async join(code) {
    const { status, body } = await this.call('POST', '/api/device/join', { code });
    if (status !== 200) throw new Error(`join: ${status} ${JSON.stringify(body)}`);
    this.token = body.token;
    this.device = body.device;
    return body.device;
  }

  async addParticipant(name, code = '') {
    const { status, body } = await this.call('POST', '/api/device/participants', { name, code });
    if (status !== 201) throw new Error(`participant: ${status} ${JSON.stringify(body)}`);
    return body.participant;
  }

  // Sends `rows` ({record_id, log, participant, row}) in one batch.
  send(rows, waiting = 0) {
    return this.call('POST', '/api/device/rows', { waiting, rows });
  }
}

const csvField = (v) => (/[",\r\n]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v);
const record = (fields) => `${fields.map((f) => csvField(String(f))).join(',')}\r\n`;

// One game's rows as the game writes them: `answers` is a list of [kind, correct, ms].
function gameRows(participant, id, startedAt, answers, completed = false) {
  const rows = answers.map(([kind, correct, ms], i) => ({
    record_id: `${id}.${i + 1}`, log: 'answers', participant,
    row: record([startedAt, i + 1, 1, i + 1, kind, '사과와 배 중 더 싼 것은?', '1,000원 | 2,000원', '1,000원',
      correct ? '1,000원' : '2,000원', correct ? 1 : 0, ms, 'touch', startedAt]),
  }));
  const right = answers.filter(([, correct]) => correct).length;
  rows.push({
    record_id: `${id}.0`, log: 'sessions', participant,
    row: record(['halvek_66_price_compare', completed ? 'completed' : 'stopped', startedAt, startedAt, 300, 'ko', 0,
      right, answers.length - right, 0, 0, right]),
  });
  return rows;
}

module.exports = { startCentre, Tablet, gameRows, PASSWORD };
