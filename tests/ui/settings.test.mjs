// The compression options as the page sends them: the format (AVIF among them), the quality as a target
// score, and an output folder that the folder browser made or that does not exist yet; all remembered.

/* global document -- the functions handed to evaluate run in the page */
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, messagesText, rowNames, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

let zorv;
let browser;

before(async () => {
  zorv = new Zorv();
  makeImage(join(zorv.images, 'a.png'));
  await zorv.start();
  await zorv.post('/include', { paths: [zorv.images] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zorv?.dispose();
});

test('sends the format, the score to reach and the output folder chosen, and remembers them', (t) =>
  withPage(t, browser, async (page) => {
    // The requests are answered here: only what the page asks for matters.
    const sent = [];
    await page.route('**/compress', (route) => {
      sent.push(route.request().postDataJSON().option);
      return route.fulfill({ json: { ack: true } });
    });
    const compress = async () => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === 1, 'the row');
      await page.getByRole('button', { name: 'Compress all' }).click();
    };
    const lastSent = (count) => until(() => sent.length === count && sent.at(-1), `request ${count}`);

    await compress();
    assert.deepEqual(await lastSent(1), { format: '', outputDir: '', keepDates: false, target: 0 });

    await page.getByLabel('Format').selectOption({ label: 'AVIF (smallest)' });
    await page.getByLabel('Quality').selectOption({ label: 'Very high (score 85)' });
    await compress();
    assert.deepEqual(await lastSent(2), { format: 'avif', outputDir: '', keepDates: false, target: 85 });

    await page.getByLabel('Quality').selectOption({ label: 'Custom score…' });
    const score = page.getByLabel('Score to reach, 50 to 95');
    assert.ok(await score.evaluate((input) => input === document.activeElement), 'the number takes the focus');
    await score.fill('96');
    await page.getByRole('button', { name: 'Compress all' }).click();
    await until(async () => (await messagesText(page)).includes('The score to reach is a whole number from 50 to 95.'), 'the refusal');
    assert.equal(sent.length, 2, 'nothing sent');
    await score.fill('77');

    // An output folder still to be made: the browser opens at the deepest folder of it that exists, where
    // a new folder can be made.
    await page.getByLabel('Save into a folder').check();
    await page.getByRole('textbox', { name: 'Output folder' }).fill(join(zorv.root, 'not', 'yet'));
    await page.getByRole('button', { name: 'Choose…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Choose the output folder' });
    const crumbs = () => dialog.locator('#browse-crumbs').getByRole('button').allTextContents();
    await until(async () => (await crumbs()).at(-1) === zorv.root.split('/').pop(), 'the deepest existing folder');
    await dialog.getByRole('button', { name: 'New folder…' }).click();
    await dialog.getByLabel('Name of the new folder').fill('web exports');
    await page.keyboard.press('Enter');
    await until(async () => (await crumbs()).at(-1) === 'web exports', 'the new folder');
    assert.ok(existsSync(join(zorv.root, 'web exports')));
    assert.ok(await dialog.isVisible(), 'Enter makes the folder, it does not close the dialog');
    await dialog.getByRole('button', { name: 'Use this folder' }).click();
    assert.equal(await page.getByRole('textbox', { name: 'Output folder' }).inputValue(), join(zorv.root, 'web exports'));

    await compress();
    const chosen = { format: 'avif', outputDir: join(zorv.root, 'web exports'), keepDates: false, target: 77 };
    assert.deepEqual(await lastSent(3), chosen, 'the choices are remembered across the reload');

    // A folder that does not exist yet is sent as it is: the server makes it.
    await page.getByRole('textbox', { name: 'Output folder' }).fill(join(zorv.root, 'not', 'yet'));
    await compress();
    assert.deepEqual(await lastSent(4), { ...chosen, outputDir: join(zorv.root, 'not', 'yet') });
  }));
