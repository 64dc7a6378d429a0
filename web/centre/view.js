// The page's side of the care centre: the join dialog (opened from the
// players' screen), the menu's two lines (the centre joined, and whether every
// row went to it), and the past games' line when the centre did not answer.
// Its texts are the game's (index.html's data-text, and pageText).
import { CentreClient } from './client.js';

const $ = (id) => document.getElementById(id);

export function startCentre({ logs, pageText, ask }) {
  const ui = {
    lines: $('centre-lines'), name: $('centre-name'), status: $('centre-status'),
    dialog: $('centre-join'), form: $('centre-form'), address: $('centre-address'), code: $('centre-code'),
    message: $('centre-message'), join: $('centre-join-button'), close: $('centre-close'), past: $('centre-past'),
  };
  const render = () => {
    const name = client.connectionLine();
    ui.lines.hidden = name === '';
    if (ui.name.textContent !== name) ui.name.textContent = name;
    const status = client.statusLine();
    if (ui.status.textContent !== status) ui.status.textContent = status;
  };
  const client = new CentreClient({ logs, pageText, ask, changed: render });

  // The join dialog: the centre's address (the page's own when it came from
  // a centre) and the code. Its keys are its own; Escape and its close button
  // leave it, and the focus goes back where it was.
  let returnTo = null;
  const say = (text) => {
    ui.message.textContent = text;
    ui.message.hidden = text === '';
    ui.code.setAttribute('aria-invalid', String(text !== ''));
  };
  const closeDialog = () => {
    ui.dialog.hidden = true;
    if (returnTo && returnTo.isConnected) returnTo.focus();
  };
  async function openDialog() {
    returnTo = document.activeElement;
    say('');
    ui.code.value = '';
    ui.join.disabled = false;
    ui.dialog.hidden = false;
    if (!ui.address.value) ui.address.value = (client.device && client.device.address) || await client.ownCentre();
    (ui.address.value ? ui.code : ui.address).focus();
  }
  ui.form.addEventListener('submit', async (e) => {
    e.preventDefault();
    if (ui.join.disabled) return;
    ui.join.disabled = true;
    say(pageText('centre_joining'));
    const why = await client.join(ui.address.value, ui.code.value);
    ui.join.disabled = false;
    if (why) {
      say(why);
      ui.code.focus();
      return;
    }
    closeDialog();
    await client.afterJoin();
  });
  ui.close.addEventListener('click', closeDialog);
  ui.dialog.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Escape' && !e.isComposing) {
      e.preventDefault();
      closeDialog();
    } else if (e.key === 'Tab') {
      const controls = [ui.address, ui.code, ui.join, ui.close];
      const at = controls.indexOf(document.activeElement);
      e.preventDefault();
      controls[(at + (e.shiftKey ? controls.length - 1 : 1)) % controls.length].focus();
    }
  });

  let pastOffline = false;  // the centre did not answer before the past games last opened
  client.start();
  return {
    openDialog,
    render,
    // Before the past games of the player whose log folder is `folder`: the
    // centre's rows of their other devices, or the line that says it did not answer.
    async beforePastGames(folder) {
      pastOffline = await client.pastGames(folder);
    },
    // The past games' line shows with their dialog only.
    dialogShown(progress) {
      ui.past.hidden = !(progress && pastOffline);
    },
    client,
  };
}
