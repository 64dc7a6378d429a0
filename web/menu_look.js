// What of the menu a state may change in height: who plays (named large)
// and the switch of reading aloud (where a Korean voice is there). The
// menu's look of the last time is kept, so that the next visit shows it from
// its first paint and nothing moves when the game's first state says the
// same. Only a hint: the game's state decides.
import { ui } from './dom.js';

const MENU_LOOK = 'boralmi:menu';
export function menuLookOf(s) {
  return { player: s.menuPlayer || '', reading: Boolean(s.readingOffered), readingOn: Boolean(s.readingOn),
    start: s.menuStart || '', fromFirst: s.menuFromFirst || '' };
}
export function showMenuLook(look) {
  ui.menuPlayer.hidden = look.player === '';
  if (ui.menuPlayer.textContent !== look.player) ui.menuPlayer.textContent = look.player;
  // Where the game starts, and the way to start at level 1 instead (adaptive levels only).
  const start = look.start || '';
  const fromFirst = look.fromFirst || '';
  ui.menuStart.hidden = start === '';
  ui.subtitle.hidden = start !== '';
  if (ui.menuStart.textContent !== start) ui.menuStart.textContent = start;
  ui.startFirst.hidden = fromFirst === '';
  if (ui.startFirst.textContent !== fromFirst) ui.startFirst.textContent = fromFirst;
  ui.reading.hidden = !look.reading;
  ui.reading.setAttribute('aria-checked', String(look.readingOn));
  ui.readingOn.hidden = !look.readingOn;
  ui.readingOff.hidden = look.readingOn;
}
let menuLook = '';
export function keepMenuLook(look) {
  const text = JSON.stringify(look);
  if (text === menuLook) return;
  menuLook = text;
  try {
    window.localStorage.setItem(MENU_LOOK, text);
  } catch {
    // Not kept: the next visit's menu may move once.
  }
}
// The look the last visit kept, shown until the game's first state.
export function restoreMenuLook() {
  try {
    const kept = JSON.parse(window.localStorage.getItem(MENU_LOOK));
    if (kept && typeof kept.player === 'string') {
      showMenuLook({ player: kept.player, reading: Boolean(kept.reading), readingOn: Boolean(kept.readingOn),
        start: typeof kept.start === 'string' ? kept.start : '',
        fromFirst: typeof kept.fromFirst === 'string' ? kept.fromFirst : '' });
    }
  } catch {
    // Nothing kept, or not readable: the menu as the page has it.
  }
}
