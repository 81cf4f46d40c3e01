// The page: wires the image store to the list, the controls, the event channel and the dialogs.

import { Adder } from './adding.mjs';
import { api } from './api.mjs';
import { Batch } from './batch.mjs';
import { FolderBrowser } from './browse.mjs';
import { CompareView } from './compare.mjs';
import { confirmAction } from './confirm.mjs';
import { acceptDrops } from './drop.mjs';
import { formatBytes, formatCount, formatSaving, plural } from './format.mjs';
import { EarlierCompressions } from './history.mjs';
import { KeepCompressed } from './keep-compressed.mjs';
import { ImageList } from './list.mjs';
import { Messages } from './messages.mjs';
import { removeQuestion, restoreQuestion } from './questions.mjs';
import { OfflineBanner, ServerState } from './server-state.mjs';
import { CompressSettings, SortControls } from './settings.mjs';
import { ImageStore, State } from './store.mjs';
import { showSelectAll } from './virtual-grid.mjs';

const $ = (selector) => document.querySelector(selector);

const store = new ImageStore();
const batch = new Batch();
const messages = new Messages($('#messages'));
const browser = new FolderBrowser($('#browse-dialog'), messages);
let home = '';

const list = new ImageList($('#image-list'), $('#grid-body'), store, {
  menu: $('#row-menu'),
  onAction: (action, record) => rowAction(action, record),
  onSelection: () => renderControls(),
});

const compare = new CompareView($('#compare-dialog'), (record, step) => {
  const at = store.view.indexOf(record);
  return at < 0 ? undefined : store.view[at + step];
});

const adder = new Adder($('#add-form'), {
  store,
  messages,
  home: () => home,
  onAdded: (records) => {
    list.revealRecord(records[0]);
    // An image added again may be one whose backup an earlier run left.
    earlier.refresh();
  },
});

// ---- painting

let paintFrame = 0;
function schedulePaint() {
  if (paintFrame) return;
  paintFrame = requestAnimationFrame(() => {
    paintFrame = 0;
    renderTotals();
    renderControls();
    renderBatch();
    keeper.render();
  });
}

store.subscribe((kind) => {
  if (kind === 'view') {
    list.viewChanged();
    $('#empty-state').hidden = store.records.length > 0;
  } else {
    list.schedule();
  }
  schedulePaint();
});

function renderTotals() {
  const { count, original, current } = store.totals;
  const fields = {
    count: formatCount(count),
    original: formatBytes(original),
    current: formatBytes(current),
    saved: original > 0 ? `${formatBytes(original - current)} (${formatSaving(original, current)})` : '0 B',
  };
  for (const [key, text] of Object.entries(fields)) {
    const element = document.querySelector(`[data-total="${key}"]`);
    if (element.textContent !== text) element.textContent = text;
  }
}

function renderControls() {
  const selected = store.selectedCount;
  $('#compress-selected').disabled = selected === 0;
  $('#restore-selected').disabled = selected === 0;
  $('#remove-selected').disabled = selected === 0;
  $('#compress-all').disabled = store.records.length === 0;
  $('#selection-count').textContent = selected > 0 ? `${plural(selected, 'image')} selected` : '';
  showSelectAll($('#select-all'), store);
}

function renderBatch() {
  const panel = $('#batch');
  panel.hidden = !batch.active;
  if (!batch.active) return;
  const bar = $('#batch-progress');
  bar.max = batch.total;
  bar.value = batch.done;
  const text = batch.text();
  const line = $('#batch-text');
  if (line.textContent !== text) line.textContent = text;
}

// ---- the server's state

const server = new ServerState(
  { store, batch, messages, banner: new OfflineBanner($('#offline-banner'), $('#offline-text'), $('#retry-now'), messages) },
  {
    onEvents: (changed) => {
      for (const record of changed) compare.refresh(record);
      // Each compression in place takes a backup.
      if (changed.some((record) => record.state === State.Done)) earlier.refreshSoon();
    },
    onChange: schedulePaint,
    onConnected: () => earlier.refresh(),
  },
);

// ---- earlier compressions

// A restore from the history changes the file of any image the list shows at that path: the list is read
// again.
const earlier = new EarlierCompressions($('#history-panel'), $('#history-dialog'), {
  messages,
  onRestored: (paths) => {
    const listed = new Set(store.records.map((record) => record.path));
    if (paths.some((path) => listed.has(path))) server.sync();
  },
  onChange: schedulePaint,
});

const keeper = new KeepCompressed($('#keep-row'), {
  store,
  history: earlier.model,
  messages,
  beforeAsking: () => server.knowOutputs(store.records),
  onKept: () => earlier.refresh(),
});

// ---- compressing, restoring, removing

const settings = new CompressSettings();
const sorting = new SortControls(store);

async function compress(records) {
  const problem = settings.problem();
  if (problem) {
    messages.problem(problem.text);
    problem.control.focus();
    return;
  }
  const option = settings.option();
  const busy = (record) => record.state === State.Waiting || record.state === State.Running;
  const queued = records.filter((record) => record.state !== State.Done && !busy(record));
  const compressed = records.filter((record) => record.state === State.Done);
  const undoable = compressed.filter((record) => record.undoable).length;
  if (undoable > 0) messages.info(`${plural(undoable, 'image')} already compressed; restore them to compress again.`);
  if (compressed.length > undoable) messages.info(`${plural(compressed.length - undoable, 'image')} already compressed for good.`);
  if (queued.length === 0) {
    if (compressed.length === 0) messages.info('Those images are already waiting or being compressed.');
    return;
  }
  const before = queued.map(({ id, state, reason }) => ({ id, state, reason }));
  const ids = queued.map((record) => record.id);
  store.markWaiting(ids, option.outputDir === '' && option.format === '');
  batch.join(ids);
  schedulePaint();
  try {
    await api.compress(ids, option);
  } catch (error) {
    store.revert(before);
    batch.drop(ids);
    schedulePaint();
    messages.problem(`Could not start compressing: ${error.message}`);
  }
}

// Restore and remove: the server first, then the page, with a word on what happened. A restore may be
// refused for some images (the answer's "refused": id → reason); each keeps its state, and the reason
// stands beside it.
async function changeOnServer(records, { call, applyLocally, done, verb }) {
  const ids = records.map((record) => record.id);
  try {
    const refused = (await call(ids)).refused ?? {};
    applyLocally(ids, refused);
    batch.drop(ids);
    schedulePaint();
    earlier.refresh();
    const kept = records.filter((record) => Object.hasOwn(refused, record.id));
    const changed = records.filter((record) => !Object.hasOwn(refused, record.id));
    if (changed.length > 0) messages.info(`${done} ${imagesNamed(changed)}.`);
    if (kept.length > 0) {
      const which = kept.length === 1 ? 'it' : 'each';
      messages.problem(`${imagesNamed(kept)} not ${done.toLowerCase()}: the reason stands next to ${which}.`);
    }
  } catch (error) {
    messages.problem(`Could not ${verb}: ${error.message}`);
  }
}

const imagesNamed = (records) => (records.length === 1 ? records[0].name : plural(records.length, 'image'));

const restore = (records) => changeOnServer(records, {
  call: api.restore, applyLocally: (ids, refused) => store.restored(ids, refused), done: 'Restored', verb: 'restore',
});
const remove = (records) =>
  changeOnServer(records, { call: api.remove, applyLocally: (ids) => store.remove(ids), done: 'Removed', verb: 'remove' });

function rowAction(action, record) {
  if (!record) return;
  if (action === 'compare') compare.open(record);
  else if (action === 'restore') restore([record]);
  else if (action === 'remove') remove([record]);
}

$('#compress-selected').addEventListener('click', () => compress(store.selectedRecords()));
$('#compress-all').addEventListener('click', () => compress(store.records));

$('#restore-selected').addEventListener('click', async () => {
  await server.knowOutputs(store.selectedRecords());
  const records = store.selectedRecords();
  if (records.length > 0 && await confirmAction(restoreQuestion(records))) restore(records);
});

$('#remove-selected').addEventListener('click', async () => {
  const records = store.selectedRecords();
  if (await confirmAction(removeQuestion(records))) remove(records);
});

// ---- list controls

let filterTimer = 0;
$('#filter-input').addEventListener('input', (event) => {
  clearTimeout(filterTimer);
  filterTimer = setTimeout(() => store.setFilter(event.target.value), 120);
});

$('#select-all').addEventListener('change', (event) => {
  store.selectAllShown(event.target.checked);
  renderControls();
});

$('#choose-output').addEventListener('click', async () => {
  const folder = await browser.open({
    title: 'Choose the output folder',
    action: 'Use this folder',
    start: $('#output-folder').value.trim(),
    canMake: true,
  });
  if (folder !== null) settings.useFolder(folder);
});

$('#browse-button').addEventListener('click', async () => {
  const folder = await browser.open({ title: 'Add a folder', action: 'Add this folder', start: '' });
  if (folder !== null) adder.add([folder]);
});

acceptDrops($('#drop-overlay'), adder);

// ---- start

async function start() {
  sorting.apply();
  server.start();
  try {
    home = (await api.folders('')).home;
  } catch {
    // The home folder only serves "~" in typed paths.
  }
}

start();
