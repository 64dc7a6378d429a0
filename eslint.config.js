// ESLint over the page's scripts (web/), its browser tests and the node scripts
// that measure and serve the site: `scripts/lint-web`, a test of `make test`.
const js = require('@eslint/js');
const globals = require('globals');

// The node scripts under scripts/ have no extension: each is named here.
const NODE_SCRIPTS = ['scripts/bench-web', 'scripts/bench-store', 'scripts/measure-web', 'scripts/profile-web', 'scripts/serve-web',
                      'scripts/lib/*.js'];

const RULES = {
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'all' }],
  'no-undef': 'error',
  eqeqeq: ['error', 'always'],
  'no-shadow': 'error',
};

module.exports = [
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
    rules: RULES,
  },
  {
    // The service worker is a classic script; the site's build writes SITE in front of it.
    files: ['web/sw.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker, SITE: 'readonly' } },
  },
  {
    // The tests run in node; what they hand to page.evaluate runs in the page.
    files: ['tests/browser/**/*.js', 'eslint.config.js', ...NODE_SCRIPTS],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
    rules: RULES,
  },
];
