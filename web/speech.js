// Reading aloud for the game (its __tavunSpeech, program.js), with the browser's speech
// synthesis and a Korean voice only: a voice whose lang begins with "ko", one
// on the device preferred, so that it reads without a network. The game hands
// over the sentences to read; each sentence is one utterance, since Chrome
// cuts long ones off. Every new reading cancels what is being read. Nothing is
// said before the player's first press or key: browsers refuse speech until then.
import { wakeProgram } from './program.js';

const synth = window.speechSynthesis;
const Utterance = window.SpeechSynthesisUtterance;
const RATE = 0.95;
// A voice that stops without an "end" event must not hold the rest back:
// a sentence gets this long at most, by its length.
const msPerChar = 250;
const spareMs = 3000;

let voice = null;
function chooseVoice() {
  if (!synth) return;
  // Korean is "ko", "ko-KR" or "ko_KR"; Konkani's "kok" is not.
  const korean = synth.getVoices().filter((v) => /^ko($|[-_])/i.test(v.lang || ''));
  const chosen = korean.find((v) => v.localService) || korean[0] || null;
  const changed = chosen !== voice;
  voice = chosen;
  // The game learns of a voice that arrived late at its next frame.
  // (The program still loading, its first state asks anyway.)
  if (changed) wakeProgram();
}
if (synth) {
  // Some browsers have the voices at once, others only after "voiceschanged".
  if (synth.getVoices().length > 0) chooseVoice();
  if (typeof synth.addEventListener === 'function') synth.addEventListener('voiceschanged', chooseVoice);
  else synth.onvoiceschanged = chooseVoice;
}

let activated = false;
const activate = () => {
  activated = true;
};
['pointerdown', 'keydown', 'touchstart'].forEach((type) => window.addEventListener(type, activate, {capture: true, passive: true}));

// Each reading has its number; events of an utterance of an earlier reading do nothing.
let reading = 0;
let watchdog = 0;

function stop() {
  reading += 1;
  clearTimeout(watchdog);
  if (synth) synth.cancel();
}

function sayFrom(sentences, index, mine) {
  if (mine !== reading || index >= sentences.length) return;
  const u = new Utterance(sentences[index]);
  u.lang = voice.lang;
  u.voice = voice;
  u.rate = RATE;
  let done = false;
  const next = () => {
    if (done) return;
    done = true;
    clearTimeout(watchdog);
    sayFrom(sentences, index + 1, mine);
  };
  u.onend = next;
  u.onerror = next;
  clearTimeout(watchdog);
  watchdog = setTimeout(() => {
    if (mine !== reading) return;
    synth.cancel();
    next();
  }, spareMs + msPerChar * sentences[index].length);
  synth.cancel();
  synth.speak(u);
}

export const speech = {
  available: () => Boolean(synth && Utterance && voice),
  speak(sentences) {
    stop();
    if (!activated || !voice || !Array.isArray(sentences)) return;
    sayFrom(sentences.filter((s) => s !== ''), 0, reading);
  },
  cancel: stop,
};
