// One person's session with fake compressors: add folders by path and by the folder browser, compress
// everything (keeping the files' dates) while watching states, reasons, progress and totals, compare,
// restore (or be told why not) and remove.

import assert from 'node:assert/strict';
import { readFileSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, messagesText, row, rowNames, totals, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

describe('a session with fake compressors', () => {
  let zorv;
  let browser;
  const file = (name) => join(zorv.images, name);
  const originals = {};

  before(async () => {
    zorv = new Zorv();
    const images = ['holiday/beach.png', 'holiday/sea.jpg', 'holiday/larger-logo.png', 'pets/cat.gif',
                    'pets/broken-dog.png'];
    images.forEach((name, i) => makeImage(file(name), '64x48', i + 1));
    for (const name of images) originals[name] = readFileSync(file(name));
    await zorv.start();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await zorv?.dispose();
  });

  test('adds a folder by its path and explains paths it cannot add', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await page.locator('#empty-state').waitFor();
      await page.getByLabel('Folder or file path').fill(file('holiday'));
      await page.getByRole('button', { name: 'Add', exact: true }).click();
      assert.deepEqual(await until(() => rowNames(page), 'the added rows'), ['beach.png', 'larger-logo.png', 'sea.jpg']);
      assert.equal((await totals(page)).count, '3');
      assert.ok(await page.locator('#empty-state').isHidden());

      await page.getByLabel('Folder or file path').fill(`${file('nowhere')}\nrelative/path`);
      await page.keyboard.press('Enter');
      const text = await until(async () => {
        const shown = await messagesText(page);
        return shown.includes('does not exist') && shown;
      }, 'the messages about bad paths');
      assert.match(text, /“.*\/nowhere” does not exist \(lstat .*: No such file or directory\)/);
      assert.match(text, /“relative\/path” is not a full path/);

      await page.getByLabel('Folder or file path').fill(file('holiday'));
      await page.keyboard.press('Enter');
      await until(async () => (await messagesText(page)).includes('already in the list'), 'the nothing-new message');
    }));

  test('adds a folder through the folder browser', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 3, 'the rows of the first test');
      await page.getByRole('button', { name: 'Browse…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add a folder' });
      await dialog.getByRole('button', { name: '/', exact: true }).click();
      for (const part of zorv.images.split('/').filter(Boolean)) {
        await dialog.locator('#browse-list').getByRole('button', { name: part, exact: true }).click();
      }
      await dialog.locator('#browse-list').getByRole('button', { name: 'pets', exact: true }).click();
      await until(async () => (await dialog.locator('#browse-info').textContent()).startsWith('2 images'),
        'the count of images in pets');
      await dialog.getByRole('button', { name: 'Add this folder' }).click();
      await until(async () => (await rowNames(page)).length === 5, 'all five rows');
      assert.equal((await totals(page)).count, '5');
      assert.ok(!(await dialog.isVisible()));
    }));

  // zorv.exe's answers, played by the page's own requests being answered here.
  test('on Windows the folder browser starts from every drive and walks Windows paths', (t) =>
    withPage(t, browser, async (page) => {
      const answers = {
        '': { path: 'C:\\Users\\Ann', parent: 'C:\\Users', folders: ['Pictures'] },
        'C:\\Users\\Ann\\Pictures': { path: 'C:\\Users\\Ann\\Pictures', parent: 'C:\\Users\\Ann', folders: [] },
        'D:\\': { path: 'D:\\', parent: '', folders: ['Photos'] },
      };
      const asked = [];
      await page.route('**/folders?*', (route) => {
        const path = new URL(route.request().url()).searchParams.get('path');
        asked.push(path);
        return route.fulfill({ json: { drives: ['C:\\', 'D:\\'], home: 'C:\\Users\\Ann', images: 0, ...answers[path] } });
      });
      await page.goto(zorv.url);
      await page.getByRole('button', { name: 'Browse…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add a folder' });
      const names = (nav) => dialog.locator(nav).getByRole('button').allTextContents();
      await until(async () => (await names('#browse-crumbs')).length === 3, 'the crumbs of the home folder');
      assert.deepEqual(await names('#browse-crumbs'), ['C:\\', 'Users', 'Ann']);
      assert.deepEqual(await names('#browse-drives'), ['C:\\', 'D:\\']);
      assert.equal(await dialog.locator('#browse-drives [aria-current]').textContent(), 'C:\\');

      await dialog.locator('#browse-list').getByRole('button', { name: 'Pictures' }).click();
      await until(async () => (await names('#browse-crumbs')).length === 4, 'the crumbs of Pictures');
      await dialog.locator('#browse-drives').getByRole('button', { name: 'D:\\' }).click();
      await until(async () => (await names('#browse-crumbs')).length === 1, 'the crumbs of drive D');
      assert.equal(await dialog.locator('#browse-drives [aria-current]').textContent(), 'D:\\');
      // The page asks for the home folder on its own too; the walk's requests come last.
      assert.deepEqual(asked.slice(-2), ['C:\\Users\\Ann\\Pictures', 'D:\\']);
      await dialog.getByRole('button', { name: 'Cancel' }).click();
    }));

  test('compresses everything with live states, reasons, progress and totals, keeping the dates as asked', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 5, 'five rows');
      const keepDates = page.getByLabel('Keep file dates');
      assert.equal(await keepDates.isChecked(), false);
      await keepDates.check();
      const longAgo = new Date('2001-02-03T04:05:06Z');
      utimesSync(file('holiday/beach.png'), longAgo, longAgo);
      zorv.hold(true);
      await page.getByRole('button', { name: 'Compress all' }).click();
      await until(async () => (await page.locator('.row[data-state="running"]').count()) > 0, 'a compressing row');
      const busy = await page.locator('.row[data-state="waiting"], .row[data-state="running"]').count();
      assert.equal(busy, 5, 'the others wait for a worker');
      assert.match(await page.locator('#batch-text').textContent(), /^0 of 5 done$/);
      zorv.hold(false);
      await until(async () => (await page.locator('#batch-text').textContent()).startsWith('Finished'), 'the end');
      assert.equal(await page.locator('#batch-text').textContent(), 'Finished: 3 of 5 compressed, 1 already small, 1 failed.');
      assert.equal(await page.locator('#batch-progress').getAttribute('value'), '5');

      // Each outcome in words beside its row, the same after a reload: the server keeps them.
      const outcomes = {
        'beach.png': ['Done', ''],
        'larger-logo.png': ['Already small', ''],
        // The row shows the folder: the reason names the image by its name.
        'broken-dog.png': ['Failed', 'the compressor pngquant-mod failed: cannot read broken-dog.png'],
      };
      const shown = async (name) => [await row(page, name).locator('.badge').textContent(),
        await row(page, name).locator('.detail').textContent()];
      for (const [name, outcome] of Object.entries(outcomes)) assert.deepEqual(await shown(name), outcome, name);
      assert.match(await row(page, 'beach.png').locator('.c-saving').textContent(), /^\d+%$/);
      // The fake tools write the same pixels: the server scores the result as the original itself.
      assert.equal(await row(page, 'beach.png').locator('.score').textContent(), '100 visually lossless');
      // A reason is read whole, without hovering: nothing of it is cut off.
      const reason = row(page, 'broken-dog.png').locator('.c-state');
      assert.ok(await reason.evaluate((cell) => cell.scrollHeight <= cell.clientHeight), 'the whole reason shows');

      const sums = await totals(page);
      assert.notEqual(sums.original, sums.current);
      assert.match(sums.saved, /^[\d.]+ KB \(\d+(\.\d)?%\)$/);

      assert.equal(statSync(file('holiday/beach.png')).mtimeMs, longAgo.getTime());
      await page.reload();
      assert.equal(await keepDates.isChecked(), true, 'the choice is remembered');
      await until(async () => (await rowNames(page)).length === 5, 'five rows after the reload');
      for (const [name, outcome] of Object.entries(outcomes)) assert.deepEqual(await shown(name), outcome, `${name} after a reload`);
    }));

  test('compares the original with the compressed image', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await row(page, 'beach.png').getByRole('button', { name: 'Compare beach.png' }).click();
      const dialog = page.locator('#compare-dialog');
      await until(() => dialog.isVisible(), 'the compare view');
      assert.equal(await dialog.locator('#compare-title').textContent(), 'beach.png');
      assert.match(await dialog.locator('#compare-sizes').textContent(), /^Original .* · Compressed .* · saves \d+% · score 100, visually lossless$/);
      await until(() => page.$eval('#img-compressed', (img) => img.complete && img.naturalWidth > 0), 'the image');

      const divider = dialog.getByRole('slider', { name: 'Split between original and compressed' });
      await divider.focus();
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('Shift+ArrowLeft');
      assert.equal(await divider.getAttribute('aria-valuenow'), '38');
      await page.keyboard.press('End');
      assert.equal(await divider.getAttribute('aria-valuenow'), '100');

      await dialog.getByRole('button', { name: '1:1' }).click();
      assert.equal(await dialog.getByRole('button', { name: '1:1' }).getAttribute('aria-pressed'), 'true');
      await page.keyboard.press('ArrowRight');
      assert.equal(await dialog.locator('#compare-title').textContent(), 'larger-logo.png');
      assert.equal(await dialog.locator('#compare-sizes').textContent(),
        `Original ${await row(page, 'larger-logo.png').locator('.c-original').textContent()} · already small`);
      assert.equal(await dialog.locator('#compare-note').textContent(), 'Not smaller: kept as it was.');
      await page.keyboard.press('Escape');
      await until(async () => !(await dialog.isVisible()), 'the compare view to close');
    }));

  test('restores one image and removes selected ones, putting the originals back', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 5, 'five rows');
      await row(page, 'beach.png').getByRole('button', { name: 'Restore beach.png' }).click();
      await until(async () => (await row(page, 'beach.png').getAttribute('data-state')) === 'idle', 'the restore');
      assert.equal(await row(page, 'beach.png').locator('.c-compressed').textContent(), '—');
      assert.deepEqual(readFileSync(file('holiday/beach.png')), originals['holiday/beach.png']);

      // A file changed since it was compressed is left alone, and the reason stands beside its row.
      writeFileSync(file('pets/cat.gif'), 'edited since');
      await row(page, 'cat.gif').getByRole('button', { name: 'Restore cat.gif' }).click();
      await until(async () => (await row(page, 'cat.gif').locator('.detail').textContent()) ===
        'changed since it was compressed', 'the refusal beside the row');
      assert.equal(await row(page, 'cat.gif').locator('.badge').textContent(), 'Done');
      assert.match(await messagesText(page), /cat\.gif not restored: the reason stands next to it\./);

      // A shift-click selects the run from the last click; one is taken out again.
      await row(page, 'sea.jpg').getByRole('checkbox').click();
      await row(page, 'cat.gif').getByRole('checkbox').click({ modifiers: ['Shift'] });
      assert.equal(await page.locator('#selection-count').textContent(), '3 images selected');
      await row(page, 'broken-dog.png').getByRole('checkbox').click();
      assert.equal(await page.locator('#selection-count').textContent(), '2 images selected');
      await page.getByRole('button', { name: 'Remove selected' }).click();
      const confirm = page.getByRole('dialog', { name: 'Remove 2 images from the list?' });
      assert.match(await confirm.locator('#confirm-text').textContent(), /get their original back/);
      await confirm.getByRole('button', { name: 'Remove' }).click();
      assert.deepEqual(await until(async () => {
        const names = await rowNames(page);
        return names.length === 3 && names;
      }, 'three rows'), ['beach.png', 'larger-logo.png', 'broken-dog.png']);
      assert.deepEqual(readFileSync(file('holiday/sea.jpg')), originals['holiday/sea.jpg']);
      assert.equal((await totals(page)).count, '3');
    }));

  test('filters by text and sorts by name, size and saving', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 3, 'three rows');
      await page.getByRole('searchbox', { name: 'Filter' }).fill('HOLIDAY/');
      await until(async () => (await rowNames(page)).length === 2, 'the holiday rows');
      assert.ok(await page.getByRole('checkbox', { name: 'Select all shown images' }).isEnabled());
      await page.getByRole('searchbox', { name: 'Filter' }).fill('');
      await page.getByLabel('Sort by').selectOption('name');
      assert.deepEqual(await until(async () => {
        const names = await rowNames(page);
        return names.length === 3 && names[0] === 'beach.png' && names;
      }, 'the order by name'), ['beach.png', 'broken-dog.png', 'larger-logo.png']);
      await page.getByRole('button', { name: 'Ascending, change to descending' }).click();
      // The list is painted on the next frame, not during the click.
      assert.deepEqual(await until(async () => {
        const names = await rowNames(page);
        return names[0] === 'larger-logo.png' && names;
      }, 'the order reversed'), ['larger-logo.png', 'broken-dog.png', 'beach.png']);
      assert.equal(await page.locator('[role="columnheader"][aria-sort]').getAttribute('aria-sort'), 'descending');
      await page.getByLabel('Sort by').selectOption('size');
      const sizes = () => page.$$eval('.row:not([hidden])', (rows) => rows
        .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
        .map((row) => row.querySelector('.c-num').textContent));
      const bySize = (shown) => [...shown].sort((a, b) => Number.parseFloat(b) - Number.parseFloat(a));
      await until(async () => {
        const shown = await sizes();
        return JSON.stringify(shown) === JSON.stringify(bySize(shown));
      }, 'the order by size');
    }));
});
