// Keeping compressed images for good: the backups of their originals are deleted, which frees the space
// they take, and nothing is left to restore. The button beside the backups' space says what it would
// free, for the selected images compressed in place or, when none of them is selected, for all of them.

import { api } from './api.mjs';
import { confirmAction } from './confirm.mjs';
import { formatBytes, plural } from './format.mjs';
import { keepQuestion } from './questions.mjs';
import { setText } from './virtual-grid.mjs';

export class KeepCompressed {
  // context: { store, history (the earlier compressions' model), messages, beforeAsking() to bring the
  // list up to date, onKept() after the server kept some }.
  constructor(row, context) {
    this.row = row;
    this.context = context;
    this.button = row.querySelector('#keep-compressed');
    this.hint = row.querySelector('#keep-hint');
    this.busy = false;
    this.button.addEventListener('click', () => this.act());
  }

  // { records, frees }: the selected images whose backups may go, or all of them when none is selected.
  // What all of them free is the server's figure; a selection frees the sizes of its originals.
  targets() {
    const all = [];
    const selected = [];
    let selectedBytes = 0;
    for (const record of this.context.store.records) {
      if (!record.keepable) continue;
      all.push(record);
      if (record.selected) {
        selected.push(record);
        selectedBytes += record.originalSize;
      }
    }
    if (selected.length > 0) return { records: selected, frees: selectedBytes, selection: true };
    return { records: all, frees: this.context.history.listedBackupBytes, selection: false };
  }

  render() {
    const { records, frees, selection } = this.targets();
    this.row.hidden = records.length === 0;
    if (records.length === 0) return;
    setText(this.button, `Keep compressed: frees ${formatBytes(frees)}`);
    this.button.disabled = this.busy;
    const one = records.length === 1;
    const which = selection
      ? (one ? 'the selected image' : `the ${plural(records.length, 'selected image')}`)
      : (one ? 'the image compressed in place' : `all ${plural(records.length, 'image')} compressed in place`);
    setText(this.hint, `For ${which}; ${one ? 'its original is' : 'their originals are'} then gone for good.`);
  }

  async act() {
    if (this.busy) return;
    const { store, messages, beforeAsking, onKept } = this.context;
    await beforeAsking();
    const { records, frees } = this.targets();
    if (records.length === 0 || !(await confirmAction(keepQuestion(records, frees)))) return;
    const ids = records.map((record) => record.id);
    this.busy = true;
    this.render();
    try {
      const { freed, refused } = await api.keep(ids);
      store.keptCompressed(ids, refused);
      const kept = ids.length - Object.keys(refused).length;
      if (kept > 0) messages.info(`Kept ${plural(kept, 'image')} compressed for good; freed ${formatBytes(freed)}.`);
      const left = ids.length - kept;
      if (left > 0) messages.problem(`${plural(left, 'image')} not kept: the reason stands next to ${left === 1 ? 'it' : 'each'}.`);
      onKept();
    } catch (error) {
      messages.problem(`Could not keep the images compressed: ${error.message}`);
    } finally {
      this.busy = false;
      this.render();
    }
  }
}
