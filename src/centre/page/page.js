// The worker's page: log in, the programme and the participants' attendance,
// one participant's weeks and games, the report to print, the devices with
// their join code, and the exports. Every text goes in as text (never as
// markup); each view puts the focus on its heading, for screen readers.
'use strict';

(function () {
  const T = window.CENTRE_TEXTS;
  let guard = '';       // the session's guard, sent with every change
  let kinds = [];       // [{name, label}] in the game's order

  // --- building the page ---------------------------------------------------------

  // An element with attributes (on* never), and children: elements, or strings as text.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === false || value === null || value === undefined) continue;
      if (key === 'class') node.className = value;
      else node.setAttribute(key, value === true ? '' : String(value));
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  const view = () => document.getElementById('view');

  // Each view asked for takes a number; a view that comes back after a newer one was asked for is dropped.
  let asked = 0;
  const askView = () => ++asked;

  // Shows view `ticket`: its parts under the heading, which takes the focus.
  function show(ticket, title, ...parts) {
    if (ticket !== asked) return;
    const heading = el('h2', { id: 'view-title', tabindex: '-1' }, title);
    const section = el('section', { 'aria-labelledby': 'view-title' }, heading, ...parts);
    view().replaceChildren(section);
    document.title = T.pageTitle(title);
    heading.focus();
  }

  function say(text) {
    const status = document.getElementById('status');
    status.textContent = '';
    // A fresh text, so that a screen reader reads the same message twice.
    setTimeout(() => { status.textContent = text; }, 30);
  }

  function table(caption, head, rows, attrs) {
    return el('table', attrs || {},
      el('caption', {}, caption),
      el('thead', {}, el('tr', {}, head.map((h) => el('th', { scope: 'col' }, h)))),
      el('tbody', {}, rows));
  }

  // --- numbers in words ------------------------------------------------------------

  const percentOf = (t) => (t.asked > 0 ? Math.floor((100 * t.correct) / t.asked + 0.5) : null);
  const share = (t) => {
    const p = percentOf(t);
    return p === null ? T.none : T.percentOf(p, t.correct, t.asked);
  };
  const shortShare = (t) => {
    const p = percentOf(t);
    return p === null ? T.none : T.percent(p);
  };
  const seconds = (ms) => (ms === null || ms === undefined ? T.none : T.seconds(ms));

  // "3월 4일(화)" of a YYYY-MM-DD or log time text.
  function dayText(text) {
    const [y, m, d] = text.slice(0, 10).split('-').map(Number);
    const weekday = new Date(Date.UTC(y, m - 1, d)).getUTCDay();
    return T.day(m, d, T.weekdays[weekday]);
  }
  const timeText = (text) => `${dayText(text)} ${text.slice(11, 16)}`;
  function clockText(ms) {
    if (!ms) return T.never;
    const d = new Date(ms);
    const two = (n) => String(n).padStart(2, '0');
    return T.clock(d.getMonth() + 1, d.getDate(), `${two(d.getHours())}:${two(d.getMinutes())}`);
  }

  // Days played in a week against the target; a week that meets it says so with ✓, not by colour alone.
  const daysCell = (n, target) => el('td', { class: n >= target ? 'met' : '' },
    T.days(n, target), n >= target ? el('span', {}, ` ${T.met}`) : null);

  // --- the API ------------------------------------------------------------------------

  class ApiError extends Error {
    constructor(status, body) {
      super((body && body.message) || T.failed);
      this.status = status;
      this.body = body || {};
    }
  }

  async function api(method, path, body) {
    const headers = { Accept: 'application/json' };
    if (method !== 'GET') headers['X-Centre-Guard'] = guard;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    let response;
    try {
      response = await fetch(path, {
        method, headers, credentials: 'same-origin', body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (e) {
      throw new ApiError(0, null);
    }
    let data = null;
    try {
      data = await response.json();
    } catch (e) { /* no JSON */ }
    if (response.status === 401 && path !== '/api/worker/login') {
      showLogin();
      throw new ApiError(401, data);
    }
    if (!response.ok) throw new ApiError(response.status, data);
    return data;
  }

  // Runs `work`; a failure is said in the status line (a lost session has shown the login already).
  async function attempt(work) {
    try {
      await work();
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      if (e.status !== 401) say(e.message);
    }
  }

  // --- logging in ----------------------------------------------------------------------

  function showLogin() {
    guard = '';
    askView();
    document.getElementById('nav').hidden = true;
    document.getElementById('login').hidden = false;
    view().replaceChildren();
    document.title = T.pageTitle(T.loginTitle);
    document.getElementById('password').focus();
  }

  function loggedIn(newGuard) {
    guard = newGuard;
    document.getElementById('login').hidden = true;
    document.getElementById('nav').hidden = false;
    route();
  }

  document.getElementById('login-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const input = document.getElementById('password');
    const message = document.getElementById('login-message');
    message.textContent = '';
    try {
      const answer = await api('POST', '/api/worker/login', { password: input.value });
      input.value = '';
      loggedIn(answer.guard);
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      message.textContent = e.message;
      input.setAttribute('aria-invalid', 'true');
      input.focus();
    }
  });

  document.getElementById('logout').addEventListener('click', () => attempt(async () => {
    await api('POST', '/api/worker/logout', {});
    showLogin();
    say(T.loggedOut);
  }));

  // --- participants ----------------------------------------------------------------------

  function field(id, label, input, hint) {
    return el('div', { class: 'field' },
      el('label', { for: id }, label), input, hint ? el('p', { class: 'hint', id: `${id}-hint` }, hint) : null);
  }

  async function showParticipants() {
    const ticket = askView();
    const overview = await api('GET', '/api/worker/overview');
    kinds = overview.kinds;
    const p = overview.programme;

    const start = el('input', { id: 'programme-start', type: 'date', value: p.start, 'aria-describedby': 'programme-start-hint' });
    const target = el('select', { id: 'weekly-target' },
      [1, 2, 3, 4, 5, 6, 7].map((n) => el('option', { value: n, selected: n === p.weeklyTarget }, T.dayCount(n))));
    const programmeForm = el('form', { class: 'inline', id: 'programme-form' },
      field('programme-start', T.programmeStart, start, T.programmeStartHint),
      field('weekly-target', T.weeklyTarget, target),
      el('button', { type: 'submit', class: 'primary' }, T.save));
    programmeForm.addEventListener('submit', (event) => {
      event.preventDefault();
      attempt(async () => {
        await api('PUT', '/api/worker/programme', { start: start.value, weeklyTarget: Number(target.value) });
        await showParticipants();
        say(T.saved);
      });
    });

    const name = el('input', { id: 'new-name', type: 'text', maxlength: 20, autocomplete: 'off', required: true });
    const code = el('input', { id: 'new-code', type: 'text', maxlength: 20, autocomplete: 'off' });
    const addMessage = el('p', { class: 'message', role: 'alert', id: 'add-message' });
    const addForm = el('form', { class: 'inline', id: 'add-form' },
      field('new-name', T.name, name), field('new-code', T.code, code),
      el('button', { type: 'submit', class: 'primary' }, T.add), addMessage);
    addForm.addEventListener('submit', async (event) => {
      event.preventDefault();
      try {
        const added = await api('POST', '/api/worker/participants', { name: name.value, code: code.value });
        await showParticipants();
        say(T.added(added.participant.name));
      } catch (e) {
        if (!(e instanceof ApiError)) throw e;
        addMessage.textContent = e.message;
        (e.body.error === 'code_taken' || e.body.error === 'code_form' ? code : name).focus();
      }
    });

    const weeks = Array.from({ length: p.weeks }, (_, i) => i + 1);
    const firstDay = new Date(`${p.firstDay}T00:00:00Z`);
    const weekStart = (w) => {
      const d = new Date(firstDay.getTime() + (w - 1) * 7 * 86400000);
      return `${d.getUTCMonth() + 1}/${d.getUTCDate()}`;
    };
    const rows = overview.participants.map((person) => el('tr', {},
      el('th', { scope: 'row' }, el('a', { href: `#participant/${person.id}` }, person.name)),
      el('td', {}, person.code || T.noCode),
      person.days.map((n) => daysCell(n, p.weeklyTarget)),
      el('td', { class: 'number' }, person.games),
      el('td', {}, person.lastPlayed ? timeText(person.lastPlayed) : T.none)));
    const attendance = overview.participants.length === 0
      ? el('p', {}, T.noParticipants)
      : el('div', { class: 'scroll', role: 'region', tabindex: '0', 'aria-label': T.scroll },
        table(T.attendanceCaption(p.weeklyTarget),
          [T.name, T.codeColumn, ...weeks.map((w) => el('span', { title: weekStart(w) }, T.week(w), el('br'), el('small', {}, weekStart(w)))), T.games, T.lastPlayed],
          rows, { id: 'attendance' }));

    show(ticket, T.participantsTitle,
      el('h3', {}, T.attendanceTitle), attendance,
      el('h3', {}, T.addTitle), addForm,
      el('h3', {}, T.programmeTitle), programmeForm);
  }

  // A period's figures as rows of a table: all answers, then each kind.
  const kindRows = (periods) => [
    el('tr', {}, el('th', { scope: 'row' }, T.all), periods.map((p) => el('td', {}, share(p.answers)))),
    ...kinds.map((k) => el('tr', {}, el('th', { scope: 'row' }, k.label),
      periods.map((p) => el('td', {}, share(p.kinds.find((x) => x.kind === k.name) || { correct: 0, asked: 0 }))))),
    el('tr', {}, el('th', { scope: 'row' }, T.typical), periods.map((p) => el('td', {}, seconds(p.typicalMs)))),
    el('tr', {}, el('th', { scope: 'row' }, T.daysPlayed), periods.map((p) => el('td', {}, T.daysAndGames(p.days, p.games)))),
  ];

  async function showParticipant(id) {
    const ticket = askView();
    const d = await api('GET', `/api/worker/participants/${id}`);
    kinds = d.kinds;
    const target = d.programme.weeklyTarget;
    const weekRows = d.weeks.map((w) => el('tr', {},
      el('th', { scope: 'row' }, T.weekFrom(w.week, dayText(w.firstDay))),
      daysCell(w.days, target),
      el('td', { class: 'number' }, w.games),
      el('td', {}, shortShare(w.answers)),
      kinds.map((k) => el('td', {}, shortShare(w.kinds.find((x) => x.kind === k.name)))),
      el('td', {}, seconds(w.typicalMs))));
    const gameRows = d.games.slice().reverse().map((g) => el('tr', {},
      el('th', { scope: 'row' }, timeText(g.startedAt)),
      el('td', {}, g.week > 0 ? T.week(g.week) : T.beforeStart),
      el('td', {}, g.completed ? T.completed : T.stopped),
      el('td', {}, share({ correct: g.score, asked: g.answered })),
      el('td', {}, seconds(g.medianMs))));
    const who = T.participantTitle(d.participant.name, d.participant.code);
    show(ticket, who,
      el('p', { class: 'links' }, el('a', { href: '#participants' }, T.back), ' · ',
        el('a', { href: `#report/${id}` }, T.reportLink)),
      el('div', { class: 'scroll', role: 'region', tabindex: '0', 'aria-label': T.weeksTitle },
        table(T.weeksTitle, [T.weekColumn, T.daysPlayed, T.games, T.share, ...kinds.map((k) => k.label), T.typical], weekRows)),
      d.games.length === 0 ? el('p', {}, T.noGames)
        : table(T.gamesTitle, [T.startedAt, T.weekColumn, T.status, T.share, T.typical], gameRows));
  }

  // --- the report ------------------------------------------------------------------------

  // The games as bars of their share of right answers, as the game's past games show them.
  function bars(games) {
    const list = el('ol', { class: 'bars', 'aria-label': T.barsTitle });
    for (const g of games.slice(-20)) {
      const p = percentOf({ correct: g.score, asked: g.answered }) || 0;
      const bar = el('span', { class: g.completed ? 'bar' : 'bar stopped' });
      bar.style.height = `${Math.max(p, 1)}%`;
      list.append(el('li', {},
        el('span', { class: 'bar-value' }, T.percent(p)),
        el('span', { class: 'bar-track', 'aria-hidden': 'true' }, bar),
        el('span', { class: 'bar-day' }, `${Number(g.startedAt.slice(5, 7))}/${Number(g.startedAt.slice(8, 10))}`),
        g.completed ? null : el('span', { class: 'bar-day' }, T.stopped)));
    }
    return list;
  }

  async function showReport(id) {
    const ticket = askView();
    const d = await api('GET', `/api/worker/participants/${id}`);
    kinds = d.kinds;
    const p = d.programme;
    const printButton = el('button', { type: 'button', class: 'primary no-print' }, T.print);
    printButton.addEventListener('click', () => window.print());
    const attendanceRow = el('tr', {}, d.weeks.map((w) => daysCell(w.days, p.weeklyTarget)));
    show(ticket, T.reportTitle,
      el('p', { class: 'links no-print' }, el('a', { href: `#participant/${id}` }, T.backToParticipant), ' ', printButton),
      el('div', { class: 'report' },
        el('p', { class: 'report-who' }, T.reportFor(d.participant.name, d.participant.code)),
        el('p', {}, T.reportPeriod(dayText(p.firstDay), dayText(p.today), p.weeks)),
        el('h3', {}, T.wholeTitle),
        el('p', {}, T.wholeLine(d.whole.games, d.whole.days, share(d.whole.answers))),
        table(el('h3', {}, T.compareTitle), [T.kind, T.firstTwo, T.lastTwo(d.lastTwoFrom)], kindRows([d.firstTwo, d.lastTwo]), { class: 'compare' }),
        el('h3', {}, T.barsTitle),
        d.games.length ? bars(d.games) : el('p', {}, T.noGames),
        el('div', { class: 'scroll' },
          table([el('h3', {}, T.attendanceByWeek), T.attendanceCaption(p.weeklyTarget)], d.weeks.map((w) => T.week(w.week)), attendanceRow, { class: 'weeks' }))));
  }

  // --- devices ------------------------------------------------------------------------

  async function showDevices() {
    const ticket = askView();
    const [{ devices }, { refused }] = await Promise.all([api('GET', '/api/worker/devices'), api('GET', '/api/worker/refused')]);
    const codeBox = el('div', { class: 'code-box', id: 'join-code', 'aria-live': 'polite' });
    const newCode = el('button', { type: 'button', class: 'primary', id: 'new-code-button' }, T.newCode);
    newCode.addEventListener('click', () => attempt(async () => {
      const { code, expiresAt } = await api('POST', '/api/worker/join-codes', {});
      const until = new Date(expiresAt);
      const two = (n) => String(n).padStart(2, '0');
      codeBox.replaceChildren(
        el('p', {}, T.codeIs),
        el('p', { class: 'code', 'aria-label': code.split('').join(' ') }, code),
        el('p', {}, T.codeUntil(`${two(until.getHours())}:${two(until.getMinutes())}`)));
    }));
    const rows = devices.map((d) => {
      const button = d.connected ? el('button', { type: 'button', class: 'secondary' }, T.disconnect(d.name)) : null;
      if (button) {
        button.addEventListener('click', () => {
          if (!window.confirm(T.disconnectAsk(d.name))) return;
          attempt(async () => {
            await api('POST', `/api/worker/devices/${d.id}/disconnect`, {});
            await showDevices();
            say(T.disconnectedNow(d.name));
          });
        });
      }
      return el('tr', {},
        el('th', { scope: 'row' }, d.name),
        el('td', {}, clockText(d.lastSeen)),
        el('td', { class: 'number' }, d.waiting),
        el('td', { class: 'number' }, d.received),
        el('td', {}, d.connected ? T.connected : T.disconnected),
        el('td', {}, button));
    });
    const refusedRows = refused.map((r) => el('tr', {},
      el('th', { scope: 'row' }, r.device),
      el('td', {}, r.record_id),
      el('td', {}, r.message, r.detail ? ` (${r.detail})` : ''),
      el('td', {}, clockText(r.at))));
    show(ticket, T.devicesTitle,
      el('h3', {}, T.joinTitle), el('p', {}, T.joinHelp), newCode, codeBox,
      devices.length === 0 ? el('p', {}, T.noDevices)
        : table(T.devicesTitle, [T.deviceName, T.deviceLastSeen, T.deviceWaiting, T.deviceReceived, T.deviceState, T.deviceAction], rows, { id: 'devices' }),
      el('h3', {}, T.refusedTitle), el('p', {}, T.refusedHelp),
      refused.length === 0 ? el('p', {}, T.noRefused)
        : table(T.refusedTitle, [T.refusedDevice, T.refusedRecord, T.refusedReason, T.refusedAt], refusedRows));
  }

  // --- exports ------------------------------------------------------------------------

  function showExport() {
    const ticket = askView();
    const names = el('input', { type: 'checkbox', id: 'with-names' });
    const link = (path, label) => el('li', {}, el('a', { href: path, download: '', 'data-path': path }, label));
    const list = el('ul', { class: 'downloads' },
      link('/api/worker/export/sessions.csv', T.sessionsCsv), link('/api/worker/export/answers.csv', T.answersCsv),
      link('/api/worker/export/sessions.json', T.sessionsJson), link('/api/worker/export/answers.json', T.answersJson));
    names.addEventListener('change', () => {
      for (const a of list.querySelectorAll('a')) a.href = a.dataset.path + (names.checked ? '?names=1' : '');
    });
    show(ticket, T.exportTitle, el('p', {}, T.exportHelp),
      el('div', { class: 'check' }, names, el('label', { for: 'with-names' }, T.withNames)),
      list, el('p', { class: 'hint' }, T.exportNote));
  }

  // --- routes -------------------------------------------------------------------------------

  function route() {
    if (!guard) return;
    const [name, id] = (location.hash.slice(1) || 'participants').split('/');
    for (const a of document.querySelectorAll('#nav a')) {
      if (a.dataset.view === name || (a.dataset.view === 'participants' && (name === 'participant' || name === 'report'))) {
        a.setAttribute('aria-current', 'page');
      } else a.removeAttribute('aria-current');
    }
    document.body.classList.toggle('printing-report', name === 'report');
    const views = {
      participants: showParticipants,
      participant: () => showParticipant(Number(id)),
      report: () => showReport(Number(id)),
      devices: showDevices,
      export: async () => showExport(),
    };
    say('');
    attempt(views[name] || showParticipants);
  }

  window.addEventListener('hashchange', route);
  // The menu's link of the view on show shows it afresh.
  for (const a of document.querySelectorAll('#nav a')) {
    a.addEventListener('click', () => {
      if (a.getAttribute('href') === location.hash) route();
    });
  }

  (async () => {
    try {
      const session = await api('GET', '/api/worker/session');
      if (session.loggedIn) loggedIn(session.guard);
      else showLogin();
    } catch (e) {
      showLogin();
      say(T.failed);
    }
  })();
})();
