// The viewer's lint rules: ESLint's recommended set, with React's rules and
// the rules of hooks for the browser code (src/), and Node's globals for the
// build scripts beside it. Run by scripts/lint-js.sh.
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

export default [
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  {
    files: ['src/**/*.{js,jsx}'],
    plugins: { react, 'react-hooks': reactHooks },
    languageOptions: {
      globals: globals.browser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    settings: { react: { version: 'detect' } },
    rules: {
      ...react.configs.recommended.rules,
      ...react.configs['jsx-runtime'].rules,
      ...reactHooks.configs.recommended.rules,
      // The components take plain values from the page's own code, not from
      // callers elsewhere: run-time prop checks would guard nothing.
      'react/prop-types': 'off',
    },
  },
  { files: ['*.js', '*.mjs'], languageOptions: { globals: globals.node } },
];
