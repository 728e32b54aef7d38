#!/usr/bin/env node
// Writes the manual page pawclinic.6 from the text of `pawclinic --help`
// (app/lib/usage.txt, which the program prints as it is) and the page's
// frame (packaging/pawclinic.6.in), so the two always say the same.
//
//   node scripts/manpage.mjs USAGE_TXT TEMPLATE VERSION OUT
//
// usage.txt is read as sections: a line "Name:" starts one, its entries
// are indented by two spaces, a term then at least two spaces and its text
// (or the term alone on its line), the text going on in lines indented
// further. The lines before the first section are the synopsis and the
// description, which the frame has in a longer form.
import fs from 'node:fs';

const [usageFile, templateFile, version, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: manpage.mjs USAGE_TXT TEMPLATE VERSION OUT');
  process.exit(2);
}

const HEADINGS = { 'Options': 'OPTIONS', 'Files': 'FILES', 'Environment': 'ENVIRONMENT',
                   'Exit codes': 'EXIT STATUS' };

// Text as roff takes it: backslashes written out, dashes as ASCII minus
// signs (options are typed), no line starting with a control character.
function roff(text) {
  return text.replace(/\\/g, '\\e').replace(/-/g, '\\-').replace(/^([.'])/, '\\&$1');
}

// A term: its first word bold (the option, the variable, the file), the
// rest (an option's value) in italics; a list of names all bold.
function term(text) {
  if (text.includes(', ')) return `\\fB${roff(text)}\\fR`;
  const [first, ...rest] = text.split(' ');
  return `\\fB${roff(first)}\\fR` + (rest.length ? ` \\fI${roff(rest.join(' '))}\\fR` : '');
}

const lines = fs.readFileSync(usageFile, 'utf8').split('\n');
const sections = [];
let section = null;
for (const [i, line] of lines.entries()) {
  const where = `${usageFile}:${i + 1}`;
  if (line.trim() === '') continue;
  const heading = /^([A-Z][A-Za-z ]*):$/.exec(line);
  if (heading) {
    if (!HEADINGS[heading[1]]) throw new Error(`${where}: no manual section for "${heading[1]}"`);
    section = { heading: HEADINGS[heading[1]], entries: [] };
    sections.push(section);
    continue;
  }
  if (!section) continue;  // the synopsis and the short description
  const entry = /^  (\S.*?)(?: {2,}(\S.*))?$/.exec(line);
  const more = /^ {4,}(\S.*)$/.exec(line);
  if (more && section.entries.length) {
    const last = section.entries[section.entries.length - 1];
    last.text = last.text ? `${last.text} ${more[1]}` : more[1];
  } else if (entry) {
    section.entries.push({ term: entry[1], text: entry[2] || '' });
  } else {
    throw new Error(`${where}: neither an entry nor its text: "${line}"`);
  }
}
if (!sections.some((s) => s.heading === 'OPTIONS')) throw new Error(`${usageFile}: no "Options:" section`);

const body = sections.map((s) =>
  [`.SH ${s.heading}`, ...s.entries.flatMap((e) => ['.TP', term(e.term), roff(e.text)])].join('\n'));
const template = fs.readFileSync(templateFile, 'utf8');
if (!template.includes('@SECTIONS@\n')) throw new Error(`${templateFile}: no @SECTIONS@ line`);
const page = template.replace('@VERSION@', version).replace('@SECTIONS@\n', body.join('\n') + '\n');
const previous = fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null;
if (previous !== page) fs.writeFileSync(out, page);
