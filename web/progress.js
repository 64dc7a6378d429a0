// The progress dialog of the host page: the figures the game sends in the
// payload's `progress` member, as accessible HTML. Each figure has a heading
// and a list or a table, and every figure is written as text; the bars and the
// filled calendar days only repeat what the text says. Texts are only ever set
// with textContent.

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function section(id, heading) {
  const box = el('section', `progress-part ${id}`);
  const title = el('h2', '', heading);
  title.id = id;
  box.setAttribute('aria-labelledby', id);
  box.append(title);
  return box;
}

// The last games, oldest first, each as a bar of the share of its answers
// that were right: each item says its date, that share, how far the game
// went (and "stopped" for a game left before its end) and its typical answer
// time. fit() chooses how many show, and how.
function scores(p) {
  const box = section('progress-scores', p.scoresHeading);
  const list = el('ol', 'score-bars');
  for (const game of p.games) {
    const item = el('li', game.stopped ? 'stopped' : '');
    item.style.setProperty('--share', String(Math.max(0, Math.min(1, game.percent / 100))));
    const bar = el('span', 'bar');
    bar.setAttribute('aria-hidden', 'true');
    const turn = el('span', 'turn');
    turn.setAttribute('aria-hidden', 'true');
    // Read in this order; shown with the share over the bar and the rest under it.
    item.append(el('span', 'date', game.date), el('span', 'share', game.share), bar, turn,
      el('span', 'reached', game.reached));
    if (game.stopped) item.append(el('span', 'mark', p.stoppedLabel));
    item.append(el('span', 'time', game.time));
    list.append(item);
  }
  box.append(list);
  return box;
}

// Accuracy per question kind and the typical answer time: the recent games
// against the earlier ones.
function comparison(p) {
  const box = section('progress-kinds', p.kindsHeading);
  const table = el('table', 'compare');
  const head = el('thead');
  const headRow = el('tr');
  for (const text of [p.kindHeading, p.recentHeading, p.earlierHeading]) {
    const th = el('th', '', text);
    th.scope = 'col';
    headRow.append(th);
  }
  head.append(headRow);
  const body = el('tbody');
  for (const row of [...p.kinds, p.answerTime]) {
    const tr = el('tr', row === p.answerTime ? 'time' : '');
    const th = el('th', '', row.label);
    th.scope = 'row';
    tr.append(th, el('td', '', row.recent), el('td', '', row.earlier));
    body.append(tr);
  }
  table.append(head, body);
  box.append(table);
  return box;
}

// The last four weeks, a row of seven days per week; a played day is filled
// and says how many games were started that day.
function calendar(p) {
  const box = section('progress-days', p.daysHeading);
  const weekdays = el('div', 'weekdays');
  weekdays.setAttribute('aria-hidden', 'true');
  for (const day of p.days.slice(0, 7)) weekdays.append(el('span', '', day.weekday));
  const list = el('ol', 'days');
  for (const day of p.days) {
    const item = el('li', (day.games > 0 ? 'played' : '') + (day.today ? ' today' : ''));
    const games = day.games > 0 ? `${day.games}${p.gamesUnit}` : '';
    // The cell shows the day of the month (and the games); a reader hears the whole date.
    const said = [day.date, day.today ? p.todayLabel : '', games].filter((t) => t !== '');
    const shown = el('span', 'cell');
    shown.setAttribute('aria-hidden', 'true');
    shown.append(el('span', 'day', day.day));
    if (games) shown.append(el('span', 'games', games));
    item.append(shown, el('span', 'sr', said.join(', ')));
    list.append(item);
  }
  box.append(weekdays, list);
  return box;
}

// Columns of bars where at least this many fit side by side; otherwise a
// list of the last games, one under another.
const FEWEST_COLUMNS = 5;
const LISTED = 7;

// The bars to the width of their dialog: as many of the last games as their
// labels leave room for, with half a letter at least between neighbours'
// labels; on a narrow screen, the last LISTED games one under another.
function fitBars(container) {
  const list = container.querySelector('.score-bars');
  if (!list) return;
  const items = [...list.children];
  list.classList.remove('rows');
  items.forEach((item) => { item.hidden = false; });
  list.style.removeProperty('--columns');
  const gap = parseFloat(getComputedStyle(list).fontSize) / 2;
  let widest = 1;
  for (const label of list.querySelectorAll('.date, .share, .reached, .mark, .time')) {
    widest = Math.max(widest, label.getBoundingClientRect().width);
  }
  const columns = Math.max(1, Math.min(items.length, Math.floor(list.clientWidth / (widest + gap))));
  const rows = columns < Math.min(FEWEST_COLUMNS, items.length);
  const shown = rows ? Math.min(LISTED, items.length) : columns;
  list.classList.toggle('rows', rows);
  list.style.setProperty('--columns', String(columns));
  items.forEach((item, i) => { item.hidden = i < items.length - shown; });
}

// Whether a part of a dialog that scrolls (the figures, the guide's text,
// the players) goes on below what shows: then the line under it (its next
// sibling, of class "more") says so, until its last line is in view.
function showMore(container) {
  const more = container.nextElementSibling;
  if (!more || !more.classList.contains('more')) return;
  if (container.hidden) {
    more.hidden = true;
    return;
  }
  const below = container.scrollHeight - container.scrollTop - container.clientHeight;
  more.hidden = container.scrollHeight <= container.clientHeight + 1;
  more.classList.toggle('at-end', below <= 1);
}

// Lays the dialog out for the screen it is on; app.js calls it once the
// dialog shows and whenever the screen changes.
function fit(container) {
  if (!container.hidden) fitBars(container);
  showMore(container);
}

// Keeps that line up to date as the part scrolls; a press on the line scrolls on.
function watchMore(container) {
  const more = container.nextElementSibling;
  if (!more || !more.classList.contains('more') || more.dataset.watched) return;
  more.dataset.watched = 'true';
  container.addEventListener('scroll', () => showMore(container), { passive: true });
  more.addEventListener('click', () => container.scrollBy({ top: container.clientHeight * 0.8 }));
}

let shown = null;

// Shows `progress` (the payload's member) in `container`, or empties it.
function render(container, progress) {
  const key = progress ? JSON.stringify(progress) : null;
  container.hidden = !progress;
  if (key === shown) return;
  shown = key;
  // The line under the figures that says they go on below (showMore).
  const more = container.nextElementSibling;
  if (more && more.classList.contains('more')) {
    more.textContent = progress ? progress.moreHint : '';
    watchMore(container);
  }
  if (!progress) {
    container.replaceChildren();
    return;
  }
  if (progress.games.length === 0) {
    container.replaceChildren(el('p', 'progress-empty', progress.emptyNote));
  } else {
    const parts = el('div', 'progress-parts');
    parts.append(scores(progress), comparison(progress), calendar(progress));
    container.replaceChildren(parts);
  }
  if (progress.damaged) container.append(el('p', 'progress-damaged', progress.damaged));
}

export { render, fit, showMore, watchMore };
