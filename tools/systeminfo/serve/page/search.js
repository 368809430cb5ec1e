'use strict';
/* global $, el, reconcile, state, runOf, render */
/* exported noteShown, renderSections, jumpTo, search */
// Finding things on the page: the search box over record names, member
// names, INI keys and sections and the values of the shown run, and the
// section list. Both jump to what they name, unfolding its box and the run
// of rows that holds it.

const FOUND = 30;  // matches listed at most
let onPage = { groups: [], units: [] };  // what the page shows, as the last render built it
let index = null;  // the search entries of onPage, made at the first search after a render

function noteShown(groups, units) {
  onPage = { groups, units };
  index = null;
}

function lower(v) { return String(v).toLowerCase(); }
// A key's names to match: "panel:m_bPanelDither", its section and its name.
function keyNames(key) {
  const colon = key.indexOf(':');
  return colon < 0 ? [key] : [key, key.slice(0, colon), key.slice(colon + 1)];
}

// Entries: {label, names (matched whole or in part first), values, context
// (the record or plot, for a search of several words), target}, target
// being {unit, row} (a record and its row) or {group, plot, series}.
function buildIndex() {
  const out = [];
  let context = '';
  const add = (label, names, values, target) =>
    out.push({ label, names: names.map(lower), values: lower(values.join(' ')), context, target });
  for (const g of onPage.groups)
    for (const p of g.plots) {
      context = lower(g.title + ' ' + p.title);
      add(p.title, [p.title], [], { group: g.key, plot: p.id });
      for (const s of p.series) {
        const key = s.source && s.source.key ? s.source.key : '';
        add(p.title + ' · ' + s.label + (key ? ' (' + key + ')' : ''), [s.label, ...(key ? keyNames(key) : [])],
            [s.source && s.source.file ? s.source.file : ''], { group: g.key, plot: p.id, series: s.label });
      }
    }
  for (const u of onPage.units) {
    const title = u.call + ' ' + u.prefix;
    context = lower(title);
    add(title, [title, u.call, u.call.replace(/^.*::/, ''), u.prefix], [], { unit: u.key, row: null });
    if (u.kind === 'table') {
      for (const c of u.columns) add(title + ' · ' + c + ' (' + u.rows.length + ' rows)', [c], [], { unit: u.key, row: null });
      for (const r of u.rows)
        add(title + ' #' + r.name + ': ' + u.columns.map((c, k) => c + ' = ' + r.values[k]).join(', '), [],
            r.values.map(String), { unit: u.key, row: r.name });
      continue;
    }
    for (const r of u.rows) {
      const key = r.src && r.src.key ? r.src.key : '';
      add(title + ' · ' + r.name + ' = ' + r.value + (key ? ' (' + key + ')' : ''), [r.name, ...(key ? keyNames(key) : [])],
          [r.value, r.src && r.src.written !== undefined ? r.src.written : '', r.src && r.src.file ? r.src.file : ''],
          { unit: u.key, row: r.name });
    }
  }
  return out;
}

// The entries matching text, best first: a name equal to it, then one
// starting with it, one holding it, then a value holding it; with several
// words, the entries holding every one.
function search(text) {
  const q = lower(text).trim();
  if (!q) return [];
  if (!index) index = buildIndex();
  const words = q.split(/\s+/);
  const scored = [];
  for (const e of index) {
    let score = 4;
    if (words.length > 1) {
      const hay = e.names.join(' ') + ' ' + e.values + ' ' + e.context;
      if (words.every(w => hay.includes(w))) score = 2;
    } else {
      for (const n of e.names) score = Math.min(score, n === q ? 0 : n.startsWith(q) ? 1 : n.includes(q) ? 2 : 4);
      if (score === 4 && e.values.includes(q)) score = 3;
    }
    if (score < 4) scored.push([score, scored.length, e]);
  }
  scored.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  return scored.map(s => s[2]);
}

// Shows what target names: its box unfolded (and the run of rows or the
// curve it is in), scrolled to, marked and focused.
function jumpTo(target) {
  let node = null, focus = null;
  if (target.unit !== undefined) {
    state.open[target.unit] = true;
    const u = onPage.units.find(x => x.key === target.unit);
    const run = u && target.row !== null ? runOf(u, target.row) : null;
    if (run && run.folded) state.shown[u.key + '|' + run.start] = true;
    render();
    const box = document.getElementById('record:' + target.unit);
    if (!box) return;
    node = target.row !== null ? box.querySelector('tr[data-row="' + CSS.escape(target.row) + '"]') : null;
    node = node || box;
    focus = node.querySelector('input') || (node === box ? box.querySelector('summary') : node);
  } else {
    state.open['curves:' + target.group] = true;
    if (target.series) {
      const g = onPage.groups.find(x => x.key === target.group);
      const p = g && g.plots.find(x => x.id === target.plot);
      const s = p && p.series.find(x => x.label === target.series);
      if (s && s.source && s.source.file) state.chosen[target.plot] = target.series;
    }
    render();
    const group = document.getElementById('curves:' + target.group);
    node = target.plot && group ? group.querySelector('[data-plot="' + CSS.escape(target.plot) + '"]') : group;
    if (!node) return;
    focus = node.querySelector('select') || node.querySelector('circle.point') || node;
  }
  for (const old of document.querySelectorAll('.hit')) old.classList.remove('hit');
  node.classList.add('hit');
  if (!focus.matches('input, select, summary, [tabindex]')) focus.setAttribute('tabindex', '-1');
  node.scrollIntoView({ block: 'center' });
  focus.focus({ preventScroll: true });
}

function showFound() {
  const box = $('search'), list = $('found');
  const found = search(box.value);
  list.textContent = '';
  list.hidden = !box.value.trim();
  if (list.hidden) return found;
  found.slice(0, FOUND).forEach((e, i) => {
    const b = el('button', { type: 'button', 'data-found': i }, e.label);
    b.addEventListener('click', () => { list.hidden = true; jumpTo(e.target); });
    list.append(el('li', {}, b));
  });
  list.append(el('li', { class: 'note' }, found.length > FOUND ? found.length + ' matches; the first ' + FOUND +
    ' shown: type more to narrow them' : found.length ? found.length + ' match(es): Enter goes to the first' : 'no match'));
  return found;
}

{
  const box = $('search'), list = $('found'), find = box.parentNode;
  box.addEventListener('input', showFound);
  box.addEventListener('focus', showFound);
  // The list goes when the focus leaves the box and the list.
  find.addEventListener('focusout', ev => { if (!find.contains(ev.relatedTarget)) list.hidden = true; });
  box.addEventListener('keydown', ev => {
    if (ev.key === 'Enter') {
      const found = showFound();
      if (found.length) { list.hidden = true; jumpTo(found[0].target); }
      ev.preventDefault();
    } else if (ev.key === 'ArrowDown') {
      const first = list.querySelector('button');
      if (first) first.focus();
      ev.preventDefault();
    } else if (ev.key === 'Escape') {
      box.value = ''; showFound();
    }
  });
  list.addEventListener('keydown', ev => {
    const buttons = [...list.querySelectorAll('button')];
    const i = buttons.indexOf(document.activeElement);
    if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      const next = buttons[i + (ev.key === 'ArrowDown' ? 1 : -1)];
      (next || box).focus();
      ev.preventDefault();
    } else if (ev.key === 'Escape') {
      list.hidden = true; box.focus();
    }
  });
}

// The section list: the page's parts, each kind of curve and each call's
// records, with how many things each holds.
function renderSections(groups, units) {
  const items = [];
  const link = (key, text, go) => items.push({ key, sig: text, build: () => {
    const a = el('a', { href: '#', title: text }, text);
    a.addEventListener('click', ev => { ev.preventDefault(); go(); });
    return el('li', {}, a);
  } });
  const part = id => () => { const s = $(id); s.scrollIntoView({ block: 'start' }); s.querySelector('h2').focus(); };
  link('pending', 'Pending edits (' + state.pending.length + ')', part('pending-part'));
  link('findings', 'Lint findings (' + (Array.isArray(state.lint) ? state.lint.length : 0) + ')', part('findings-part'));
  const diff = state.diff && Array.isArray(state.diff.calls) ? state.diff.calls : [];
  link('differences', 'Differences (' + diff.reduce((n, c) => n + Math.max(1, c.members.length), 0) + ')',
       part('differences-part'));
  for (const g of groups) link('curves:' + g.key, g.title, () => jumpTo({ group: g.key }));
  const byCall = new Map();
  for (const u of units) {
    const base = u.key.slice(0, u.key.indexOf('/'));
    if (!byCall.has(base)) byCall.set(base, []);
    byCall.get(base).push(u);
  }
  const names = {};
  for (const [, us] of byCall) names[us[0].call] = (names[us[0].call] || 0) + 1;
  for (const [base, us] of byCall) {
    const call = us[0].call;
    const rows = us.reduce((n, u) => n + u.rows.length, 0);
    const n = us[0].kind === 'table' ? rows : us.length > 1 ? us.length : rows;
    const text = call.replace(/^.*::/, '') + (names[call] > 1 ? ' ' + base.slice(base.lastIndexOf('#')) : '') +
      ' (' + n + (us[0].kind === 'table' || us.length > 1 ? ' record' : ' member') + (n === 1 ? '' : 's') + ')';
    link(base, text, () => {
      for (const u of us) state.open[u.key] = true;
      jumpTo({ unit: us[0].key, row: null });
    });
  }
  reconcile($('section-list'), items);
}
