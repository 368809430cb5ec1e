'use strict';
const TOKEN = document.documentElement.dataset.token;
const state = { run: null, lint: [], diff: null, pending: [] };
let busy = 0;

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
function setStatus(text, bad) {
  const s = document.getElementById('status');
  s.textContent = text;
  s.className = bad ? 'bad' : '';
}

async function api(method, path, body) {
  busy++;
  try {
    const r = await fetch(path, {
      method, headers: { 'X-Token': TOKEN, 'Content-Type': 'application/json' },
      body: body === undefined ? (method === 'POST' ? '{}' : undefined) : JSON.stringify(body) });
    const doc = await r.json();
    return { ok: r.ok, status: r.status, doc };
  } finally { busy--; }
}

function take(doc) {
  if (doc.run !== undefined) state.run = doc.run;
  if (doc.lint !== undefined) state.lint = doc.lint;
  if (doc.diff !== undefined) state.diff = doc.diff;
  if (doc.pending !== undefined) state.pending = doc.pending;
  render();
}

async function load() {
  setStatus('running the configuration...');
  const [run, lint, diff, pending] = await Promise.all(
    ['/api/run', '/api/lint', '/api/diff', '/api/pending'].map(p => api('GET', p)));
  take({ run: run.doc, lint: lint.doc, diff: diff.doc, pending: pending.doc });
}

async function setValue(file, key, value) {
  setStatus('setting ' + key + ' ...');
  const r = await api('POST', '/api/set', { file, key, value });
  if (!r.ok) { setStatus(r.doc.error || ('refused: ' + r.status), true); render(); return; }
  take(r.doc);
}

// Sources name board paths already ("/config/...").
function boardPath(file) { return file; }

// The list text as written with item i replaced, every other item kept.
function replaceItem(written, i, value) {
  const open = written.indexOf('{'), close = written.lastIndexOf('}');
  if (open < 0 || close < open) return null;
  const items = written.slice(open + 1, close).split(',');
  if (i >= items.length) return null;
  const old = items[i];
  const m = old.match(/^(\s*)(\S*)(\s*)$/);
  if (!m) return null;
  let text = String(value);
  if (/^0x/i.test(m[2])) {
    const digits = m[2].length - 2;
    text = '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
  } else if (/^0\d/.test(m[2])) {
    text = String(value).padStart(m[2].length, '0');
  }
  items[i] = m[1] + text + m[3];
  return written.slice(0, open + 1) + items.join(',') + written.slice(close);
}

function calls() { return state.run && Array.isArray(state.run.calls) ? state.run.calls : []; }
function lastCall(name) {
  const c = calls();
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

const PALETTE = ['#d62728', '#2ca02c', '#1f77b4', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2',
                 '#7f7f7f', '#bcbd22', '#17becf'];

// series: [{label, y, color, source}]; a series with a source in an INI
// file can be edited, by dragging its points or in the table.
function plot(id, title, series, yMax) {
  const W = 520, H = 260, L = 40, R = 10, T = 24, B = 30;
  const n = Math.max(1, ...series.map(s => s.y.length));
  const top = yMax || Math.max(1, ...series.flatMap(s => s.y));
  const px = i => L + (W - L - R) * (n > 1 ? i / (n - 1) : 0);
  const py = v => H - B - (H - T - B) * (v / top);
  const box = el('div', { class: 'plotbox', 'data-plot': id });
  const s = svg('svg', { class: 'plot', width: W, height: H, viewBox: `0 0 ${W} ${H}` });
  const head = svg('text', { x: L, y: 15 }); head.textContent = title; s.append(head);
  s.append(svg('line', { x1: L, y1: H - B, x2: W - R, y2: H - B, stroke: '#888' }));
  s.append(svg('line', { x1: L, y1: T, x2: L, y2: H - B, stroke: '#888' }));
  for (const v of [0, top / 2, top]) {
    const t = svg('text', { x: 2, y: py(v) + 4 }); t.textContent = Math.round(v); s.append(t);
  }
  const editable = series.filter(x => x.source && x.source.file);
  let chosen = editable[0] || null;
  series.forEach((ser, k) => {
    const d = ser.y.map((v, i) => (i ? 'L' : 'M') + px(i).toFixed(1) + ' ' + py(v).toFixed(1)).join(' ');
    const path = svg('path', { class: 'curve', d, stroke: ser.color, 'data-series': ser.label });
    s.append(path);
    const lg = svg('text', { x: W - R - 110, y: T + 12 * k + 4, fill: ser.color }); lg.textContent = ser.label; s.append(lg);
    ser.path = path;
  });
  const table = el('div', { class: 'points' });
  const pick = el('select', {});
  for (const ser of editable) pick.append(el('option', { value: ser.label }, ser.label));
  const note = el('div', {});
  if (!editable.length)
    note.textContent = series.length && !series.some(x => x.source && x.source.file)
      ? 'no INI key gives these values (read from a binary file or taken as defaults): not editable here' : '';
  function drawPoints() {
    for (const c of s.querySelectorAll('circle.point')) c.remove();
    table.textContent = '';
    if (!chosen) return;
    const src = chosen.source;
    note.textContent = src.file + ':' + src.line + ' ' + src.key;
    const rows = el('table', {}, el('tr', {}, el('th', {}, 'point'), el('th', {}, chosen.label)));
    chosen.y.forEach((v, i) => {
      const c = svg('circle', { class: 'point', cx: px(i), cy: py(v), r: 3, fill: chosen.color,
                                'data-index': i });
      s.append(c);
      const input = el('input', { type: 'number', value: v, 'data-index': i, min: 0, max: top });
      input.addEventListener('change', () => commit(i, Math.round(Number(input.value))));
      rows.append(el('tr', {}, el('td', {}, i), el('td', {}, input)));
    });
    table.append(rows);
  }
  function commit(i, value) {
    if (!Number.isFinite(value)) return;
    const text = replaceItem(chosen.source.written, i, Math.max(0, value));
    if (text === null) { setStatus('cannot place point ' + i + ' in the list as written', true); return; }
    setValue(boardPath(chosen.source.file), chosen.source.key, text);
  }
  let drag = null;
  s.addEventListener('pointerdown', ev => {
    if (!(ev.target instanceof SVGCircleElement)) return;
    drag = { circle: ev.target, index: Number(ev.target.dataset.index) };
    s.setPointerCapture(ev.pointerId);
  });
  s.addEventListener('pointermove', ev => {
    if (!drag) return;
    const r = s.getBoundingClientRect();
    const y = Math.min(H - B, Math.max(T, ev.clientY - r.top));
    drag.circle.setAttribute('cy', y);
    drag.value = Math.round((H - B - y) / (H - T - B) * top);
  });
  s.addEventListener('pointerup', () => {
    const d = drag; drag = null;
    if (d && d.value !== undefined) commit(d.index, d.value);
  });
  pick.addEventListener('change', () => {
    chosen = editable.find(x => x.label === pick.value); drawPoints();
  });
  drawPoints();
  box.append(s, el('div', {}, editable.length > 1 ? pick : '', note, table));
  return box;
}

function curveSeries(rec, sources, names, labels) {
  return names.map((m, k) => ({
    label: labels ? labels[k] : m, y: Array.isArray(rec[m]) ? rec[m] : [],
    color: PALETTE[k % 10], source: sources[m] }));
}

function renderPlots() {
  const out = document.getElementById('plots');
  out.textContent = '';
  const gamma = lastCall('vapi_syscfg_fetch::SetGammaTableCfg');
  if (gamma && Array.isArray(gamma.call.args[0])) {
    out.append(el('h2', {}, 'Gamma tables'));
    gamma.call.args[0].forEach((t, i) => {
      out.append(plot('gamma-' + i, 'Gamma table ' + i, curveSeries(t, sourcesOf(gamma.index, 0, i),
        ['u8RedTable', 'u8GreenTable', 'u8BlueTable'], ['red', 'green', 'blue']), 255));
    });
  }
  const dlc = lastCall('vapi_pql::SetDLCInfo');
  if (dlc && Array.isArray(dlc.call.args[0])) {
    out.append(el('h2', {}, 'Dynamic luminance control'));
    dlc.call.args[0].forEach((set, i) => {
      const src = sourcesOf(dlc.index, 0, i);
      out.append(plot('dlc-' + i, 'DLC set ' + i + ': luma curves', curveSeries(set, src,
        ['tLumaCurve', 'tLumaCurve2_a', 'tLumaCurve2_b']), 255));
      out.append(plot('dlc-limit-' + i, 'DLC set ' + i + ': histogram limit curve',
        curveSeries(set, src, ['tDlcHistogramLimitCurve']), 255));
    });
  }
  const pm = lastCall('vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock');
  if (pm && pm.call.args[0]) {
    out.append(el('h2', {}, 'Picture-mode curves'));
    out.append(plot('picture-mode', 'Picture-mode curves', curveSeries(pm.call.args[0], sourcesOf(pm.index, 0, -1),
      ['contrast_curve', 'brightness_curve', 'saturation_curve', 'sharpness_curve', 'hue_curve']), 255));
  }
  const vol = lastCall('vapi_syscfg_fetch::SetVolumeCurveCfgBlock');
  if (vol && vol.call.args[0]) {
    out.append(el('h2', {}, 'Volume curve'));
    const src = sourcesOf(vol.index, 0, -1);
    out.append(plot('volume-int', 'Volume curve: integer part', curveSeries(vol.call.args[0], src, ['u8Volume_Int'])));
    out.append(plot('volume-fra', 'Volume curve: fractional part', curveSeries(vol.call.args[0], src, ['u8Volume_Fra'])));
  }
}

function renderRecords() {
  const out = document.getElementById('records');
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
          const input = el('input', { value: src.written, size: 12, 'data-member': m,
                                      'data-key': src.key });
          input.addEventListener('change', () => setValue(boardPath(src.file), src.key, input.value));
          written = el('td', {}, input);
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
  const ul = document.getElementById('findings');
  ul.textContent = '';
  // Notes (every default taken) run to hundreds: folded away below the rest.
  const notes = el('ul', {});
  for (const f of Array.isArray(state.lint) ? state.lint : [])
    (f.severity === 'note' ? notes : ul).append(el('li', { class: f.severity, 'data-kind': f.kind },
                 f.file + ':' + f.line + ': ' + f.severity + ': ' + f.message));
  if (notes.childNodes.length)
    ul.append(el('li', {}, el('details', {}, el('summary', {}, notes.childNodes.length + ' note(s)'), notes)));
  const d = document.getElementById('differences');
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

function render() {
  const run = state.run || {};
  if (run.error) setStatus(run.error, true);
  else if (run.status === 'fatal')
    setStatus('fatal configuration error: ' + JSON.stringify(run.fatal) + ' ' + (run.library || '').trim().split('\n').slice(-3).join(' '), true);
  else setStatus(calls().length + ' SDK calls; ' + state.pending.length + ' pending edit(s)');
  const p = document.getElementById('pending');
  p.textContent = '';
  for (const e of state.pending) p.append(el('li', {}, e.file + ' ' + e.key + ' = ' + e.value));
  renderPlots();
  renderRecords();
  renderFindings();
  document.documentElement.dataset.updates = String(Number(document.documentElement.dataset.updates || 0) + 1);
}

document.getElementById('save').addEventListener('click', async () => {
  setStatus('saving...');
  const r = await api('POST', '/api/save');
  take(r.doc);
  const check = r.doc.check || {};
  document.getElementById('saved').textContent = 'saved ' + (r.doc.saved || []).filter(s => s.written).length +
    ' edit(s); start-up check: ' + (check.error || ((check.output || '').trim() + ' (status ' + check.status + ')'));
});
document.getElementById('revert').addEventListener('click', async () => {
  const r = await api('POST', '/api/revert');
  take(r.doc);
});
window.serveBusy = () => busy;
load();
