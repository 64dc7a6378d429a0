// Host page of the browser build: keeps window.__tavunCanvasMetrics current,
// implements window.__tavunGameUi, and draws the start menu, HUD, dialogs and
// text blocks that the game describes in its state payload. Each text block
// says what it is: the question (the screen's heading), an option (a button),
// and after an answer the message, its hint and the words of the marks, each
// where the game placed it; the toast's text is only announced. The page's own
// texts come with the payload too, from the game's text table: the page words
// nothing itself once the program runs. The keyboard focus stays on
// what shows: the menu's start button, the dialog's buttons (Tab goes round
// inside the dialog), or the question and the option under the game's ring,
// whose keys go on to the game. The page decides nothing about the game: it
// forwards its buttons' presses and the game's keys as actions, and the game
// takes them or not. Payload text is only ever set with textContent.
// The page's other modules: screen.js (the viewport rule), dom.js (the
// elements), program.js (every call to and from the program), face.js (the
// face and the program's files), menu_look.js (the menu as it was last),
// ask.js (what loading a backup asks), progress.js (the past games),
// speech.js (reading aloud) and storage.js (the log store).
import * as progressView from './progress.js';
import { offerToProgram, pageHidden, pageRestored, startProgram, wakeProgram } from './program.js';
import { speech } from './speech.js';
import { logStore } from './storage.js';
import { startCentre } from './centre/view.js';
import { askAboutLogs } from './ask.js';
import { canvas, frame, ui } from './dom.js';
import { askForProgramOnceWordsShow, programScript } from './face.js';
import { keepMenuLook, menuLookOf, restoreMenuLook, showMenuLook } from './menu_look.js';
import { screenFor } from './screen.js';

// The game's logical screen, as its last state gave it. Until its first
// state the page chooses as the game will, so that the page is laid out
// once: nothing moves when that state arrives.
const logical = screenFor(window.innerWidth, window.innerHeight);

let scale = 1;
let state = null;  // the last payload
const actions = [];  // page actions waiting for the game's next update

// Every press meant for the game goes to it at once, and the game drops one
// that comes in the half second after a change of screen, as it drops a key:
// the second press of a double click on the next-level or menu button must
// not act on what appears next. The page's own controls, which the game
// never sees (the downloads, the backup, printing), rest as long after the
// menu or a dialog appears (the game's rest, restMs).
let layerShownAt = -Infinity;
const resting = () => state !== null && performance.now() - layerShownAt < state.restMs;
// One of the page's own controls: its action, unless the screen it is on has only just appeared.
const ownControl = (act) => (e) => {
  if (resting()) {
    e.preventDefault();
    return;
  }
  act(e);
};

// The past games scroll inside their dialog when the screen is too small
// for them (a phone); scrolling, they take a Tab stop of their own, named by
// the dialog's title, so that the keyboard can scroll them too. First they
// are laid out for the screen (progress.js).
function keepReachable(el) {
  progressView.fit(el);
  // The guide's text, and the players where there are many, scroll in their
  // place the same way; the line under them says when they go on below.
  progressView.showMore(ui.guideText);
  const players = ui.choices.querySelector('.players');
  if (players) progressView.showMore(players);
  if (!el.hidden && el.scrollHeight > el.clientHeight + 1) {
    el.tabIndex = 0;
    el.setAttribute('role', 'region');
    el.setAttribute('aria-labelledby', 'modal-title');
  } else {
    el.removeAttribute('tabindex');
    el.removeAttribute('role');
    el.removeAttribute('aria-labelledby');
  }
}

// --- canvas metrics ------------------------------------------------------

const metrics = {
  left: 0, top: 0, width: 0, height: 0,
  viewportWidth: window.innerWidth, viewportHeight: window.innerHeight,
};

function measureCanvas() {
  const r = canvas.getBoundingClientRect();
  metrics.left = r.left;
  metrics.top = r.top;
  metrics.width = r.width;
  metrics.height = r.height;
  metrics.viewportWidth = window.innerWidth;
  metrics.viewportHeight = window.innerHeight;
}

// The last press on the page, before the game handles it (capture phase).
function notePress(x, y) {
  measureCanvas();
  metrics.clientX = x;
  metrics.clientY = y;
}
window.addEventListener('pointerdown', (e) => notePress(e.clientX, e.clientY), true);
window.addEventListener('touchstart', (e) => {
  const t = e.changedTouches[0];
  if (t) notePress(t.clientX, t.clientY);
}, {capture: true, passive: true});

// The canvas fills the viewport, aspect kept; every overlay follows its scale.
function fit() {
  scale = Math.min(window.innerWidth / logical.width, window.innerHeight / logical.height);
  frame.style.setProperty('--s', String(scale));
  frame.style.setProperty('--w', `${logical.width}px`);
  frame.style.setProperty('--h', `${logical.height}px`);
  frame.classList.toggle('upright', logical.height > logical.width);
  measureCanvas();
  if (state) renderBlocks(state);
  keepReachable(ui.progressText);
}
// A turned phone: the game, woken, chooses its screen for the new shape
// from the metrics, and its next state brings the size.
window.addEventListener('resize', () => {
  if (!state) Object.assign(logical, screenFor(window.innerWidth, window.innerHeight));
  fit();
  wakeProgram();
});
fit();

// The top bar's height and box, as the game lays its texts and buttons out in
// it (style.css has the game's box until a state gives it).
function takeBar(s) {
  if (s.barHeight > 0) frame.style.setProperty('--bar-height', `${s.barHeight}px`);
  const bar = s.topBar;
  for (const [name, value] of [['--bar-x', bar && bar.x], ['--bar-y', bar && bar.y], ['--bar-w', bar && bar.w]]) {
    if (bar) frame.style.setProperty(name, `${value}px`);
    else frame.style.removeProperty(name);
  }
}

// The state's screen size, when it changed.
function takeScreen(s) {
  if (!(s.screenWidth > 0 && s.screenHeight > 0)) return;
  if (s.screenWidth === logical.width && s.screenHeight === logical.height) return;
  logical.width = s.screenWidth;
  logical.height = s.screenHeight;
  fit();
}

// --- the game-UI object --------------------------------------------------

// The game asks for the keyboard after it applied an action, before it hands
// over the state that follows: the focus goes to that state's screen.
let focusWanted = false;

// The game takes the action at its next frame; a game resting while the
// player thinks is woken for it.
function send(action) {
  actions.push(action);
  wakeProgram();
}

const gameUi = {
  focusCanvas: () => {
    focusWanted = true;
  },
  consumeAction: () => (actions.length ? actions.shift() : null),
  setState(jsonText) {
    state = JSON.parse(jsonText);
    takeScreen(state);
    takeBar(state);
    render(state);
    keepReachable(ui.progressText);  // once the whole dialog is laid out
    loaded();
    placeFocus();
  },
};

// --- loading -------------------------------------------------------------

// The menu says it is loading (in its log's status line), with its buttons
// off until the game hands over its first state: from then on it takes
// "start", and the status line speaks of the logs.
let loadState = 'loading';

function loaded() {
  if (loadState !== 'loading') return;
  loadState = 'ready';
  frame.classList.add('ready');
  // Every button the menu has off while it loads (index.html).
  ui.menu.querySelectorAll('button:disabled').forEach((button) => { button.disabled = false; });
  ui.logStatus.classList.remove('loading');
  showLogStatus();
  keepOffline();
}

function loadFailed() {
  if (loadState !== 'loading') return;
  loadState = 'failed';
  ui.logStatus.textContent = ui.logStatus.dataset.failed;
  ui.logStatus.classList.add('failed');
  frame.classList.add('failed');
  ui.reload.hidden = false;
}

// Before the game can start, an error nobody handles means it will not: the
// program's script could not be fetched (a resource error reaches the window
// only in the capture phase), its file could not be fetched (the loader's
// fetch fails unhandled), or it failed while starting.
window.addEventListener('error', (e) => {
  if (e.target === window || e.target instanceof HTMLScriptElement) loadFailed();
}, true);
window.addEventListener('unhandledrejection', loadFailed);
ui.reload.addEventListener('click', () => window.location.reload());

// --- drawing the payload -------------------------------------------------

function setLines(parent, lines) {
  parent.replaceChildren(...lines.map((line) => {
    const div = document.createElement('div');
    div.textContent = line;
    return div;
  }));
}

const px = (length) => `${length * scale}px`;

// The blocks' elements, by their role: the question is the screen's
// heading, each option a button named by its text (pressed by a key or a
// screen reader, it answers through the game); the rest are plain text.
// Within one trial the elements stay, so the focus stays on them; a new
// trial gets new ones.
let blockEls = [];
let trialShown = null;

const BLOCK_TAGS = { question: 'h1', option: 'button' };
const blockTag = (b) => BLOCK_TAGS[b.role] || 'div';

function blockElement(b) {
  const el = document.createElement(blockTag(b));
  el.dataset.role = b.role;
  if (b.option !== undefined) el.dataset.option = String(b.option);
  if (b.role === 'question') el.tabIndex = -1;
  if (b.role === 'option') {
    el.type = 'button';
    el.className = 'block option';
    el.addEventListener('click', pressOption);
  } else {
    el.className = 'block';
  }
  return el;
}
const sameBlock = (el, b) =>
  el.dataset.role === b.role && el.dataset.option === (b.option === undefined ? undefined : String(b.option));

// The game wraps a block's text to the block's full width, so the horizontal
// padding goes outside the box: the text gets exactly the width it was fitted to.
function renderBlocks(s) {
  const blocks = s.contentBlocks;
  const trial = JSON.stringify(blocks.filter((b) => b.role === 'question' || b.role === 'option')
    .map((b) => [b.role, b.option, b.text]));
  if (trial !== trialShown) {
    blockEls.forEach((el) => el.remove());
    blockEls = [];
    trialShown = trial;
  }
  blocks.forEach((b, i) => {
    let el = blockEls[i];
    if (!el || !sameBlock(el, b)) {
      const fresh = blockElement(b);
      if (el) el.replaceWith(fresh);
      else ui.blocks.append(fresh);
      el = blockEls[i] = fresh;
    }
    if (el.textContent !== b.text) el.textContent = b.text;
    if (b.role === 'option') el.tabIndex = b.option === s.focusIndex ? 0 : -1;
    Object.assign(el.style, {
      left: px(b.x - b.paddingX), top: px(b.y), width: px(b.w + 2 * b.paddingX), height: px(b.h),
      fontSize: px(b.fontSize), fontWeight: String(b.fontWeight), color: b.color,
      padding: `${px(b.paddingY)} ${px(b.paddingX)}`, lineHeight: String(b.lineHeight), margin: '0',
      // The score beside the message ends where the bar's right lines end.
      textAlign: b.textAlign || '', justifyContent: b.textAlign === 'right' ? 'flex-end' : '',
    });
  });
  blockEls.splice(blocks.length).forEach((el) => el.remove());
  describeMarks(blocks);
  renderStop(s);
}

// The top bar's stop button where the game placed it; the bar's right lines
// end left of it where the game ends them (topBar.linesEnd), as on the game's
// own screen. Its press asks the game whether to stop, and the game shows its
// question as a dialog.
function renderStop(s) {
  const b = s.stopButton;
  ui.stop.hidden = !b || s.modalVisible;
  if (!b) {
    ui.hud.style.paddingRight = '';
    return;
  }
  if (ui.stop.textContent !== b.text) ui.stop.textContent = b.text;
  Object.assign(ui.stop.style, {
    left: px(b.x), top: px(b.y), width: px(b.w), height: px(b.h), fontSize: `max(16px, ${px(b.fontSize)})`,
  });
  ui.hud.style.paddingRight = s.topBar ? px(s.topBar.x + s.topBar.w - s.topBar.linesEnd) : '';
}

// After an answer the words of the marks ("right answer", "your choice") go
// with the options they mark: each describes its option's button, so a
// reader hears it with the option.
function describeMarks(blocks) {
  const marks = new Map();
  blocks.forEach((b, i) => {
    if (b.role !== 'mark') return;
    blockEls[i].id = `block-${i}`;
    marks.set(b.option, [...(marks.get(b.option) || []), blockEls[i].id]);
  });
  blocks.forEach((b, i) => {
    if (b.role !== 'option') return;
    const ids = marks.get(b.option);
    if (ids) blockEls[i].setAttribute('aria-describedby', ids.join(' '));
    else blockEls[i].removeAttribute('aria-describedby');
  });
}

// An option's button pressed: a click (Enter or Space on the button, or a
// screen reader's press) answers that option, or goes on from the feedback,
// as a press on the game's screen does. The answers log names the input.
function pressOption(e) {
  speech.cancel();  // the voice stops at the press, not a frame later
  const kind = e.pointerType === 'touch' ? 'touch' : e.pointerType ? 'mouse' : 'keyboard';
  send(`answer ${e.currentTarget.dataset.option} ${kind}`);
}

// The guide's text as the game's text table has it, line by line: empty
// lines part its sections, and a section's first line is its heading when
// list items ("- ...") follow. The lines about keys are shown only where
// there are keys (.keys-only). The research notes' name becomes a link to
// the notes as a page, opened in a tab of its own so the game stays.
let guideShown = null;

function guideLine(tag, text) {
  const el = document.createElement(tag);
  const notes = pageText('guide_notes');
  const at = notes ? text.indexOf(notes) : -1;
  if (at < 0) {
    el.textContent = text;
    return el;
  }
  const link = document.createElement('a');
  link.href = ui.guideText.dataset.research;
  link.target = '_blank';
  link.rel = 'noopener';
  link.title = pageText('page_new_tab');
  link.textContent = notes;
  el.append(text.slice(0, at), link, text.slice(at + notes.length));
  return el;
}

function renderGuide(lines, keyLines) {
  const key = JSON.stringify([lines, keyLines]);
  if (key === guideShown) return;
  guideShown = key;
  progressView.watchMore(ui.guideText);
  ui.guideText.scrollTop = 0;
  ui.guideText.replaceChildren(...lines.flatMap((line, i) => {
    if (line === '') return [];
    const opensSection = i === 0 || lines[i - 1] === '';
    const heading = opensSection && (lines[i + 1] || '').startsWith('- ');
    const el = guideLine(heading ? 'h2' : 'p', line);
    if (keyLines.includes(i)) el.classList.add('keys-only');
    return [el];
  }));
}

// A dialog's text, with its sentence about keys where there are keys.
function renderBody(s) {
  if (!s.modalKeysText) {
    ui.body.textContent = s.modalBodyText;
    return;
  }
  const keys = document.createElement('span');
  keys.className = 'keys-only';
  keys.textContent = ` ${s.modalKeysText}`;
  ui.body.replaceChildren(s.modalBodyText, keys);
}

// The page's own texts, by their keys in the game's text table. The game
// sends them with its first state and again only when they change; the page
// keeps the last ones.
let pageTexts = {};
const pageText = (key) => pageTexts[key] || '';

// Elements name their text's key in data-text, or an attribute's in
// data-text-label (aria-label).
function renderTexts(texts) {
  if (!texts) return;
  pageTexts = texts;
  centre.render();
  document.querySelectorAll('[data-text]').forEach((el) => {
    const text = pageText(el.dataset.text);
    if (el.textContent !== text) el.textContent = text;
  });
  document.querySelectorAll('[data-text-label]').forEach((el) => {
    el.setAttribute('aria-label', pageText(el.dataset.textLabel));
  });
}

// The players' screens: a button a player and one for each thing to do,
// each sending the action the game gave it. The first is the main one,
// unless it is a player's (no player comes before another). Who plays now
// is marked on their button. Many players scroll in their place, the
// buttons under them staying in view, with a line that says when they go
// on below.
let choicesShown = '';
function renderChoices(choices) {
  ui.choices.hidden = choices.length === 0;
  const key = JSON.stringify([choices, pageText('player_now')]);
  if (key === choicesShown) return;
  choicesShown = key;
  const players = document.createElement('div');
  players.className = 'players';
  const more = document.createElement('p');
  more.className = 'more';
  more.setAttribute('aria-hidden', 'true');
  more.textContent = pageText('progress_more');
  const actionRow = document.createElement('div');
  actionRow.className = 'actions';
  choices.forEach((choice, i) => {
    const button = document.createElement('button');
    button.type = 'button';
    const player = choice.action.startsWith('press player ');
    button.className = i === 0 && !player ? 'primary' : 'secondary';
    button.dataset.action = choice.action;
    if (player) {
      button.classList.add('player');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = choice.text;
      button.append(name);
      if (choice.current) {
        const now = document.createElement('span');
        now.className = 'now';
        now.textContent = pageText('player_now');
        button.append(now);
        button.setAttribute('aria-current', 'true');
      }
    } else {
      button.textContent = choice.text;
    }
    button.addEventListener('click', () => pressChoice(choice.action));
    (player ? players : actionRow).append(button);
  });
  const parts = players.childElementCount > 0 ? [players, more, actionRow] : [actionRow];
  ui.choices.replaceChildren(...parts.filter((part) => part.childElementCount > 0 || part === more));
  if (players.childElementCount > 0) progressView.watchMore(players);
}

// A player's form: its fields get their words and what they hold when it
// opens; from then on they are the player's to type in (an input method's
// composition included), and go to the game with a press of a button.
let formShown = null;
function renderForm(form) {
  ui.form.hidden = !form;
  const key = form ? `${form.player} ${form.nameLabel}` : null;
  if (form && key !== formShown) {
    ui.nameLabel.textContent = form.nameLabel;
    ui.codeLabel.textContent = form.codeLabel;
    ui.name.value = form.name;
    ui.code.value = form.code;
  }
  formShown = key;
  const message = form ? form.message : '';
  if (ui.formMessage.textContent !== message) ui.formMessage.textContent = message;
  ui.formMessage.hidden = message === '';
  if (form) {
    ui.name.setAttribute('aria-invalid', String(message !== ''));
    ui.name.setAttribute('aria-describedby', 'form-message');
  }
}

// A press on one of the players' screens; on a form, what its fields hold goes first.
function pressChoice(action) {
  if (action === 'press join_centre') {
    centre.openDialog();
    return;
  }
  if (!ui.form.hidden) send(`fields ${ui.name.value}\n${ui.code.value}`);
  send(action);
}
// Enter in a field presses the form's main button (once the input method
// has ended its composition: its Enter ends that).
ui.form.addEventListener('keydown', (e) => {
  if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
  e.preventDefault();
  const main = ui.choices.querySelector('button');
  if (main && !e.repeat) pressChoice(main.dataset.action);
});
ui.form.addEventListener('submit', (e) => e.preventDefault());

let modalShown = '';  // the dialog on show, by its actions; '' for none
let recordsRead = null;  // the log folder whose records the game was last told of
let menuShown = true;  // the page opens on its menu
ui.toast.hidden = false;  // a live region, always there, visually hidden (style.css)

function render(s) {
  renderTexts(s.texts);
  ui.menu.hidden = !s.menuVisible;
  // Under a dialog (the stop question over a question) the game's texts and
  // controls are left out, so that only the dialog is there to read and press.
  ui.hud.hidden = !s.hudVisible || s.modalVisible;
  ui.blocks.hidden = s.modalVisible;
  setLines(ui.hudLeft, s.leftLines);
  ui.hudLeft.classList.toggle('three', s.leftLines.length > 2);
  setLines(ui.hudRight, s.rightLines);
  ui.hudCenter.textContent = s.centerLine;
  // Who plays and the reading switch (kept for the next visit's first
  // paint), and the button that reads the question again where the game
  // shows it (in the centre line's place, while a question waits).
  const look = menuLookOf(s);
  showMenuLook(look);
  // The store reads the records of who plays after the program chose them
  // (and at the start); once it has, the game reads again where its next game
  // starts, for a player whose levels follow their answers.
  if (s.menuVisible && s.menuStart && (s.logFolder || '') !== recordsRead) {
    recordsRead = s.logFolder || '';
    logStore.refresh().then(() => send('records'));
  }
  if (s.menuVisible) keepMenuLook(look);
  ui.readAgain.hidden = !s.readAgain;
  renderBlocks(s);
  // The message is shown by the blocks; the toast announces it to screen readers.
  if (ui.toast.textContent !== s.toastText) ui.toast.textContent = s.toastText;

  ui.modal.hidden = !s.modalVisible;
  ui.kicker.hidden = s.modalKickerText === '';
  ui.kicker.textContent = s.modalKickerText;
  ui.title.textContent = s.modalTitleText;
  renderBody(s);
  ui.lines.replaceChildren(...s.modalLines.map((line) => {
    const li = document.createElement('li');
    li.textContent = line;
    return li;
  }));
  // The guide's lines come with its dialog only.
  const guide = Array.isArray(s.guideLines) ? s.guideLines : [];
  ui.guideText.hidden = guide.length === 0;
  renderGuide(guide, Array.isArray(s.guideKeyLines) ? s.guideKeyLines : []);
  // The past games come with their dialog only.
  progressView.render(ui.progressText, s.progress || null);
  centre.dialogShown(s.progress);
  ui.print.hidden = !s.progress;
  ui.primary.textContent = s.primaryLabelText;
  ui.primary.hidden = s.primaryAction === '';
  ui.secondary.textContent = s.secondaryLabelText;
  ui.secondary.hidden = s.secondaryAction === '';
  renderForm(s.modalVisible ? s.modalForm : null);
  renderChoices(s.modalVisible && Array.isArray(s.modalChoices) ? s.modalChoices : []);
  // A dialog that takes another's place (the stop question over the level
  // result, a player's form over the list) rests as a new one does.
  const choices = (s.modalChoices || []).map((c) => c.action).join(' ');
  const modal = s.modalVisible ? `${s.primaryAction} ${s.secondaryAction} ${choices} ${s.modalTitleText}` : '';
  if ((modal && modal !== modalShown) || (s.menuVisible && !menuShown)) layerShownAt = performance.now();
  modalShown = modal;
  menuShown = s.menuVisible;
  canvas.style.pointerEvents = s.blockPointer ? 'none' : '';
}

// --- keyboard focus -------------------------------------------------------

// The screen on show, as far as the focus goes.
const screenOf = (s) => (s.menuVisible ? 'menu' : s.modalVisible ? 'modal' : s.hudVisible ? 'play' : '');
let focusScreen = '';
let focusTrial = null;
let focusOption = -1;

const optionButton = (i) => ui.blocks.querySelector(`button[data-option="${i}"]`);
// The page itself never scrolls; a button in a list that scrolls in its
// place (the players) is brought into that list's view.
function focusOn(el) {
  if (!el) return;
  el.focus({preventScroll: true});
  const part = el.closest('.players');
  if (!part) return;
  const r = el.getBoundingClientRect();
  const p = part.getBoundingClientRect();
  const room = 12;  // the focus outline's
  if (r.top - room < p.top) part.scrollTop -= p.top - r.top + room;
  else if (r.bottom + room > p.bottom) part.scrollTop += r.bottom + room - p.bottom;
}
const focusLost = () => !document.activeElement || document.activeElement === document.body;

// Gives the keyboard focus to the screen that shows: the start button of the
// menu, a dialog's main button, a new question's heading (a screen reader
// reads the question, then the options as the ring moves), and the option
// under the ring whenever the ring moves.
function placeFocus() {
  if (!state) return;
  const screen = screenOf(state);
  const entered = screen !== focusScreen;
  const wanted = focusWanted || entered;
  focusScreen = screen;
  focusWanted = false;
  if (screen === 'menu') {
    if ((wanted || focusLost()) && !ui.start.disabled) focusOn(ui.start);
  } else if (screen === 'modal') {
    if (wanted || !ui.modal.contains(document.activeElement)) focusOn(modalFocusTarget());
  } else if (screen === 'play') {
    const inGame = focusLost() || document.activeElement === canvas || ui.blocks.contains(document.activeElement);
    const newTrial = trialShown !== focusTrial;
    const moved = state.focusIndex !== focusOption;
    focusTrial = trialShown;
    focusOption = state.focusIndex;
    if (entered || newTrial) focusOn(ui.blocks.querySelector('[data-role="question"]') || canvas);
    else if ((moved || wanted) && inGame && optionButton(state.focusIndex)) focusOn(optionButton(state.focusIndex));
  }
}

// Where the focus goes in a dialog: a form's first field, the ringed
// button of the players' screens (the player who plays now), else the
// dialog's first button.
function modalFocusTarget() {
  if (!ui.form.hidden) return ui.name;
  const choices = [...ui.choices.querySelectorAll('button')];
  if (choices.length) return choices[Math.max(0, Math.min(state.modalFocus, choices.length - 1))];
  return ui.primary;
}

// Keys on the question and its options are the game's, as on its canvas:
// they go to the game as actions (the arrows move the ring, and the focus
// with it; Escape asks whether to stop; Enter and Space answer). Enter and Space
// on an option's button press that button (its click); the keypad's Enter
// goes to the game, which answers nothing with it. A held key acts once.
// The keys are the game's state's: `questionKeys` on the question's blocks,
// `screenKeys` anywhere else but the canvas (below); none before its first state.
const takes = (keys, code) => Array.isArray(keys) && keys.includes(code);
const forwardKey = (e) => {
  e.preventDefault();
  if (!e.repeat) send(`key ${e.code}`);
};
ui.blocks.addEventListener('keydown', (e) => {
  if (!state || !takes(state.questionKeys, e.code) || e.altKey || e.ctrlKey || e.metaKey) return;
  if ((e.code === 'Enter' || e.code === 'Space') && e.target.localName === 'button') {
    if (e.repeat) e.preventDefault();
    return;
  }
  forwardKey(e);
});

// A dialog keeps the focus: Tab and Shift+Tab go round its visible controls.
function dialogControls() {
  return [...ui.modal.querySelectorAll('button, input, a[href], [tabindex="0"]')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0);
}

// The guide's text scrolls with the arrow and page keys, Home and End,
// wherever the focus is in its dialog.
function scrollGuide(code) {
  const g = ui.guideText;
  const line = parseFloat(getComputedStyle(g).fontSize) * 1.45;
  const page = Math.max(line, g.clientHeight - line);
  const to = {
    ArrowUp: g.scrollTop - line, ArrowDown: g.scrollTop + line,
    PageUp: g.scrollTop - page, PageDown: g.scrollTop + page, Home: 0, End: g.scrollHeight,
  }[code];
  if (to === undefined) return false;
  g.scrollTop = to;
  return true;
}

// The arrow keys move the focus among the buttons of the menu or of a
// dialog as the game's ring moves among its own: left and right within the
// row, up and down to the nearest row, to the button nearest across it;
// nothing past the last. Only from a button: a field keeps its arrows.
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
function moveAmongButtons(code) {
  const layer = !ui.modal.hidden ? ui.modal : !ui.menu.hidden ? ui.menu : null;
  const from = document.activeElement;
  if (!layer || !from || from.localName !== 'button' || !layer.contains(from)) return null;
  const [dx, dy] = ARROWS[code];
  const at = from.getBoundingClientRect();
  const centre = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
  const c = centre(at);
  let best = null;
  for (const el of layer.querySelectorAll('button')) {
    if (el === from || el.disabled || el.getClientRects().length === 0) continue;
    const r = el.getBoundingClientRect();
    const o = centre(r);
    const along = dx !== 0 ? (o.x - c.x) * dx : (o.y - c.y) * dy;
    if (along < 1 || (dx !== 0 && (o.y < at.top || o.y > at.bottom))) continue;
    const across = dx !== 0 ? Math.abs(o.y - c.y) : Math.abs(o.x - c.x);
    if (!best || along < best.along - 1 || (Math.abs(along - best.along) <= 1 && across < best.across)) {
      best = { el, along, across };
    }
  }
  return best ? best.el : from;
}
window.addEventListener('keydown', (e) => {
  if (!(e.code in ARROWS) || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
  if (!ui.modal.hidden && !ui.guideText.hidden && (e.code === 'ArrowUp' || e.code === 'ArrowDown')) return;
  const to = moveAmongButtons(e.code);
  if (!to) return;
  e.preventDefault();
  if (e.repeat) return;  // a held key acts once
  focusOn(to);
});

window.addEventListener('keydown', (e) => {
  if (ui.modal.hidden || e.altKey || e.ctrlKey || e.metaKey) return;
  if (e.key === 'Tab') {
    const controls = dialogControls();
    if (controls.length === 0) return;
    const at = controls.indexOf(document.activeElement);
    const next = e.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
    e.preventDefault();
    focusOn(controls[next]);
  } else if (!ui.guideText.hidden && !e.shiftKey && scrollGuide(e.code)) {
    e.preventDefault();
  }
});

// --- controls ------------------------------------------------------------

ui.start.addEventListener('click', () => send('start'));
ui.startFirst.addEventListener('click', () => send('press start_first'));
ui.primary.addEventListener('click', () => state && send(state.primaryAction));
ui.secondary.addEventListener('click', () => state && send(state.secondaryAction));
ui.stop.addEventListener('click', () => send('stop'));

ui.guide.addEventListener('click', () => send('guide'));
ui.players.addEventListener('click', () => send('press other_player'));
ui.reading.addEventListener('click', () => state && send(state.readingOn ? 'reading off' : 'reading on'));
ui.readAgain.addEventListener('click', () => send('again'));
// The past games read the logs: first the rows that the page's other copies wrote
// (R, forwarded to the game, relies on their broadcasts and on the read when the page shows).
// The store's read takes milliseconds; the game judges the press when it arrives.
// A player's games on the centre's other devices join them (web/centre).
ui.progress.addEventListener('click', () => logStore.refresh().then(() => centre.beforePastGames(folder()))
  .then(() => send('progress')));
ui.print.addEventListener('click', ownControl(() => window.print()));

// The game's keys that open and leave its screens (I, R, Escape, and M that
// moves the last game from the past games), and those
// of reading aloud (S switches it in the menu, H reads the question again), go to the
// game from anywhere on the page but the canvas (which has them already) and
// the question's blocks (above); the game decides what they do on the
// screen it shows.
window.addEventListener('keydown', (e) => {
  if (e.target === canvas || ui.blocks.contains(e.target) || e.altKey || e.ctrlKey || e.metaKey) return;
  // Letters typed into a field are the field's; Escape still leaves the form
  // (but not while an input method composes).
  if (e.target.localName === 'input' && (e.code !== 'Escape' || e.isComposing)) return;
  if (state && takes(state.screenKeys, e.code)) forwardKey(e);
});

// --- logs: their status, the downloads and the backup (web/storage.js) -----

// The texts the status line may say by itself lie unseen in its place, so
// that it is as high as the longest of them from the first paint: the menu
// above it does not move when the store answers.
const unseen = (text, className) => {
  const p = document.createElement('p');
  p.className = `${className} unseen`;
  p.setAttribute('aria-hidden', 'true');
  p.textContent = text;
  return p;
};
ui.logStatus.parentElement.append(unseen(ui.logStatus.textContent, 'loading'),
                                  ...logStore.STATUS_TEXTS.map((text) => unseen(text, 'hint')));
// Until the game can start, the line says it is loading.
function showLogStatus() {
  if (loadState !== 'ready') return;
  ui.logStatus.textContent = logStore.statusText();
}
window.addEventListener('tavunsessionlog', showLogStatus);
showLogStatus();
// What a loaded backup has to say takes the status's place until it changes;
// what a download says ("내려받았습니다: …"), for a few seconds. The status
// line is a live region: screen readers announce both.
const DOWNLOAD_NOTE_MS = 6000;
let noteTimer = 0;
const sayAboutLogs = (text, forMs = 0) => {
  if (!text) return;
  clearTimeout(noteTimer);
  ui.logStatus.textContent = text;
  if (forMs > 0) noteTimer = setTimeout(showLogStatus, forMs);
};
const sayForAWhile = (text) => sayAboutLogs(text, DOWNLOAD_NOTE_MS);
// The logs of who plays: their folder, and what names their files (the
// study code, else the name); the unnamed player's by default.
const folder = () => (state && state.logFolder) || undefined;
const label = () => (state && state.fileLabel) || '';
ui.download.addEventListener('click', ownControl(() => logStore.download(0, folder(), label()).then(sayForAWhile)));
ui.downloadAnswers.addEventListener('click',
  ownControl(() => logStore.download(1, folder(), label()).then(sayForAWhile)));
// The backup is the device's: every player's logs and the players' list.
ui.downloadAll.addEventListener('click', ownControl(() => logStore.downloadAll().then(sayForAWhile)));
ui.loadLogs.addEventListener('click', ownControl(() => ui.logsFile.click()));
ui.logsFile.addEventListener('change', () => {
  const file = ui.logsFile.files[0];
  ui.logsFile.value = '';
  if (file) logStore.importFile(file, folder(), (question) => askAboutLogs(question, ui.loadLogs)).then((text) => sayAboutLogs(text));
});

// --- the menu as it was last, and the program and its face -----------------

restoreMenuLook();
askForProgramOnceWordsShow();

// A game still in progress when the page goes away is logged as "stopped".
// When the browser brings the page back from its back/forward cache, that
// game does not go on without a session: the game returns to its start menu.
window.addEventListener('pagehide', () => {
  pageHidden();
});
window.addEventListener('pageshow', (e) => {
  if (e.persisted) pageRestored();
});

// Keeps the page, the program and its face for visits without a network:
// once the game runs, so that the worker's copying of every file does not
// share a slow network with the program's first load.
function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  const register = () => navigator.serviceWorker.register('sw.js').catch(() => {});
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register);
}

// The centre's questions hand the focus back to where it was when they opened.
const centre = startCentre({ logs: logStore, pageText,
  ask: (question) => askAboutLogs(question, document.activeElement || ui.loadLogs) });
offerToProgram({ gameUi, canvasMetrics: metrics, speech, logStore });
startProgram({
  canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  // The program's file by the address the page names it at (with its content stamp).
  locateFile(name, prefix) {
    const address = programScript.dataset.programFile;
    return address.split('?')[0] === name ? new URL(address, document.baseURI).href : prefix + name;
  },
  onAbort: loadFailed,
});
