// The backups behind the list: the page says what the listed images' backups take and frees it on
// request (Keep compressed, after saying that the originals are then gone), names the outputs in other
// folders that a restore deletes, and keeps Earlier compressions current when an image compressed by an
// earlier run is added again.

import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { formatBytes } from '../../ui/js/format.mjs';
import { launchBrowser, messagesText, row, rowNames, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

describe('backups', () => {
  let zorv;
  let browser;
  const file = (name) => join(zorv.images, name);
  const folder = (name) => join(zorv.root, name);
  const size = (name) => statSync(file(name)).size;
  const backups = () => readdirSync(join(zorv.cache, 'backup'));
  const idle = async () => {
    const { running, waiting } = await (await fetch(`${zorv.url}queue`)).json();
    return running.length === 0 && waiting.length === 0;
  };

  before(async () => {
    zorv = new Zorv();
    ['a.png', 'b.png', 'c.png', 'd.png'].forEach((name, i) => makeImage(file(name), '64x48', i + 1));
    makeImage(join(zorv.root, 'later', 'e.png'), '64x48', 5);
    await zorv.start();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await zorv?.dispose();
  });

  test('keeps compressed images for good, the selected ones or all, freeing their backups', (t) =>
    withPage(t, browser, async (page) => {
      const ids = Object.fromEntries((await zorv.post('/include', { paths: [zorv.images] })).files
        .map(({ id, path }) => [path.split('/').pop(), id]));
      const sizes = { a: size('a.png'), b: size('b.png') };
      await zorv.post('/compress', { ids: [ids['a.png'], ids['b.png']], option: { outputDir: '', format: '' } });
      await zorv.post('/compress', { ids: [ids['c.png']], option: { outputDir: folder('web'), format: '' } });
      await zorv.post('/compress', { ids: [ids['d.png']], option: { outputDir: folder('print'), format: '' } });
      await until(idle, 'the compressions');

      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 4, 'the rows');
      const keep = page.locator('#keep-compressed');
      const hint = page.locator('#keep-hint');
      await until(async () => (await keep.textContent()) === `Keep compressed: frees ${formatBytes(sizes.a + sizes.b)}`,
        'the space all listed backups take');
      assert.equal(await hint.textContent(), 'For all 2 images compressed in place; their originals are then gone for good.');

      // A selection of images compressed into another folder has no backups: the button stays with all.
      await row(page, 'c.png').getByRole('checkbox').check();
      assert.equal(await keep.textContent(), `Keep compressed: frees ${formatBytes(sizes.a + sizes.b)}`);
      await row(page, 'a.png').getByRole('checkbox').check();
      await until(async () => (await keep.textContent()) === `Keep compressed: frees ${formatBytes(sizes.a)}`, 'the selection');
      assert.equal(await hint.textContent(), 'For the selected image; its original is then gone for good.');
      await keep.click();
      const one = page.getByRole('dialog', { name: 'Keep 1 image compressed?' });
      assert.match(await one.locator('#confirm-text').textContent(),
        new RegExp(`^The backup of its original is deleted, which frees ${formatBytes(sizes.a)}\\. The originals are then gone for good`));
      await one.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(backups().length, 2, 'nothing kept when cancelled');

      for (const name of ['a.png', 'c.png']) await row(page, name).getByRole('checkbox').uncheck();
      await keep.click();
      await page.getByRole('dialog', { name: 'Keep 2 images compressed?' }).getByRole('button', { name: 'Keep compressed' }).click();
      await until(async () => (await messagesText(page)).includes(
        `Kept 2 images compressed for good; freed ${formatBytes(sizes.a + sizes.b)}.`), 'the outcome');
      assert.deepEqual(backups(), []);
      for (const name of ['a.png', 'b.png']) {
        assert.equal(await row(page, name).locator('.detail').textContent(), 'kept compressed for good');
        assert.ok(await row(page, name).getByRole('button', { name: `Restore ${name}` }).isDisabled(), name);
      }
      await until(() => page.locator('#keep-row').isHidden(), 'nothing left to keep');
      await until(() => page.getByRole('region', { name: 'Earlier compressions' }).isHidden(), 'no backups left at all');
    }));

  test('says before a restore how many outputs in other folders it deletes, and where', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 4, 'the rows');
      assert.equal(await row(page, 'c.png').locator('.detail').textContent(), `in ${folder('web')}`);
      // One compressed by this page: its events do not say where its output went.
      await page.getByLabel('Folder or file path').fill(join(zorv.root, 'later'));
      await page.getByRole('button', { name: 'Add', exact: true }).click();
      await row(page, 'e.png').getByRole('checkbox').check();
      await page.getByLabel('Save into a folder').check();
      await page.getByRole('textbox', { name: 'Output folder' }).fill(folder('web'));
      await page.getByRole('button', { name: 'Compress selected' }).click();
      await until(async () => (await row(page, 'e.png').getAttribute('data-state')) === 'done', 'the compression');

      for (const name of ['a.png', 'c.png', 'd.png']) await row(page, name).getByRole('checkbox').check();
      await page.getByRole('button', { name: 'Restore selected' }).click();
      const confirm = page.getByRole('dialog', { name: 'Restore 4 images?' });
      assert.ok((await confirm.locator('#confirm-text').textContent()).includes(
        ` 3 compressed files saved into other folders are deleted, in ${folder('web')}, ${folder('print')}; `));
      const images = ['c.png', 'd.png'].map((name) => file(name)).concat(join(zorv.root, 'later', 'e.png'));
      const copies = images.map((path) => readFileSync(path));
      await confirm.getByRole('button', { name: 'Restore' }).click();
      await until(async () => (await row(page, 'e.png').getAttribute('data-state')) === 'idle', 'the restore');
      const outputs = [join(folder('web'), 'c.png'), join(folder('print'), 'd.png'), join(folder('web'), 'e.png')];
      assert.deepEqual(outputs.filter((path) => existsSync(path)), [], 'the outputs are gone');
      assert.deepEqual(images.map((path) => readFileSync(path)), copies, 'the images untouched');
    }));

  test('counts the backup of an image compressed by an earlier run as the list\'s once it is added again', (t) =>
    withPage(t, browser, async (page) => {
      const { files } = await (await fetch(`${zorv.url}images`)).json();
      const c = files.find((image) => image.path === file('c.png'));
      await zorv.post('/compress', { ids: [c.id], option: { outputDir: '', format: '' } });
      await until(idle, 'the compression');
      const backup = statSync(join(zorv.cache, 'backup', backups()[0])).size;
      await zorv.stop();
      await zorv.start();

      await page.goto(zorv.url);
      const panel = page.getByRole('region', { name: 'Earlier compressions' });
      await until(async () => (await panel.textContent()).includes('1 compression from earlier runs can be undone.'), 'the earlier run');
      assert.match(await panel.textContent(), new RegExp(`All backups take ${formatBytes(backup)}\\.`));
      assert.ok(await page.locator('#keep-row').isHidden());

      await page.getByLabel('Folder or file path').fill(file('c.png'));
      await page.getByRole('button', { name: 'Add', exact: true }).click();
      await until(async () => (await panel.textContent()).includes('Nothing from earlier runs to undo.'), 'the history read again');
      assert.match(await panel.textContent(),
        new RegExp(`All backups take ${formatBytes(backup)}, ${formatBytes(backup)} of it for images in the list\\.`));
      assert.equal(await page.locator('#keep-compressed').textContent(), `Keep compressed: frees ${formatBytes(backup)}`);
    }));
});
