'use strict';
/* global $, el, svg, reconcile, state, shownRun, lastCall, sourcesOf, pendingValue, writtenOf, listItems,
          parseNumber, replaceItem, errorIn, markError, setValue, setError, render */
/* exported plotGroups, renderPlots */
// The curves the SDK receives, plotted: gamma tables, DLC curves, the
// picture-mode curves and the volume curve, one folded box per kind (unfolded
// while a curve of it can be edited). A curve read from an INI key is edited
// by dragging its points, with the arrow keys on a point, or in its table.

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
  const chosen = editable.find(x => x.label === state.chosen[id]) || editable[0] || null;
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
  const table = el('div', { class: 'points', 'data-scroll': 'points' });
  const pick = el('select', { 'aria-label': title + ': the curve to edit', 'data-focus': 'pick:' + id });
  for (const ser of editable) pick.append(el('option', { value: ser.label }, ser.label));
  if (chosen) pick.value = chosen.label;
  const note = el('div', {});
  if (!editable.length)
    note.textContent = series.length ? 'no INI key gives these values (read from a binary file or taken as defaults): not editable here' : '';
  const inputs = [], circles = [];
  function focusName(i) { return 'point:' + id + ':' + chosen.label + ':' + i; }
  // The chosen curve's points, on the plot and in the table.
  function drawPoints() {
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
  pick.addEventListener('change', () => { state.chosen[id] = pick.value; render(); });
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

// The plots of the shown run by kind: [{key, title, plots: [{id, title,
// series, max}]}].
function plotGroups() {
  const groups = [];
  const group = (key, title) => { const g = { key, title, plots: [] }; groups.push(g); return g.plots; };
  const gamma = lastCall('vapi_syscfg_fetch::SetGammaTableCfg');
  if (gamma && Array.isArray(gamma.call.args[0])) {
    const plots = group('gamma', 'Gamma tables');
    gamma.call.args[0].forEach((t, i) => {
      plots.push({ id: 'gamma-' + i, title: 'Gamma table ' + i, series: curveSeries(t, sourcesOf(gamma.index, 0, i),
        ['u8RedTable', 'u8GreenTable', 'u8BlueTable'], ['red', 'green', 'blue'],
        savedArg('vapi_syscfg_fetch::SetGammaTableCfg', i)) });
    });
  }
  const dlc = lastCall('vapi_pql::SetDLCInfo');
  if (dlc && Array.isArray(dlc.call.args[0])) {
    const plots = group('dlc', 'Dynamic luminance control');
    dlc.call.args[0].forEach((set, i) => {
      const src = sourcesOf(dlc.index, 0, i);
      const saved = savedArg('vapi_pql::SetDLCInfo', i);
      plots.push({ id: 'dlc-' + i, title: 'DLC set ' + i + ': luma curves', series: curveSeries(set, src,
        ['tLumaCurve', 'tLumaCurve2_a', 'tLumaCurve2_b'], null, saved) });
      plots.push({ id: 'dlc-limit-' + i, title: 'DLC set ' + i + ': histogram limit curve',
        series: curveSeries(set, src, ['tDlcHistogramLimitCurve'], null, saved) });
    });
  }
  const pm = lastCall('vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock');
  if (pm && pm.call.args[0]) {
    group('picture-mode', 'Picture-mode curves').push({ id: 'picture-mode', title: 'Picture-mode curves',
      series: curveSeries(pm.call.args[0], sourcesOf(pm.index, 0, -1),
        ['contrast_curve', 'brightness_curve', 'saturation_curve', 'sharpness_curve', 'hue_curve'], null,
        savedArg('vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock', -1)) });
  }
  const vol = lastCall('vapi_syscfg_fetch::SetVolumeCurveCfgBlock');
  if (vol && vol.call.args[0]) {
    const plots = group('volume', 'Volume curve');
    const src = sourcesOf(vol.index, 0, -1);
    const saved = savedArg('vapi_syscfg_fetch::SetVolumeCurveCfgBlock', -1);
    plots.push({ id: 'volume-int', title: 'Volume curve: integer part',
                 series: curveSeries(vol.call.args[0], src, ['u8Volume_Int'], null, saved) });
    plots.push({ id: 'volume-fra', title: 'Volume curve: fractional part',
                 series: curveSeries(vol.call.args[0], src, ['u8Volume_Fra'], null, saved) });
  }
  for (const g of groups) for (const p of g.plots) p.max = 255;
  return groups;
}

function groupEditable(g) { return g.plots.some(p => p.series.some(x => x.source && x.source.file)); }
function groupOpen(g) {
  const hand = state.open['curves:' + g.key];
  return hand !== undefined ? hand : groupEditable(g);
}

// A kind's folded box; its plots go in by renderPlots.
function buildGroup(g) {
  const open = groupOpen(g);
  const d = el('details', { class: 'curves', id: 'curves:' + g.key, 'data-group': g.key });
  d.open = open;
  d.append(el('summary', { 'data-focus': 'summary:curves:' + g.key }, el('h2', {}, g.title),
                         ' ', el('span', { class: 'count' }, g.plots.length + ' plot(s)' +
                                   (groupEditable(g) ? '' : ', nothing to edit'))));
  d.addEventListener('toggle', () => {
    if (d.open === open) return;
    state.open['curves:' + g.key] = d.open;
    render();
  });
  if (open) d.append(el('div', { class: 'plotlist' }));
  return d;
}

function plotSig(p) {
  return JSON.stringify([p.title, p.series, p.max, state.chosen[p.id] || null, shownRun() === state.run,
                         errorIn('point:' + p.id + ':', 'circle:' + p.id + ':', 'pick:' + p.id)]);
}

function renderPlots(groups) {
  reconcile($('plots'), groups.map(g => ({ key: g.key, sig: JSON.stringify([g.title, groupOpen(g), groupEditable(g), g.plots.length]),
                                           build: () => buildGroup(g) })));
  for (const g of groups) {
    const list = groupOpen(g) && $('curves:' + g.key).querySelector('.plotlist');
    if (list) reconcile(list, g.plots.map(p => ({ key: p.id, sig: plotSig(p), build: () => plot(p.id, p.title, p.series, p.max) })));
  }
}
