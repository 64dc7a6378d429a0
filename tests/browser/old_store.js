// The log store's database dumped whole and written back: its version, each
// store's layout (key path, key generator, indexes), every record with its key,
// and the page's localStorage. The upgrade test writes a store of an earlier
// site (tests/fixtures/store_before_index.json) into a fresh browser with it.
// A Uint8Array in a record (the kept files' bytes) is written {u8: [bytes]}.

// The store's database as {version, stores: {name: {keyPath, autoIncrement,
// indexes: [{name, keyPath, unique}], records: [[key, value]]}}, local: {key: value}}.
function dumpStore(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const plain = (v) => {
      if (v instanceof Uint8Array) return { u8: [...v] };
      if (Array.isArray(v)) return v.map(plain);
      if (v && typeof v === 'object') return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, plain(x)]));
      return v;
    };
    const req = indexedDB.open('boralmi-logs');
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const names = [...db.objectStoreNames].sort();
      const tx = db.transaction(names);
      const stores = {};
      for (const name of names) {
        const os = tx.objectStore(name);
        const indexes = [...os.indexNames].sort().map((index) => {
          const { keyPath, unique } = os.index(index);
          return { name: index, keyPath, unique };
        });
        const entry = { keyPath: os.keyPath, autoIncrement: os.autoIncrement, indexes, records: [] };
        stores[name] = entry;
        const keys = os.getAllKeys();
        const values = os.getAll();
        values.onsuccess = () => {
          entry.records = keys.result.map((key, i) => [key, plain(values.result[i])]);
        };
      }
      tx.oncomplete = () => {
        const local = {};
        for (let i = 0; i < localStorage.length; i++) local[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
        db.close();
        resolve({ version: db.version, stores, local });
      };
    };
  }));
}

// Writes a dump (dumpStore) into the page's origin, which has no store yet.
function writeStore(page, dump) {
  return page.evaluate((d) => new Promise((resolve, reject) => {
    const typed = (v) => {
      if (Array.isArray(v)) return v.map(typed);
      if (v && typeof v === 'object') {
        if (Array.isArray(v.u8) && Object.keys(v).length === 1) return new Uint8Array(v.u8);
        return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, typed(x)]));
      }
      return v;
    };
    for (const [key, value] of Object.entries(d.local)) localStorage.setItem(key, value);
    const req = indexedDB.open('boralmi-logs', d.version);
    req.onerror = () => reject(req.error);
    req.onupgradeneeded = () => {
      const db = req.result;
      for (const [name, s] of Object.entries(d.stores)) {
        const os = db.createObjectStore(name, { keyPath: s.keyPath, autoIncrement: s.autoIncrement });
        for (const index of s.indexes) os.createIndex(index.name, index.keyPath, { unique: index.unique });
        for (const [key, value] of s.records) {
          if (s.keyPath === null) os.add(typed(value), key);
          else os.add(typed(value));
        }
      }
    };
    req.onsuccess = () => {
      req.result.close();
      resolve();
    };
  }), dump);
}

module.exports = { dumpStore, writeStore };
