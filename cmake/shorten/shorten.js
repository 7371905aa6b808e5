'use strict';
// Shortens a page script for embedding: local names become short ones and
// comments and whitespace go (terser, nothing rewritten beyond that), so
// that the program carries the readable script in the tree at a fraction of
// its size.
//   node shorten.js <in.js> <out.js>
//
// Kept as they are: every name a page can see (globals such as
// klOpenExternal and window.__korvalindeBridge are not local, and properties
// are never renamed), and the placeholders the program fills in (@NAME@),
// each of which stands for one expression. A placeholder goes through terser
// as a global name and comes back in parentheses, so that whatever
// expression fills it keeps its meaning wherever the shortened code put it.
const fs = require('node:fs');
const { minify } = require('terser');

const placeholder = /@([A-Z][A-Z0-9_]*)@/g;
const standIn = /\bklPlaceholder_([A-Z][A-Z0-9_]*)_\b/g;

function count(text, pattern) {
  const counts = new Map();
  for (const match of text.matchAll(pattern)) counts.set(match[1], (counts.get(match[1]) || 0) + 1);
  return [...counts].sort().join(' ');
}

async function shorten(source) {
  if (/klPlaceholder_/.test(source)) throw new Error('the script already holds a name of the form klPlaceholder_X_');
  const named = source.replace(placeholder, 'klPlaceholder_$1_');
  const result = await minify(named, {
    compress: false,
    mangle: true,
    format: { comments: false },
  });
  // Every placeholder comes back as often as it was written.
  if (count(result.code, standIn) !== count(source, placeholder)) {
    throw new Error('the shortened script lost or gained a placeholder');
  }
  return result.code.replace(standIn, '(@$1@)');
}

async function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) throw new Error('usage: node shorten.js <in.js> <out.js>');
  fs.writeFileSync(output, await shorten(fs.readFileSync(input, 'utf8')));
}

main().catch((error) => {
  console.error(`shorten.js: ${process.argv[2]}: ${error.message}`);
  process.exit(1);
});
