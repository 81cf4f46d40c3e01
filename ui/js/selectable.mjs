// What the page's lists share: records that stand for a file (its name and folder worked out from the
// path on first use), and a list of them with a filtered, ordered view and a selection.

import { splitPath } from './folder-path.mjs';

// The name, folder and lower-case keys are worked out on first use: a list of 100 000 records is read much
// faster when only the rows shown and the sort or filter in use need them.
export class PathRecord {
  constructor(path) {
    this.path = path;
    this.selected = false;
    this.version = 0;
    this.parts = null;
    this.lowerName = null;
    this.lowerPath = null;
  }

  get name() {
    this.parts ??= splitPath(this.path);
    return this.parts.name;
  }

  get folder() {
    this.parts ??= splitPath(this.path);
    return this.parts.folder;
  }

  get nameKey() {
    this.lowerName ??= this.name.toLowerCase();
    return this.lowerName;
  }

  get pathKey() {
    this.lowerPath ??= this.path.toLowerCase();
    return this.lowerPath;
  }
}

export const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

// Subclasses hold the records and say their order (order() gives the comparison). Every change is
// announced to the subscribers: 'view' when the order or membership changed, 'records' otherwise.
export class SelectableList {
  constructor() {
    this.records = [];
    this.view = [];
    this.filter = '';
    this.selectedCount = 0;
    this.listeners = new Set();
  }

  subscribe(fn) {
    this.listeners.add(fn);
  }

  emit(kind) {
    for (const fn of this.listeners) fn(kind);
  }

  setFilter(text) {
    this.filter = text.trim().toLowerCase();
    this.rebuildView();
  }

  rebuildView() {
    const needle = this.filter;
    const view = needle ? this.records.filter((record) => record.pathKey.includes(needle)) : this.records.slice();
    view.sort(this.order());
    this.view = view;
    this.emit('view');
  }

  countSelected() {
    this.selectedCount = this.records.reduce((n, record) => n + (record.selected ? 1 : 0), 0);
  }

  // Selection. Indexes are positions in the view.
  setSelected(record, selected) {
    if (record.selected === selected) return;
    record.selected = selected;
    record.version += 1;
    this.selectedCount += selected ? 1 : -1;
  }

  selectRange(from, to, selected) {
    const [low, high] = from <= to ? [from, to] : [to, from];
    for (let i = low; i <= high; i += 1) this.setSelected(this.view[i], selected);
    this.emit('records');
  }

  selectAllShown(selected) {
    for (const record of this.view) this.setSelected(record, selected);
    this.emit('records');
  }

  selectedShownCount() {
    let count = 0;
    for (const record of this.view) if (record.selected) count += 1;
    return count;
  }

  selectedRecords() {
    return this.records.filter((record) => record.selected);
  }
}
