#!/usr/bin/env node
// Gathers the pictures the game uses into one folder of <name>.svg files.
//
//   node scripts/pictures.mjs --out <build>/assets/pictures
//        [--app <pawclinic>] [--templates assets/templates]
//        [--own assets/pictures/svg] [--extra assets/pictures/extra.txt]
//        [--icons node_modules/@iconify-json/fluent-emoji-flat/icons.json]
//        [--flags node_modules/@iconify-json/flag/icons.json] [--languages assets/lang]
//
// The names come from `pawclinic --list-pictures` (every picture the
// templates use, one per line); when the app cannot list them, from the
// templates' "sprite..." values. Names in the extra list (pictures that
// code sets) are added. Every name is written from our own SVG when there
// is one, else from the Fluent Emoji Flat icon of that name. The flags of
// the language tables (their "flag", "flag-<code>") come from the Flag
// Icons set (4:3): the country of the code's region or language, the US
// for English (its voice is American) and Brazil for pt-BR. Our own SVGs
// are all copied, used or not, so code may set any of them. A name found in
// neither fails with the list of unknown names. Files are only rewritten
// when their content changes; pictures no longer used are removed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const EMOJI_SCALE = 8; // a 32 x 32 icon is 256 x 256 reference pixels
const FLAG_SCALE = 0.4; // a 640 x 480 flag is 256 x 192 reference pixels
// Languages whose flag is not the country of their own code.
const FLAG_COUNTRY = { en: 'us' };
const NAME = /^[A-Za-z0-9][A-Za-z0-9_.-]*$/;

function parseArgs(argv) {
  const opts = {
    out: '',
    app: '',
    templates: path.join(repo, 'assets/templates'),
    own: path.join(repo, 'assets/pictures/svg'),
    extra: path.join(repo, 'assets/pictures/extra.txt'),
    icons: path.join(repo, 'node_modules/@iconify-json/fluent-emoji-flat/icons.json'),
    flags: path.join(repo, 'node_modules/@iconify-json/flag/icons.json'),
    languages: path.join(repo, 'assets/lang'),
  };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in opts) || i + 1 >= argv.length) fail(`unknown or incomplete option ${argv[i]}`);
    opts[key] = argv[i + 1];
  }
  if (!opts.out) fail('--out <folder> is required');
  return opts;
}

function fail(message) {
  console.error(`pictures: ${message}`);
  process.exit(1);
}

function validName(n) {
  return NAME.test(n) && !n.includes('..') && n.length <= 128;
}

// Names printed by the app, or null when it cannot list them (an older app,
// or one that failed: its message is shown and the templates are scanned).
function namesFromApp(app) {
  if (!app) return null;
  let out;
  try {
    out = execFileSync(app, ['--list-pictures'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    const why = (e.stderr || e.message || '').toString().trim().split('\n')[0];
    console.warn(`pictures: '${path.basename(app)} --list-pictures' failed (${why}); scanning the templates`);
    return null;
  }
  const lines = out.split('\n').map((l) => l.trim()).filter(Boolean);
  if (!lines.every(validName)) {
    console.warn(`pictures: '${path.basename(app)}' does not list pictures yet; scanning the templates`);
    return null;
  }
  return lines;
}

// Every string under a key named like a picture ("sprite", "sprites",
// "healedSprite", "icon" ...) in every template.
function namesFromTemplates(folder) {
  const names = [];
  const walk = (node, key) => {
    if (Array.isArray(node)) node.forEach((v) => walk(v, key));
    else if (node && typeof node === 'object') for (const [k, v] of Object.entries(node)) walk(v, k);
    else if (typeof node === 'string' && /sprite|picture|icon/i.test(key || '') && node) names.push(node);
  };
  if (!fs.existsSync(folder)) return names;
  for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.json')).sort()) {
    const full = path.join(folder, file);
    try {
      walk(JSON.parse(fs.readFileSync(full, 'utf8')), '');
    } catch (e) {
      fail(`${full}: ${e.message}`);
    }
  }
  return names;
}

function namesFromList(file) {
  if (!file || !fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter(Boolean);
}

// An Iconify icon (or alias, with its flips and quarter turns) as a
// standalone SVG sized in reference pixels.
function iconSvg(set, name, scale = EMOJI_SCALE) {
  let icon = set.icons[name];
  const transforms = [];
  let hFlip = false, vFlip = false, rotate = 0;
  if (!icon) {
    let alias = set.aliases?.[name];
    for (let depth = 0; alias && depth < 8; ++depth) {
      hFlip = hFlip !== !!alias.hFlip;
      vFlip = vFlip !== !!alias.vFlip;
      rotate += alias.rotate || 0;
      if (set.icons[alias.parent]) { icon = set.icons[alias.parent]; break; }
      alias = set.aliases[alias.parent];
    }
    if (!icon) return null;
  }
  const left = icon.left ?? set.left ?? 0;
  const top = icon.top ?? set.top ?? 0;
  const w = icon.width ?? set.width ?? 16;
  const h = icon.height ?? set.height ?? 16;
  hFlip = hFlip !== !!icon.hFlip;
  vFlip = vFlip !== !!icon.vFlip;
  rotate = ((rotate + (icon.rotate || 0)) % 4 + 4) % 4;
  const cx = left + w / 2, cy = top + h / 2;
  if (hFlip || vFlip) transforms.push(`translate(${cx} ${cy}) scale(${hFlip ? -1 : 1} ${vFlip ? -1 : 1}) translate(${-cx} ${-cy})`);
  if (rotate) transforms.unshift(`rotate(${rotate * 90} ${cx} ${cy})`);
  const body = transforms.length ? `<g transform="${transforms.join(' ')}">${icon.body}</g>` : icon.body;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${left} ${top} ${w} ${h}" ` +
    `width="${w * scale}" height="${h * scale}">${body}</svg>\n`;
}

// The flag picture of every language table: name -> the Flag Icons icon.
function flagsOfLanguages(folder) {
  const flags = new Map();
  if (!folder || !fs.existsSync(folder)) return flags;
  for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.json')).sort()) {
    const full = path.join(folder, file);
    let table;
    try {
      table = JSON.parse(fs.readFileSync(full, 'utf8'));
    } catch (e) {
      fail(`${full}: ${e.message}`);
    }
    const code = file.slice(0, -5);
    if (typeof table.flag !== 'string' || !validName(table.flag)) fail(`${full}: "flag" must be a picture name`);
    const [language, region] = code.split('-');
    const country = FLAG_COUNTRY[code] || (region || FLAG_COUNTRY[language] || language).toLowerCase();
    flags.set(table.flag, `${country}-4x3`);
  }
  return flags;
}

function writeIfChanged(file, text) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return false;
  fs.writeFileSync(file, text);
  return true;
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  let used = namesFromApp(opts.app);
  if (!used) used = namesFromTemplates(opts.templates);
  const flags = flagsOfLanguages(opts.languages);
  used = [...new Set([...used, ...namesFromList(opts.extra), ...flags.keys()])].sort();

  const bad = used.filter((n) => !validName(n));
  if (bad.length) fail(`not picture names (a name is a file stem): ${bad.map((n) => JSON.stringify(n)).join(', ')}`);

  const own = new Map();
  if (fs.existsSync(opts.own))
    for (const f of fs.readdirSync(opts.own))
      if (f.endsWith('.svg')) own.set(f.slice(0, -4), path.join(opts.own, f));

  let flagIcons = null;
  if ([...flags.keys()].some((n) => !own.has(n))) {
    if (!fs.existsSync(opts.flags)) fail(`${opts.flags} is missing: run 'npm ci' in the repository first`);
    flagIcons = JSON.parse(fs.readFileSync(opts.flags, 'utf8'));
  }
  let icons = null;
  const needIcons = used.some((n) => !own.has(n) && !flags.has(n));
  if (needIcons) {
    if (!fs.existsSync(opts.icons)) fail(`${opts.icons} is missing: run 'npm ci' in the repository first`);
    icons = JSON.parse(fs.readFileSync(opts.icons, 'utf8'));
  }

  const outputs = new Map(); // name -> svg text
  for (const [name, file] of own) outputs.set(name, fs.readFileSync(file, 'utf8'));
  const unknown = [];
  for (const name of used) {
    if (outputs.has(name)) continue;
    if (flags.has(name)) {
      const svg = iconSvg(flagIcons, flags.get(name), FLAG_SCALE);
      if (svg) outputs.set(name, svg);
      else unknown.push(`${name} (flag ${flags.get(name)})`);
      continue;
    }
    const svg = icons && iconSvg(icons, name);
    if (svg) outputs.set(name, svg);
    else unknown.push(name);
  }
  if (unknown.length) {
    fail(`unknown pictures (neither assets/pictures/svg/<name>.svg nor a Fluent Emoji Flat icon): ${unknown.join(', ')}`);
  }

  // The rasteriser draws neither filters nor clip paths nor masks.
  for (const [name, svg] of outputs)
    if (/<(filter|clipPath|mask)\b/.test(svg))
      console.warn(`pictures: '${name}' uses a filter, clip path or mask, which are not drawn`);

  fs.mkdirSync(opts.out, { recursive: true });
  let written = 0;
  for (const [name, svg] of outputs) if (writeIfChanged(path.join(opts.out, `${name}.svg`), svg)) ++written;
  let removed = 0;
  for (const f of fs.readdirSync(opts.out))
    if (f.endsWith('.svg') && !outputs.has(f.slice(0, -4))) {
      fs.unlinkSync(path.join(opts.out, f));
      ++removed;
    }
  console.log(`pictures: ${outputs.size} in ${opts.out} (${written} written, ${removed} removed)`);
}

main();
