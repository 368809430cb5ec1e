'use strict';
// The page's requests carry the token as the cookie its first load set
// (HttpOnly: this script never sees it); the address bar drops it.
if (/[?&]token=/.test(location.search)) history.replaceState(null, '', location.pathname);

const state = {
  run: null, lint: [], diff: null, pending: [], changed: [],
  goodRun: null,   // the last run that went to its end, shown while an edit is fatal
  savedRun: null,  // the run of the saved tree (no pending edit), drawn thin behind a curve
  error: null,     // {text, focus, value}: the last refusal, until the next success
  down: null,      // since when the server does not answer
};
let busy = 0;

const $ = id => document.getElementById(id);
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
  for (const c of children) e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  return e;
}
function svg(tag, attrs) {
  const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
  for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
  return e;
}

async function api(method, path, body) {
  busy++;
  try {
    const r = await fetch(path, {
      method, credentials: 'same-origin',
      headers: method === 'POST' ? { 'Content-Type': 'application/json' } : {},
      body: method === 'POST' ? JSON.stringify(body === undefined ? {} : body) : undefined });
    let doc;
    try { doc = await r.json(); } catch (e) { doc = { error: 'the server answered ' + r.status + ' without a document' }; }
    noteAnswer(true);
    return { ok: r.ok, status: r.status, doc };
  } catch (e) {
    noteAnswer(false);
    return { ok: false, status: 0, doc: { error: 'the server does not answer: ' + e.message } };
  } finally { busy--; }
}

// A server that stops answering is reported within a few seconds, also
// while a run keeps the other requests waiting.
async function heartbeat() {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), 2500);
  let answers = false;
  try {
    answers = (await fetch('/api/alive', { signal: ctl.signal, credentials: 'same-origin' })).ok;
  } catch (e) {
    answers = false;
  } finally { clearTimeout(timer); }
  noteAnswer(answers);
}
function noteAnswer(answers) {
  if (answers === !state.down) return;
  state.down = answers ? null : new Date();
  showStatus();
}
setInterval(heartbeat, 2000);

function isFatal() { return Boolean(state.run && state.run.status === 'fatal'); }
// The runs whose records and curves the page shows: the last good one
// while the working copy's configuration stops.
function shownRun() { return isFatal() && state.goodRun ? state.goodRun : state.run; }

// A fatal configuration error as run prints it: the file and line, the key
// and what the step refused.
function fatalSentence() {
  const f = (Array.isArray(state.lint) ? state.lint : []).find(x => x.kind === 'fatal' && x.severity === 'error');
  if (f) return 'fatal configuration error: ' + f.file + (f.line ? ':' + f.line : '') + ': ' +
    (f.key ? f.key + ' ' : '') + f.message;
  const said = (state.run.library || '').split('\n').filter(l => l.startsWith('systeminfo: ')).pop();
  if (said) return 'fatal configuration error: ' + said.slice(12);
  const fa = state.run.fatal || {};
  return 'fatal configuration error in ' + (fa.signature || 'a step') + (fa.file ? ', reading ' + fa.file : '');
}

function showStatus(working) {
  const s = $('status');
  let text, bad = true;
  if (state.down) text = 'the server does not answer (since ' + state.down.toLocaleTimeString() + '): nothing is saved until it does';
  else if (working) { text = working; bad = false; }
  else if (state.error) text = state.error.text;
  else if (state.run && state.run.error) text = state.run.error;
  else if (isFatal()) text = fatalSentence();
  else { text = calls().length + ' SDK calls; ' + state.pending.length + ' pending edit(s)'; bad = false; }
  s.textContent = text;
  s.className = bad ? 'bad' : '';
}

function setError(text, focus, value) {
  state.error = { text, focus, value };
  render();
}

function take(doc) {
  if (doc.run !== undefined) state.run = doc.run;
  if (doc.lint !== undefined) state.lint = doc.lint;
  if (doc.diff !== undefined) state.diff = doc.diff;
  if (doc.pending !== undefined) state.pending = doc.pending;
  if (doc.changed_on_disk !== undefined) state.changed = doc.changed_on_disk;
  if (state.run && state.run.status === 'ok') {
    state.goodRun = state.run;
    if (!state.pending.length) state.savedRun = state.run;
  }
  render();
}

// One request that changes the working copy or the tree; its refusal shows
// until the next success. focus names the control it came from.
async function act(path, body, doing, focus, value) {
  showStatus(doing);
  const r = await api('POST', path, body);
  if (!r.ok) {
    state.error = { text: r.doc.error || ('refused: ' + r.status), focus, value };
    if (r.doc.run !== undefined || r.doc.pending !== undefined) take(r.doc); else render();
    return r;
  }
  state.error = null;
  take(r.doc);
  return r;
}

async function load() {
  showStatus('running the configuration...');
  const [run, lint, diff, pending] = await Promise.all(
    ['/api/run', '/api/lint', '/api/diff', '/api/pending'].map(p => api('GET', p)));
  const failed = [run, lint, diff, pending].find(r => !r.ok);
  if (failed) state.error = { text: failed.doc.error || ('refused: ' + failed.status) };
  take({ run: run.ok ? run.doc : { error: run.doc.error }, lint: lint.ok ? lint.doc : [],
         diff: diff.ok ? diff.doc : null, pending: pending.ok ? pending.doc : [],
         changed_on_disk: run.ok ? run.doc.changed_on_disk : [] });
}

function setValue(file, key, value, focus) {
  return act('/api/set', { file, key, value }, 'setting ' + key + ' ...', focus, value);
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

// The control an error came from keeps the value typed and says why.
function markError(input) {
  const e = state.error;
  if (!e || !e.focus || input.dataset.focus !== e.focus) return null;
  if (e.value !== undefined) input.value = e.value;
  input.classList.add('bad');
  input.setAttribute('aria-invalid', 'true');
  return el('span', { class: 'inplace', role: 'alert' }, e.text);
}

const PALETTE = ['#d62728', '#2ca02c', '#1f77b4', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2',
                 '#7f7f7f', '#bcbd22', '#17becf'];

// series: [{label, y, color, source, saved}]; a series with a source in an
// INI file can be edited, by dragging its points, with the arrow keys on a
// point or in the table. Values stay within 0..max, the member's range.
function plot(id, title, series, max) {
  const W = 520, H = 260, L = 40, R = 10, T = 24, B = 30;
  const n = Math.max(1, ...series.map(s => s.y.length));
  const top = max;
  const px = i => L + (W - L - R) * (n > 1 ? i / (n - 1) : 0);
  const py = v => H - B - (H - T - B) * (v / top);
  const box = el('div', { class: 'plotbox', 'data-plot': id });
  const s = svg('svg', { class: 'plot', width: W, height: H, viewBox: `0 0 ${W} ${H}`, role: 'img', 'aria-label': title });
  const head = svg('text', { x: L, y: 15 }); head.textContent = title; s.append(head);
  s.append(svg('line', { x1: L, y1: H - B, x2: W - R, y2: H - B, stroke: '#888' }));
  s.append(svg('line', { x1: L, y1: T, x2: L, y2: H - B, stroke: '#888' }));
  for (const v of [0, top / 2, top]) {
    const t = svg('text', { x: 2, y: py(v) + 4 }); t.textContent = Math.round(v); s.append(t);
  }
  for (const i of [...new Set([0, Math.round((n - 1) / 4), Math.round((n - 1) / 2), Math.round(3 * (n - 1) / 4), n - 1])]) {
    s.append(svg('line', { x1: px(i), y1: H - B, x2: px(i), y2: H - B + 4, stroke: '#888' }));
    const t = svg('text', { x: px(i), y: H - B + 16, 'text-anchor': 'middle' }); t.textContent = i; s.append(t);
  }
  const editable = series.filter(x => x.source && x.source.file);
  let chosen = editable[0] || null;
  const legend = el('ul', { class: 'legend' });
  for (const ser of series) {
    if (ser.saved && ser.saved.length && ser.saved.some((v, i) => v !== ser.y[i])) {
      const d = ser.saved.map((v, i) => (i ? 'L' : 'M') + px(i).toFixed(1) + ' ' + py(v).toFixed(1)).join(' ');
      s.append(svg('path', { class: 'saved', d, 'data-saved': ser.label }));
    }
    const d = ser.y.map((v, i) => (i ? 'L' : 'M') + px(i).toFixed(1) + ' ' + py(v).toFixed(1)).join(' ');
    s.append(svg('path', { class: 'curve', d, stroke: ser.color, 'data-series': ser.label }));
    const swatch = el('span', { class: 'swatch' });
    swatch.style.background = ser.color;
    legend.append(el('li', { 'data-legend': ser.label }, swatch, ser.label));
  }
  const table = el('div', { class: 'points' });
  const pick = el('select', { 'aria-label': title + ': the curve to edit', 'data-focus': 'pick:' + id });
  for (const ser of editable) pick.append(el('option', { value: ser.label }, ser.label));
  const note = el('div', {});
  if (!editable.length)
    note.textContent = series.length ? 'no INI key gives these values (read from a binary file or taken as defaults): not editable here' : '';
  const inputs = [], circles = [];
  function focusName(i) { return 'point:' + id + ':' + chosen.label + ':' + i; }
  function drawPoints() {
    for (const c of s.querySelectorAll('circle.point')) c.remove();
    table.textContent = '';
    inputs.length = circles.length = 0;
    if (!chosen) return;
    const src = chosen.source;
    note.textContent = src.file + ':' + src.line + ' ' + src.key + ' (0 to ' + top + ')';
    const rows = el('table', {}, el('tr', {}, el('th', {}, 'point'), el('th', {}, chosen.label)));
    chosen.y.forEach((v, i) => {
      const c = svg('circle', { class: 'point', cx: px(i), cy: py(v), r: 3, fill: chosen.color, 'data-index': i,
                                tabindex: 0, role: 'slider', 'aria-label': chosen.label + ' point ' + i,
                                'aria-valuemin': 0, 'aria-valuemax': top, 'aria-valuenow': v,
                                'data-focus': 'circle:' + id + ':' + chosen.label + ':' + i });
      s.append(c);
      circles.push(c);
      const input = el('input', { type: 'number', value: v, 'data-index': i, min: 0, max: top, step: 1,
                                  'aria-label': chosen.label + ' point ' + i, 'data-focus': focusName(i) });
      input.addEventListener('change', () => commit(i, input.value, focusName(i)));
      const inplace = markError(input);
      inputs.push(input);
      rows.append(el('tr', {}, el('td', {}, i), el('td', {}, input, inplace || '')));
    });
    table.append(rows);
  }
  function commit(i, typed, focus) {
    const value = parseNumber(typed);
    if (!Number.isInteger(value) || value < 0 || value > top) {
      setError(chosen.label + ' point ' + i + ': ' + typed + ' is outside its member\'s range, 0 to ' + top, focus, typed);
      return;
    }
    const text = replaceItem(writtenOf(chosen.source), i, value);
    if (text === null) { setError('cannot place point ' + i + ' in the list as written', focus, typed); return; }
    setValue(chosen.source.file, chosen.source.key, text, focus);
  }
  // Plot units from a pointer's place, whatever the plot's size and zoom.
  function plotY(ev) {
    const m = s.getScreenCTM();
    return m ? new DOMPoint(ev.clientX, ev.clientY).matrixTransform(m.inverse()).y : NaN;
  }
  function valueAt(y) { return Math.round((H - B - Math.min(H - B, Math.max(T, y))) / (H - T - B) * top); }
  function moveTo(i, value) {
    circles[i].setAttribute('cy', py(value));
    circles[i].setAttribute('aria-valuenow', value);
    inputs[i].value = value;
  }
  let drag = null;
  s.addEventListener('pointerdown', ev => {
    if (!(ev.target instanceof SVGCircleElement)) return;
    drag = { index: Number(ev.target.dataset.index) };
    s.setPointerCapture(ev.pointerId);
  });
  s.addEventListener('pointermove', ev => {
    if (!drag) return;
    const y = plotY(ev);
    if (!Number.isFinite(y)) return;
    drag.value = valueAt(y);
    moveTo(drag.index, drag.value);
  });
  s.addEventListener('pointerup', () => {
    const d = drag; drag = null;
    if (d && d.value !== undefined) commit(d.index, String(d.value), 'circle:' + id + ':' + chosen.label + ':' + d.index);
  });
  // The arrow keys move a point at once; one edit goes when they pause.
  let pause = null;
  s.addEventListener('keydown', ev => {
    if (!(ev.target instanceof SVGCircleElement) || !chosen) return;
    const steps = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 };
    const i = Number(ev.target.dataset.index);
    if (ev.key === 'ArrowLeft' || ev.key === 'ArrowRight') {
      const next = circles[i + (ev.key === 'ArrowLeft' ? -1 : 1)];
      if (next) next.focus();
      ev.preventDefault();
      return;
    }
    if (!(ev.key in steps)) return;
    ev.preventDefault();
    const value = Math.min(top, Math.max(0, Number(inputs[i].value) + steps[ev.key] * (ev.shiftKey ? 10 : 1)));
    moveTo(i, value);
    clearTimeout(pause);
    pause = setTimeout(() => commit(i, String(value), 'circle:' + id + ':' + chosen.label + ':' + i), 600);
  });
  pick.addEventListener('change', () => {
    chosen = editable.find(x => x.label === pick.value); drawPoints();
  });
  drawPoints();
  const frame = el('div', { class: 'plotframe' });
  frame.append(s, legend);
  box.append(frame, el('div', {}, editable.length > 1 ? pick : '', note, table));
  return box;
}

function curveSeries(rec, sources, names, labels, savedRec) {
  return names.map((m, k) => {
    const src = sources[m];
    let y = Array.isArray(rec[m]) ? rec[m] : [];
    // While the shown run is an older one, the curve a pending edit holds.
    const pending = src && src.file ? pendingValue(src.file, src.key) : undefined;
    if (pending !== undefined && shownRun() !== state.run) {
      const items = (listItems(pending) || []).map(parseNumber);
      if (items.length >= y.length && items.every(Number.isFinite)) y = items.slice(0, y.length);
    }
    return { label: labels ? labels[k] : m, y, color: PALETTE[k % 10], source: src,
             saved: savedRec && Array.isArray(savedRec[m]) ? savedRec[m] : null };
  });
}

function savedArg(name, i) {
  const c = lastCall(name, state.savedRun);
  if (!c) return null;
  const a = c.call.args[0];
  return i >= 0 ? (Array.isArray(a) ? a[i] : null) : a;
}

function renderPlots() {
  const out = $('plots');
  out.textContent = '';
  const gamma = lastCall('vapi_syscfg_fetch::SetGammaTableCfg');
  if (gamma && Array.isArray(gamma.call.args[0])) {
    out.append(el('h2', {}, 'Gamma tables'));
    gamma.call.args[0].forEach((t, i) => {
      out.append(plot('gamma-' + i, 'Gamma table ' + i, curveSeries(t, sourcesOf(gamma.index, 0, i),
        ['u8RedTable', 'u8GreenTable', 'u8BlueTable'], ['red', 'green', 'blue'],
        savedArg('vapi_syscfg_fetch::SetGammaTableCfg', i)), 255));
    });
  }
  const dlc = lastCall('vapi_pql::SetDLCInfo');
  if (dlc && Array.isArray(dlc.call.args[0])) {
    out.append(el('h2', {}, 'Dynamic luminance control'));
    dlc.call.args[0].forEach((set, i) => {
      const src = sourcesOf(dlc.index, 0, i);
      const saved = savedArg('vapi_pql::SetDLCInfo', i);
      out.append(plot('dlc-' + i, 'DLC set ' + i + ': luma curves', curveSeries(set, src,
        ['tLumaCurve', 'tLumaCurve2_a', 'tLumaCurve2_b'], null, saved), 255));
      out.append(plot('dlc-limit-' + i, 'DLC set ' + i + ': histogram limit curve',
        curveSeries(set, src, ['tDlcHistogramLimitCurve'], null, saved), 255));
    });
  }
  const pm = lastCall('vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock');
  if (pm && pm.call.args[0]) {
    out.append(el('h2', {}, 'Picture-mode curves'));
    out.append(plot('picture-mode', 'Picture-mode curves', curveSeries(pm.call.args[0], sourcesOf(pm.index, 0, -1),
      ['contrast_curve', 'brightness_curve', 'saturation_curve', 'sharpness_curve', 'hue_curve'], null,
      savedArg('vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock', -1)), 255));
  }
  const vol = lastCall('vapi_syscfg_fetch::SetVolumeCurveCfgBlock');
  if (vol && vol.call.args[0]) {
    out.append(el('h2', {}, 'Volume curve'));
    const src = sourcesOf(vol.index, 0, -1);
    const saved = savedArg('vapi_syscfg_fetch::SetVolumeCurveCfgBlock', -1);
    out.append(plot('volume-int', 'Volume curve: integer part', curveSeries(vol.call.args[0], src, ['u8Volume_Int'], null, saved), 255));
    out.append(plot('volume-fra', 'Volume curve: fractional part', curveSeries(vol.call.args[0], src, ['u8Volume_Fra'], null, saved), 255));
  }
}

// The range of a member of bits bits, as the library cuts a value to them.
function memberMax(src) { return src && Number.isInteger(src.bits) && src.bits < 32 ? 2 ** src.bits - 1 : null; }

function renderRecords() {
  const out = $('records');
  out.textContent = '';
  calls().forEach((c, index) => {
    const groups = [];
    (c.args || []).forEach((a, k) => {
      if (a && typeof a === 'object' && !Array.isArray(a)) groups.push(['arg' + k, a, sourcesOf(index, k, -1)]);
      if (Array.isArray(a)) a.forEach((e, j) => {
        if (e && typeof e === 'object' && !Array.isArray(e))
          groups.push(['arg' + k + '[' + j + ']', e, sourcesOf(index, k, j)]);
      });
    });
    for (const [prefix, rec, sources] of groups) {
      const rows = [];
      for (const m in rec) {
        const v = rec[m];
        if (v !== null && typeof v === 'object') continue;
        rows.push([m, v, sources[m]]);
      }
      if (!rows.length) continue;
      const fs = el('fieldset', { 'data-call': c.call, 'data-record': prefix },
                    el('legend', {}, c.call + ' ' + prefix));
      const t = el('table', {}, el('tr', {}, el('th', {}, 'member'), el('th', {}, 'written'),
                                    el('th', {}, 'the SDK receives'), el('th', {}, 'source')));
      for (const [m, v, src] of rows) {
        const received = el('td', { 'data-member': m }, String(v));
        let written = el('td', {}, '');
        const source = el('td', { class: 'src', 'data-member': m }, sourceText(src));
        if (src && src.file) {
          const focus = 'key:' + src.file + ':' + src.key;
          const max = memberMax(src);
          const input = el('input', { value: writtenOf(src), size: 12, 'data-member': m, 'data-key': src.key,
                                      'data-focus': focus, 'aria-label': m + ' (' + src.key + ')' +
                                      (max !== null ? ', 0 to ' + max : '') });
          input.addEventListener('change', () => {
            const n = parseNumber(input.value);
            if (max !== null && !Number.isNaN(n) && (n < 0 || n > max)) {
              setError(m + ': ' + input.value.trim() + ' does not fit its ' + src.bits + '-bit member: 0 to ' + max,
                       focus, input.value);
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
        t.append(el('tr', {}, el('td', {}, m), written, received, source));
      }
      fs.append(t);
      out.append(fs);
    }
  });
}

function renderFindings() {
  const ul = $('findings');
  ul.textContent = '';
  // Notes (every default taken) run to hundreds: folded away below the rest.
  const notes = el('ul', {});
  for (const f of Array.isArray(state.lint) ? state.lint : [])
    (f.severity === 'note' ? notes : ul).append(el('li', { class: f.severity, 'data-kind': f.kind },
                 f.file + ':' + f.line + ': ' + f.severity + ': ' + f.message));
  if (notes.childNodes.length)
    ul.append(el('li', {}, el('details', {}, el('summary', {}, notes.childNodes.length + ' note(s)'), notes)));
  const d = $('differences');
  d.textContent = '';
  const diff = state.diff || {};
  for (const c of Array.isArray(diff.calls) ? diff.calls : []) {
    if (!c.members.length)
      d.append(el('li', {}, c.call + ': only in ' + (c.a === null ? 'the working copy' : 'the saved tree')));
    for (const m of c.members)
      d.append(el('li', {}, c.call + ' ' + m.member + ' = ' + JSON.stringify(m.a) + ' -> ' + JSON.stringify(m.b)));
  }
  if (!d.childNodes.length) d.append(el('li', {}, 'no difference from the saved tree'));
}

function shorten(text) { return text.length > 60 ? text.slice(0, 57) + '...' : text; }

function renderPending() {
  const p = $('pending');
  p.textContent = '';
  for (const e of state.pending) {
    const undo = el('button', { type: 'button', class: 'undo', 'data-key': e.key, 'aria-label': 'undo ' + e.key,
                                'data-focus': 'undo:' + e.file + ':' + e.key }, 'undo');
    undo.addEventListener('click', () => act('/api/undo', { file: e.file, key: e.key }, 'undoing ' + e.key + ' ...'));
    p.append(el('li', { 'data-key': e.key }, e.file + ' ' + e.key + ' = ' + shorten(e.value) +
      (e.changed_on_disk ? ' (the file changed on disk)' : '') + ' ', undo));
  }
  const disk = $('disk');
  disk.textContent = '';
  if (state.changed && state.changed.length) {
    const takeButton = el('button', { type: 'button', id: 'take' }, 'Take the disk\'s version');
    takeButton.addEventListener('click', takeDisk);
    disk.append('Changed on disk since the working copy was made: ' + state.changed.map(c =>
      c.file + ' (' + c.change + (c.keys.length ? '; pending: ' + c.keys.join(', ') : '') + ')').join('; ') + ' ', takeButton);
  }
  const stale = $('stale');
  stale.hidden = !(isFatal() && state.goodRun);
  stale.textContent = stale.hidden ? '' : 'The configuration stops (' + fatalSentence() +
    '). The curves and records below are those of the last configuration that ran: change or undo the edit to go on.';
  for (const id of ['plots', 'records']) $(id).classList.toggle('stale', !stale.hidden);
}

function render() {
  // The control in use keeps the focus across the redraw.
  const active = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.focus : undefined;
  showStatus();
  renderPending();
  renderPlots();
  renderRecords();
  renderFindings();
  if (active) {
    const again = [...document.querySelectorAll('[data-focus]')].find(e => e.dataset.focus === active);
    if (again) again.focus({ preventScroll: true });
  }
  document.documentElement.dataset.updates = String(Number(document.documentElement.dataset.updates || 0) + 1);
}

// A question in the header, answered by its one button.
function ask(text, answer, id, then) {
  const out = $('saved');
  out.textContent = '';
  const b = el('button', { type: 'button', id }, answer);
  b.addEventListener('click', () => { out.textContent = ''; then(); });
  out.append(el('span', { class: 'error' }, text + ' '), b);
}

async function save(force) {
  const r = await act('/api/save', force ? { force: true } : {}, 'saving...');
  const out = $('saved');
  if (r.status === 409 && (r.doc.refused === 'fatal' || r.doc.refused === 'repair')) {
    ask('Not saved: ' + (r.doc.reasons || []).join('; ') + '. Save all the same?', 'Save anyway', 'save-force', () => save(true));
  } else if (r.status === 409 && r.doc.refused === 'changed-on-disk') {
    ask(r.doc.error, 'Take the disk\'s version', 'take-disk', takeDisk);
  } else if (!r.ok) {
    out.textContent = r.doc.error || ('refused: ' + r.status);
  } else {
    const check = r.doc.check || {};
    out.textContent = 'saved ' + (r.doc.saved || []).filter(s => s.written).length +
      ' edit(s); start-up check: ' + (check.error || ((check.output || '').trim() + ' (status ' + check.status + ')'));
  }
}

async function takeDisk() {
  const r = await act('/api/take', {}, 'taking the disk\'s version ...');
  if (!r.ok) return;
  const conflicts = r.doc.conflicts || [];
  $('saved').textContent = 'took ' + (r.doc.taken || []).join(', ') + '; ' + (r.doc.reapplied || []).length +
    ' edit(s) reapplied' + (conflicts.length ? '; dropped, as the disk changed them too: ' +
    conflicts.map(c => c.key + ' (yours ' + shorten(c.yours) + ', on disk ' + (c.disk === null ? 'gone' : shorten(c.disk)) + ')').join(', ') : '');
}

$('save').addEventListener('click', () => save(false));
$('revert').addEventListener('click', () => {
  if (!state.pending.length) { act('/api/revert', {}, 'reverting...'); return; }
  ask('Drop ' + state.pending.length + ' pending edit(s)?', 'Drop them', 'revert-confirm',
      () => act('/api/revert', {}, 'reverting...'));
});
window.addEventListener('beforeunload', ev => {
  if (state.pending.length) { ev.preventDefault(); ev.returnValue = ''; }
});
window.serveBusy = () => busy;
load();
