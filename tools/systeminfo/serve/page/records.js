'use strict';
/* global $, el, reconcile, state, calls, sourcesOf, sourceText, writtenOf, pendingValue, parseNumber,
          memberRange, markError, setValue, setError, render */
/* exported recordUnits, renderRecords, runOf */
// The records the SDK receives, one folded box per record: a record argument,
// an element of an array of records with something to edit, or one table for
// an array of records with nothing to edit (each element a row). A record
// is unfolded while it has an editable curve, a pending edit or a refusal,
// or by hand; runs of rows with nothing to edit fold into one line. A render
// keeps each box and each row whose content did not change.

const RUN = 6;  // rows with nothing to edit that fold into one line

function isRecord(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
function isEditable(src) { return Boolean(src && src.file); }
function isScalar(v) { return v === null || typeof v !== 'object'; }
// The exact bytes of a member that is not UTF-8 ride beside it as NAME_bytes:
// part of that member, not a member of the record.
function isBytesOf(rec, m) { return m.endsWith('_bytes') && Object.prototype.hasOwnProperty.call(rec, m.slice(0, -6)); }

// A record's key names its call by name and how many calls of that name
// came before, so that a call more or less elsewhere moves no other key.
function recordUnits() {
  const units = [], seen = {};
  calls().forEach((c, index) => {
    seen[c.call] = (seen[c.call] || 0) + 1;
    const base = c.call + '#' + seen[c.call];
    (c.args || []).forEach((a, k) => {
      if (isRecord(a)) {
        const u = recordUnit(base + '/arg' + k, c, 'arg' + k, a, sourcesOf(index, k, -1));
        if (u) units.push(u);
      } else if (Array.isArray(a) && a.some(isRecord)) {
        const sources = a.map((e, j) => sourcesOf(index, k, j));
        const editable = a.some((e, j) => isRecord(e) && Object.keys(e).some(m => isEditable(sources[j][m])));
        if (!editable) {
          const u = tableUnit(base + '/arg' + k, c, 'arg' + k, a);
          if (u) units.push(u);
          return;
        }
        a.forEach((e, j) => {
          const u = isRecord(e) && recordUnit(base + '/arg' + k + '[' + j + ']', c, 'arg' + k + '[' + j + ']', e, sources[j]);
          if (u) units.push(u);
        });
      }
    });
  });
  return units;
}

function recordUnit(key, c, prefix, rec, sources) {
  const rows = [];
  let curves = 0;
  for (const m in rec) {
    if (isBytesOf(rec, m)) continue;
    if (isScalar(rec[m])) rows.push({ name: m, value: rec[m], src: sources[m] || null });
    else if (Array.isArray(rec[m]) && isEditable(sources[m])) curves++;
  }
  if (!rows.length) return null;
  const editable = rows.filter(r => isEditable(r.src));
  return { key, kind: 'record', call: c.call, prefix, rows, curves,
           editable: editable.length,
           pending: editable.filter(r => pendingValue(r.src.file, r.src.key) !== undefined).length,
           cut: editable.filter(r => r.src.width !== undefined).length,
           focuses: editable.map(r => 'key:' + r.src.file + ':' + r.src.key) };
}

function tableUnit(key, c, prefix, recs) {
  const columns = [];
  for (const r of recs) if (isRecord(r)) for (const m in r) if (isScalar(r[m]) && !isBytesOf(r, m) && !columns.includes(m)) columns.push(m);
  if (!columns.length) return null;
  const rows = recs.map((r, j) => ({ name: String(j), values: columns.map(m => (isRecord(r) ? r[m] : undefined)) }));
  return { key, kind: 'table', call: c.call, prefix, rows, columns, curves: 0, editable: 0, pending: 0, cut: 0, focuses: [] };
}

function unitOpen(u) {
  const hand = state.open[u.key];
  if (hand !== undefined) return hand;
  return u.curves > 0 || u.pending > 0 || Boolean(state.error && u.focuses.includes(state.error.focus));
}

function count(n, what) { return n + ' ' + what + (n === 1 ? '' : 's'); }
function unitTitle(u) { return u.call + ' ' + u.prefix; }
function unitSummary(u) {
  if (u.kind === 'table')
    return count(u.rows.length, 'record') + ' of ' + count(u.columns.length, 'member') + ', nothing to edit';
  const parts = [count(u.rows.length, 'member'), u.editable ? u.editable + ' editable' : 'nothing to edit'];
  if (u.curves) parts.push(count(u.curves, 'editable curve') + ' above');
  if (u.cut) parts.push(u.cut + ' cut to its bits');
  if (u.pending) parts.push(u.pending + ' pending');
  return parts.join(', ');
}

// The rows of u in runs: [{start, rows, folded}], a run being either one
// editable row or the rows with nothing to edit between two of them.
function runsOf(u) {
  const runs = [];
  for (const r of u.rows) {
    const plain = u.kind === 'table' || !isEditable(r.src);
    const last = runs[runs.length - 1];
    if (plain && last && last.plain) last.rows.push(r);
    else runs.push({ start: r.name, plain, rows: [r] });
  }
  for (const run of runs)
    run.folded = run.plain && run.rows.length >= RUN && !state.shown[u.key + '|' + run.start];
  return runs;
}
// The run of u holding row name, to unfold it.
function runOf(u, name) { return runsOf(u).find(run => run.rows.some(r => r.name === name)) || null; }

// A record's box: its summary, and while unfolded a table whose rows go in
// by renderRecords.
function buildUnit(u) {
  const open = unitOpen(u);
  const d = el('details', { class: 'record', 'data-call': u.call, 'data-record': u.prefix, id: 'record:' + u.key });
  d.open = open;
  d.append(el('summary', { 'data-focus': 'summary:' + u.key },
              el('span', { class: 'name' }, unitTitle(u)), ' ', el('span', { class: 'count' }, '')));
  // Built folded or unfolded: a toggle by hand is noted and the box built again.
  d.addEventListener('toggle', () => {
    if (d.open === open) return;
    state.open[u.key] = d.open;
    render();
  });
  if (!open) return d;
  d.append(el('table', {}, el('thead', {}, u.kind === 'table'
    ? el('tr', {}, el('th', {}, '#'), ...u.columns.map(m => el('th', {}, m)))
    : el('tr', {}, el('th', {}, 'member'), el('th', {}, 'written'), el('th', {}, 'the SDK receives'), el('th', {}, 'source'))),
    el('tbody', {})));
  return d;
}

// The rows of an unfolded record, each keyed by its member (or element)
// and built again only when what it shows changed.
function rowItems(u) {
  const items = [];
  const width = u.kind === 'table' ? u.columns.length + 1 : 4;
  for (const run of runsOf(u)) {
    if (run.plain && run.rows.length >= RUN)
      items.push({ key: 'run:' + run.start, sig: JSON.stringify([run.rows.length, run.folded]),
                   build: () => runLine(u, run, width) });
    if (run.folded) continue;
    for (const r of run.rows) {
      if (u.kind === 'table') {
        items.push({ key: 'row:' + r.name, sig: JSON.stringify(r.values), build: () => tableRow(r) });
        continue;
      }
      const focus = isEditable(r.src) ? 'key:' + r.src.file + ':' + r.src.key : null;
      const error = focus && state.error && state.error.focus === focus ? state.error : null;
      items.push({ key: 'row:' + r.name, sig: JSON.stringify([r.value, r.src, focus ? writtenOf(r.src) : null, error]),
                   build: () => memberRow(r) });
    }
  }
  return items;
}

// One line for a run of rows with nothing to edit, with the button that
// unfolds or folds it.
function runLine(u, run, width) {
  const n = run.rows.length;
  const sig = r => JSON.stringify(u.kind === 'table' ? r.values : [r.value, r.src]);
  const alike = run.rows.every(r => sig(r) === sig(run.rows[0]));
  const names = u.kind === 'table' ? '#' + run.start + ' to #' + run.rows[n - 1].name
    : run.rows.slice(0, 3).map(r => r.name).join(', ') + (n > 3 ? ', ...' : '');
  const shownKey = u.key + '|' + run.start;
  const b = el('button', { type: 'button', class: 'run', 'data-focus': 'run:' + shownKey,
                           'aria-expanded': String(!run.folded) }, run.folded ? 'show' : 'fold');
  b.addEventListener('click', () => { state.shown[shownKey] = run.folded; render(); });
  return el('tr', { class: 'run', 'data-run': run.start },
            el('td', { colspan: width }, count(n, 'row') + (alike ? ', all alike' : '') + ', nothing to edit (' + names + ') ', b));
}

function tableRow(r) {
  return el('tr', { 'data-row': r.name }, el('td', {}, r.name), ...r.values.map(v => el('td', {}, v === undefined ? '' : String(v))));
}

function memberRow(r) {
  const { name: m, value: v, src } = r;
  const received = el('td', { 'data-member': m }, String(v));
  let written = el('td', {}, '');
  const source = el('td', { class: 'src', 'data-member': m }, sourceText(src));
  if (isEditable(src)) {
    const focus = 'key:' + src.file + ':' + src.key;
    const range = memberRange(src);
    const span = range !== null ? range.min + ' to ' + range.max : '';
    const attrs = { value: writtenOf(src), size: 12, 'data-member': m, 'data-key': src.key,
                    'data-focus': focus, 'aria-label': m + ' (' + src.key + ')' + (span ? ', ' + span : '') };
    if (src.hint) attrs.title = src.hint;
    const input = el('input', attrs);
    input.addEventListener('change', () => {
      const n = parseNumber(input.value);
      if (range !== null && !Number.isNaN(n) && (n < range.min || n > range.max)) {
        setError(m + ': ' + input.value.trim() + ' does not fit its member: ' + span, focus, input.value);
        return;
      }
      setValue(src.file, src.key, input.value, focus);
    });
    written = el('td', {}, input, markError(input) || '');
    if (src.width !== undefined) {
      received.className = 'cut';
      received.title = 'cut to ' + src.width + ' bits: written ' + src.written;
      received.textContent = String(v) + ' (cut from ' + src.written + ')';
    }
  }
  return el('tr', { 'data-row': m }, el('td', {}, m), written, received, source);
}

function renderRecords(units) {
  reconcile($('records'), units.map(u => ({ key: u.key, sig: JSON.stringify([unitOpen(u), u.kind === 'table' ? u.columns : null]),
                                            build: () => buildUnit(u) })));
  for (const u of units) {
    const d = document.getElementById('record:' + u.key);
    const said = d.querySelector('summary .count'), text = unitSummary(u);
    if (said.textContent !== text) said.textContent = text;
    d.querySelector('summary').classList.toggle('cut', u.cut > 0);
    const rows = d.querySelector('tbody');
    if (rows) reconcile(rows, rowItems(u));
  }
}
