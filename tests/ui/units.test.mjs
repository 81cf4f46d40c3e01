// The page's pure parts, run in Node: texts for people, reading typed and dropped paths, the listing's
// early first rows, and how events change records and the batch.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { firstImages } from '../../ui/js/api.mjs';
import { Batch } from '../../ui/js/batch.mjs';
import { failureReason, formatBytes, formatCount, formatSaving } from '../../ui/js/format.mjs';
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
