// The page: wires the image store to the list, the controls, the event channel and the dialogs.

import { Adder } from './adding.mjs';
import { api, OfflineError } from './api.mjs';
import { Batch } from './batch.mjs';
import { FolderBrowser } from './browse.mjs';
import { EventChannel } from './channel.mjs';
import { CompareView } from './compare.mjs';
import { formatBytes, formatCount, formatSaving, plural } from './format.mjs';
import { ImageList } from './list.mjs';
import { Messages } from './messages.mjs';
import { ImageStore, State } from './store.mjs';

const $ = (selector) => document.querySelector(selector);

const store = new ImageStore();
const batch = new Batch();
const messages = new Messages($('#messages'));
const browser = new FolderBrowser($('#browse-dialog'), messages);
let home = '';

const list = new ImageList($('#image-list'), $('#grid-body'), store, {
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
  onAdded: (records) => list.revealRecord(records[0]),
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
  const shown = store.view.length;
  const shownSelected = shown > 0 ? store.selectedShownCount() : 0;
  const all = $('#select-all');
  all.checked = shown > 0 && shownSelected === shown;
  all.indeterminate = shownSelected > 0 && shownSelected < shown;
  all.disabled = shown === 0;
}

function renderBatch() {
  const panel = $('#batch');
  panel.hidden = !batch.active;
  if (!batch.active) return;
  const finished = batch.succeeded + batch.failed;
  const bar = $('#batch-progress');
  bar.max = batch.total;
  bar.value = finished;
  const failed = batch.failed > 0 ? `, ${batch.failed} failed` : '';
  const text = batch.finished
    ? `Finished: ${batch.succeeded} of ${batch.total} compressed${failed}.`
    : `${finished} of ${batch.total} done${failed}`;
  const line = $('#batch-text');
  if (line.textContent !== text) line.textContent = text;
}

// ---- the server's state

const channel = new EventChannel(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`, {
  onEvents: (events) => {
    const changed = store.applyEvents(events);
    batch.observe(events);
    for (const record of changed) compare.refresh(record);
    schedulePaint();
  },
  onOnline: () => {
    setOffline(null);
    if (firstConnection) {
      firstConnection = false;
      firstSync.then(checkFirstSync);
    } else {
      sync();
    }
  },
  onOffline: (retryAt) => setOffline(retryAt),
});

// The list is read at once, while the channel connects, so the first rows come quickly. Events of
// compressions that ended between that reading and the connection would be lost: when something was
// or is under way, the list is read again.
let firstConnection = true;
let firstSync = null;

async function checkFirstSync() {
  if (!listRead) return sync();
  const busy = store.records.some((record) => record.state === State.Waiting || record.state === State.Running);
  const activity = await queueActivity().catch(() => ({ running: [], waiting: [] }));
  if (busy || activity.running.length > 0 || activity.waiting.length > 0) sync();
}

// Re-reads the list and the queue; events that arrive meanwhile are applied after it. A call while one
// runs makes it read once more.
let syncing = null;
let syncAgain = false;
let listRead = false;
function sync() {
  if (syncing) {
    syncAgain = true;
    return syncing;
  }
  channel.hold(true);
  syncing = (async () => {
    try {
      do {
        syncAgain = false;
        await readServerState();
      } while (syncAgain);
    } finally {
      syncing = null;
      channel.hold(false);
    }
  })();
  return syncing;
}

async function readServerState() {
  try {
    const [files, activity] = await Promise.all([listRead ? api.images() : firstList(), queueActivity()]);
    store.replaceAll(files, activity);
    listRead = true;
    const active = new Set([...activity.running, ...activity.waiting]);
    batch.resync(active, (id) => store.get(id)?.state === State.Done);
    schedulePaint();
  } catch (error) {
    if (!(error instanceof OfflineError)) messages.problem(`Could not read the image list: ${error.message}`);
  }
}

// The first reading of the list shows its first rows while the rest arrives, when they are the rows the
// list starts with anyway (in the server's order, unfiltered).
function firstList() {
  const early = store.sortKey === 'path' && !store.descending && store.filter === '';
  return api.imagesAsTheyCome((files) => {
    if (early && !listRead) store.replaceAll(files);
  }, 100);
}

async function queueActivity() {
  try {
    return await api.queue();
  } catch (error) {
    if (error instanceof OfflineError) throw error;
    return { running: [], waiting: [] };
  }
}

let offlineTimer = 0;
let wasOffline = false;
function setOffline(retryAt) {
  clearInterval(offlineTimer);
  const banner = $('#offline-banner');
  if (retryAt === null) {
    if (wasOffline) messages.info('Connected to zorv again.');
    wasOffline = false;
    banner.hidden = true;
    return;
  }
  wasOffline = true;
  const tell = () => {
    const seconds = Math.max(0, Math.ceil((retryAt - Date.now()) / 1000));
    $('#offline-text').textContent = `Can’t reach zorv. ${seconds > 0 ? `Retrying in ${seconds} s…` : 'Retrying…'}`;
  };
  tell();
  banner.hidden = false;
  offlineTimer = setInterval(tell, 1000);
}

$('#retry-now').addEventListener('click', () => channel.retryNow());

// ---- compressing, restoring, removing

function compressOption() {
  const toFolder = document.querySelector('input[name="output"]:checked').value === 'folder';
  return { format: $('#format-select').value, outputDir: toFolder ? $('#output-folder').value.trim() : '' };
}

async function compress(records) {
  const option = compressOption();
  if (document.querySelector('input[name="output"]:checked').value === 'folder' && option.outputDir === '') {
    messages.problem('Choose the output folder first, or pick “Replace the originals”.');
    $('#output-folder').focus();
    return;
  }
  const queued = records.filter((record) => record.state !== State.Done && record.state !== State.Waiting &&
                                            record.state !== State.Running);
  const skipped = records.filter((record) => record.state === State.Done).length;
  if (skipped > 0) messages.info(`${plural(skipped, 'image')} already compressed; restore them to compress again.`);
  if (queued.length === 0) {
    if (skipped === 0) messages.info('Those images are already waiting or being compressed.');
    return;
  }
  const before = queued.map(({ id, state, error }) => ({ id, state, error }));
  const ids = queued.map((record) => record.id);
  store.markWaiting(ids);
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

// Restore and remove: the server first, then the page, with a word on what happened.
async function changeOnServer(records, { call, applyLocally, done, verb }) {
  const ids = records.map((record) => record.id);
  try {
    await call(ids);
    applyLocally(ids);
    batch.drop(ids);
    schedulePaint();
    messages.info(`${done} ${records.length === 1 ? records[0].name : plural(ids.length, 'image')}.`);
  } catch (error) {
    messages.problem(`Could not ${verb}: ${error.message}`);
  }
}

const restore = (records) =>
  changeOnServer(records, { call: api.restore, applyLocally: (ids) => store.restored(ids), done: 'Restored', verb: 'restore' });
const remove = (records) =>
  changeOnServer(records, { call: api.remove, applyLocally: (ids) => store.remove(ids), done: 'Removed', verb: 'remove' });

function rowAction(action, record) {
  if (!record) return;
  if (action === 'compare') compare.open(record);
  else if (action === 'restore') restore([record]);
  else if (action === 'remove') remove([record]);
}

function confirmAction({ title, text, action }) {
  const dialog = $('#confirm-dialog');
  $('#confirm-title').textContent = title;
  $('#confirm-text').textContent = text;
  $('#confirm-ok').textContent = action;
  dialog.returnValue = '';
  dialog.showModal();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'ok'), { once: true });
  });
}

$('#compress-selected').addEventListener('click', () => compress(store.selectedRecords()));
$('#compress-all').addEventListener('click', () => compress(store.records));

$('#restore-selected').addEventListener('click', async () => {
  const records = store.selectedRecords();
  const ok = await confirmAction({
    title: `Restore ${plural(records.length, 'image')}?`,
    text: 'Each compressed image gets its original back; images waiting to be compressed are taken out of the queue. They stay in the list.',
    action: 'Restore',
  });
  if (ok) restore(records);
});

$('#remove-selected').addEventListener('click', async () => {
  const records = store.selectedRecords();
  const ok = await confirmAction({
    title: `Remove ${plural(records.length, 'image')} from the list?`,
    text: 'Images compressed in place get their original back, then zorv forgets them. Files saved into another folder stay there.',
    action: 'Remove',
  });
  if (ok) remove(records);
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

function applySort() {
  const key = $('#sort-select').value;
  const descending = $('#sort-direction').dataset.descending === 'true';
  store.setSort(key, descending);
  const direction = $('#sort-direction');
  direction.textContent = descending ? '↓' : '↑';
  direction.setAttribute('aria-label', descending ? 'Descending, change to ascending' : 'Ascending, change to descending');
  for (const header of document.querySelectorAll('[role="columnheader"][data-sort]')) {
    if (header.dataset.sort === key) header.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
    else header.removeAttribute('aria-sort');
  }
  localStorage.setItem('zorv.sort', JSON.stringify({ key, descending }));
}

$('#sort-select').addEventListener('change', applySort);
$('#sort-direction').addEventListener('click', () => {
  const direction = $('#sort-direction');
  direction.dataset.descending = String(direction.dataset.descending !== 'true');
  applySort();
});

// ---- options, kept between visits

function saveOptions() {
  localStorage.setItem('zorv.options', JSON.stringify({
    format: $('#format-select').value,
    output: document.querySelector('input[name="output"]:checked').value,
    folder: $('#output-folder').value,
  }));
  const toFolder = document.querySelector('input[name="output"]:checked').value === 'folder';
  $('#folder-choice').classList.toggle('dimmed', !toFolder);
}

function loadOptions() {
  try {
    const options = JSON.parse(localStorage.getItem('zorv.options') ?? '{}');
    if (options.format !== undefined) $('#format-select').value = options.format;
    if (options.output) document.querySelector(`input[name="output"][value="${options.output}"]`).checked = true;
    if (options.folder) $('#output-folder').value = options.folder;
    const sort = JSON.parse(localStorage.getItem('zorv.sort') ?? '{}');
    if (sort.key) $('#sort-select').value = sort.key;
    $('#sort-direction').dataset.descending = String(Boolean(sort.descending));
  } catch {
    // Stored options from another version: the defaults do.
  }
}

for (const control of document.querySelectorAll('#format-select, input[name="output"], #output-folder'))
  control.addEventListener('change', saveOptions);

$('#choose-output').addEventListener('click', async () => {
  const folder = await browser.open({
    title: 'Choose the output folder',
    action: 'Use this folder',
    start: $('#output-folder').value,
  });
  if (folder === null) return;
  $('#output-folder').value = folder;
  document.querySelector('input[name="output"][value="folder"]').checked = true;
  saveOptions();
});

$('#browse-button').addEventListener('click', async () => {
  const folder = await browser.open({ title: 'Add a folder', action: 'Add this folder', start: '' });
  if (folder !== null) adder.add([folder]);
});

// ---- dropping folders on the page

let dragDepth = 0;
const overlay = $('#drop-overlay');
const carriesFiles = (event) => [...event.dataTransfer.types].some((type) => type === 'Files' || type === 'text/uri-list');
document.addEventListener('dragenter', (event) => {
  if (!carriesFiles(event)) return;
  dragDepth += 1;
  overlay.hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) overlay.hidden = true;
});
document.addEventListener('dragover', (event) => {
  if (carriesFiles(event)) event.preventDefault();
});
document.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth = 0;
  overlay.hidden = true;
  adder.addDropped(event.dataTransfer);
});

// ---- start

async function start() {
  loadOptions();
  saveOptions();
  applySort();
  firstSync = sync();
  channel.connect();
  try {
    home = (await api.folders('')).home;
  } catch {
    // The home folder only serves "~" in typed paths.
  }
}

start();
