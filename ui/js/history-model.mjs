// The page's model of the earlier compressions that GET /history lists: compressions in place whose
// backups zorv keeps across restarts (newest first, filtered, selectable), the backups that no
// compression names any more (leftovers), the space all backups take and the part of it that the images
// in the list hold. Why the server refused to
// restore or forget an entry stays with it until the next action on it.

import { byPath, PathRecord, SelectableList } from './selectable.mjs';

const ABSOLUTE = /^(\/|[A-Za-z]:[\\/]|\\\\)/;

// The refusals a forced restore overrides: the file that stands in the way is kept as a backup first.
const CHANGED = 'changed since it was compressed';
const NEWER_FILE = 'a newer file stands at ';

// The image a backup was taken of, read from its name (the image's path in URL-safe base64), or null for
// a name that is none (a hashed name for a very long path, or a stray file).
export function backupImagePath(name) {
  if (!/^[A-Za-z0-9_-]+=*$/.test(name)) return null;
  try {
    const bytes = Uint8Array.from(atob(name.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
    const path = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return ABSOLUTE.test(path) ? path : null;
  } catch {
    return null;
  }
}

class EarlierCompression extends PathRecord {
  constructor(entry) {
    super(entry.path);
    this.backup = entry.backup;
    this.originalSize = entry.originalSize;
    this.compressedSize = entry.compressedSize;
    this.outputPath = entry.outputPath;
    this.time = entry.time;
    this.reason = '';
  }

  // Converted to WebP in place: the file zorv left has another name than the image.
  get converted() {
    return this.outputPath !== this.path;
  }

  // The file that stood in an original's way when it was restored anyway, kept as a backup with an entry
  // of its own: zorv keeps a compression only when it is smaller, so an entry that is not is such a file.
  get keptFile() {
    return !this.converted && this.compressedSize >= this.originalSize;
  }

  // Refused for a file changed or put there since: the person may restore it anyway.
  get forceable() {
    return this.reason === CHANGED || this.reason.startsWith(NEWER_FILE);
  }

  // Whether restoring anyway keeps a file as a backup. An image converted in place and refused as changed
  // has none where its original goes: only its WebP file changed, and that stays as it is.
  get forceKeepsFile() {
    return this.reason.startsWith(NEWER_FILE) || !this.converted;
  }
}

const newestFirst = (a, b) => b.time - a.time || byPath(a, b);

export class History extends SelectableList {
  constructor() {
    super();
    this.leftovers = [];
    this.backupBytes = 0;
    this.listedBackupBytes = 0;
  }

  order() {
    return newestFirst;
  }

  // Takes the server's answer as the truth; entries and leftovers still listed keep their selection and
  // the reason they were refused.
  replace({ backupBytes, listedBackupBytes, entries, orphans }) {
    const previous = new Map(this.records.map((record) => [record.backup, record]));
    this.records = entries.map((entry) => {
      const record = new EarlierCompression(entry);
      const old = previous.get(record.backup);
      if (old) {
        record.selected = old.selected;
        record.reason = old.reason;
        record.version = old.version + 1;
      }
      return record;
    });
    const reasons = new Map(this.leftovers.map((leftover) => [leftover.backup, leftover.reason]));
    this.leftovers = orphans.map(({ backup, size }) => ({
      backup,
      size,
      path: backupImagePath(backup),
      reason: reasons.get(backup) ?? '',
    }));
    this.backupBytes = backupBytes;
    this.listedBackupBytes = listedBackupBytes;
    this.countSelected();
    this.rebuildView();
  }

  // After the server restored or forgot the backups asked for: those it did are gone, those it refused
  // (refusals: backup → reason) stay with the reason.
  settle(asked, refusals) {
    const stays = (item) => {
      if (!asked.has(item.backup)) return true;
      if (!Object.hasOwn(refusals, item.backup)) return false;
      item.reason = refusals[item.backup];
      return true;
    };
    this.records = this.records.filter(stays);
    for (const record of this.records) if (asked.has(record.backup)) record.version += 1;
    this.leftovers = this.leftovers.filter(stays);
    this.countSelected();
    this.rebuildView();
  }
}
