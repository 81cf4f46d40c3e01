// The image list: a virtual grid of the registered images with a thumbnail, sizes, what became of each
// and its buttons (or, where the list is narrow, a menu of them) in each row. Thumbnails are asked for
// only for rows that stay in view once scrolling pauses.

import { imageUrl } from './api.mjs';
import { splitPath } from './folder-path.mjs';
import { formatBytes, formatSaving } from './format.mjs';
import { formatScore, outcomeOf, scoreWord } from './outcome.mjs';
import { RowMenu } from './row-menu.mjs';
import { State } from './store.mjs';
import { button, cell, GridRow, PathCell, setText, span, VirtualGrid } from './virtual-grid.mjs';

const THUMB_DELAY_MS = 120;

const ACTIONS = [
  { action: 'compare', label: 'Compare' },
  { action: 'restore', label: 'Restore' },
  { action: 'remove', label: 'Remove' },
];

// What a compressed image's row adds: where its output went when that is another file, and that its
// original is gone when it was kept compressed for good.
function resultNote(record) {
  const notes = [];
  if (record.outputElsewhere) notes.push(`in ${splitPath(record.outputPath).folder}`);
  else if (record.outputPath) notes.push(`as ${splitPath(record.outputPath).name}`);
  if (!record.undoable) notes.push('kept compressed for good');
  return notes.join(' · ');
}

// Restore undoes a compression, or takes a waiting image out of the queue.
export const canRestore = (record) => (record.state === State.Done && record.undoable) || record.state === State.Waiting;

class Row extends GridRow {
  constructor() {
    super();
    this.thumbId = null;
    this.thumb = document.createElement('img');
    this.thumb.alt = '';
    this.thumb.decoding = 'async';
    this.thumb.width = 40;
    this.thumb.height = 40;
    // A thumbnail that cannot be shown leaves the empty frame rather than a broken-image sign.
    this.thumb.addEventListener('error', () => this.thumb.removeAttribute('src'));
    this.file = new PathCell();
    this.original = cell('c-num c-original');
    this.compressed = cell('c-num c-compressed');
    this.saving = cell('c-num c-saving');
    this.badge = span('badge');
    this.scoreNumber = span('score-number');
    this.scoreWord = span('score-word');
    const score = span('score');
    score.append(this.scoreNumber, ' ', this.scoreWord);
    this.detail = span('detail');
    this.actionButtons = ACTIONS.map(({ action, label }) => button(action, label));
    this.restore = this.actionButtons.find((element) => element.dataset.action === 'restore');
    this.menu = button('menu', '⋯');
    this.menu.className = 'menu-button';
    this.menu.setAttribute('aria-haspopup', 'menu');
    this.menu.setAttribute('aria-expanded', 'false');
    this.buttons = [...this.actionButtons, this.menu];
    this.el.append(
      cell('c-check', this.check),
      cell('c-thumb', this.thumb),
      this.file.el,
      this.original,
      this.compressed,
      this.saving,
      cell('c-state', this.badge, score, this.detail),
      cell('c-actions', ...this.buttons),
    );
  }

  show(record, rebound) {
    if (rebound) {
      this.thumbId = null;
      this.thumb.removeAttribute('src');
      for (const element of this.actionButtons) element.setAttribute('aria-label', `${element.textContent} ${record.name}`);
      this.menu.setAttribute('aria-label', `Actions for ${record.name}`);
      this.file.show(record);
      setText(this.original, formatBytes(record.originalSize));
    }
    const done = record.state === State.Done;
    const { badge, tone, reason } = outcomeOf(record);
    this.el.dataset.state = record.state;
    this.el.dataset.tone = tone;
    setText(this.compressed, done ? formatBytes(record.compressedSize) : '—');
    setText(this.saving, done ? formatSaving(record.originalSize, record.compressedSize) : '—');
    setText(this.badge, badge);
    const scored = done && record.score !== undefined;
    setText(this.scoreNumber, scored ? formatScore(record.score) : '');
    setText(this.scoreWord, scored ? scoreWord(record.score) : '');
    // Why a restore or a keep was refused comes first; else why the image was kept or failed, or what
    // the result adds. The row shows the image's folder already: a reason names the image by its name.
    const why = record.refusal || reason;
    const detail = why ? why.replaceAll(record.path, record.name) : done ? resultNote(record) : '';
    setText(this.detail, detail);
    this.detail.title = why || (done && record.outputPath) || '';
    this.el.dataset.refused = String(record.refusal !== '');
    this.restore.disabled = !canRestore(record);
  }

  loadThumb() {
    if (!this.record || this.thumbId === this.record.id) return;
    this.thumbId = this.record.id;
    this.thumb.src = imageUrl(this.record.id, 'thumbnail');
  }
}

export class ImageList extends VirtualGrid {
  // handlers: onAction(action, record) for "compare", "restore", "remove"; onSelection() after a change.
  constructor(grid, body, store, { menu, onAction, onSelection }) {
    const rowMenu = new RowMenu(menu, { items: ACTIONS, onAction });
    super(grid, body, store, {
      makeRow: () => new Row(),
      onAction: (action, record, from) => {
        if (action === 'menu') rowMenu.show(from, record, (item) => item !== 'restore' || canRestore(record));
        else onAction(action, record);
      },
      onSelection,
    });
    this.rowMenu = rowMenu;
    this.thumbTimer = 0;
    // The menu belongs to the row under its button, which scrolling moves and may give to another image.
    grid.addEventListener('scroll', () => this.followMenu(), { passive: true });
    body.addEventListener('dblclick', (event) => {
      const row = event.target.closest('.row')?.row;
      if (row && !event.target.closest('button, input')) onAction('compare', row.record);
    });
  }

  painted() {
    this.followMenu();
    clearTimeout(this.thumbTimer);
    this.thumbTimer = setTimeout(() => this.loadThumbs(), THUMB_DELAY_MS);
  }

  // The open menu stays under its button while that button's row shows the same image in the part of the
  // grid below its head.
  followMenu() {
    this.rowMenu.follow((button, record) => {
      const row = button.closest('.row')?.row;
      if (!row || row.el.hidden || row.record !== record) return false;
      const box = button.getBoundingClientRect();
      const view = this.grid.getBoundingClientRect();
      return box.top >= view.top + this.head.offsetHeight && box.bottom <= view.bottom;
    });
  }

  loadThumbs() {
    const { first, last } = this.visibleRange();
    for (const row of this.rows) {
      if (!row.el.hidden && row.index >= first && row.index <= last) row.loadThumb();
    }
  }

  // Enter compares, Delete removes.
  keyAction(key) {
    const action = { Enter: 'compare', Delete: 'remove' }[key];
    if (action) this.onAction(action, this.activeRecord());
    return action !== undefined;
  }
}
