'use strict';
/* exported $, el, svg, reconcile */
// Building the page's nodes, and updating a list of them in place: a node
// whose data did not change is kept as it is (its focus, scroll and state
// with it), only the changed ones are built again.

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

// What each kept node was built from.
const builtFrom = new WeakMap();

// Makes container's children the nodes of items, in order: [{key, sig,
// build}], where sig is a text that changes whenever what build() makes
// would. A child of the same key and sig stays; one whose sig changed is
// replaced by a new build, with the scroll of its scrolled boxes carried
// over; children of keys no longer listed go. Children without a key (a
// heading) stay first. The nodes built, for the caller to note.
function reconcile(container, items) {
  const old = new Map();
  let ref = null;
  for (const n of container.children) {
    if (n.dataset.node === undefined) continue;
    old.set(n.dataset.node, n);
    if (!ref) ref = n;
  }
  const built = [];
  for (const it of items) {
    let n = old.get(it.key);
    old.delete(it.key);
    if (!n || builtFrom.get(n) !== it.sig) {
      const fresh = it.build();
      fresh.dataset.node = it.key;
      builtFrom.set(fresh, it.sig);
      built.push(fresh);
      if (n) {
        const scrolled = [...n.querySelectorAll('[data-scroll]')].map(b => [b.dataset.scroll, b.scrollTop]);
        if (ref === n) ref = fresh;
        n.replaceWith(fresh);
        for (const [name, top] of scrolled) {
          const b = fresh.querySelector('[data-scroll="' + CSS.escape(name) + '"]');
          if (b) b.scrollTop = top;
        }
      }
      n = fresh;
    }
    if (n === ref) ref = n.nextElementSibling;
    else container.insertBefore(n, ref);
  }
  for (const n of old.values()) n.remove();
  return built;
}
