// Lints the front end (browser modules under ui/js) and its browser tests (node modules here). Rules that
// catch faults only: layout and formatting are left alone.
import js from '@eslint/js';
import globals from 'globals';

const faults = {
  eqeqeq: 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  'no-unused-vars': ['error', { args: 'after-used' }],
  'array-callback-return': 'error',
  'no-self-compare': 'error',
  'no-unmodified-loop-condition': 'error',
  'no-unreachable-loop': 'error',
  // A name read before its declaration in the same scope throws; closures that run later may name what follows.
  'no-use-before-define': ['error', { functions: false, classes: false, variables: false }],
};

// `npm run lint` runs from the repository's root with this file as its configuration, so the patterns below are
// relative to the root.
export default [
  {
    files: ['ui/js/**/*.{js,mjs}'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.browser },
    rules: { ...js.configs.recommended.rules, ...faults },
  },
  {
    files: ['tests/ui/**/*.{js,mjs}'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.node },
    rules: { ...js.configs.recommended.rules, ...faults },
  },
];
