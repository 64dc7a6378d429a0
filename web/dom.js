// The page's elements that its modules share, by their ids in index.html.

export const $ = (id) => document.getElementById(id);
export const frame = $('frame');
export const canvas = $('canvas');
export const ui = {
  hud: $('hud'), hudLeft: $('hud-left'), hudCenter: $('hud-center'), hudRight: $('hud-right'),
  blocks: $('blocks'), toast: $('toast'), menu: $('menu'), start: $('start'), guide: $('guide'),
  modal: $('modal'), kicker: $('modal-kicker'), title: $('modal-title'), body: $('modal-body'),
  lines: $('modal-lines'), guideText: $('modal-guide'), primary: $('modal-primary'), secondary: $('modal-secondary'),
  download: $('download'), logStatus: $('log-status'), reload: $('reload'),
  progress: $('progress'), progressText: $('modal-progress'), print: $('modal-print'),
  downloadAnswers: $('download-answers'), downloadAll: $('download-all'), loadLogs: $('load-logs'),
  logsFile: $('logs-file'), stop: $('stop'), reading: $('reading'), readingOn: $('reading-on'),
  readingOff: $('reading-off'), readAgain: $('read-again'),
  menuPlayer: $('menu-player'), menuStart: $('menu-start'), startFirst: $('start-first'),
  subtitle: document.querySelector('#menu .subtitle'), players: $('players'), choices: $('modal-choices'), form: $('modal-form'),
  nameLabel: $('player-name-label'), name: $('player-name'), codeLabel: $('player-code-label'),
  code: $('player-code'), formMessage: $('form-message'),
};
