'use strict';
/* global $, el, state, isFatal, calls, plotGroups, renderPlots, recordUnits, renderRecords,
          renderSections, noteShown, reconcile */
/* exported markError, setValue, setError */
// The page's requests to its server and what they change: the status line,
// refusals, the pending edits, lint findings and differences, and the render
// of it all; Save, Revert and taking the disk's version.
// The page's requests carry the token as the cookie its first load set
// (HttpOnly: this script never sees it); the address bar drops it.
if (/[?&]token=/.test(location.search)) history.replaceState(null, '', location.pathname);

let busy = 0;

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

// The control an error came from keeps the value typed and says why.
function markError(input) {
  const e = state.error;
  if (!e || !e.focus || input.dataset.focus !== e.focus) return null;
  if (e.value !== undefined) input.value = e.value;
  input.classList.add('bad');
  input.setAttribute('aria-invalid', 'true');
  return el('span', { class: 'inplace', role: 'alert' }, e.text);
}

// Items of a list of lines, keyed by their text (and how many times it
// came before), each built again only when its attributes change.
function lines(list) {
  const seen = {};
  return list.map(([text, attrs, ...extra]) => {
    seen[text] = (seen[text] || 0) + 1;
    return { key: text + '#' + seen[text], sig: JSON.stringify(attrs || null),
             build: () => el('li', attrs || {}, text, ...extra) };
  });
}

function renderFindings() {
  // Notes (every default taken) run to hundreds: folded away below the rest.
  const lint = Array.isArray(state.lint) ? state.lint : [];
  const line = f => [f.file + ':' + f.line + ': ' + f.severity + ': ' + f.message, { class: f.severity, 'data-kind': f.kind }];
  const items = lines(lint.filter(f => f.severity !== 'note').map(line));
  const notes = lint.filter(f => f.severity === 'note').map(line);
  if (notes.length) {
    const open = Boolean(state.open.notes);
    items.push({ key: 'notes', sig: JSON.stringify([open, notes]), build: () => {
      const d = el('details', {}, el('summary', { 'data-focus': 'summary:notes' }, notes.length + ' note(s)'));
      d.open = open;
      d.addEventListener('toggle', () => { if (d.open !== open) { state.open.notes = d.open; render(); } });
      if (open) {
        const ul = el('ul', {});
        for (const it of lines(notes)) ul.append(it.build());
        d.append(ul);
      }
      return el('li', {}, d);
    } });
  }
  reconcile($('findings'), items);
  const diff = state.diff || {};
  const differences = [];
  for (const c of Array.isArray(diff.calls) ? diff.calls : []) {
    if (!c.members.length)
      differences.push([c.call + ': only in ' + (c.a === null ? 'the working copy' : 'the saved tree')]);
    for (const m of c.members)
      differences.push([c.call + ' ' + m.member + ' = ' + JSON.stringify(m.a) + ' -> ' + JSON.stringify(m.b)]);
  }
  if (!differences.length) differences.push(['no difference from the saved tree']);
  reconcile($('differences'), lines(differences));
}

function shorten(text) { return text.length > 60 ? text.slice(0, 57) + '...' : text; }

function renderPending() {
  reconcile($('pending'), state.pending.map(e => ({
    key: e.file + ' ' + e.key, sig: JSON.stringify([e.value, e.changed_on_disk]), build: () => {
      const undo = el('button', { type: 'button', class: 'undo', 'data-key': e.key, 'aria-label': 'undo ' + e.key,
                                  'data-focus': 'undo:' + e.file + ':' + e.key }, 'undo');
      undo.addEventListener('click', () => act('/api/undo', { file: e.file, key: e.key }, 'undoing ' + e.key + ' ...'));
      return el('li', { 'data-key': e.key }, e.file + ' ' + e.key + ' = ' + shorten(e.value) +
        (e.changed_on_disk ? ' (the file changed on disk)' : '') + ' ', undo);
    } })));
  const changed = state.changed && state.changed.length ? state.changed : [];
  reconcile($('disk'), changed.length ? [{ key: 'disk', sig: JSON.stringify(changed), build: () => {
    const takeButton = el('button', { type: 'button', id: 'take' }, 'Take the disk\'s version');
    takeButton.addEventListener('click', takeDisk);
    return el('div', {}, 'Changed on disk since the working copy was made: ' + changed.map(c =>
      c.file + ' (' + c.change + (c.keys.length ? '; pending: ' + c.keys.join(', ') : '') + ')').join('; ') + ' ', takeButton);
  } }] : []);
  const stale = $('stale');
  stale.hidden = !(isFatal() && state.goodRun);
  const text = stale.hidden ? '' : 'The configuration stops (' + fatalSentence() +
    '). The curves and records below are those of the last configuration that ran: change or undo the edit to go on.';
  if (stale.textContent !== text) stale.textContent = text;
  for (const id of ['plots', 'records']) $(id).classList.toggle('stale', !stale.hidden);
}

// Builds again only what changed since the last render; the control in use
// keeps the focus and its place on the screen, also when the box holding it
// was built again.
function render() {
  const active = document.activeElement;
  const name = active && active.dataset ? active.dataset.focus : undefined;
  const top = name ? active.getBoundingClientRect().top : null;
  showStatus();
  renderPending();
  const groups = plotGroups(), units = recordUnits();
  renderPlots(groups);
  renderRecords(units);
  renderFindings();
  renderSections(groups, units);
  noteShown(groups, units);
  // The control in use stays where it was on the screen, whatever changed
  // above it.
  let again = name && !active.isConnected ? document.querySelector('[data-focus="' + CSS.escape(name) + '"]') : active;
  // An undone edit's button is gone: the focus goes to the next one.
  if (!again && name && name.startsWith('undo:'))
    again = $('pending').querySelector('button.undo') || $('pending-part').querySelector('h2');
  if (again && again !== active) again.focus({ preventScroll: true });
  if (again && again.isConnected && top !== null) {
    const moved = again.getBoundingClientRect().top - top;
    if (Math.abs(moved) >= 1) window.scrollBy(0, moved);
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
