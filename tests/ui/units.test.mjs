// The page's pure parts, run in Node: texts for people, paths, outcomes and scores, reading typed and
// dropped paths, the listing's early first rows, how listings, events, restores and keeps change records
// and the batch, the confirmations' texts, and the earlier compressions' model.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { firstImages } from '../../ui/js/api.mjs';
import { Batch } from '../../ui/js/batch.mjs';
import { childPath, crumbsOf, folderKey, splitPath } from '../../ui/js/folder-path.mjs';
import { formatBytes, formatCount, formatSaving, formatWhen } from '../../ui/js/format.mjs';
import { backupImagePath, History } from '../../ui/js/history-model.mjs';
import { formatScore, NOT_SMALLER, outcomeOf, scoreWord } from '../../ui/js/outcome.mjs';
import { parsePaths, pathsFromUriList } from '../../ui/js/paths.mjs';
import { restoreQuestion } from '../../ui/js/questions.mjs';
import { ImageStore, State } from '../../ui/js/store.mjs';

test('sizes, savings and counts read as people write them', () => {
  const cases = [[0, '0 B'], [1023, '1023 B'], [1024, '1 KB'], [1536, '1.5 KB'], [10_547, '10.3 KB'],
    [123_456_789, '118 MB'], [-2048, '−2 KB']];
  for (const [bytes, text] of cases) assert.equal(formatBytes(bytes), text, String(bytes));
  assert.equal(formatSaving(1000, 250), '75%');
  assert.equal(formatSaving(1000, 950), '5.0%');
  assert.equal(formatSaving(0, 0), '—');
  assert.equal(formatCount(1234567), '1,234,567');
});

test('scores read as a number and a word, the number never above its word', () => {
  const cases = [[100, '100', 'visually lossless'], [90, '90', 'visually lossless'], [89.96, '89.9', 'very high'],
    [80.3, '80.3', 'very high'], [79.99, '79.9', 'high'], [70, '70', 'high'], [50, '50', 'medium'],
    [49.99, '49.9', 'low'], [-12.5, '-12.5', 'low']];
  for (const [score, number, word] of cases) assert.deepEqual([formatScore(score), scoreWord(score)], [number, word], String(score));
});

test('a file\'s name and folder split on the separators of the path\'s own system', () => {
  const cases = [
    ['/a/b/c.png', 'c.png', '/a/b'],
    ['/a/back\\slash.jpeg', 'back\\slash.jpeg', '/a'],
    ['/top.png', 'top.png', '/'],
    ['C:\\Users\\a.png', 'a.png', 'C:\\Users'],
    ['C:\\a.png', 'a.png', 'C:\\'],
    ['C:/Users/mixed\\b.png', 'b.png', 'C:/Users/mixed'],
    ['\\\\server\\share\\a.png', 'a.png', '\\\\server\\share'],
  ];
  for (const [path, name, folder] of cases) assert.deepEqual(splitPath(path), { name, folder }, path);
  assert.equal(folderKey('C:\\Out\\a.png'), folderKey('c:/out/b.png'));
  assert.notEqual(folderKey('/Out/a.png'), folderKey('/out/a.png'));
});

test('each outcome has its badge, and its reason where the badge does not say it', () => {
  const cases = [
    [{ state: State.Done, reason: '' }, 'Done', 'ok', ''],
    [{ state: State.Kept, reason: NOT_SMALLER }, 'Already small', 'neutral', ''],
    [{ state: State.Kept, reason: 'visibly worse (score 42)' }, 'Kept', 'neutral', 'visibly worse (score 42)'],
    [{ state: State.Failed, reason: 'the result lost frames' }, 'Failed', 'bad', 'the result lost frames'],
    [{ state: State.Running, reason: '' }, 'Compressing', 'busy', ''],
    [{ state: State.Idle, reason: '' }, '', '', ''],
  ];
  for (const [record, badge, tone, reason] of cases) assert.deepEqual(outcomeOf(record), { badge, tone, reason }, badge);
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
    { kind: 'COMPRESS_SUCCESS', payload: { id: '1', compressed_size: 30, score: 83.21 } },
    { kind: 'COMPRESS_START', payload: { id: '1' } }, // late: must not undo the result
    { kind: 'COMPRESS_START', payload: { id: '2' } },
    { kind: 'COMPRESS_FAILED', payload: { id: '2', error: 'COMPRESS_LARGER', reason: NOT_SMALLER } },
    { kind: 'COMPRESS_START', payload: { id: '3' } }, // another page compresses a compressed image
    { kind: 'COMPRESS_FAILED', payload: { id: '3', error: 'COMPRESS_FAILED', reason: 'the result lost frames' } },
  ];
  store.applyEvents(events);
  batch.observe(events);
  assert.deepEqual(store.view.map((r) => [r.state, r.reason, r.score]),
    [[State.Done, '', 83.21], [State.Kept, NOT_SMALLER, undefined], [State.Done, '', undefined]]);
  assert.deepEqual(store.totals, { count: 3, original: 300, current: 30 + 100 + 40 });
  // Image 3 started after the batch of 1 and 2 was over: a new batch, of one failure.
  assert.deepEqual([batch.total, batch.ended.failed, batch.finished], [1, 1, true]);
  assert.equal(batch.text(), 'Finished: 0 of 1 compressed, 1 failed.');

  // A new listing keeps the selection, unless the image is another one under that number; the outcomes
  // are the listing's.
  store.view[1].selected = true;
  store.replaceAll([{ id: '2', path: '/p/b.png', originalSize: 100, reason: NOT_SMALLER, state: 'kept' },
    { id: '3', path: '/q/other.png', originalSize: 5, reason: 'the result changed size', state: 'failed' }]);
  assert.deepEqual(store.records.map((r) => [r.state, r.reason, r.selected]),
    [[State.Kept, NOT_SMALLER, true], [State.Failed, 'the result changed size', false]]);
});

test('a batch counts what is already small and what was kept as it was apart from failures', () => {
  const batch = new Batch();
  batch.join(['1', '2', '3', '4', '5', '6']);
  const failed = (id, error, reason) => ({ kind: 'COMPRESS_FAILED', payload: { id, error, reason } });
  batch.observe([
    { kind: 'COMPRESS_SUCCESS', payload: { id: '1', compressed_size: 1 } },
    failed('2', 'COMPRESS_LARGER', NOT_SMALLER),
    failed('3', 'COMPRESS_LARGER', NOT_SMALLER),
    failed('4', 'COMPRESS_LARGER', 'cannot reach score 90 smaller'),
  ]);
  assert.equal(batch.text(), '4 of 6 done, 2 already small, 1 kept as it was');
  batch.observe([failed('5', 'COMPRESS_FILE_FAILED', '/out/a.png already exists')]);
  // The last one ended while the page was away: the listing says how.
  batch.resync(new Set(), () => 'compressed');
  assert.equal(batch.text(), 'Finished: 2 of 6 compressed, 2 already small, 1 kept as it was, 1 failed.');
});

test('a listing tells where outputs went and which compressions may be kept for good', () => {
  const store = new ImageStore();
  const compressed = (id, path, extra = {}) => ({ id, path, originalSize: 100, compressedSize: 40, ...extra });
  store.replaceAll([
    compressed('1', '/p/in-place.png', { score: 91.5 }),
    compressed('2', '/p/sibling.png', { outputPath: '/p/sibling.png.webp' }),
    compressed('3', '/p/elsewhere.png', { outputPath: '/out/elsewhere.png' }),
    compressed('4', '/p/dropped.png', { undoable: false }),
    compressed('5', 'C:\\P\\win.png', { outputPath: 'c:\\p\\win.png.webp' }),
    { id: '6', path: '/p/never.png', originalSize: 100 },
  ]);
  assert.deepEqual(store.records.map((r) => [r.outputElsewhere, r.keepable]),
    [[false, true], [false, true], [true, false], [false, false], [false, true], [false, false]]);
  assert.equal(store.get('1').score, 91.5);

  // A result of this page's own request replaces the image, or goes where only the next listing says.
  store.markWaiting(['6'], true);
  store.applyEvents([{ kind: 'COMPRESS_SUCCESS', payload: { id: '6', compressed_size: 40 } }]);
  assert.deepEqual([store.get('6').outputPath, store.get('6').keepable], ['', true]);
  store.restored(['6'], {});
  store.markWaiting(['6'], false);
  store.applyEvents([{ kind: 'COMPRESS_SUCCESS', payload: { id: '6', compressed_size: 40 } }]);
  assert.deepEqual([store.get('6').outputPath, store.get('6').keepable], [null, false]);

  store.keptCompressed(['1', '2'], { 2: 'no backup holds its original' });
  assert.deepEqual(['1', '2'].map((id) => [store.get(id).undoable, store.get(id).refusal]),
    [[false, ''], [true, 'no backup holds its original']]);
});

test('a restore\'s confirmation says how many outputs in other folders it deletes, and where', () => {
  const store = new ImageStore();
  const out = (id, folder) => ({ id, path: `/p/${id}.png`, originalSize: 9, compressedSize: 4, outputPath: `${folder}/${id}.png` });
  store.replaceAll([out('a', '/p'), out('b', '/out/1'), out('c', '/out/1'), out('d', '/out/2'), out('e', '/out/3'),
    out('f', '/out/4'), { id: 'g', path: '/p/g.png', originalSize: 9 }]);
  const { title, text } = restoreQuestion(store.records);
  assert.equal(title, 'Restore 7 images?');
  assert.match(text, /^Each compressed image gets its original back;/);
  assert.match(text, / 5 compressed files saved into other folders are deleted, in \/out\/1, \/out\/2, \/out\/3 and 1 more folder; /);
  assert.doesNotMatch(restoreQuestion(store.records.slice(0, 1)).text, /deleted/);
  assert.match(restoreQuestion([store.get('b')]).text, / 1 compressed file saved into another folder is deleted, in \/out\/1; /);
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
  history.replace({ backupBytes: 300, listedBackupBytes: 0, entries: [entry('a.png', 5), entry('b.png', 9), entry('c.png', 5)],
    orphans: [{ backup: 'L25vd2hlcmUvbG9zdC5wbmc=', size: 7 }, { backup: 'sha256.ab', size: 8 }] });
  assert.deepEqual(history.view.map((r) => r.name), ['b.png', 'a.png', 'c.png']);
  assert.deepEqual(history.leftovers.map((l) => l.path), ['/nowhere/lost.png', null]);

  history.selectAllShown(true);
  history.settle(new Set(['b-a.png', 'b-b.png', 'sha256.ab']), { 'b-a.png': 'changed since it was compressed' });
  assert.deepEqual(history.view.map((r) => [r.name, r.reason]), [['a.png', 'changed since it was compressed'], ['c.png', '']]);
  assert.equal(history.leftovers.length, 1);
  assert.equal(history.selectedCount, 2);

  // The server's next answer is the truth; what only the page knows stays with the entries still there.
  history.replace({ backupBytes: 100, listedBackupBytes: 0, entries: [entry('a.png', 5), entry('d.png', 1)], orphans: [] });
  assert.deepEqual(history.view.map((r) => [r.name, r.reason, r.selected]),
    [['a.png', 'changed since it was compressed', true], ['d.png', '', false]]);
  assert.equal(history.selectedCount, 1);
  assert.equal(history.leftovers.length, 0);

  // Only a file changed or put there since may be restored over, and only one that stands where the
  // original goes is kept as a backup.
  const converted = { ...entry('c.png', 5), outputPath: '/p/c.png.webp' };
  const kept = { ...entry('e.png', 6), originalSize: 12, compressedSize: 100 };
  history.replace({ backupBytes: 100, listedBackupBytes: 0, entries: [entry('a.png', 5), converted, kept], orphans: [] });
  // What a forced restore kept is no compression: it is not smaller than the file that replaced it.
  assert.deepEqual(history.records.map((r) => [r.name, r.keptFile]), [['a.png', false], ['c.png', false], ['e.png', true]]);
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
