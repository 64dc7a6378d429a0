// The players' files (their list and cards), kept whole in the store and in
// localStorage, and written back into the program's memory file system.
import { KEPT, META, MIRROR } from './keys.js';
import { done, local, locate, request, store, writeFailed } from './records.js';

// A folder's path as it is kept under: absolute, no slash at its end; null for anything else.
export const folderName = (folder) => (typeof folder === 'string' && /^\/./.test(folder) ? folder.replace(/\/+$/, '') : null);

// The files under `folder` that are none of the store's logs: {path (from the folder), bytes}.
export function snapshot(folder) {
  const files = [];
  for (const path of store.files.list(folder)) {
    if (locate(path)) continue;
    const bytes = store.files.read(path);
    if (bytes) files.push({ path: path.slice(folder.length + 1), bytes });
  }
  return files;
}

export const toBase64 = (bytes) => {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
};
export const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

// Keeps a folder's snapshot in localStorage as well, which answers at once
// where the store may answer late. Whether it was kept there.
export function mirror(folder, kept) {
  const files = kept.files.map(({ path, bytes }) => ({ path, bytes: toBase64(bytes) }));
  return local((ls) => {
    ls.setItem(MIRROR + folder, JSON.stringify({ keptAt: kept.keptAt, files }));
    return true;
  }) === true;
}

// Called by the program after it changed the files under `folder` (the
// players' list and cards): they replace what the store kept of that folder,
// in one transaction, and its copy in localStorage. Whether either keeps
// them; the commit may come later (a failure is reported as a failed write).
// A folder changed before the store opens joins what the store holds of it
// when it opens.
export function keepFiles(folder) {
  const name = folderName(folder);
  if (name === null || !store.files) return false;
  const kept = { files: snapshot(name), keptAt: new Date().toISOString() };
  const mirrored = mirror(name, kept);
  if (!store.db) {
    store.unkept.add(name);
    return mirrored;
  }
  let tx;
  try {
    tx = store.db.transaction([META], 'readwrite', { durability: 'strict' });
    tx.objectStore(META).put(kept, KEPT + name);
  } catch (e) {
    writeFailed(e);
    return mirrored;
  }
  if (tx.commit) tx.commit();
  done(tx).then(() => {
    if (store.channel) store.channel.postMessage({ kept: name });
  }, writeFailed);
  return true;
}

// The files of a kept snapshot that can be written: [{full path, bytes}].
export function keptFiles(folder, kept) {
  if (!kept || !Array.isArray(kept.files)) return [];
  const files = [];
  for (const { path, bytes } of kept.files) {
    if (typeof path !== 'string' || !(bytes instanceof Uint8Array)) continue;
    if (path.split('/').some((part) => part === '' || part === '.' || part === '..')) continue;
    files.push({ full: `${folder}/${path}`, bytes });
  }
  return files;
}

// Writes what the store kept of `folder` into the memory file system: its
// files (their folders made), and no other file there but the store's logs.
// With `join`, the files there stay and only those it lacks are written: a
// snapshot beside the files made meanwhile (the program's players' list,
// and each player's own file, whose ids no two copies share).
export function writeKept(folder, kept, join = false) {
  if (!kept || !Array.isArray(kept.files)) return;
  const there = new Set(join ? store.files.list(folder) : []);
  const paths = new Set();
  for (const { full, bytes } of keptFiles(folder, kept)) {
    paths.add(full);
    if (there.has(full)) continue;
    store.files.mkdirTree(full.slice(0, full.lastIndexOf('/')));
    store.files.write(full, bytes);
  }
  if (join) return;
  for (const path of store.files.list(folder)) if (!paths.has(path) && !locate(path)) store.files.remove(path);
}

// The folders kept in localStorage, written back at the mount, before the
// store answers.
export function restoreMirrors() {
  const found = local((ls) => {
    const list = [];
    for (let i = 0; i < ls.length; i++) {
      const key = ls.key(i);
      if (key && key.startsWith(MIRROR)) list.push({ folder: key.slice(MIRROR.length), text: ls.getItem(key) });
    }
    return list;
  }) || [];
  for (const { folder, text } of found) {
    try {
      const kept = JSON.parse(text);
      const files = kept.files.map(({ path, bytes }) => ({ path, bytes: fromBase64(bytes) }));
      if (folderName(folder) !== folder || typeof kept.keptAt !== 'string') continue;
      writeKept(folder, { files });
      store.mirrored.set(folder, kept.keptAt);
    } catch { /* not one of ours: the store's copy serves */ }
  }
}

// Every folder the store keeps, written back. A folder that the program
// changed before the store opened, or whose copy in localStorage is newer,
// keeps its files and gains the store's that it lacks, and the whole is
// kept again; so are the folders that only localStorage held.
export async function restoreKept() {
  const os = store.db.transaction([META], 'readonly').objectStore(META);
  const range = IDBKeyRange.bound(KEPT, `${KEPT}\uffff`);
  const [keys, values] = await Promise.all([request(os.getAllKeys(range)), request(os.getAll(range))]);
  const again = new Set([...store.unkept, ...store.mirrored.keys()]);
  keys.forEach((key, i) => {
    const folder = key.slice(KEPT.length);
    const kept = values[i] || {};
    const mirroredAt = store.mirrored.get(folder);
    const join = store.unkept.has(folder) || (mirroredAt !== undefined && !(kept.keptAt >= mirroredAt));
    writeKept(folder, kept, join);
    if (join) return;
    again.delete(folder);
    // An earlier version kept no copy in localStorage: this one does from now on.
    if (mirroredAt !== kept.keptAt && typeof kept.keptAt === 'string') {
      mirror(folder, { files: keptFiles(folder, kept).map(({ full, bytes }) => ({ path: full.slice(folder.length + 1), bytes })), keptAt: kept.keptAt });
    }
  });
  store.unkept.clear();
  for (const folder of again) keepFiles(folder);
}

// Another copy kept `folder`: what the store holds of it is written here too.
export let keptReads = Promise.resolve();
export function readKept(folder) {
  keptReads = keptReads.then(async () => {
    if (!store.db) return;
    const kept = await request(store.db.transaction([META], 'readonly').objectStore(META).get(KEPT + folder));
    writeKept(folder, kept);
  }).catch(() => {});
}
