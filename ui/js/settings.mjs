// The compression options and the list's order, kept between visits in the browser's storage.

const $ = (selector) => document.querySelector(selector);

// The lowest score a target may ask for, and the highest; 0 keeps the fixed settings.
const TARGET_RANGE = { min: 50, max: 95 };
const CUSTOM = 'custom';

export class CompressSettings {
  constructor() {
    this.format = $('#format-select');
    this.quality = $('#quality-select');
    this.score = $('#quality-score');
    this.folder = $('#output-folder');
    this.keepDates = $('#keep-dates');
    const controls = '#format-select, #quality-select, #quality-score, input[name="output"], #output-folder, #keep-dates';
    // Typed text is kept as it is typed: a reload before the field is left keeps it too.
    for (const control of document.querySelectorAll(controls)) {
      for (const kind of ['input', 'change']) control.addEventListener(kind, () => this.save());
    }
    this.quality.addEventListener('change', () => {
      if (this.quality.value === CUSTOM) this.score.focus();
    });
    this.load();
    this.save();
  }

  get toFolder() {
    return document.querySelector('input[name="output"]:checked').value === 'folder';
  }

  // The score asked for: 0 for the fixed settings, NaN for a number that is none.
  get target() {
    return this.quality.value === CUSTOM ? Number(this.score.value) : Number(this.quality.value);
  }

  // What stands in the way of a compression request, as { text, control }, or null.
  problem() {
    if (this.toFolder && this.folder.value.trim() === '') {
      return { text: 'Choose the output folder first, or pick “Replace the originals”.', control: this.folder };
    }
    const { target } = this;
    if (target !== 0 && !(Number.isInteger(target) && target >= TARGET_RANGE.min && target <= TARGET_RANGE.max)) {
      return { text: `The score to reach is a whole number from ${TARGET_RANGE.min} to ${TARGET_RANGE.max}.`, control: this.score };
    }
    return null;
  }

  // The option of a compression request.
  option() {
    return {
      format: this.format.value,
      outputDir: this.toFolder ? this.folder.value.trim() : '',
      keepDates: this.keepDates.checked,
      target: this.target,
    };
  }

  useFolder(path) {
    this.folder.value = path;
    document.querySelector('input[name="output"][value="folder"]').checked = true;
    this.save();
  }

  save() {
    localStorage.setItem('zorv.options', JSON.stringify({
      format: this.format.value,
      output: this.toFolder ? 'folder' : 'replace',
      folder: this.folder.value,
      keepDates: this.keepDates.checked,
      target: this.target,
    }));
    $('#folder-choice').classList.toggle('dimmed', !this.toFolder);
    this.score.hidden = this.quality.value !== CUSTOM;
  }

  load() {
    const options = readStored('zorv.options');
    if (typeof options.format === 'string') this.format.value = options.format;
    if (options.output === 'folder' || options.output === 'replace')
      document.querySelector(`input[name="output"][value="${options.output}"]`).checked = true;
    if (typeof options.folder === 'string') this.folder.value = options.folder;
    this.keepDates.checked = options.keepDates === true;
    this.loadTarget(options.target);
  }

  loadTarget(target) {
    if (!Number.isFinite(target)) return;
    const preset = [...this.quality.options].find((option) => option.value === String(target));
    if (preset) {
      this.quality.value = preset.value;
    } else {
      this.quality.value = CUSTOM;
      this.score.value = String(target);
    }
  }
}

// The sort field and direction; the column headers say which order is in force.
export class SortControls {
  constructor(store) {
    this.store = store;
    this.select = $('#sort-select');
    this.direction = $('#sort-direction');
    const stored = readStored('zorv.sort');
    if (typeof stored.key === 'string') this.select.value = stored.key;
    this.descending = Boolean(stored.descending);
    this.select.addEventListener('change', () => this.apply());
    this.direction.addEventListener('click', () => {
      this.descending = !this.descending;
      this.apply();
    });
  }

  apply() {
    const key = this.select.value;
    const { descending } = this;
    this.store.setSort(key, descending);
    this.direction.textContent = descending ? '↓' : '↑';
    this.direction.setAttribute('aria-label',
      descending ? 'Descending, change to ascending' : 'Ascending, change to descending');
    for (const header of document.querySelectorAll('[role="columnheader"][data-sort]')) {
      if (header.dataset.sort === key) header.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else header.removeAttribute('aria-sort');
    }
    localStorage.setItem('zorv.sort', JSON.stringify({ key, descending }));
  }
}

// Stored settings of another version, or none, read as no settings.
function readStored(key) {
  try {
    const value = JSON.parse(localStorage.getItem(key) ?? '{}');
    return value !== null && typeof value === 'object' ? value : {};
  } catch {
    return {};
  }
}
