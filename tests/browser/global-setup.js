// Serves the site (build-web/, or $BORALMI_WEB_DIR) with scripts/serve-web on a
// free localhost port for the whole run and hands its address to the tests in
// BORALMI_WEB_URL.
const fs = require('fs');
const path = require('path');
const { serve } = require('../../scripts/serve-web');

const siteDir = () => path.resolve(process.env.BORALMI_WEB_DIR || path.join(__dirname, '..', '..', 'build-web'));

module.exports = async () => {
  const root = siteDir();
  for (const needed of ['index.html', 'app.js', 'boralmi.js', 'boralmi.wasm', 'sw.js']) {
    if (!fs.existsSync(path.join(root, needed))) {
      throw new Error(`${path.join(root, needed)} is missing: build the site first (make web-build)`);
    }
  }
  const server = await serve({ root });
  process.env.BORALMI_WEB_URL = server.url;
  return server.close;
};

module.exports.siteDir = siteDir;
