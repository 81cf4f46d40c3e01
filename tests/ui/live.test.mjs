// The page's link to the server: it survives a server restart, and it asks for a thumbnail only when
// the image's row is in view.

/* global DataTransfer -- the functions handed to evaluate run in the page */
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, messagesText, row, rowNames, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

describe('the live link', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(() => browser?.close());

  test('shows a banner while the server is gone and re-reads the list when it is back', (t) =>
    withPage(t, browser, async (page) => {
      const zorv = new Zorv();
      t.after(() => zorv.dispose());
      makeImage(join(zorv.images, 'a.png'));
      makeImage(join(zorv.images, 'b.png'), '64x48', 2);
      await zorv.start();
      await zorv.post('/include', { paths: [zorv.images] });
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 2, 'two rows');

      await zorv.stop();
      const banner = page.getByRole('alert').filter({ hasText: 'Can’t reach zorv' });
      await banner.waitFor();
      assert.match(await banner.textContent(), /Retrying/);

      // A new process knows nothing of the old list: the page must show only what it now holds.
      await zorv.start();
      await zorv.post('/include', { paths: [join(zorv.images, 'b.png')] });
      await banner.waitFor({ state: 'hidden', timeout: 15_000 });
      assert.deepEqual(await until(async () => {
        const names = await rowNames(page);
        return names.length === 1 && names;
      }, 'the re-read list'), ['b.png']);

      // Events flow again on the new connection.
      await zorv.post('/compress', { ids: [], option: { outputDir: '', format: '' } });
      await until(async () => (await row(page, 'b.png').getAttribute('data-state')) === 'done', 'the event');
    }));

  test('shows what waits and what runs when opened in the middle of a batch', (t) =>
    withPage(t, browser, async (page) => {
      const zorv = new Zorv();
      t.after(() => zorv.dispose());
      for (const name of ['a', 'b', 'c', 'd', 'e']) makeImage(join(zorv.images, `${name}.png`));
      await zorv.start();
      await zorv.post('/include', { paths: [zorv.images] });
      zorv.hold(true);
      await zorv.post('/compress', { ids: [], option: { outputDir: '', format: '' } });
      await until(async () => (await (await fetch(`${zorv.url}queue`)).json()).running.length > 0, 'a running one');

      await page.goto(zorv.url);
      await until(async () => (await page.locator('.row[data-state="running"]').count()) > 0, 'compressing rows');
      assert.equal(await page.locator('.row[data-state="waiting"], .row[data-state="running"]').count(), 5);
      assert.equal(await page.locator('#batch-text').textContent(), '0 of 5 done');
      zorv.hold(false);
      await until(async () => (await page.locator('#batch-text').textContent()) === 'Finished: 5 of 5 compressed.',
        'the end of the batch');
    }));

  test('adds what is dropped as file URIs and explains drops without paths', (t) =>
    withPage(t, browser, async (page) => {
      const zorv = new Zorv();
      t.after(() => zorv.dispose());
      makeImage(join(zorv.images, 'dropped folder', 'a.png'));
      await zorv.start();
      await page.goto(zorv.url);
      const drop = async (type, data) => {
        const transfer = await page.evaluateHandle(([kind, text]) => {
          const dt = new DataTransfer();
          if (kind === 'Files') dt.items.add(new File([text], 'a.png'));
          else dt.setData(kind, text);
          return dt;
        }, [type, data]);
        await page.dispatchEvent('body', 'dragenter', { dataTransfer: transfer });
        await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
      };
      await drop('text/uri-list', `file://${encodeURI(join(zorv.images, 'dropped folder'))}\r\n`);
      assert.deepEqual(await until(() => rowNames(page), 'the dropped image'), ['a.png']);
      assert.ok(await page.locator('#drop-overlay').isHidden());
      await drop('Files', 'not a path');
      await until(async () => (await messagesText(page)).includes('Type or paste the path'), 'the advice');
    }));

  test('asks for thumbnails only for rows in view', (t) =>
    withPage(t, browser, async (page) => {
      const zorv = new Zorv();
      t.after(() => zorv.dispose());
      const first = join(zorv.images, 'img-000.png');
      makeImage(first);
      mkdirSync(zorv.images, { recursive: true });
      for (let i = 1; i < 300; i += 1) copyFileSync(first, join(zorv.images, `img-${String(i).padStart(3, '0')}.png`));
      await zorv.start();
      const files = (await zorv.post('/include', { paths: [zorv.images] })).files;
      const last = files.at(-1).id;

      const asked = new Set();
      page.on('request', (request) => {
        const match = new URL(request.url()).pathname.match(/^\/image\/(\d+)\/thumbnail$/);
        if (match) asked.add(match[1]);
      });
      await page.goto(zorv.url);
      await until(async () => asked.size > 0, 'the first thumbnails');
      await page.waitForTimeout(400);
      const rowsInView = await page.$eval('#image-list', (grid) => Math.ceil(grid.clientHeight / 56));
      assert.ok(asked.size <= rowsInView, `${asked.size} thumbnails asked for ${rowsInView} rows in view`);
      assert.ok(!asked.has(last));

      await page.$eval('#image-list', (grid) => {
        grid.scrollTop = grid.scrollHeight;
      });
      await until(() => asked.has(last), 'the last row\'s thumbnail');
      assert.ok(asked.size <= 2 * rowsInView, `${asked.size} thumbnails asked after one jump`);
    }));
});
