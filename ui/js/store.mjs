// The page's model of the server's image list: one record per registered image with its compression
// state, the totals, the selection, and the view (the filtered, sorted order the list shows). Records
// change only through these methods, each of which bumps the record's version so the list repaints it.

import { savingRatio } from './format.mjs';
import { byPath, PathRecord, SelectableList } from './selectable.mjs';

// waiting: queued on the server; running: being compressed; done: compressed; failed: the last try
// failed (error says why); idle: none of these. A record's refusal says why the server refused to restore
// it, until its state changes.
export const State = Object.freeze({
  Idle: 'idle', Waiting: 'waiting', Running: 'running', Done: 'done', Failed: 'failed',
});

// One registered image.
class ImageRecord extends PathRecord {
  constructor(file) {
    super(file.path);
    this.id = file.id;
    this.originalSize = file.originalSize;
    const compressed = file.compressedSize !== undefined;
    this.compressedSize = compressed ? file.compressedSize : 0;
    this.state = compressed ? State.Done : State.Idle;
    this.error = '';
    this.refusal = '';
  }
}

// What only the page knows of an image it showed before (its selection, why it failed and why its
// restore was refused) stays with it while the server still lists the same image under the same path.
function keepPageState(record, old) {
  if (!old || old.path !== record.path) return;
  record.selected = old.selected;
  record.version = old.version + 1;
  if (old.state === State.Failed && record.state === State.Idle) {
    record.state = State.Failed;
    record.error = old.error;
  }
  if (old.state === State.Done && record.state === State.Done) record.refusal = old.refusal;
}

const COMPARE = {
  path: byPath,
  name: (a, b) => (a.nameKey < b.nameKey ? -1 : a.nameKey > b.nameKey ? 1 : byPath(a, b)),
  size: (a, b) => a.originalSize - b.originalSize || byPath(a, b),
  // Images without a result sort below every saving.
  saving: (a, b) => savingOf(a) - savingOf(b) || byPath(a, b),
};

function savingOf(record) {
  return record.state === State.Done ? savingRatio(record.originalSize, record.compressedSize) : -Infinity;
}

export class ImageStore extends SelectableList {
  constructor() {
    super();
    this.byIdCache = null;
    this.sortKey = 'path';
    this.descending = false;
    this.totals = { count: 0, original: 0, current: 0 };
  }

  get(id) {
    return this.index().get(id);
  }

  // The records by identifier, made when first asked for: the first rows of a long list need none.
  index() {
    this.byIdCache ??= new Map(this.records.map((record) => [record.id, record]));
    return this.byIdCache;
  }

  // Takes the server's list as the truth: records of images still registered under the same path keep
  // their selection and failure; states come from the list and the queue's activity.
  replaceAll(files, activity = { running: [], waiting: [] }) {
    const previous = this.records.length > 0 ? this.index() : null;
    const records = new Array(files.length);
    for (let i = 0; i < files.length; i += 1) {
      const record = new ImageRecord(files[i]);
      if (previous) keepPageState(record, previous.get(record.id));
      records[i] = record;
    }
    this.records = records;
    this.byIdCache = null;
    for (const id of activity.waiting) this.setState(this.get(id), State.Waiting);
    for (const id of activity.running) this.setState(this.get(id), State.Running);
    this.recount();
    this.rebuildView();
  }

  add(files) {
    const added = [];
    const byId = this.index();
    for (const file of files) {
      if (byId.has(file.id)) continue;
      const record = new ImageRecord(file);
      this.records.push(record);
      byId.set(record.id, record);
      added.push(record);
    }
    if (added.length === 0) return added;
    this.recount();
    this.rebuildView();
    return added;
  }

  remove(ids) {
    const gone = new Set(ids);
    this.records = this.records.filter((record) => !gone.has(record.id));
    for (const id of ids) this.index().delete(id);
    this.recount();
    this.rebuildView();
  }

  // After a restore: back to the untouched image, and out of the queue; those the server refused
  // (refused: id → reason) stay as they are, with the reason.
  restored(ids, refused) {
    for (const id of ids) {
      const record = this.get(id);
      if (!record) continue;
      if (Object.hasOwn(refused, id)) {
        record.refusal = refused[id];
        record.version += 1;
        continue;
      }
      this.setCompressed(record, false, 0);
      this.setState(record, State.Idle);
    }
    this.recount();
    this.emit('records');
  }

  markWaiting(ids) {
    for (const id of ids) this.setState(this.get(id), State.Waiting);
    this.emit('records');
  }

  // Puts records back as they were before an optimistic change that the server refused.
  revert(snapshots) {
    for (const { id, state, error } of snapshots) {
      const record = this.get(id);
      if (!record) continue;
      record.error = error;
      this.setState(record, state);
    }
    this.emit('records');
  }

  // Applies a batch of channel events in arrival order; returns the records they changed.
  applyEvents(events) {
    const changed = [];
    for (const event of events) {
      const record = this.get(event.payload?.id);
      if (record && this.applyEvent(record, event)) changed.push(record);
    }
    if (changed.length > 0) {
      this.recount();
      this.emit('records');
    }
    return changed;
  }

  applyEvent(record, { kind, payload }) {
    switch (kind) {
      case 'COMPRESS_START':
        // A start that arrives after the result of the same run must not undo it.
        if (record.state === State.Done) return false;
        record.error = '';
        return this.setState(record, State.Running);
      case 'COMPRESS_SUCCESS':
        record.error = '';
        this.setCompressed(record, true, payload.compressed_size);
        return this.setState(record, State.Done, true);
      case 'COMPRESS_FAILED':
        // A second try on a compressed image fails, but the image stays compressed.
        if (record.state === State.Done) return false;
        record.error = payload.error;
        return this.setState(record, State.Failed, true);
      default:
        return false;
    }
  }

  setState(record, state, force = false) {
    if (!record || (record.state === state && !force)) return false;
    record.state = state;
    record.refusal = '';
    record.version += 1;
    return true;
  }

  setCompressed(record, compressed, size) {
    record.compressedSize = compressed ? size : 0;
    record.refusal = '';
    if (!compressed && record.state === State.Done) record.state = State.Idle;
    record.version += 1;
  }

  recount() {
    let original = 0;
    let current = 0;
    for (const record of this.records) {
      original += record.originalSize;
      current += record.state === State.Done ? record.compressedSize : record.originalSize;
    }
    this.totals = { count: this.records.length, original, current };
    this.countSelected();
  }

  setSort(key, descending) {
    this.sortKey = key in COMPARE ? key : 'path';
    this.descending = descending;
    this.rebuildView();
  }

  order() {
    const compare = COMPARE[this.sortKey];
    return this.descending ? (a, b) => compare(b, a) : compare;
  }
}
