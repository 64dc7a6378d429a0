// Serves the browser build on a free localhost port for the whole run and hands
// its address to the tests in BORALMI_WEB_URL.
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.woff2': 'font/woff2',
  '.woff': 'font/woff', '.json': 'application/json', '.md': 'text/plain; charset=utf-8',
};

module.exports = async () => {
  const root = path.resolve(process.env.BORALMI_WEB_DIR || path.join(__dirname, '..', '..', 'build-web'));
  for (const needed of ['index.html', 'app.js', 'boralmi.js', 'boralmi.wasm', 'fonts/nanum-gothic/400.css']) {
    if (!fs.existsSync(path.join(root, needed))) {
      throw new Error(`${path.join(root, needed)} is missing: build the browser build first (make web-build)`);
    }
  }
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const file = path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end(); return; }
      // Always fetched anew (no stale build), yet a page may enter the back/forward cache.
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-cache' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  process.env.BORALMI_WEB_URL = `http://127.0.0.1:${server.address().port}/`;
  return () => new Promise((resolve) => server.close(resolve));
};
