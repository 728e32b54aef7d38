#!/usr/bin/env node
// Compresses one file as Debian wants its documentation and manual pages:
// the strongest level, no name and no time in the header (the same input
// gives the same bytes).   node scripts/gzip.mjs IN OUT
import fs from 'node:fs';
import zlib from 'node:zlib';

const [input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: gzip.mjs IN OUT');
  process.exit(2);
}
fs.writeFileSync(output, zlib.gzipSync(fs.readFileSync(input), { level: 9 }));
