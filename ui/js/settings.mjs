// The compression options and the list's order, kept between visits in the browser's storage.

const $ = (selector) => document.querySelector(selector);

export class CompressSettings {
  constructor() {
    this.format = $('#format-select');
    this.folder = $('#output-folder');
    this.keepDates = $('#keep-dates');
    const controls = '#format-select, input[name="output"], #output-folder, #keep-dates';
    for (const control of document.querySelectorAll(controls)) control.addEventListener('change', () => this.save());
    this.load();
    this.save();
  }

  get toFolder() {
    return document.querySelector('input[name="output"]:checked').value === 'folder';
  }

  // The option of a compression request.
  option() {
    return {
      format: this.format.value,
      outputDir: this.toFolder ? this.folder.value.trim() : '',
      keepDates: this.keepDates.checked,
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
    }));
    $('#folder-choice').classList.toggle('dimmed', !this.toFolder);
  }

  load() {
    const options = readStored('zorv.options');
    if (typeof options.format === 'string') this.format.value = options.format;
    if (options.output === 'folder' || options.output === 'replace')
      document.querySelector(`input[name="output"][value="${options.output}"]`).checked = true;
    if (typeof options.folder === 'string') this.folder.value = options.folder;
    this.keepDates.checked = options.keepDates === true;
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
