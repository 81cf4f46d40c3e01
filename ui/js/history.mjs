// Earlier compressions: a panel beside the controls tells how many compressions in place from earlier
// runs can still be undone and how much space the backups take (and how much of it the images in the
// list hold); its dialog lists them (newest first) to restore or forget, and the leftover backups to
// delete. The list is read again when the page connects, after every action here and on the image list,
// and shortly after compressions.

import { api, OfflineError } from './api.mjs';
import { coalesced } from './coalesce.mjs';
import { confirmAction } from './confirm.mjs';
import { splitPath } from './folder-path.mjs';
import { formatBytes, formatCount, formatSaving, formatWhen, plural } from './format.mjs';
import { History } from './history-model.mjs';
import { button, cell, GridRow, PathCell, setText, showSelectAll, span, VirtualGrid } from './virtual-grid.mjs';

const SOON_MS = 2000;
const FILTER_DELAY_MS = 120;
const LEFTOVERS_SHOWN = 200;

// The note beside an entry: what it is when it is no compression's result, or the file it converted to.
function entryNote(record) {
  if (record.keptFile) return 'Kept by Restore anyway: restoring it puts this file back';
  return record.converted ? `Converted to ${splitPath(record.outputPath).name}` : '';
}

class EntryRow extends GridRow {
  constructor() {
    super();
    this.file = new PathCell();
    this.original = cell('c-num c-original');
    this.compressed = cell('c-num c-compressed');
    this.saving = cell('c-num c-saving');
    this.when = cell('c-when');
    this.reason = span('reason');
    this.force = button('force', 'Restore anyway');
    this.buttons = [this.force];
    const refusal = span('refusal');
    refusal.append(this.reason, this.force);
    this.note = span('note');
    this.el.append(cell('c-check', this.check), this.file.el, this.original, this.compressed, this.saving, this.when,
      cell('c-state', refusal, this.note));
  }

  show(record, rebound) {
    if (rebound) {
      this.file.show(record);
      setText(this.original, formatBytes(record.originalSize));
      setText(this.compressed, record.keptFile ? '—' : formatBytes(record.compressedSize));
      setText(this.saving, record.keptFile ? '—' : formatSaving(record.originalSize, record.compressedSize));
      setText(this.when, formatWhen(record.time));
      setText(this.note, entryNote(record));
      this.note.title = record.converted ? record.outputPath : entryNote(record);
      this.force.setAttribute('aria-label', `Restore anyway: ${record.name}`);
    }
    setText(this.reason, record.reason);
    this.reason.title = record.reason;
    this.force.hidden = !record.forceable;
    this.el.dataset.refused = String(record.reason !== '');
  }
}

function leftoverItem({ backup, size, path, reason }) {
  const item = document.createElement('li');
  const name = span('leftover-name');
  name.textContent = path ? `Backup of ${path}` : backup;
  name.title = name.textContent;
  const bytes = span('muted');
  bytes.textContent = formatBytes(size);
  const why = span('reason');
  why.textContent = reason;
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.dataset.backup = backup;
  remove.textContent = 'Delete';
  remove.setAttribute('aria-label', path ? `Delete the backup of ${path}` : `Delete ${backup}`);
  item.append(name, bytes, why, remove);
  return item;
}

// What a forced restore does to the file in its way.
function anywayText(record) {
  if (!record.forceKeepsFile) {
    return `The original comes back at ${record.path}; ${record.outputPath}, changed since, stays as it is.`;
  }
  return `The file now at ${record.path} is kept as a backup, listed under Earlier compressions.`;
}

// Delete forgets the active entry, after asking.
class EntryGrid extends VirtualGrid {
  keyAction(key) {
    if (key !== 'Delete') return false;
    this.onAction('forget', this.activeRecord());
    return true;
  }
}

export class EarlierCompressions {
  // context: { messages, onRestored(paths), onChange() } — onRestored gets the paths where originals came
  // back; onChange follows every reading and action.
  constructor(panel, dialog, { messages, onRestored, onChange }) {
    this.panel = panel;
    this.dialog = dialog;
    this.messages = messages;
    this.onRestored = onRestored;
    this.model = new History();
    // Reads the list; a call while a reading runs makes it read once more.
    this.refresh = coalesced(() => this.read());
    this.soonTimer = 0;
    this.busy = false;
    this.leftoversKey = null;
    const $ = (selector) => dialog.querySelector(selector);
    this.restoreButton = $('#history-restore');
    this.forgetButton = $('#history-forget');
    this.status = $('#history-status');
    this.leftoverList = $('#leftover-list');
    this.list = new EntryGrid($('#history-list'), $('#history-body'), this.model, {
      makeRow: () => new EntryRow(),
      onAction: (action, record) => {
        if (!record) return;
        if (action === 'force') this.restoreAnyway(record);
        else if (action === 'forget') this.forget([record]);
      },
      onSelection: () => this.renderControls(),
    });
    this.model.subscribe((kind) => {
      if (kind === 'view') this.list.viewChanged();
      else this.list.schedule();
      this.render();
      onChange();
    });

    panel.querySelector('#history-open').addEventListener('click', () => this.open());
    $('#history-close').addEventListener('click', () => dialog.close());
    this.restoreButton.addEventListener('click', () => this.restore(this.model.selectedRecords()));
    this.forgetButton.addEventListener('click', () => this.forget(this.model.selectedRecords()));
    $('#history-select-all').addEventListener('change', (event) => this.model.selectAllShown(event.target.checked));
    let filterTimer = 0;
    $('#history-filter').addEventListener('input', (event) => {
      clearTimeout(filterTimer);
      filterTimer = setTimeout(() => this.model.setFilter(event.target.value), FILTER_DELAY_MS);
    });
    $('#leftovers-delete-all').addEventListener('click', () => this.deleteLeftovers(this.model.leftovers));
    this.leftoverList.addEventListener('click', (event) => {
      const backup = event.target.closest('button')?.dataset.backup;
      const leftover = this.model.leftovers.find((item) => item.backup === backup);
      if (leftover) this.deleteLeftovers([leftover]);
    });
  }

  open() {
    this.tell('', '');
    this.dialog.showModal();
    this.list.viewChanged();
    if (this.model.records.length > 0) this.list.grid.focus();
    this.refresh();
  }

  // Reads again in a moment: a batch changes the backups one image at a time.
  refreshSoon() {
    if (this.soonTimer) return;
    this.soonTimer = setTimeout(() => {
      this.soonTimer = 0;
      this.refresh();
    }, SOON_MS);
  }

  async read() {
    try {
      this.model.replace(await api.history());
    } catch (error) {
      if (!(error instanceof OfflineError)) this.messages.problem(`Could not read the earlier compressions: ${error.message}`);
    }
  }

  // ---- painting

  render() {
    const { records, leftovers, backupBytes, listedBackupBytes, view } = this.model;
    const undoable = records.length > 0 ? `${plural(records.length, 'compression')} from earlier runs can be undone.`
      : 'Nothing from earlier runs to undo.';
    const left = leftovers.length > 0 ? ` ${plural(leftovers.length, 'leftover backup')}.` : '';
    const listed = listedBackupBytes > 0 ? `, ${formatBytes(listedBackupBytes)} of it for images in the list` : '';
    const space = `All backups take ${formatBytes(backupBytes)}${listed}.`;
    this.panel.hidden = records.length === 0 && leftovers.length === 0 && backupBytes === 0;
    setText(this.panel.querySelector('#history-brief'), undoable + left);
    setText(this.panel.querySelector('#history-space'), space);
    this.panel.querySelector('#history-open').disabled = records.length === 0 && leftovers.length === 0;
    setText(this.dialog.querySelector('#history-summary'), `${undoable}${left} ${space}`);

    const empty = this.dialog.querySelector('#history-empty');
    empty.hidden = view.length > 0;
    setText(empty.querySelector('p'), records.length > 0 ? 'No earlier compression matches the filter.'
      : 'No compressions from earlier runs to undo.');
    this.renderLeftovers();
    this.renderControls();
  }

  renderControls() {
    const selected = this.model.selectedCount;
    this.restoreButton.disabled = this.busy || selected === 0;
    this.forgetButton.disabled = this.busy || selected === 0;
    this.dialog.querySelector('#leftovers-delete-all').disabled = this.busy;
    setText(this.dialog.querySelector('#history-count'), selected > 0 ? `${formatCount(selected)} selected` : '');
    showSelectAll(this.dialog.querySelector('#history-select-all'), this.model);
  }

  // Drawn afresh only when they changed; the focus stays on the button at the same place.
  renderLeftovers() {
    const { leftovers } = this.model;
    const key = leftovers.map(({ backup, size, reason }) => `${backup}/${size}/${reason}`).join('\n');
    if (key === this.leftoversKey) return;
    this.leftoversKey = key;
    this.dialog.querySelector('#leftovers').hidden = leftovers.length === 0;
    const buttons = () => [...this.leftoverList.querySelectorAll('button')];
    const focused = buttons().indexOf(document.activeElement);
    this.leftoverList.replaceChildren(...leftovers.slice(0, LEFTOVERS_SHOWN).map(leftoverItem));
    if (leftovers.length > LEFTOVERS_SHOWN) {
      const more = document.createElement('li');
      more.className = 'muted';
      more.textContent = `and ${formatCount(leftovers.length - LEFTOVERS_SHOWN)} more`;
      this.leftoverList.append(more);
    }
    if (focused < 0) return;
    const now = buttons();
    (now[Math.min(focused, now.length - 1)] ?? this.list.grid).focus();
  }

  // ---- actions

  restore(records) {
    const converted = records.some((record) => record.converted) ? ' WebP files made from them in place are deleted.' : '';
    return this.restoreEntries(records, {
      title: `Restore ${plural(records.length, 'image')}?`,
      text: `Each image gets its original back from its backup, which is then deleted. A file changed since it was compressed is left as it is.${converted}`,
      action: 'Restore',
      force: false,
    });
  }

  // One entry refused for a file changed or put there since; the file kept as a backup shows up here
  // as an entry of its own when the list is read again.
  restoreAnyway(record) {
    return this.restoreEntries([record], {
      title: 'Restore anyway?',
      text: anywayText(record),
      action: 'Restore anyway',
      force: true,
    });
  }

  async restoreEntries(records, { force, ...question }) {
    const refusals = await this.act(records, {
      ...question,
      call: (backups) => api.restoreEarlier(backups, force),
      working: `Restoring ${plural(records.length, 'image')}…`,
      outcome: { did: 'Restored', what: 'image', not: 'restored' },
    });
    const restored = refusals ? records.filter((record) => !Object.hasOwn(refusals, record.backup)) : [];
    if (restored.length > 0) this.onRestored(restored.flatMap((record) => [record.path, record.outputPath]));
  }

  forget(records) {
    return this.act(records, {
      title: `Forget ${plural(records.length, 'compression')}?`,
      text: 'Their backups are deleted, so the originals are gone for good: these compressions can no longer be undone. The compressed images stay as they are.',
      action: 'Forget',
      call: api.forgetEarlier,
      working: `Forgetting ${plural(records.length, 'compression')}…`,
      outcome: { did: 'Forgot', what: 'compression', not: 'forgotten' },
    });
  }

  deleteLeftovers(leftovers) {
    return this.act(leftovers, {
      title: `Delete ${plural(leftovers.length, 'leftover backup')}?`,
      text: 'A deleted backup is gone for good. If zorv had already replaced its image when it stopped, that image’s original is lost with it.',
      action: 'Delete',
      call: api.forgetEarlier,
      working: `Deleting ${plural(leftovers.length, 'leftover backup')}…`,
      outcome: { did: 'Deleted', what: 'leftover backup', not: 'deleted' },
    });
  }

  // Asks first, then hands the items' backups to call and tells the outcome; resolves with the server's
  // refusals, or null when the person cancelled or the call failed.
  async act(items, { title, text, action, call, working, outcome }) {
    if (items.length === 0 || this.busy || !(await confirmAction({ title, text, action }))) return null;
    const asked = new Set(items.map((item) => item.backup));
    this.setBusy(true);
    this.tell(working, 'working');
    try {
      const refusals = await call([...asked]);
      this.model.settle(asked, refusals);
      this.report(items, refusals, outcome);
      return refusals;
    } catch (error) {
      this.tell(`${working.replace('…', '')} failed: ${error.message}`, 'problem');
      return null;
    } finally {
      this.setBusy(false);
      // The button pressed may be disabled now that its selection is gone, or in a row that shows another
      // entry once the list is drawn again.
      const focused = document.activeElement;
      const stale = focused?.disabled || !this.dialog.contains(focused) || this.list.body.contains(focused);
      if (this.dialog.open && stale) this.list.grid.focus();
      this.refresh();
    }
  }

  setBusy(busy) {
    this.busy = busy;
    this.list.grid.setAttribute('aria-busy', String(busy));
    this.renderControls();
  }

  // The outcome stands in the dialog, above the list: the corner's messages would be under it.
  report(items, refusals, { did, what, not }) {
    const refused = items.filter((item) => Object.hasOwn(refusals, item.backup)).length;
    const done = items.length - refused;
    const parts = [];
    if (done > 0) parts.push(`${did} ${plural(done, what)}.`);
    if (refused > 0) parts.push(`${plural(refused, what)} not ${not}: the reason stands next to ${refused === 1 ? 'it' : 'each'}.`);
    this.tell(parts.join(' '), refused > 0 ? 'problem' : '');
  }

  tell(text, kind) {
    this.status.textContent = text;
    this.status.className = `history-status ${kind}`;
  }
}
