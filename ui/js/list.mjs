// The image list: a grid whose rows are drawn only where the person looks. A small pool of row
// elements is moved and refilled as the list scrolls, so 100 000 images cost as much as fifty. Each
// row is refilled only when its record's version changed; thumbnails are asked for only for rows that
// stay in view once scrolling pauses.

import { imageUrl } from './api.mjs';
import { failureReason, formatBytes, formatSaving } from './format.mjs';
import { State } from './store.mjs';

const ROW_HEIGHT = 56;
const OVERSCAN = 6;
const THUMB_DELAY_MS = 120;

const STATE_TEXT = {
  [State.Idle]: '',
  [State.Waiting]: 'Waiting',
  [State.Running]: 'Compressing',
  [State.Done]: 'Done',
  [State.Failed]: 'Failed',
};

function cell(className, ...children) {
  const element = document.createElement('div');
  element.setAttribute('role', 'gridcell');
  element.className = className;
  element.append(...children);
  return element;
}

function span(className) {
  const element = document.createElement('span');
  element.className = className;
  return element;
}

function button(action, text) {
  const element = document.createElement('button');
  element.type = 'button';
  element.dataset.action = action;
  element.textContent = text;
  element.tabIndex = -1;
  return element;
}

function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

class Row {
  constructor() {
    this.index = -1;
    this.record = null;
    this.version = -1;
    this.thumbId = null;
    const el = document.createElement('div');
    el.className = 'row';
    el.setAttribute('role', 'row');
    this.check = document.createElement('input');
    this.check.type = 'checkbox';
    this.check.tabIndex = -1;
    this.thumb = document.createElement('img');
    this.thumb.alt = '';
    this.thumb.decoding = 'async';
    this.thumb.width = 40;
    this.thumb.height = 40;
    // A thumbnail that cannot be shown leaves the empty frame rather than a broken-image sign.
    this.thumb.addEventListener('error', () => this.thumb.removeAttribute('src'));
    this.name = span('name');
    this.folder = span('folder');
    this.original = cell('c-num');
    this.compressed = cell('c-num');
    this.saving = cell('c-num saving');
    this.badge = span('badge');
    this.reason = span('reason');
    this.compare = button('compare', 'Compare');
    this.restore = button('restore', 'Restore');
    this.remove = button('remove', 'Remove');
    el.append(
      cell('c-check', this.check),
      cell('c-thumb', this.thumb),
      cell('c-name', this.name, this.folder),
      this.original,
      this.compressed,
      this.saving,
      cell('c-state', this.badge, this.reason),
      cell('c-actions', this.compare, this.restore, this.remove),
    );
    el.row = this;
    this.el = el;
  }

  place(index) {
    if (this.index === index) return;
    this.index = index;
    this.el.style.transform = `translateY(${index * ROW_HEIGHT}px)`;
    this.el.setAttribute('aria-rowindex', String(index + 2));
  }

  fill(record) {
    const rebound = this.record !== record;
    if (!rebound && this.version === record.version) return;
    this.record = record;
    this.version = record.version;
    if (rebound) {
      this.thumbId = null;
      this.thumb.removeAttribute('src');
      this.check.setAttribute('aria-label', `Select ${record.name}`);
      this.compare.setAttribute('aria-label', `Compare ${record.name}`);
      this.restore.setAttribute('aria-label', `Restore ${record.name}`);
      this.remove.setAttribute('aria-label', `Remove ${record.name}`);
      setText(this.name, record.name);
      // Marks keep the path in reading order inside the right-to-left box that cuts its start.
      setText(this.folder, `\u200e${record.folder}\u200e`);
      this.el.title = record.path;
      setText(this.original, formatBytes(record.originalSize));
    }
    const done = record.state === State.Done;
    this.check.checked = record.selected;
    this.el.setAttribute('aria-selected', String(record.selected));
    this.el.dataset.state = record.state;
    setText(this.compressed, done ? formatBytes(record.compressedSize) : '—');
    setText(this.saving, done ? formatSaving(record.originalSize, record.compressedSize) : '—');
    setText(this.badge, STATE_TEXT[record.state]);
    const reason = record.state === State.Failed ? failureReason(record.error) : '';
    setText(this.reason, reason);
    this.reason.title = reason;
    this.el.dataset.error = record.state === State.Failed ? record.error : '';
    this.restore.disabled = !(done || record.state === State.Waiting);
  }

  loadThumb() {
    if (!this.record || this.thumbId === this.record.id) return;
    this.thumbId = this.record.id;
    this.thumb.src = imageUrl(this.record.id, 'thumbnail');
  }

  setActive(active) {
    this.el.classList.toggle('active', active);
    if (active) this.el.id = 'active-row';
    else if (this.el.id) this.el.removeAttribute('id');
    const tabIndex = active ? 0 : -1;
    for (const control of [this.check, this.compare, this.restore, this.remove]) control.tabIndex = tabIndex;
  }
}

export class ImageList {
  // handlers: onAction(action, record) for "compare", "restore", "remove"; onSelection() after a change.
  constructor(grid, body, store, handlers) {
    this.grid = grid;
    this.body = body;
    this.store = store;
    this.handlers = handlers;
    this.rows = [];
    this.active = 0;
    this.anchor = 0;
    this.frame = 0;
    this.thumbTimer = 0;
    this.head = grid.querySelector('.grid-head');
    grid.addEventListener('scroll', () => this.schedule(), { passive: true });
    new ResizeObserver(() => this.schedule()).observe(grid);
    grid.addEventListener('keydown', (event) => this.onKey(event));
    body.addEventListener('click', (event) => this.onClick(event));
    body.addEventListener('dblclick', (event) => {
      const row = event.target.closest('.row')?.row;
      if (row && !event.target.closest('button, input')) this.handlers.onAction('compare', row.record);
    });
    body.addEventListener('focusin', (event) => {
      const row = event.target.closest('.row')?.row;
      if (row && row.index !== this.active) this.setActive(row.index, false);
    });
  }

  // Repaints on the next frame; any number of calls before it cost one paint.
  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.paint();
    });
  }

  viewChanged() {
    this.active = Math.min(this.active, Math.max(0, this.store.view.length - 1));
    this.anchor = Math.min(this.anchor, this.active);
    this.body.style.height = `${this.store.view.length * ROW_HEIGHT}px`;
    this.grid.setAttribute('aria-rowcount', String(this.store.view.length + 1));
    for (const row of this.rows) row.index = -1;
    this.schedule();
  }

  visibleRange() {
    const top = Math.max(0, this.grid.scrollTop - this.head.offsetHeight);
    const height = this.grid.clientHeight - this.head.offsetHeight;
    const first = Math.floor(top / ROW_HEIGHT);
    const last = Math.min(this.store.view.length - 1, Math.floor((top + height - 1) / ROW_HEIGHT));
    return { first, last };
  }

  paint() {
    const view = this.store.view;
    const { first, last } = this.visibleRange();
    const from = Math.max(0, first - OVERSCAN);
    const to = Math.min(view.length - 1, last + OVERSCAN);
    const needed = Math.max(0, to - from + 1);
    while (this.rows.length < needed) {
      const row = new Row();
      this.rows.push(row);
      this.body.append(row.el);
    }
    // Rows already showing an index in range keep it; the others take the free indexes.
    const free = [];
    const shown = new Set();
    for (const row of this.rows) {
      if (row.index >= from && row.index <= to && !shown.has(row.index)) shown.add(row.index);
      else free.push(row);
    }
    for (let index = from; index <= to; index += 1) {
      if (!shown.has(index)) free.pop().place(index);
    }
    for (const row of this.rows) {
      const inRange = row.index >= from && row.index <= to;
      row.el.hidden = !inRange;
      if (!inRange) continue;
      row.fill(view[row.index]);
      row.setActive(row.index === this.active);
    }
    this.updateActiveDescendant();
    clearTimeout(this.thumbTimer);
    this.thumbTimer = setTimeout(() => this.loadThumbs(), THUMB_DELAY_MS);
  }

  loadThumbs() {
    const { first, last } = this.visibleRange();
    for (const row of this.rows) {
      if (!row.el.hidden && row.index >= first && row.index <= last) row.loadThumb();
    }
  }

  updateActiveDescendant() {
    const shown = this.rows.some((row) => !row.el.hidden && row.index === this.active);
    if (shown && this.store.view.length > 0) this.grid.setAttribute('aria-activedescendant', 'active-row');
    else this.grid.removeAttribute('aria-activedescendant');
  }

  setActive(index, reveal = true) {
    const count = this.store.view.length;
    if (count === 0) return;
    this.active = Math.max(0, Math.min(count - 1, index));
    if (reveal) this.reveal(this.active);
    this.schedule();
  }

  reveal(index) {
    const headHeight = this.head.offsetHeight;
    const top = index * ROW_HEIGHT;
    const viewTop = this.grid.scrollTop;
    const viewHeight = this.grid.clientHeight - headHeight;
    if (top < viewTop) this.grid.scrollTop = top;
    else if (top + ROW_HEIGHT > viewTop + viewHeight) this.grid.scrollTop = top + ROW_HEIGHT - viewHeight;
  }

  // Makes record's row the active one and scrolls it into view.
  revealRecord(record) {
    const index = this.store.view.indexOf(record);
    if (index >= 0) this.setActive(index);
  }

  activeRecord() {
    return this.store.view[this.active];
  }

  // Selects or unselects the row at index (the opposite of now unless selected is given); with shift,
  // every row from the last one clicked.
  toggle(index, shift, selected = !this.store.view[index]?.selected) {
    const record = this.store.view[index];
    if (!record) return;
    if (shift) {
      this.store.selectRange(this.anchor, index, selected);
    } else {
      this.store.setSelected(record, selected);
      this.store.emit('records');
    }
    this.anchor = index;
    this.handlers.onSelection();
  }

  onClick(event) {
    const row = event.target.closest('.row')?.row;
    if (!row) return;
    const action = event.target.closest('button')?.dataset.action;
    if (action) {
      this.handlers.onAction(action, row.record);
      return;
    }
    if (event.target === row.check) {
      this.setActive(row.index, false);
      this.toggle(row.index, event.shiftKey, row.check.checked);
      return;
    }
    this.setActive(row.index, false);
    if (event.shiftKey) this.toggle(row.index, true);
    if (!event.target.closest('input, button')) this.grid.focus({ preventScroll: true });
  }

  onKey(event) {
    if (event.target !== this.grid) return;
    const count = this.store.view.length;
    if (count === 0) return;
    const page = Math.max(1, Math.floor((this.grid.clientHeight - this.head.offsetHeight) / ROW_HEIGHT) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves || event.key === 'Home' || event.key === 'End') {
      const target =
        event.key === 'Home' ? 0 : event.key === 'End' ? count - 1 : this.active + moves[event.key];
      const from = this.active;
      this.setActive(target);
      if (event.shiftKey) {
        this.store.selectRange(from, this.active, true);
        this.handlers.onSelection();
      } else {
        this.anchor = this.active;
      }
    } else if (event.key === ' ') {
      this.toggle(this.active, event.shiftKey);
    } else if (event.key === 'Enter') {
      this.handlers.onAction('compare', this.activeRecord());
    } else if (event.key === 'Delete') {
      this.handlers.onAction('remove', this.activeRecord());
    } else if (event.key === 'a' && (event.ctrlKey || event.metaKey)) {
      this.store.selectAllShown(true);
      this.handlers.onSelection();
    } else {
      return;
    }
    event.preventDefault();
  }
}
