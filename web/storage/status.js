// What the status line says about the records, and the browser's answer on
// keeping them.
import { NOTICE_SHOWN } from './keys.js';
import { local, store, tell, waitingRows } from './records.js';
import { TEXTS } from './texts.js';

export const installed = () => {
  try {
    return window.matchMedia('(display-mode: standalone)').matches ||
      window.matchMedia('(display-mode: fullscreen)').matches || window.navigator.standalone === true;
  } catch {
    return false;
  }
};

// Asks the browser to keep the records even when it needs room.
export function askToKeep() {
  const s = navigator.storage;
  if (!s || !s.persist) return;
  (s.persisted ? s.persisted() : Promise.resolve(false))
    .then((already) => already || s.persist())
    .then((granted) => {
      store.durable = granted === true;
      tell();
    }, () => {});
}

// Whether the start menu says that the browser may delete the records: once,
// on the first load at which the browser refuses to keep them.
export let noticeThisLoad = null;
export function noticeDue() {
  if (store.durable !== false || installed()) return false;
  if (noticeThisLoad === null) {
    noticeThisLoad = local((ls) => ls.getItem(NOTICE_SHOWN)) === null;
    if (noticeThisLoad) local((ls) => ls.setItem(NOTICE_SHOWN, new Date().toISOString()));
  }
  return noticeThisLoad;
}

// What the status line may say by itself, before any press: statusText's
// texts (the count of waiting rows as wide syllables, which the face's first
// part has: the line reserves at least its height).
export const STATUS_TEXTS = [TEXTS.loading, TEXTS.stillReading, TEXTS.notKept, TEXTS.notWritten,
  TEXTS.waiting(99, 999).replace(/[0-9]/g, '판'), TEXTS.mayBeDeleted, TEXTS.kept];
export function statusText() {
  if (store.state === 'loading') return TEXTS.loading;
  if (store.state === 'late') return TEXTS.stillReading;
  if (store.state === 'unavailable') return TEXTS.notKept;
  if (store.writeFailed) {
    const { games, answers } = waitingRows();
    return games + answers > 0 ? TEXTS.waiting(games, answers) : TEXTS.notWritten;
  }
  return noticeDue() ? TEXTS.mayBeDeleted : TEXTS.kept;
}
