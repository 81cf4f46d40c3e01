// The front end under load, in headless Chromium against the built binary. Each figure is printed beside
// its budget and a reference measured in the same run:
//  - 100 000 registered images: first rows painted after navigation (reference: the same GET /images
//    fetched and parsed in an empty page of the same origin), the longest task while scrolling from top to
//    bottom, and the page's JS heap (reference: the parsed list alone);
//  - 1 000 compressions with instant fake compressors: the longest task while the events pour in, and how
//    long after the last event the last row shows its result;
//  - 20 000 earlier compressions: the dialog's rows painted after opening it, and the longest task while
//    it reads the list, selects all and filters (reference: the answer's text parsed and sorted).
// Usage: node bench/ui_bench.mjs (ZORV_BINARY names the binary; tests/ui must have its node_modules).

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, until } from '../tests/ui/support/browser.mjs';
import { Zorv } from '../tests/ui/support/server.mjs';

const LIST_SIZE = 100_000;
const BATCH_SIZE = 1_000;
const HISTORY_SIZE = 20_000;

function fakeTree(root, count, bytes) {
  for (let i = 0; i < count; i += 1) {
    const folder = join(root, `folder${String(Math.floor(i / 1000)).padStart(3, '0')}`);
    if (i % 1000 === 0) mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, `image${String(i % 1000).padStart(3, '0')}.png`), bytes);
  }
}

function pngBytes(size) {
  const bytes = Buffer.alloc(size, 7);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes);
  return bytes;
}

// Long tasks and the longest gap between animation frames, from the moment it is called.
function watchTasks() {
  window.__tasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__tasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: false });
}

async function heapMB(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize } = await session.send('Runtime.getHeapUsage');
  await session.detach();
  return usedSize / 2 ** 20;
}

const line = (what, value, budget, reference) =>
  console.log(`${what.padEnd(46)} ${value.padStart(10)}   budget ${budget.padEnd(9)} ${reference}`);

async function listBench(browser) {
  const zorv = new Zorv();
  try {
    fakeTree(zorv.images, LIST_SIZE, '');
    await zorv.start();
    await zorv.post('/include', { paths: [zorv.images] });

    const reference = await browser.context.newPage();
    await reference.goto(`${zorv.url}info`);
    const parse = await reference.evaluate(async () => {
      const start = performance.now();
      const files = (await (await fetch('/images')).json()).files;
      window.__files = files;
      return { ms: performance.now() - start, count: files.length };
    });
    const referenceHeap = await heapMB(reference);
    await reference.close();

    const page = await browser.context.newPage();
    await page.goto(zorv.url, { waitUntil: 'commit' });
    const firstRows = await page.waitForFunction(
      () => document.querySelectorAll('.row:not([hidden]) .name').length > 0 && performance.now(),
      null,
      { polling: 'raf', timeout: 30_000 },
    );
    const painted = await firstRows.jsonValue();
    await page.evaluate(watchTasks);

    // Top to bottom in 2 000 steps, one per frame, each showing rows never shown before.
    const scroll = await page.evaluate(async () => {
      const grid = document.querySelector('#image-list');
      const steps = 2000;
      const stride = (grid.scrollHeight - grid.clientHeight) / steps;
      let worstFrame = 0;
      let last = performance.now();
      for (let i = 1; i <= steps; i += 1) {
        grid.scrollTop = i * stride;
        await new Promise((done) => requestAnimationFrame(done));
        const now = performance.now();
        worstFrame = Math.max(worstFrame, now - last);
        last = now;
      }
      await new Promise((done) => setTimeout(done, 300));
      const names = [...document.querySelectorAll('.row:not([hidden]) .name')].map((n) => n.textContent);
      return { worstFrame, tasks: window.__tasks, lastShown: names.includes('image999.png') };
    });
    const heap = await heapMB(page);
    await page.close();

    console.log(`${parse.count.toLocaleString('en')} registered images`);
    line('first rows painted after navigation', `${painted.toFixed(0)} ms`, '≤ 1000 ms',
      `reference: fetch + parse of GET /images ${parse.ms.toFixed(0)} ms (ratio ${(painted / parse.ms).toFixed(2)})`);
    line('tasks over 50 ms, scrolling top to bottom', String(scroll.tasks.length), 'none',
      `longest: ${Math.max(0, ...scroll.tasks).toFixed(0)} ms; longest frame ${scroll.worstFrame.toFixed(0)} ms; bottom reached: ${scroll.lastShown}`);
    line('JS heap after the scroll', `${heap.toFixed(1)} MB`, '≤ 150 MB',
      `reference: the parsed list alone ${referenceHeap.toFixed(1)} MB (ratio ${(heap / referenceHeap).toFixed(2)})`);
  } finally {
    await zorv.dispose();
  }
}

async function batchBench(browser) {
  const zorv = new Zorv();
  try {
    fakeTree(zorv.images, BATCH_SIZE, pngBytes(4096));
    await zorv.start();
    await zorv.post('/include', { paths: [zorv.images] });
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      // Times each event's arrival, before the page's own handler sees it.
      const Native = window.WebSocket;
      window.__events = 0;
      window.WebSocket = class extends Native {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', (message) => {
            if (message.data === '.') return;
            window.__events += 1;
            window.__lastEventAt = performance.now();
          });
        }
      };
    });
    await page.goto(zorv.url);
    await until(() => page.locator('.row:not([hidden])').count(), 'the rows');
    await page.evaluate(watchTasks);
    await page.evaluate(() => {
      const text = document.querySelector('#batch-text');
      new MutationObserver(() => {
        if (text.textContent.startsWith('Finished')) window.__finishedAt ??= performance.now();
      }).observe(text, { childList: true, characterData: true, subtree: true });
    });
    const started = Date.now();
    await page.getByRole('button', { name: 'Compress all' }).click();
    await until(() => page.evaluate(() => window.__finishedAt !== undefined), 'the end of the batch', 120_000);
    const seconds = (Date.now() - started) / 1000;
    // The row of the image whose result came last, brought into view.
    const result = await page.evaluate(async () => {
      const lag = window.__finishedAt - window.__lastEventAt;
      const grid = document.querySelector('#image-list');
      grid.scrollTop = grid.scrollHeight;
      await new Promise((done) => setTimeout(done, 100));
      const states = [...document.querySelectorAll('.row:not([hidden])')].map((row) => row.dataset.state);
      return { lag, tasks: window.__tasks, events: window.__events, states, text: document.querySelector('#batch-text').textContent };
    });
    const settled = result.states.every((state) => state === 'done' || state === 'failed');
    console.log(`${BATCH_SIZE.toLocaleString('en')} compressions with instant fake tools: ${result.events} events in ${seconds.toFixed(1)} s; "${result.text}"`);
    line('tasks over 50 ms while the events arrive', String(result.tasks.length), 'none',
      `longest: ${Math.max(0, ...result.tasks).toFixed(0)} ms`);
    line('last result shown after the last event', `${result.lag.toFixed(0)} ms`, 'next frame',
      `reference: one frame is 16.7 ms; rows at the bottom settled: ${settled}`);
    await page.close();
  } finally {
    await zorv.dispose();
  }
}

// The earlier compressions' dialog with 20 000 entries, answered by the page's own route so the figure is
// the page's alone: from the click on "Review…" to the rows painted, then selecting all and filtering.
async function historyBench(browser) {
  const zorv = new Zorv();
  try {
    await zorv.start();
    const entries = Array.from({ length: HISTORY_SIZE }, (_, i) => {
      const path = `/home/u/Pictures/folder${String(Math.floor(i / 1000)).padStart(3, '0')}/photo${i}.png`;
      return { backup: Buffer.from(path).toString('base64'), compressedSize: 9000, originalSize: 20000, outputPath: path,
        path, time: 1765900000 + Math.floor(i / 16) };
    });
    const body = JSON.stringify({ backupBytes: HISTORY_SIZE * 20000, entries, orphans: [] });
    const page = await browser.context.newPage();
    await page.route('**/history', (route) => route.fulfill({ contentType: 'application/json', body }));
    await page.goto(zorv.url);
    await page.getByRole('button', { name: 'Review…' }).waitFor();
    const reference = await page.evaluate((text) => {
      const start = performance.now();
      JSON.parse(text).entries.sort((a, b) => b.time - a.time);
      return performance.now() - start;
    }, body);
    await page.evaluate(watchTasks);
    const opened = await page.evaluate(async () => {
      const start = performance.now();
      document.querySelector('#history-open').click();
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      return { ms: performance.now() - start, rows: document.querySelectorAll('#history-list .row:not([hidden])').length };
    });
    await page.locator('#history-list').press('Control+a');
    await page.locator('#history-filter').fill('folder01');
    await until(async () => (await page.locator('#history-list .row:not([hidden])').count()) > 0 &&
      (await page.locator('#history-list').getAttribute('aria-rowcount')) === '10001', 'the filtered entries');
    const tasks = await page.evaluate(() => window.__tasks);
    console.log(`${HISTORY_SIZE.toLocaleString('en')} earlier compressions`);
    const longest = Math.max(0, ...tasks);
    line('rows painted after "Review…"', `${opened.ms.toFixed(0)} ms`, '≤ 100 ms',
      `reference: the two frames waited for, 33 ms; ${opened.rows} rows`);
    line('longest task: read, select all, filter', `${longest.toFixed(0)} ms`, '≤ 200 ms',
      `reference: parse + sort of the answer ${reference.toFixed(0)} ms (ratio ${(longest / reference).toFixed(2)}); ${tasks.length} tasks over 50 ms`);
    await page.close();
  } finally {
    await zorv.dispose();
  }
}

const browser = await launchBrowser();
try {
  await listBench(browser);
  await batchBench(browser);
  await historyBench(browser);
} finally {
  await browser.close();
}
