// The page's model of the server's image list: one record per registered image with its compression
// state, the totals, the selection, and the view (the filtered, sorted order the list shows). Records
// change only through these methods, each of which bumps the record's version so the list repaints it.

import { savingRatio } from './format.mjs';
import { folderKey } from './folder-path.mjs';
import { byPath, PathRecord, SelectableList } from './selectable.mjs';

// waiting: queued on the server; running: being compressed; done: compressed; kept: the last try left the
// image as it was (not smaller, say); failed: the last try failed; idle: none of these. The reason says why
// an image was kept or failed. A record's refusal says why the server refused to restore it or keep it
// compressed, until its state changes.
export const State = Object.freeze({
  Idle: 'idle', Waiting: 'waiting', Running: 'running', Done: 'done', Kept: 'kept', Failed: 'failed',
});

// The listing's "state" of an image whose last compression left no result.
const ENDED = { kept: State.Kept, failed: State.Failed };

// One registered image. A compressed one has its compressed size, its score once measured, its output
// when that is another file than the image ('' for the image itself, null while only the next listing can
// tell), and whether its original can still be put back.
class ImageRecord extends PathRecord {
  constructor(file) {
    super(file.path);
    this.id = file.id;
    this.originalSize = file.originalSize;
    const compressed = file.compressedSize !== undefined;
    this.compressedSize = compressed ? file.compressedSize : 0;
    this.state = compressed ? State.Done : (ENDED[file.state] ?? State.Idle);
    this.reason = compressed ? '' : (file.reason ?? '');
    this.score = file.score;
    this.outputPath = file.outputPath ?? '';
    // Compressed into another folder: the image itself was never touched. Worked out once: the keep
    // button asks it of every record.
    this.outputElsewhere = this.outputPath !== '' && folderKey(this.outputPath) !== folderKey(this.path);
    // Where this page's own request puts the next result: '' when it replaces the image in its own format.
    this.nextOutput = null;
    this.undoable = file.undoable !== false;
    this.refusal = '';
  }

  // Compressed in place, its original in a backup that keeping it compressed would free.
  get keepable() {
    return this.state === State.Done && this.undoable && this.outputPath !== null && !this.outputElsewhere;
  }
}

// What only the page knows of an image it showed before (its selection, where the result of its own
// request goes, and why its restore was refused) stays with it while the server still lists the same
// image under the same path.
function keepPageState(record, old) {
  if (!old || old.path !== record.path) return;
  record.selected = old.selected;
  record.nextOutput = old.nextOutput;
  record.version = old.version + 1;
  if (old.state === State.Done && record.state === State.Done) record.refusal = old.refusal;
}

const COMPARE = {
  path: byPath,
  name: (a, b) => (a.nameKey < b.nameKey ? -1 : a.nameKey > b.nameKey ? 1 : byPath(a, b)),
  size: (a, b) => a.originalSize - b.originalSize || byPath(a, b),
  // Images without a score sort below every score.
  score: (a, b) => (a.score ?? -Infinity) - (b.score ?? -Infinity) || byPath(a, b),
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
  // their selection; states come from the list and the queue's activity.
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

  // After a keep: the images the server kept compressed for good have no original left to restore; those
  // it refused (refused: id → reason) stay as they are, with the reason.
  keptCompressed(ids, refused) {
    for (const id of ids) {
      const record = this.get(id);
      if (!record) continue;
      if (Object.hasOwn(refused, id)) record.refusal = refused[id];
      else record.undoable = false;
      record.version += 1;
    }
    this.emit('records');
  }

  // Queued by this page; inPlace when the results replace the images in their own formats.
  markWaiting(ids, inPlace) {
    for (const id of ids) {
      const record = this.get(id);
      if (!record) continue;
      record.nextOutput = inPlace ? '' : null;
      this.setState(record, State.Waiting);
    }
    this.emit('records');
  }

  // Puts records back as they were before an optimistic change that the server refused.
  revert(snapshots) {
    for (const { id, state, reason } of snapshots) {
      const record = this.get(id);
      if (!record) continue;
      record.reason = reason;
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
        record.reason = '';
        return this.setState(record, State.Running);
      case 'COMPRESS_SUCCESS':
        record.reason = '';
        this.setCompressed(record, true, payload.compressed_size, payload.score);
        return this.setState(record, State.Done, true);
      case 'COMPRESS_FAILED':
        // A second try on a compressed image fails, but the image stays compressed.
        if (record.state === State.Done) return false;
        record.reason = payload.reason ?? '';
        return this.setState(record, payload.error === 'COMPRESS_LARGER' ? State.Kept : State.Failed, true);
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

  // Where an output went that is not the image itself is known at the next listing.
  setCompressed(record, compressed, size, score) {
    record.compressedSize = compressed ? size : 0;
    record.score = compressed ? score : undefined;
    record.outputPath = compressed ? record.nextOutput : '';
    record.nextOutput = null;
    record.outputElsewhere = false;
    record.undoable = true;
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
