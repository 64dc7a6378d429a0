// The program's settings, kept in localStorage and in the store alike.
import { KEPT_SETTING, META, SETTING } from './keys.js';
import { done, local, request, store, writeFailed } from './records.js';

// Called by the program for a setting it remembers (the player chosen last,
// reading aloud): localStorage's, else the store's; null for none.
export function loadSetting(key) {
  const value = local((ls) => ls.getItem(SETTING + key));
  if (typeof value === 'string') return value;
  return store.settings.has(key) ? store.settings.get(key) : null;
}

// Called by the program to remember a setting: in localStorage and in the
// store (once it opens, where it has not yet). Whether either keeps it.
export function saveSetting(key, value) {
  const text = String(value);
  const inLocal = local((ls) => {
    ls.setItem(SETTING + key, text);
    return true;
  }) === true;
  store.settings.set(key, text);
  if (!store.db) {
    store.unsaved.set(key, text);
    return inLocal;
  }
  try {
    const tx = store.db.transaction([META], 'readwrite');
    tx.objectStore(META).put(text, KEPT_SETTING + key);
    done(tx).catch(writeFailed);
    return true;
  } catch {
    return inLocal;
  }
}

// The settings the store keeps; those saved before it opened go in.
export async function restoreSettings() {
  const os = store.db.transaction([META], 'readonly').objectStore(META);
  const range = IDBKeyRange.bound(KEPT_SETTING, `${KEPT_SETTING}\uffff`);
  const [keys, values] = await Promise.all([request(os.getAllKeys(range)), request(os.getAll(range))]);
  keys.forEach((key, i) => {
    const name = key.slice(KEPT_SETTING.length);
    if (!store.unsaved.has(name) && typeof values[i] === 'string') store.settings.set(name, values[i]);
  });
  const unsaved = [...store.unsaved];
  store.unsaved.clear();
  for (const [name, value] of unsaved) saveSetting(name, value);
}
