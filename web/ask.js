// What loading a backup asks before rows go to a player ({title, body,
// choices}), over the menu: the value of the button pressed, 'cancel' for
// Escape; the focus then goes back to `backTo`. Its keys are its own: none
// reaches the game.
import { $ } from './dom.js';

const ask = $('ask');
const askTitle = $('ask-title');
const askBody = $('ask-body');
const askChoices = $('ask-choices');
export function askAboutLogs(question, backTo) {
  return new Promise((resolve) => {
    askTitle.textContent = question.title;
    askBody.textContent = question.body;
    const answer = (value) => {
      ask.hidden = true;
      ask.onkeydown = null;
      askChoices.replaceChildren();
      backTo.focus();
      resolve(value);
    };
    const buttons = question.choices.map(({ value, label: text }, i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = i === 0 ? 'primary' : 'secondary';
      button.textContent = text;
      button.addEventListener('click', () => answer(value));
      return button;
    });
    askChoices.replaceChildren(...buttons);
    ask.onkeydown = (e) => {
      e.stopPropagation();
      if (e.key === 'Escape') {
        e.preventDefault();
        answer('cancel');
      } else if (e.key === 'Tab') {
        // The focus goes round the question's buttons.
        e.preventDefault();
        const at = buttons.indexOf(document.activeElement);
        buttons[(at + (e.shiftKey ? buttons.length - 1 : 1)) % buttons.length].focus();
      }
    };
    ask.hidden = false;
    buttons[0].focus();
  });
}
