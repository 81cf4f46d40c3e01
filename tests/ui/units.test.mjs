// The page's pure parts, run in Node: texts for people, reading typed and dropped paths, the listing's
// early first rows, how events and restores change records and the batch, and the earlier compressions'
// model.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { firstImages } from '../../ui/js/api.mjs';
import { Batch } from '../../ui/js/batch.mjs';
import { childPath, crumbsOf } from '../../ui/js/folder-path.mjs';
import { failureReason, formatBytes, formatCount, formatSaving, formatWhen } from '../../ui/js/format.mjs';
import { backupImagePath, History } from '../../ui/js/history-model.mjs';
import { parsePaths, pathsFromUriList } from '../../ui/js/paths.mjs';
import { ImageStore, State } from '../../ui/js/store.mjs';

test('sizes, savings and counts read as people write them', () => {
  const cases = [[0, '0 B'], [1023, '1023 B'], [1024, '1 KB'], [1536, '1.5 KB'], [10_547, '10.3 KB'],
    [123_456_789, '118 MB'], [-2048, '−2 KB']];
  for (const [bytes, text] of cases) assert.equal(formatBytes(bytes), text, String(bytes));
  assert.equal(formatSaving(1000, 250), '75%');
  assert.equal(formatSaving(1000, 950), '5.0%');
  assert.equal(formatSaving(0, 0), '—');
  assert.equal(formatCount(1234567), '1,234,567');
  assert.equal(failureReason('COMPRESS_LARGER'), 'Already as small as it gets');
  assert.match(failureReason('COMPRESS_FILE_FAILED'), /could not be found afterwards/);
  assert.equal(failureReason('SOMETHING_NEW'), 'Failed (SOMETHING_NEW)');
});

test('folder paths split into crumbs and join as the system writes them', () => {
  const crumbs = (path) => crumbsOf(path).map(({ name, path: at }) => `${name}=${at}`);
  assert.deepEqual(crumbs('/'), ['/=/']);
  assert.deepEqual(crumbs('/home/ann'), ['/=/', 'home=/home', 'ann=/home/ann']);
  assert.deepEqual(crumbs('C:\\'), ['C:\\=C:\\']);
  assert.deepEqual(crumbs('C:\\Users\\Ann'), ['C:\\=C:\\', 'Users=C:\\Users', 'Ann=C:\\Users\\Ann']);
  assert.deepEqual(crumbs('\\\\nas\\photos\\2024'), ['\\\\nas\\photos=\\\\nas\\photos', '2024=\\\\nas\\photos\\2024']);
  assert.equal(childPath('/', 'home'), '/home');
  assert.equal(childPath('/home', 'ann'), '/home/ann');
  assert.equal(childPath('D:\\', 'Photos'), 'D:\\Photos');
  assert.equal(childPath('C:\\Users', 'Ann'), 'C:\\Users\\Ann');
});

test('times read as local days, across a clock change', (t) => {
  const zone = process.env.TZ;
  t.after(() => {
    process.env.TZ = zone;
  });
  process.env.TZ = 'Europe/Berlin';
  const now = new Date(2025, 2, 31, 0, 30); // the day before had 23 hours
  const at = (...local) => new Date(...local).getTime() / 1000;
  assert.equal(formatWhen(at(2025, 2, 31, 0, 5), now), 'today 00:05');
  assert.equal(formatWhen(at(2025, 2, 30, 0, 5), now), 'yesterday 00:05');
  assert.equal(formatWhen(at(2025, 2, 29, 23, 59), now), '2025-03-29 23:59');
});

test('typed paths: one per line, quotes off, ~ and file URIs resolved, relative ones refused', () => {
  const { paths, problems } = parsePaths(
    ' /a/b \n"/with space/c.png"\n~/Pictures\nfile:///x/y%20z\nrelative\nfile://elsewhere/p\n\n', '/home/u');
  assert.deepEqual(paths, ['/a/b', '/with space/c.png', '/home/u/Pictures', '/x/y z']);
  assert.equal(problems.length, 2);
  assert.match(problems[0], /“relative” is not a full path/);
  assert.match(problems[1], /not a file on this computer/);
  assert.deepEqual(parsePaths('C:\\photos', '').paths, ['C:\\photos']);
  assert.deepEqual(pathsFromUriList('# comment\r\nfile:///a/%C3%A9t%C3%A9\r\nhttp://x/y\r\n'), ['/a/été']);
});

test('the first images of a listing are read as soon as they are in, never from inside a text', () => {
  const text = '{"files":[{"id":"1","originalSize":1,"path":"/a},{\\"b"},{"id":"2","originalSize":2,"path":"/c"},{"id"';
  assert.deepEqual(firstImages(text, 2).map((file) => file.path), ['/a},{"b', '/c']);
  assert.equal(firstImages(text, 3), null);
  assert.equal(firstImages('{"files":[{"id":"1"', 1), null);
});

test('events move records and the batch, in whatever order they arrive', () => {
  const store = new ImageStore();
  store.replaceAll(
    [{ id: '1', path: '/p/a.png', originalSize: 100 }, { id: '2', path: '/p/b.png', originalSize: 100 },
      { id: '3', path: '/p/c.png', originalSize: 100, compressedSize: 40 }],
    { running: [], waiting: ['1'] });
  assert.deepEqual(store.view.map((r) => r.state), [State.Waiting, State.Idle, State.Done]);
  const batch = new Batch();
  batch.join(['1', '2']);
  const events = [
    { kind: 'COMPRESS_SUCCESS', payload: { id: '1', compressed_size: 30 } },
    { kind: 'COMPRESS_START', payload: { id: '1' } }, // late: must not undo the result
    { kind: 'COMPRESS_START', payload: { id: '2' } },
    { kind: 'COMPRESS_FAILED', payload: { id: '2', error: 'COMPRESS_LARGER' } },
    { kind: 'COMPRESS_START', payload: { id: '3' } }, // another page compresses a compressed image
    { kind: 'COMPRESS_FAILED', payload: { id: '3', error: 'COMPRESS_FAILED' } },
  ];
  store.applyEvents(events);
  batch.observe(events);
  assert.deepEqual(store.view.map((r) => [r.state, r.error]),
    [[State.Done, ''], [State.Failed, 'COMPRESS_LARGER'], [State.Done, '']]);
  assert.deepEqual(store.totals, { count: 3, original: 300, current: 30 + 100 + 40 });
  // Image 3 started after the batch of 1 and 2 was over: a new batch, of one failure.
  assert.deepEqual([batch.total, batch.succeeded, batch.failed, batch.finished], [1, 0, 1, true]);

  // A new listing keeps what only the page knew, unless the image is another one under that number.
  store.view[1].selected = true;
  store.replaceAll([{ id: '2', path: '/p/b.png', originalSize: 100 }, { id: '3', path: '/q/other.png', originalSize: 5 }]);
  assert.deepEqual(store.records.map((r) => [r.state, r.selected]), [[State.Failed, true], [State.Idle, false]]);
});

test('a refused restore leaves the image compressed, with the reason, until the image changes', () => {
  const store = new ImageStore();
  const compressed = (id, name) => ({ id, path: `/p/${name}`, originalSize: 100, compressedSize: 40 });
  store.replaceAll([compressed('1', 'a.png'), compressed('2', 'b.png')]);
  store.restored(['1', '2'], { 2: 'changed since it was compressed' });
  assert.deepEqual(store.records.map((r) => [r.state, r.refusal]),
    [[State.Idle, ''], [State.Done, 'changed since it was compressed']]);
  assert.deepEqual(store.totals, { count: 2, original: 200, current: 100 + 40 });

  // A new listing keeps the reason while the image is still compressed; restored elsewhere, it goes.
  const untouched = (id, name) => ({ id, path: `/p/${name}`, originalSize: 100 });
  store.replaceAll([untouched('1', 'a.png'), compressed('2', 'b.png')]);
  assert.equal(store.get('2').refusal, 'changed since it was compressed');
  store.replaceAll([untouched('1', 'a.png'), untouched('2', 'b.png')]);
  assert.deepEqual(store.records.map((r) => [r.state, r.refusal]), [[State.Idle, ''], [State.Idle, '']]);
});

test('earlier compressions: newest first, selection and refusals kept across readings, settled actions', () => {
  const entry = (name, time) => ({ backup: `b-${name}`, compressedSize: 40, originalSize: 100, outputPath: `/p/${name}`,
    path: `/p/${name}`, time });
  const history = new History();
  history.replace({ backupBytes: 300, entries: [entry('a.png', 5), entry('b.png', 9), entry('c.png', 5)],
    orphans: [{ backup: 'L25vd2hlcmUvbG9zdC5wbmc=', size: 7 }, { backup: 'sha256.ab', size: 8 }] });
  assert.deepEqual(history.view.map((r) => r.name), ['b.png', 'a.png', 'c.png']);
  assert.deepEqual(history.leftovers.map((l) => l.path), ['/nowhere/lost.png', null]);

  history.selectAllShown(true);
  history.settle(new Set(['b-a.png', 'b-b.png', 'sha256.ab']), { 'b-a.png': 'changed since it was compressed' });
  assert.deepEqual(history.view.map((r) => [r.name, r.reason]), [['a.png', 'changed since it was compressed'], ['c.png', '']]);
  assert.equal(history.leftovers.length, 1);
  assert.equal(history.selectedCount, 2);

  // The server's next answer is the truth; what only the page knows stays with the entries still there.
  history.replace({ backupBytes: 100, entries: [entry('a.png', 5), entry('d.png', 1)], orphans: [] });
  assert.deepEqual(history.view.map((r) => [r.name, r.reason, r.selected]),
    [['a.png', 'changed since it was compressed', true], ['d.png', '', false]]);
  assert.equal(history.selectedCount, 1);
  assert.equal(history.leftovers.length, 0);

  // Only a file changed or put there since may be restored over, and only one that stands where the
  // original goes is kept as a backup.
  const converted = { ...entry('c.png', 5), outputPath: '/p/c.png.webp' };
  history.replace({ backupBytes: 100, entries: [entry('a.png', 5), converted], orphans: [] });
  const cases = [
    ['a.png', 'changed since it was compressed', true, true],
    ['a.png', 'a newer file stands at /p/a.png', true, true],
    ['c.png', 'changed since it was compressed', true, false],
    ['c.png', 'a newer file stands at /p/c.png', true, true],
    ['a.png', 'in the image list: restore or remove it there', false],
    ['a.png', '', false],
  ];
  for (const [name, reason, forceable, keepsFile] of cases) {
    const record = history.records.find((r) => r.name === name);
    record.reason = reason;
    assert.equal(record.forceable, forceable, reason);
    if (forceable) assert.equal(record.forceKeepsFile, keepsFile, `${name}: ${reason}`);
  }
});

test('a backup\'s name tells its image only when it is a path in URL-safe base64', () => {
  const name = (path) => Buffer.from(path).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
  for (const path of ['/p/été ü.png', '/a/b>?c.jpg', 'C:\\photos\\a.png']) assert.equal(backupImagePath(name(path)), path);
  for (const stray of ['sha256.0123abcd', 'cmVsYXRpdmUucG5n', '__8=', 'not base64!', '']) {
    assert.equal(backupImagePath(stray), null, stray);
  }
});
