'use strict';
/* exported state, isFatal, shownRun, calls, lastCall, sourcesOf, sourceText, pendingValue,
            writtenOf, listItems, parseNumber, replaceItem, memberRange, errorIn */
// What the server's answers say: the working copy's run (run --explain
// --json: the SDK calls, their arguments and where each member comes
// from), its lint findings, difference and pending edits.

const state = {
  run: null, lint: [], diff: null, pending: [], changed: [],
  goodRun: null,   // the last run that went to its end, shown while an edit is fatal
  savedRun: null,  // the run of the saved tree (no pending edit), drawn thin behind a curve
  error: null,     // {text, focus, value}: the last refusal, until the next success
  down: null,      // since when the server does not answer
  open: {},        // record or curve group key: folded (false) or unfolded (true) by hand
  shown: {},       // record key + '|' + first row of a run of rows: unfolded
  chosen: {},      // plot id: the label of the curve its points table edits
};

function isFatal() { return Boolean(state.run && state.run.status === 'fatal'); }
// The runs whose records and curves the page shows: the last good one
// while the working copy's configuration stops.
function shownRun() { return isFatal() && state.goodRun ? state.goodRun : state.run; }

function calls(run) {
  const r = run === undefined ? shownRun() : run;
  return r && Array.isArray(r.calls) ? r.calls : [];
}
function lastCall(name, run) {
  const c = calls(run);
  for (let i = c.length - 1; i >= 0; i--) if (c[i].call === name) return { call: c[i], index: i };
  return null;
}
// The sources of call index's argument arg (element e of an array of
// records, when e >= 0): {member: source}, as run --explain --json gives them.
function sourcesOf(index, arg, e) {
  const c = calls()[index];
  let s = c && Array.isArray(c.sources) ? c.sources[arg] : null;
  if (e >= 0) s = Array.isArray(s) ? s[e] : null;
  return s && typeof s === 'object' && !Array.isArray(s) ? s : {};
}
function sourceText(src) {
  if (!src) return 'no key of this name read';
  if (src.default !== undefined) return 'default: ' + src.default;
  if (src.fallback !== undefined) return 'fallback: ' + src.fallback;
  return src.file + ':' + src.line;
}

function pendingValue(file, key) {
  const e = state.pending.find(p => p.file === file && p.key.toLowerCase() === key.toLowerCase());
  return e ? e.value : undefined;
}
// The text the working copy holds for a source's key: a pending edit's,
// else the run's.
function writtenOf(src) {
  const p = pendingValue(src.file, src.key);
  return p !== undefined ? p : src.written;
}

function listItems(written) {
  const open = written.indexOf('{'), close = written.lastIndexOf('}');
  return open < 0 || close < open ? null : written.slice(open + 1, close).split(',');
}
function parseNumber(text) {
  const t = String(text).trim();
  if (/^[+-]?0x[0-9a-f]+$/i.test(t)) return parseInt(t, 16);
  return /^[+-]?\d+$/.test(t) ? Number(t) : NaN;
}

// The list text as written with item i replaced, every other item kept.
function replaceItem(written, i, value) {
  const items = listItems(written);
  if (!items || i >= items.length) return null;
  const m = items[i].match(/^(\s*)(\S*)(\s*)$/);
  if (!m) return null;
  let text = String(value);
  if (/^0x/i.test(m[2])) text = '0x' + value.toString(16).toUpperCase().padStart(m[2].length - 2, '0');
  else if (/^0\d/.test(m[2])) text = String(value).padStart(m[2].length, '0');
  items[i] = m[1] + text + m[3];
  const open = written.indexOf('{'), close = written.lastIndexOf('}');
  return written.slice(0, open + 1) + items.join(',') + written.slice(close);
}

// The values the member keeps: the key reference's range (it knows the
// member's sign), else what its bits hold; null when nothing is known.
function memberRange(src) {
  if (!src) return null;
  const r = src.range;
  if (r && Number.isInteger(r.min) && Number.isInteger(r.max)) return { min: r.min, max: r.max };
  return Number.isInteger(src.bits) && src.bits < 32 ? { min: 0, max: 2 ** src.bits - 1 } : null;
}

// The shown refusal when it came from a control whose focus name starts
// with one of prefixes; null otherwise. Part of what a node is built from.
function errorIn(...prefixes) {
  const e = state.error;
  return e && e.focus && prefixes.some(p => e.focus.startsWith(p)) ? e : null;
}
