// Undo after a crash: compressions in place made by a server that was killed are listed by the next one
// on the same cache folder, and the page restores, refuses, restores anyway, forgets and cleans up leftovers
// from there.

/* global document -- the functions handed to evaluate run in the page */
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { formatBytes } from '../../ui/js/format.mjs';
import { launchBrowser, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

let zorv;
let browser;

// The cache's name for an image's backup: its path in URL-safe base64, with padding.
const backupName = (path) => Buffer.from(path).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');

async function compressAll(ids, format) {
  await zorv.post('/compress', { ids, option: { outputDir: '', format } });
}

before(async () => {
  zorv = new Zorv();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zorv?.dispose();
});

test('restores, refuses, restores anyway, forgets and cleans up what a killed server compressed', (t) =>
  withPage(t, browser, async (page) => {
    const names = ['restore-me.png', 'edited.png', 'forget-me.png', 'converted.png'];
    const file = (name) => join(zorv.images, name);
    names.forEach((name, i) => makeImage(file(name), '64x48', i + 1));
    const originals = Object.fromEntries(names.map((name) => [name, readFileSync(file(name))]));
    await zorv.start();
    const ids = Object.fromEntries((await zorv.post('/include', { paths: [zorv.images] })).files
      .map(({ id, path }) => [path.split('/').pop(), id]));
    await compressAll(names.filter((name) => name !== 'converted.png').map((name) => ids[name]), '');
    await compressAll([ids['converted.png']], 'webp_lossy');
    await until(async () => (await (await fetch(`${zorv.url}images`)).json()).files
      .every((image) => image.compressedSize !== undefined), 'the compressions');

    // This run's backups count, though nothing from an earlier run is there to undo.
    await page.goto(zorv.url);
    const panel = page.getByRole('region', { name: 'Earlier compressions' });
    await until(async () => (await panel.textContent()).includes('Nothing from earlier runs to undo.'), 'the panel');

    await zorv.stop();
    const leftover = join(zorv.cache, 'backup', backupName('/nowhere/lost.png'));
    writeFileSync(leftover, 'left by a crash');
    writeFileSync(file('edited.png'), 'edited since');
    writeFileSync(file('converted.png'), 'put there since');
    await zorv.start();

    // The page reads the history again when it is connected to the new process.
    const backupBytes = names.reduce((sum, name) => sum + originals[name].length, 'left by a crash'.length);
    await until(async () => (await panel.textContent()).includes('4 compressions from earlier runs can be undone.'),
      'the history after the restart');
    assert.match(await panel.textContent(), /1 leftover backup\./);
    assert.match(await panel.textContent(), new RegExp(`All backups take ${formatBytes(backupBytes)}\\.`));

    await panel.getByRole('button', { name: 'Review…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Earlier compressions' });
    const entry = (name) => dialog.getByRole('row').filter({ has: page.locator('.name', { hasText: name }) });
    await until(async () => (await dialog.locator('.row:not([hidden])').count()) === 4, 'four entries');
    assert.match(await entry('restore-me.png').textContent(), /(today|yesterday) \d\d:\d\d/);
    assert.match(await entry('converted.png').locator('.note').textContent(), /^Converted to converted\.png\.webp$/);

    // A restore puts the untouched original back, and leaves a file edited or put there since alone.
    for (const name of ['restore-me.png', 'edited.png', 'converted.png']) {
      await entry(name).getByRole('checkbox').check();
    }
    await dialog.getByRole('button', { name: 'Restore selected' }).click();
    await page.getByRole('dialog', { name: 'Restore 3 images?' }).getByRole('button', { name: 'Restore' }).click();
    await until(async () => (await entry('restore-me.png').count()) === 0, 'the restored entry to go');
    const refusals = { 'edited.png': 'changed since it was compressed',
      'converted.png': `a newer file stands at ${file('converted.png')}` };
    for (const [name, reason] of Object.entries(refusals)) {
      assert.equal(await entry(name).locator('.reason').textContent(), reason);
      assert.ok(await entry(name).getByRole('button', { name: `Restore anyway: ${name}` }).isVisible(), name);
    }
    assert.deepEqual(readFileSync(file('restore-me.png')), originals['restore-me.png']);
    assert.equal(readFileSync(file('edited.png'), 'utf8'), 'edited since');
    assert.equal(await dialog.getByRole('status').textContent(),
      'Restored 1 image. 2 images not restored: the reason stands next to each.');

    // Restore anyway, with the keyboard: the edited file becomes an entry of its own, which can be undone.
    await entry('edited.png').locator('.c-when').click();
    await until(async () => (await entry('edited.png').getAttribute('class')).includes('active'), 'the active row');
    // From the grid, Tab reaches the header's Select all, then the active row's checkbox and its button.
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'Restore anyway: edited.png');
    await page.keyboard.press('Enter');
    const anyway = page.getByRole('dialog', { name: 'Restore anyway?' });
    assert.equal(await anyway.locator('#confirm-text').textContent(),
      `The file now at ${file('edited.png')} is kept as a backup, listed under Earlier compressions.`);
    await anyway.getByRole('button', { name: 'Restore anyway' }).click();
    const edited = formatBytes('edited since'.length);
    await until(async () => (await entry('edited.png').locator('.c-num').first().textContent()) === edited,
      'the edited file as an entry of its own');
    assert.equal(await entry('edited.png').locator('.reason').textContent(), '');
    // The kept file is shown as what it is, not as a compression that grew the image.
    assert.deepEqual([await entry('edited.png').locator('.c-saving').textContent(),
      await entry('edited.png').locator('.note').textContent()],
    ['—', 'Kept by Restore anyway: restoring it puts this file back']);
    assert.ok(await entry('edited.png').getByRole('button', { name: 'Restore anyway: edited.png' }).isHidden());
    assert.deepEqual(readFileSync(file('edited.png')), originals['edited.png']);
    assert.equal(await dialog.getByRole('status').textContent(), 'Restored 1 image.');

    // Forgetting with the keyboard alone: filter, select, Delete, confirm.
    await dialog.getByLabel('Filter').fill('forget');
    await until(async () => (await dialog.locator('.row:not([hidden])').count()) === 1, 'the filtered entry');
    await dialog.getByRole('grid').focus();
    await page.keyboard.press('Space');
    await page.keyboard.press('Delete');
    const confirm = page.getByRole('dialog', { name: 'Forget 1 compression?' });
    assert.match(await confirm.textContent(), /the originals are gone for good/);
    await confirm.getByRole('button', { name: 'Forget' }).click();
    await until(async () => (await dialog.locator('.row:not([hidden])').count()) === 0, 'the forgotten entry to go');
    assert.ok(!existsSync(join(zorv.cache, 'backup', backupName(file('forget-me.png')))));
    assert.notDeepEqual(readFileSync(file('forget-me.png')), originals['forget-me.png']);

    await dialog.getByRole('button', { name: 'Delete the backup of /nowhere/lost.png' }).click();
    await page.getByRole('dialog', { name: 'Delete 1 leftover backup?' }).getByRole('button', { name: 'Delete' }).click();
    await until(() => dialog.locator('#leftovers').isHidden(), 'the leftover to go');
    assert.ok(!existsSync(leftover));
    const left = 'edited since'.length + originals['converted.png'].length;
    await until(async () => (await dialog.locator('#history-summary').textContent()) ===
      `2 compressions from earlier runs can be undone. All backups take ${formatBytes(left)}.`, 'the new summary');
  }));
