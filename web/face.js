// The program and its face: what the page asks for once the menu's words show.
// The menu's words show at the first paint, in the face's first part, which
// the style sheet carries. The program, and the face's files the game draws
// and measures with, are asked for once those words are on the screen: on a
// slow network they would hold that first paint back. The game waits for
// the face's two weights of its first screens; the third (the past games'
// dates and table heads) comes when the past games first show.
import { frame } from './dom.js';

const FACE = 'Boralmi Gothic';
const WHOLE_RANGE = 'U+0-10FFFF';
// Loads the parts of the page's face in these weights that `which` picks.
function loadFace(weights, which) {
  const parts = [];
  if (document.fonts && typeof document.fonts.forEach === 'function') {
    document.fonts.forEach((f) => {
      if (f.family.replace(/"/g, '') === FACE && weights.includes(f.weight) && which(f)) parts.push(f);
    });
  }
  return Promise.all(parts.map((f) => f.load()));
}
const firstPart = (f) => f.unicodeRange.toUpperCase() !== WHOLE_RANGE;
export const programScript = document.querySelector('script[data-program]');
let programAsked = false;
function askForProgram() {
  if (programAsked) return;
  programAsked = true;
  const faceIn = () => frame.classList.add('face');
  loadFace(['400', '800'], () => true).then(faceIn, faceIn);
  // The program's file comes beside its script, not after it.
  const file = document.createElement('link');
  Object.assign(file, { rel: 'preload', as: 'fetch', type: 'application/wasm', crossOrigin: 'anonymous',
                        href: programScript.dataset.programFile });
  const script = document.createElement('script');
  script.src = programScript.dataset.program;
  document.head.append(file, script);
}
// The words show once their face is in (style.css), and are on the screen
// two display frames later (a hidden page has no frames: the timer then asks
// all the same). A face that does not come holds nothing back for long.
const showWords = () => {
  frame.classList.add('words');
  requestAnimationFrame(() => requestAnimationFrame(askForProgram));
  setTimeout(askForProgram, 1000);
};
const FACE_WAIT_MS = 1000;
export function askForProgramOnceWordsShow() {
  Promise.race([loadFace(['400', '800'], firstPart), new Promise((resolve) => { setTimeout(resolve, FACE_WAIT_MS); })])
    .then(showWords, showWords);
}
