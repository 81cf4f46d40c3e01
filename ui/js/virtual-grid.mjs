// A selectable grid whose rows are drawn only where the person looks. A small pool of row elements is
// moved and refilled as the grid scrolls, so 100 000 records cost as much as fifty; each row is refilled
// only when its record's version changed. The grid element holds the focus and names the active row
// through aria-activedescendant: ↑ ↓ Page Up/Down Home End move, Space selects, Shift extends, Ctrl+A
// selects all shown. Every row is as high as the grid's CSS property --row-height says, which the
// layout for the grid's width sets.

const OVERSCAN = 6;

export function cell(className, ...children) {
  const element = document.createElement('div');
  element.setAttribute('role', 'gridcell');
  element.className = className;
  element.append(...children);
  return element;
}

export function span(className) {
  const element = document.createElement('span');
  element.className = className;
  return element;
}

// A row's button: the grid's click handler passes its data-action on; only the active row's buttons take
// the focus by Tab.
export function button(action, text) {
  const element = document.createElement('button');
  element.type = 'button';
  element.dataset.action = action;
  element.textContent = text;
  element.tabIndex = -1;
  return element;
}

export function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// The header's checkbox that selects every row shown: checked when all are, mixed when some are.
export function showSelectAll(checkbox, model) {
  const shown = model.view.length;
  const shownSelected = shown > 0 ? model.selectedShownCount() : 0;
  checkbox.checked = shown > 0 && shownSelected === shown;
  checkbox.indeterminate = shownSelected > 0 && shownSelected < shown;
  checkbox.disabled = shown === 0;
}

// A cell with a file's name over its folder, the whole path on hover.
export class PathCell {
  constructor() {
    this.name = span('name');
    this.folder = span('folder');
    this.el = cell('c-name', this.name, this.folder);
  }

  show(record) {
    setText(this.name, record.name);
    // Marks keep the path in reading order inside the right-to-left box that cuts its start.
    setText(this.folder, `\u200e${record.folder}\u200e`);
    this.el.title = record.path;
  }
}

// One row of the pool: a checkbox that selects it, and the cells a subclass adds. Subclasses show a
// record in show(record, rebound) and list their buttons in this.buttons.
export class GridRow {
  constructor() {
    this.height = 0;
    this.index = -1;
    this.record = null;
    this.version = -1;
    this.buttons = [];
    const el = document.createElement('div');
    el.className = 'row';
    el.setAttribute('role', 'row');
    this.check = document.createElement('input');
    this.check.type = 'checkbox';
    this.check.tabIndex = -1;
    el.row = this;
    this.el = el;
  }

  place(index, height) {
    if (this.index === index && this.height === height) return;
    if (this.height !== height) this.el.style.height = `${height}px`;
    this.index = index;
    this.height = height;
    this.el.style.transform = `translateY(${index * this.height}px)`;
    this.el.setAttribute('aria-rowindex', String(index + 2));
  }

  fill(record) {
    const rebound = this.record !== record;
    if (!rebound && this.version === record.version) return;
    this.record = record;
    this.version = record.version;
    if (rebound) this.check.setAttribute('aria-label', `Select ${record.name}`);
    this.check.checked = record.selected;
    this.el.setAttribute('aria-selected', String(record.selected));
    this.show(record, rebound);
  }

  setActive(active, id) {
    this.el.classList.toggle('active', active);
    if (active) this.el.id = id;
    else if (this.el.id) this.el.removeAttribute('id');
    const tabIndex = active ? 0 : -1;
    for (const control of [this.check, ...this.buttons]) control.tabIndex = tabIndex;
  }
}

const rowHeightOf = (grid) => Number.parseFloat(getComputedStyle(grid).getPropertyValue('--row-height')) || 56;

export class VirtualGrid {
  // model: a SelectableList. options: makeRow() gives a new GridRow; onAction(action, record, button) for
  // a click on a row's button (its data-action); onSelection() after the selection changed.
  constructor(grid, body, model, { makeRow, onAction, onSelection }) {
    this.grid = grid;
    this.body = body;
    this.model = model;
    this.rowHeight = rowHeightOf(grid);
    this.makeRow = makeRow;
    this.onAction = onAction;
    this.onSelection = onSelection;
    this.activeId = `${grid.id}-active`;
    this.rows = [];
    this.active = 0;
    this.anchor = 0;
    this.frame = 0;
    this.head = grid.querySelector('.grid-head');
    grid.addEventListener('scroll', () => this.schedule(), { passive: true });
    new ResizeObserver(() => this.resized()).observe(grid);
    grid.addEventListener('keydown', (event) => this.onKey(event));
    body.addEventListener('click', (event) => this.onClick(event));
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

  // A new width may bring a layout with another row height: the first row in view stays in view.
  resized() {
    const height = rowHeightOf(this.grid);
    if (height !== this.rowHeight) {
      const first = Math.floor(Math.max(0, this.grid.scrollTop - this.head.offsetHeight) / this.rowHeight);
      this.rowHeight = height;
      this.viewChanged();
      this.grid.scrollTop = first * height;
    }
    this.schedule();
  }

  viewChanged() {
    const count = this.model.view.length;
    this.active = Math.min(this.active, Math.max(0, count - 1));
    this.anchor = Math.min(this.anchor, this.active);
    this.body.style.height = `${count * this.rowHeight}px`;
    this.grid.setAttribute('aria-rowcount', String(count + 1));
    for (const row of this.rows) row.index = -1;
    this.schedule();
  }

  visibleRange() {
    const top = Math.max(0, this.grid.scrollTop - this.head.offsetHeight);
    const height = this.grid.clientHeight - this.head.offsetHeight;
    const first = Math.floor(top / this.rowHeight);
    const last = Math.min(this.model.view.length - 1, Math.floor((top + height - 1) / this.rowHeight));
    return { first, last };
  }

  paint() {
    const view = this.model.view;
    const { first, last } = this.visibleRange();
    const from = Math.max(0, first - OVERSCAN);
    // A grid that is not shown (in a closed dialog) keeps no rows.
    const to = this.grid.clientHeight === 0 ? -1 : Math.min(view.length - 1, last + OVERSCAN);
    const needed = Math.max(0, to - from + 1);
    while (this.rows.length < needed) {
      const row = this.makeRow();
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
      if (!shown.has(index)) free.pop().place(index, this.rowHeight);
    }
    for (const row of this.rows) {
      const inRange = row.index >= from && row.index <= to;
      row.el.hidden = !inRange;
      if (!inRange) continue;
      row.fill(view[row.index]);
      row.setActive(row.index === this.active, this.activeId);
    }
    this.updateActiveDescendant();
    this.painted();
  }

  // Called after every paint; subclasses add to it.
  painted() {}

  updateActiveDescendant() {
    const shown = this.rows.some((row) => !row.el.hidden && row.index === this.active);
    if (shown && this.model.view.length > 0) this.grid.setAttribute('aria-activedescendant', this.activeId);
    else this.grid.removeAttribute('aria-activedescendant');
  }

  setActive(index, reveal = true) {
    const count = this.model.view.length;
    if (count === 0) return;
    this.active = Math.max(0, Math.min(count - 1, index));
    if (reveal) this.reveal(this.active);
    this.schedule();
  }

  reveal(index) {
    const viewHeight = this.grid.clientHeight - this.head.offsetHeight;
    const top = index * this.rowHeight;
    const viewTop = this.grid.scrollTop;
    if (top < viewTop) this.grid.scrollTop = top;
    else if (top + this.rowHeight > viewTop + viewHeight) this.grid.scrollTop = top + this.rowHeight - viewHeight;
  }

  // Makes record's row the active one and scrolls it into view.
  revealRecord(record) {
    const index = this.model.view.indexOf(record);
    if (index >= 0) this.setActive(index);
  }

  activeRecord() {
    return this.model.view[this.active];
  }

  // Selects or unselects the row at index (the opposite of now unless selected is given); with shift,
  // every row from the last one clicked.
  toggle(index, shift, selected = !this.model.view[index]?.selected) {
    const record = this.model.view[index];
    if (!record) return;
    if (shift) {
      this.model.selectRange(this.anchor, index, selected);
    } else {
      this.model.setSelected(record, selected);
      this.model.emit('records');
    }
    this.anchor = index;
    this.onSelection();
  }

  onClick(event) {
    const row = event.target.closest('.row')?.row;
    if (!row) return;
    const button = event.target.closest('button');
    if (button?.dataset.action) {
      this.onAction(button.dataset.action, row.record, button);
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
    const count = this.model.view.length;
    if (count === 0) return;
    const page = Math.max(1, Math.floor((this.grid.clientHeight - this.head.offsetHeight) / this.rowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves || event.key === 'Home' || event.key === 'End') {
      const target =
        event.key === 'Home' ? 0 : event.key === 'End' ? count - 1 : this.active + moves[event.key];
      const from = this.active;
      this.setActive(target);
      if (event.shiftKey) {
        this.model.selectRange(from, this.active, true);
        this.onSelection();
      } else {
        this.anchor = this.active;
      }
    } else if (event.key === ' ') {
      this.toggle(this.active, event.shiftKey);
    } else if (event.key === 'a' && (event.ctrlKey || event.metaKey)) {
      this.model.selectAllShown(true);
      this.onSelection();
    } else if (!this.keyAction(event.key)) {
      return;
    }
    event.preventDefault();
  }

  // A key the grid itself does not use, on the active row: true when a subclass acted on it.
  keyAction() {
    return false;
  }
}
