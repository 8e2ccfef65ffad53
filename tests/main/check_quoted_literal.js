// Checks the quoted literals printed by the program named on the command line: each must
// evaluate, in sloppy and in strict code, to exactly its input decoded as UTF-8 (invalid
// sequences as U+FFFD), and escape a character exactly when it must be escaped.
'use strict';
const { execFileSync } = require('node:child_process');

const generator = process.argv[2];
const output = execFileSync(generator, { maxBuffer: 1 << 30, encoding: 'utf8' });

const mustEscape = /^(?:[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Gr_Ext}]|(?! )\p{Zs})$/u;
const shortEscapes = { '\\': '\\', '"': '"', t: '\t', r: '\r', n: '\n' };

// Returns a description of what is wrong with the form of `literal`, or '' when nothing is.
function formProblem(literal, inputIsValid) {
  const chars = Array.from(literal);
  if (chars.length < 2 || chars[0] !== '"' || chars[chars.length - 1] !== '"') {
    return 'not between double quotes';
  }
  for (let i = 1; i < chars.length - 1; ++i) {
    const ch = chars[i];
    if (ch !== '\\') {
      if (ch === '"' || mustEscape.test(ch)) {
        return `raw U+${ch.codePointAt(0).toString(16)} at ${i}`;
      }
      continue;
    }
    const kind = chars[++i];
    if (kind in shortEscapes) continue;
    if (kind === '0') {
      if (/[0-9]/.test(chars[i + 1])) return `\\0 before a digit at ${i}`;
      continue;
    }
    const match = /^u\{([0-9a-f]+)\}/.exec(chars.slice(i, i + 10).join(''));
    if (kind !== 'u' || !match) return `unexpected escape at ${i}`;
    const hex = match[1];
    i += match[0].length - 1;
    if (hex.length > 1 && hex[0] === '0') return `leading zero in \\u{${hex}}`;
    const code = parseInt(hex, 16);
    if (code === 0) {
      if (!/[0-9]/.test(chars[i + 1])) return '\\u{0} not before a digit';
    } else if (code === 0xfffd) {
      if (inputIsValid) return '\\u{fffd} for valid input';
    } else if (!mustEscape.test(String.fromCodePoint(code))) {
      return `needless \\u{${hex}}`;
    }
  }
  return '';
}

let passed = 0;
let failed = 0;
for (const line of output.split('\n')) {
  if (line === '') continue;
  const { input, literal } = JSON.parse(line);
  const bytes = Buffer.from(input, 'hex');
  const expected = bytes.toString('utf8');
  const inputIsValid = Buffer.from(expected, 'utf8').equals(bytes);
  const problems = [];
  for (const prologue of ['', '"use strict"; ']) {
    try {
      const value = new Function(`${prologue}return ${literal};`)();
      if (value !== expected) problems.push(`${prologue || 'sloppy: '}gave ${JSON.stringify(value)}`);
    } catch (error) {
      problems.push(`${prologue || 'sloppy: '}${error.message}`);
    }
  }
  const form = formProblem(literal, inputIsValid);
  if (form) problems.push(form);
  if (problems.length === 0) {
    ++passed;
  } else {
    ++failed;
    if (failed <= 20) {
      console.log(`FAIL input ${input} literal ${literal}: ${problems.join('; ')}`);
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
