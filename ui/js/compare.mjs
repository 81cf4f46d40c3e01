// The compare view: the original and the compressed image on top of each other, split by a divider
// that the pointer drags or the arrow keys move. "Fit" shows the whole image, "1:1" its real pixels,
// panned by dragging. Other arrow keys step through the list; Esc closes.

import { imageUrl } from './api.mjs';
import { formatBytes, formatSaving } from './format.mjs';
import { formatScore, outcomeOf, scoreWord, sentence } from './outcome.mjs';
import { State } from './store.mjs';

const KEY_STEP = 2;
const KEY_STEP_LARGE = 10;

export class CompareView {
  // neighbour(record, step) gives the record step places away in the list, or undefined.
  constructor(dialog, neighbour) {
    this.dialog = dialog;
    this.neighbour = neighbour;
    this.stage = dialog.querySelector('#compare-stage');
    this.original = dialog.querySelector('#img-original');
    this.compressed = dialog.querySelector('#img-compressed');
    this.topLayer = dialog.querySelector('#layer-compressed');
    this.divider = dialog.querySelector('#compare-divider');
    this.note = dialog.querySelector('#compare-note');
    this.fitButton = dialog.querySelector('#zoom-fit');
    this.actualButton = dialog.querySelector('#zoom-actual');
    this.record = null;
    this.split = 50;
    this.actual = false;
    this.pan = { x: 0, y: 0 };
    this.returnFocus = null;

    this.fitButton.addEventListener('click', () => this.setZoom(false));
    this.actualButton.addEventListener('click', () => this.setZoom(true));
    dialog.querySelector('#compare-prev').addEventListener('click', () => this.step(-1));
    dialog.querySelector('#compare-next').addEventListener('click', () => this.step(1));
    dialog.querySelector('#compare-close').addEventListener('click', () => dialog.close());
    dialog.addEventListener('close', () => this.closed());
    dialog.addEventListener('keydown', (event) => this.onKey(event));
    for (const image of [this.original, this.compressed]) image.addEventListener('load', () => this.layout());
    new ResizeObserver(() => this.layout()).observe(this.stage);
    this.divider.addEventListener('pointerdown', (event) => this.dragDivider(event));
    this.stage.addEventListener('pointerdown', (event) => this.dragPan(event));
  }

  open(record) {
    this.returnFocus = document.activeElement;
    if (!this.dialog.open) this.dialog.showModal();
    this.show(record);
    this.divider.focus();
  }

  closed() {
    this.original.removeAttribute('src');
    this.compressed.removeAttribute('src');
    this.returnFocus?.focus?.();
  }

  show(record) {
    this.record = record;
    this.pan = { x: 0, y: 0 };
    const done = record.state === State.Done;
    this.dialog.querySelector('#compare-title').textContent = record.name;
    const { badge } = outcomeOf(record);
    const score = done && record.score !== undefined ? ` · score ${formatScore(record.score)}, ${scoreWord(record.score)}` : '';
    this.dialog.querySelector('#compare-sizes').textContent = done
      ? `Original ${formatBytes(record.originalSize)} · Compressed ${formatBytes(record.compressedSize)} · ` +
        `saves ${formatSaving(record.originalSize, record.compressedSize)}${score}`
      : `Original ${formatBytes(record.originalSize)} · ${badge === '' ? 'not compressed' : badge.toLowerCase()}`;
    this.original.src = imageUrl(record.id, 'original');
    this.topLayer.hidden = !done;
    this.divider.hidden = !done;
    if (done) this.compressed.src = imageUrl(record.id, 'compressed', `${record.compressedSize}-${record.version}`);
    else this.compressed.removeAttribute('src');
    this.note.hidden = done;
    const ended = record.state === State.Kept || record.state === State.Failed;
    this.note.textContent = ended ? sentence(record.reason) : 'Not compressed yet.';
    this.dialog.querySelector('#label-compressed').hidden = !done;
    this.layout();
  }

  // Another record's state changed while it is shown: show it afresh.
  refresh(record) {
    if (this.dialog.open && record === this.record) this.show(record);
  }

  step(direction) {
    const next = this.record && this.neighbour(this.record, direction);
    if (next) this.show(next);
  }

  setZoom(actual) {
    this.actual = actual;
    this.pan = { x: 0, y: 0 };
    this.fitButton.setAttribute('aria-pressed', String(!actual));
    this.actualButton.setAttribute('aria-pressed', String(actual));
    this.stage.classList.toggle('panning', actual);
    this.layout();
  }

  // Both images get the same size and place; the top one is clipped at the divider.
  layout() {
    const width = this.original.naturalWidth || this.compressed.naturalWidth;
    const height = this.original.naturalHeight || this.compressed.naturalHeight;
    const stageWidth = this.stage.clientWidth;
    const stageHeight = this.stage.clientHeight;
    if (width && height && stageWidth && stageHeight) {
      const scale = this.actual ? 1 : Math.min(1, stageWidth / width, stageHeight / height);
      const shownWidth = width * scale;
      const shownHeight = height * scale;
      this.pan.x = clamp(this.pan.x, Math.min(0, stageWidth - shownWidth) / 2, Math.max(0, shownWidth - stageWidth) / 2);
      this.pan.y = clamp(this.pan.y, Math.min(0, stageHeight - shownHeight) / 2, Math.max(0, shownHeight - stageHeight) / 2);
      const left = (stageWidth - shownWidth) / 2 + this.pan.x;
      const top = (stageHeight - shownHeight) / 2 + this.pan.y;
      for (const image of [this.original, this.compressed]) {
        image.style.width = `${shownWidth}px`;
        image.style.height = `${shownHeight}px`;
        image.style.transform = `translate(${left}px, ${top}px)`;
      }
    }
    const at = (this.split / 100) * stageWidth;
    this.topLayer.style.clipPath = `inset(0 0 0 ${at}px)`;
    this.divider.style.transform = `translateX(${at}px)`;
    this.divider.setAttribute('aria-valuenow', String(Math.round(this.split)));
    this.divider.setAttribute('aria-valuetext', `${Math.round(this.split)}% original`);
  }

  setSplit(percent) {
    this.split = clamp(percent, 0, 100);
    this.layout();
  }

  dragDivider(event) {
    event.preventDefault();
    event.stopPropagation();
    this.divider.setPointerCapture(event.pointerId);
    this.divider.focus();
    const move = (e) => {
      const box = this.stage.getBoundingClientRect();
      this.setSplit(((e.clientX - box.left) / box.width) * 100);
    };
    move(event);
    this.divider.addEventListener('pointermove', move);
    this.divider.addEventListener('pointerup', () => this.divider.removeEventListener('pointermove', move), {
      once: true,
    });
  }

  dragPan(event) {
    if (!this.actual || event.target === this.divider) return;
    event.preventDefault();
    this.stage.setPointerCapture(event.pointerId);
    const start = { x: event.clientX - this.pan.x, y: event.clientY - this.pan.y };
    const move = (e) => {
      this.pan = { x: e.clientX - start.x, y: e.clientY - start.y };
      this.layout();
    };
    this.stage.addEventListener('pointermove', move);
    this.stage.addEventListener('pointerup', () => this.stage.removeEventListener('pointermove', move), {
      once: true,
    });
  }

  onKey(event) {
    const onDivider = event.target === this.divider;
    const large = event.shiftKey ? KEY_STEP_LARGE : KEY_STEP;
    if (onDivider && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      this.setSplit(this.split + (event.key === 'ArrowLeft' ? -large : large));
    } else if (onDivider && (event.key === 'Home' || event.key === 'End')) {
      this.setSplit(event.key === 'Home' ? 0 : 100);
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
      this.step(-1);
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowDown') {
      this.step(1);
    } else {
      return;
    }
    event.preventDefault();
  }
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}
