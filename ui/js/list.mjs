// The image list: a virtual grid of the registered images with a thumbnail, sizes, state and buttons in
// each row. Thumbnails are asked for only for rows that stay in view once scrolling pauses.

import { imageUrl } from './api.mjs';
import { failureReason, formatBytes, formatSaving } from './format.mjs';
import { State } from './store.mjs';
import { button, cell, GridRow, PathCell, setText, span, VirtualGrid } from './virtual-grid.mjs';

const ROW_HEIGHT = 56;
const THUMB_DELAY_MS = 120;

const STATE_TEXT = {
  [State.Idle]: '',
  [State.Waiting]: 'Waiting',
  [State.Running]: 'Compressing',
  [State.Done]: 'Done',
  [State.Failed]: 'Failed',
};

class Row extends GridRow {
  constructor() {
    super(ROW_HEIGHT);
    this.thumbId = null;
    this.thumb = document.createElement('img');
    this.thumb.alt = '';
    this.thumb.decoding = 'async';
    this.thumb.width = 40;
    this.thumb.height = 40;
    // A thumbnail that cannot be shown leaves the empty frame rather than a broken-image sign.
    this.thumb.addEventListener('error', () => this.thumb.removeAttribute('src'));
    this.file = new PathCell();
    this.original = cell('c-num');
    this.compressed = cell('c-num');
    this.saving = cell('c-num saving');
    this.badge = span('badge');
    this.reason = span('reason');
    this.compare = button('compare', 'Compare');
    this.restore = button('restore', 'Restore');
    this.remove = button('remove', 'Remove');
    this.buttons = [this.compare, this.restore, this.remove];
    this.el.append(
      cell('c-check', this.check),
      cell('c-thumb', this.thumb),
      this.file.el,
      this.original,
      this.compressed,
      this.saving,
      cell('c-state', this.badge, this.reason),
      cell('c-actions', ...this.buttons),
    );
  }

  show(record, rebound) {
    if (rebound) {
      this.thumbId = null;
      this.thumb.removeAttribute('src');
      this.compare.setAttribute('aria-label', `Compare ${record.name}`);
      this.restore.setAttribute('aria-label', `Restore ${record.name}`);
      this.remove.setAttribute('aria-label', `Remove ${record.name}`);
      this.file.show(record);
      setText(this.original, formatBytes(record.originalSize));
    }
    const done = record.state === State.Done;
    this.el.dataset.state = record.state;
    setText(this.compressed, done ? formatBytes(record.compressedSize) : '—');
    setText(this.saving, done ? formatSaving(record.originalSize, record.compressedSize) : '—');
    setText(this.badge, STATE_TEXT[record.state]);
    // A failure says why the compression failed; a refusal, why the restore was.
    const reason = record.state === State.Failed ? failureReason(record.error) : record.refusal;
    setText(this.reason, reason);
    this.reason.title = reason;
    this.el.dataset.error = record.state === State.Failed ? record.error : '';
    this.el.dataset.refused = String(record.refusal !== '');
    this.restore.disabled = !(done || record.state === State.Waiting);
  }

  loadThumb() {
    if (!this.record || this.thumbId === this.record.id) return;
    this.thumbId = this.record.id;
    this.thumb.src = imageUrl(this.record.id, 'thumbnail');
  }
}

export class ImageList extends VirtualGrid {
  // handlers: onAction(action, record) for "compare", "restore", "remove"; onSelection() after a change.
  constructor(grid, body, store, { onAction, onSelection }) {
    super(grid, body, store, { rowHeight: ROW_HEIGHT, makeRow: () => new Row(), onAction, onSelection });
    this.thumbTimer = 0;
    body.addEventListener('dblclick', (event) => {
      const row = event.target.closest('.row')?.row;
      if (row && !event.target.closest('button, input')) onAction('compare', row.record);
    });
  }

  painted() {
    clearTimeout(this.thumbTimer);
    this.thumbTimer = setTimeout(() => this.loadThumbs(), THUMB_DELAY_MS);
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
