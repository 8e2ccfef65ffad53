#!/usr/bin/env node
// Builds the inputs of the differential URL test and records what node's
// built-in URL makes of each one.
//
//   node node_oracle.js --cases FILE --out FILE [--count N] [--seed S]
//
// FILE of --cases holds hand-picked inputs, one JSON value a line: "input" or
// ["input", "base"]; lines starting with '#' and blank lines are skipped. The
// generator adds --count pseudo-random inputs (deterministic for a seed).
// The output is a JSON array of {input, base, ok, href, host, pathname,
// search, hash, origin}.
'use strict';
const fs = require('fs');

function parseArgs(argv) {
  const args = {count: 12000, seed: 20240601};
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    args[key] = key === 'count' || key === 'seed' ? Number(argv[i + 1]) : argv[i + 1];
  }
  if (!args.out) throw new Error('--out is required');
  return args;
}

// mulberry32: small, deterministic, good enough to pick pieces.
function makeRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  const chance = (p) => next() < p;
  return {next, int, pick, chance};
}

// Pieces to combine. Non-ASCII text sticks to code points whose IDNA mapping
// has not changed between Unicode 15 (our ICU) and node's own tables.
const SPECIAL_SCHEMES = ['http', 'https', 'ws', 'wss', 'ftp', 'file'];
const OTHER_SCHEMES = ['foo', 'web+demo', 'sc', 'a', 'javascript', 'mailto', 'data', 'blob',
  'about', 'urn', 'git+ssh', 'x-y.z', 'tamzo'];
const BAD_SCHEMES = ['1http', 'ht tp', 'h\u00e9', '+a', 'a_b', '-x'];
const SEPARATORS = ['://', '://', '://', ':', ':/', ':///', ':\\\\', ':/\\', ':////', ':\\'];
const CREDENTIALS = ['', '', '', '', 'user@', 'user:pass@', ':@', 'u:@', ':p@', 'u%40:p@', 'a@b@',
  'us er:p@ss@', '\u00fc:\u00f6@', 'a:b:c@', '@', 'user:pa%zzss@', 'a/b:c@', 'x;y=z:[]@',
  'a|b^c:`{}\'"@', '\u0000:\u007f@', 'USER:PASS@'];
const ASCII_HOSTS = ['example.com', 'EXAMPLE.COM', 'a.b.c', 'localhost', 'LOCALHOST', 'LocalHost',
  'xn--nxasmq6b', 'xn--bcher-kva.example', 'ex_ample.com', 'a..b', 'a.', '.', '..', '-a.b', 'a-.b',
  'ab--cd', 'xn--', 'xn--a', 'XN--BCHER-KVA.example', 'xn--ls8h', 'xn--zca.de', 'a*b', 'a$b',
  'a~b', 'a!b', 'a&b', "a'b", 'a(b)', 'a+b', 'a,b', 'a;b', 'a=b', 'a{b}', 'a`b', 'a"b', 'h',
  'app.tamzo.example', 'APP.Tamzo.Example', 'app.tamzo.example.', 'www.tamzo.test', 'x-.y',
  'xn--ab', 'xn--ba-lka.x', 'a.xn--', 'xn--a.xn--nxasmq6b'];
const IDN_HOSTS = ['b\u00fccher.example', 'B\u00dcCHER.example', '\u03c0\u03b1\u03c1\u03ac\u03b4\u03b5\u03b9\u03b3\u03bc\u03b1.\u03b4\u03bf\u03ba\u03b9\u03bc\u03ae',
  '\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444', '\u4f8b\u3048.\u30c6\u30b9\u30c8', '\u0645\u062b\u0627\u0644.\u0625\u062e\u062a\u0628\u0627\u0631',
  '\u05e2\u05d1\u05e8\u05d9\u05ea.example', 'a\u200db', 'a\u200cb', '\u0915\u094d\u200d\u0937',
  '\u00df.de', 'fa\u00df.de', '\u03c2.gr', '\u0301a', 'a\u00adb', '\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0e\uff43\uff4f\uff4d',
  'a\u3002b', 'a\uff0eb', 'a\uff61b', '\u210c.com', '\u2488.com', '\ud83d\ude00.com', '\ufffd.com',
  '\u00e9.example', 'E\u0301.example', '\u0131.com', '\u0130.com', '\u00c5ngstr\u00f6m.se',
  '\u0627\u0661.com', '\u05d0\u0031.com', '\u2163.com',
  '\uff11\uff0e\uff12\uff0e\uff13\uff0e\uff14', 'x\u0000y', '\u2028.com',
  '\u00a0.com', 'a\u3000b', '\uff05\uff14\uff11.com', '\ufe6a.com', 'a\u2044b', '\u2100.com'];
const PERCENT_HOSTS = ['app%2Etamzo.example', '%41.com', 'ex%61mple.com', '%e4%bd%a0.com',
  '%ff.com', '%zz.com', '%', '%25', 'a%2eb', '%ef%bc%85.com', '%31.2.3.4', '1.2.3.4%2e',
  '%c3%bc.example', '%C3%9C.example', '%00', '%20', 'a%2fb', 'a%3ab', '%5b::1%5d', '%e2%80%8d',
  'xn--%61', '%78n--bcher-kva.example', '%ed%a0%80.com', '%f0%9f%98%80', 'a%09b', 'a%0ab'];
const IPV4_HOSTS = ['1.2.3.4', '0x7f.1', '0177.0.0.1', '127.1', '4294967295', '4294967296',
  '0x100000000', '1.2.3.4.', '1.2.3.4..', '1.2.3.4.5', '256.0.0.1', '1.256', '1.2.65536',
  '1.16777215', '1.16777216', '0x', '0x.0x.0', '09', '08.1', '1.2.3.09', '999999999999999999999',
  '0xffffffff', '0XFFFFFFFF', '1.0x', 'a.1', '1.a', 'foo.0x', 'foo.09', '0..0x300', '0x7F.0.0.1',
  '00000000000000000001', '0x00000000000000000001', '1.2.3', '1.2', '0', '0.0.0.0', '255.255.255.255',
  '255.255.255.256', '.1.2.3.4', '1..2.3', '0xg', '0x1g', '08', '0o10', '1e2', '12345678901',
  'example.123', 'example.0x1F', 'ex.0xq', '1.2.3.4.0', '0x1.0x2.0x3.0x4', '077777777777'];
const IPV6_HOSTS = ['[::1]', '[::]', '[1:2:3:4:5:6:7:8]', '[1:2:3:4:5:6:7:8:9]', '[1::2::3]',
  '[::ffff:1.2.3.4]', '[::1.2.3.4]', '[1:0:0:2:0:0:0:3]', '[0:0:1:0:0:1:0:0]', '[FEDC:BA98::]',
  '[::1.2.3]', '[::1.2.3.4.5]', '[::01.2.3.4]', '[::1.2.3.256]', '[1:2:3:4:5:6:1.2.3.4]',
  '[1:2:3:4:5:6:7:1.2.3.4]', '[:1]', '[1:]', '[12345::]', '[::%31]', '[v1.x]', '[::1', '::1]',
  '[::1]x', '[]', '[', ']', '[0:0:0:0:0:0:0:0]', '[1:0::]', '[::0:0:1]', '[0000:0000::0001]',
  '[1:2::7:8]', '[::1:2:3:4:5:6:7]', '[1:2:3:4:5:6:7::]', '[::1:2:3:4:5:6:7:8]', '[1::1.2]',
  '[::1.]', '[::.1]', '[1:2:3:4:5:6:7:8::]', '[0::0:0:1]', '[a:b:c:d:e:f:0:1]', '[::FFFF:0:0]',
  '[2001:db8:0:0:1:0:0:1]', '[2001:DB8::1%25eth0]', '[::1 ]', '[ ::1]', '[:::1]', '[1:::]'];
const FORBIDDEN_HOSTS = ['a b', 'a<b', 'a>b', 'a^b', 'a|b', 'a%b', 'a[b', 'a]b', 'a\u007fb',
  'a\u0001b', 'a\u001fb', 'a\u0000b', 'a%7fb', 'a%01b', 'a%25b', 'a%5eb', 'a%7cb', 'a%3cb',
  'a%20b', 'a%23b', 'a%3fb', 'a%40b', 'a%5cb', '\u00fc|.com', '\u00fca b'];
const PORTS = ['', '', '', '', ':', ':80', ':443', ':21', ':8080', ':8443', ':0', ':65535',
  ':65536', ':99999999999', ':00080', ':000443', ':8a', ':-1', ': 80', ':+80', ':\u0661',
  ':1:2', ':80:', ':0x50', ':1.5', ':080'];
const PATHS = ['', '', '/', '/', '/a/b/c', '/a/./b', '/a/../b', '/../..', '/a/%2e/b',
  '/a/%2E%2e/b', '/a/.%2e/', '/a/..', '/a/.', '\\a\\b', '/a\\..\\b', '/C:/x', '/C|/x', 'C|/x',
  '/c:/../..', '/\u00e4/\u20ac', '/a b', '/a%20b', '/{}`^|', '/"<>', '//double//slash',
  '/..//a', '/a/b/../../..', '/%zz', '/x/.%2E', '/./', '/%2e/', '/a\u0000b', '/a\u001fb',
  '/a\u007fb', "/a'b", '/\ud83d\ude00', '/app/x', '/%2e%2E', '/.%2E/x', '/%2e./x', '/...',
  '/a/%2f/b', '/a;b=c', '/[]', '/@', '/:', '/a:b', '//', '///', '/.//x', '/./../C:/',
  '/C:/../..', '/C:', '/C|', '/c|/', '\\C:\\x', '/a/b%', '/%', '/%41', '/%c3%a4'];
const QUERIES = ['', '', '', '?', '?a=b', '?a b', "?a'b", '?a"b<>', '?\u00e9', '??',
  '?a=%zz', '?`{}', '?\u0000', '?a=b&c=d', '?#', '?/..', '?\\', '?%41', '?^|'];
const FRAGMENTS = ['', '', '', '#', '#a', '#a b', '#\u00e9', '#`<>"', '##', '#?', '#\u0000',
  '#a#b', '#%41', '#{}', '#\u007f', '#/../'];
const NOISE = [' ', '\t', '\n', '\r', '\u0000', '\u001f', '  \t', '\u000b', '\u000c', '\u0001'];
const BASES = ['http://example.com/a/b?c#d', 'https://u:p@h.example:8443/dir/file?q#f',
  'file:///C:/dir/file', 'file://host/share/x', 'file:///tmp/x', 'file:///', 'foo://host/path/x',
  'sc:opaque', 'sc:/a/b', 'about:blank', 'data:text/plain,hi', 'http://[::1]:99/',
  'web+demo:/.//p/q', 'https://app.tamzo.example/app/index.html', 'sc://h', 'file://localhost/c:/',
  'foo:/', 'ws://w/x/y/', 'http://h', 'mailto:x@y#frag', 'sc:a?b'];
const RELATIVE = ['', 'x', '../y', '/z', '//other/w', '?q', '#f', '\\\\h\\p', 'C:/x', 'C|', '/C:',
  'file:x', 'http:x', 'http:/x', 'HTTP:x', ':x', '..', '.', './a/../..', '//', '///x', 'sc:x',
  'https:', '#', '?', '\\x', 'a:b', '/..', '//h:8080', '//u@h', '//[::1]', '\\\\', 'd:', 'C|\\x',
  '..\\..\\x', 'file:', 'file:/', 'file:C|/y', 'file:?q', 'file:#f', '/\\server', 'x?y#z',
  '%2e%2e/x', '.%2e/x', '//%41.com', '//a b', 'http://', 'foo:', 'sc:'];
const JUNK = ['a', 'Z', '0', '9', ':', '/', '\\', '?', '#', '@', '[', ']', '.', '%', '%2e',
  '%41', ' ', '\t', '\n', '\u0000', '-', '+', '|', '^', '\u00e9', '\u4f8b', '\ud83d\ude00',
  'http', 'file', 'C:', '..', '//', 'xn--', '0x', '::', '@@', '\u200d', '\u00b2'];

function oddCase(rng, text) {
  if (!rng.chance(0.3)) return text;
  let out = '';
  for (const ch of text) out += rng.chance(0.5) ? ch.toUpperCase() : ch;
  return out;
}

function addNoise(rng, text) {
  if (rng.chance(0.15)) text = rng.pick(NOISE) + text;
  if (rng.chance(0.15)) text = text + rng.pick(NOISE);
  if (rng.chance(0.1)) {
    const chars = Array.from(text);
    const at = rng.int(chars.length + 1);
    chars.splice(at, 0, rng.pick(['\t', '\n', '\r']));
    text = chars.join('');
  }
  return text;
}

function randomHost(rng) {
  const r = rng.next();
  if (r < 0.30) return rng.pick(ASCII_HOSTS);
  if (r < 0.50) return rng.pick(IDN_HOSTS);
  if (r < 0.62) return rng.pick(PERCENT_HOSTS);
  if (r < 0.78) return rng.pick(IPV4_HOSTS);
  if (r < 0.92) return rng.pick(IPV6_HOSTS);
  if (r < 0.98) return rng.pick(FORBIDDEN_HOSTS);
  return '';
}

function randomScheme(rng) {
  const r = rng.next();
  if (r < 0.65) return oddCase(rng, rng.pick(SPECIAL_SCHEMES));
  if (r < 0.95) return oddCase(rng, rng.pick(OTHER_SCHEMES));
  return rng.pick(BAD_SCHEMES);
}

function absoluteInput(rng) {
  const scheme = randomScheme(rng);
  const sep = rng.pick(SEPARATORS);
  const text = scheme + sep + rng.pick(CREDENTIALS) + randomHost(rng) + rng.pick(PORTS) +
      rng.pick(PATHS) + rng.pick(QUERIES) + rng.pick(FRAGMENTS);
  return addNoise(rng, text);
}

function relativeInput(rng) {
  let text = rng.pick(RELATIVE);
  if (rng.chance(0.4)) text += rng.pick(PATHS);
  if (rng.chance(0.3)) text += rng.pick(QUERIES);
  if (rng.chance(0.3)) text += rng.pick(FRAGMENTS);
  return addNoise(rng, text);
}

function junkInput(rng) {
  let text = '';
  const n = rng.int(12);
  for (let i = 0; i < n; ++i) text += rng.pick(JUNK);
  return text;
}

function generate(rng, count) {
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const r = rng.next();
    if (r < 0.65) {
      cases.push({input: absoluteInput(rng), base: rng.chance(0.1) ? rng.pick(BASES) : null});
    } else if (r < 0.9) {
      cases.push({input: relativeInput(rng), base: rng.pick(BASES)});
    } else {
      cases.push({input: junkInput(rng), base: rng.chance(0.5) ? rng.pick(BASES) : null});
    }
  }
  return cases;
}

function readHandPicked(file) {
  const cases = [];
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.forEach((line, index) => {
    if (line.trim() === '' || line.startsWith('#')) return;
    let value;
    try {
      value = JSON.parse(line);
    } catch (e) {
      throw new Error(`${file}:${index + 1}: not JSON: ${line}`);
    }
    if (typeof value === 'string') {
      cases.push({input: value, base: null});
    } else if (Array.isArray(value) && value.length === 2) {
      cases.push({input: value[0], base: value[1]});
    } else {
      throw new Error(`${file}:${index + 1}: expected "input" or ["input", "base"]`);
    }
  });
  return cases;
}

const SPECIAL = new Set(SPECIAL_SCHEMES.map((s) => s + ':'));

function tryParse(input, base) {
  try {
    return base === null ? new URL(input) : new URL(input, base);
  } catch (e) {
    return null;
  }
}

// What the basic URL parser removes before it starts.
function cleaned(input) {
  return input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
}

const DOT_DOT = /(\.|%2e)(\.|%2e)/i;

// Inputs on which node's URL (ada 2.9) departs from the URL Standard. They are
// left out of the comparison; the unit tests hold the standard's answers.
function nodeDeviation(c, u) {
  if (u === null) return null;
  // A relative reference other than a lone fragment against a base with an
  // opaque path is a failure; ada resolves it when a '#' follows somewhere.
  if (c.base !== null) {
    const base = new URL(c.base);
    const opaque = !SPECIAL.has(base.protocol) && !base.href.slice(base.protocol.length).startsWith('/');
    if (opaque && tryParse(c.input, null) === null && !cleaned(c.input).startsWith('#')) {
      return 'relative reference against an opaque-path base';
    }
  }
  // Parsing consumes every "." and ".." segment of a list path; ada leaves some
  // in place after an empty first segment ("sc:////./..").
  const listPath = SPECIAL.has(u.protocol) || u.href.slice(u.protocol.length).startsWith('/');
  if (listPath && u.pathname.split('/').slice(1).some((s) => /^(\.|%2e){1,2}$/i.test(s))) {
    return 'dot segment left in the path';
  }
  // An ACE label whose Punycode part has no encoded code points decodes to
  // ASCII only, which UTS #46 refuses and ada accepts ("xn--xn--").
  if (u.hostname.split('.').some((l) => /^xn--[a-z0-9-]*-$/.test(l))) {
    return 'ACE label that decodes to ASCII only';
  }
  // A ".." that empties a non-special path leaves one empty segment ("/");
  // ada leaves no segment.
  if (!SPECIAL.has(u.protocol) && u.pathname === '' && DOT_DOT.test(cleaned(c.input))) {
    return 'double-dot segment emptying a non-special path';
  }
  // Only a first segment of exactly a letter and ':' is kept by "..": ada also
  // keeps longer ones that merely start that way ("/u:@x/..").
  if (u.protocol === 'file:' && /^\/[A-Za-z]:[^/]/.test(u.pathname) && DOT_DOT.test(cleaned(c.input))) {
    return 'double-dot segment after a file path segment starting with a drive letter';
  }
  return null;
}

function record(c) {
  const out = {input: c.input, base: c.base, ok: false};
  const u = tryParse(c.input, c.base);
  if (u === null) return out;
  out.ok = true;
  out.href = u.href;
  out.host = u.host;
  out.pathname = u.pathname;
  out.search = u.search;
  out.hash = u.hash;
  out.origin = u.origin;
  return out;
}

function main() {
  const args = parseArgs(process.argv);
  const cases = [];
  if (args.cases) cases.push(...readHandPicked(args.cases));
  cases.push(...generate(makeRandom(args.seed), args.count));
  // Duplicates add nothing.
  const seen = new Set();
  const unique = cases.filter((c) => {
    const key = JSON.stringify([c.input, c.base]);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const dropped = new Map();
  const kept = unique.filter((c) => {
    const why = nodeDeviation(c, tryParse(c.input, c.base));
    if (why !== null) dropped.set(why, (dropped.get(why) || 0) + 1);
    return why === null;
  });
  for (const [why, n] of dropped) console.log(`left out ${n} inputs: ${why}`);
  const results = kept.map(record);
  fs.writeFileSync(args.out, JSON.stringify(results, null, 0));
  const ok = results.filter((r) => r.ok).length;
  console.log(`node ${process.version}: ${results.length} inputs, ${ok} parsed, ` +
              `${results.length - ok} failed -> ${args.out}`);
}

main();
