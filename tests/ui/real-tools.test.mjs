// A short session with Debian's real compressors on real PNG, JPEG and GIF files: compress them all,
// look at one in the compare view, then restore them all to their untouched bytes.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { ARTIFACTS, launchBrowser, row, rowNames, until, withPage } from './support/browser.mjs';
import { Zorv } from './support/server.mjs';
import { realTools } from './support/tool-folder.mjs';

let zorv;
let browser;

// Photo-like noise, a smooth gradient as JPEG, and a two-frame animation.
function makeRealImages(dir) {
  const convert = (...args) => execFileSync('convert', args);
  convert('-seed', '3', '-size', '480x320', 'plasma:fractal', '-blur', '0x1', join(dir, 'meadow.png'));
  convert('-size', '480x320', 'gradient:#f4a340-#3a4d9c', '-quality', '95', join(dir, 'sunset.jpg'));
  convert('-seed', '5', '-size', '240x160', 'plasma:fractal', '(', '-clone', '0', '-roll', '+20+10', ')',
    '-loop', '0', '-delay', '10', '-colors', '200', join(dir, 'waves.gif'));
}

before(async () => {
  zorv = new Zorv({ toolDir: realTools() });
  makeRealImages(zorv.images);
  await zorv.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zorv?.dispose();
});

test('compresses real images, compares one and restores them all', (t) =>
  withPage(t, browser, async (page) => {
    const names = ['meadow.png', 'sunset.jpg', 'waves.gif'];
    const originals = Object.fromEntries(names.map((name) => [name, readFileSync(join(zorv.images, name))]));
    await page.goto(zorv.url);
    await page.getByLabel('Folder or file path').fill(zorv.images);
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    assert.deepEqual(await until(() => rowNames(page), 'the rows'), names);

    await page.getByRole('button', { name: 'Compress all' }).click();
    await until(async () => (await page.locator('#batch-text').textContent()).startsWith('Finished'), 'the batch',
      60_000);
    assert.equal(await page.locator('#batch-text').textContent(), 'Finished: 3 of 3 compressed.');
    for (const name of names) {
      const saving = await row(page, name).locator('.c-saving').textContent();
      assert.ok(Number.parseFloat(saving) > 0, `${name} saves ${saving}`);
    }
    await page.screenshot({ path: join(ARTIFACTS, 'real-tools-list.png') });

    await row(page, 'meadow.png').getByRole('button', { name: 'Compare meadow.png' }).click();
    await until(() => page.$eval('#img-compressed', (img) => img.complete && img.naturalWidth === 480), 'the image');
    await page.keyboard.press('Escape');

    await page.getByRole('checkbox', { name: 'Select all shown images' }).check();
    await page.getByRole('button', { name: 'Restore selected' }).click();
    await page.getByRole('dialog', { name: 'Restore 3 images?' }).getByRole('button', { name: 'Restore' }).click();
    await until(async () => (await page.locator('.row[data-state="done"]').count()) === 0, 'the restores');
    for (const name of names) assert.deepEqual(readFileSync(join(zorv.images, name)), originals[name], name);
  }));
