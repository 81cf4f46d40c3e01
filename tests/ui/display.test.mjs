// How the page shows the images: in a window 420 px wide every row keeps its sizes, its outcome and its
// actions (in a menu, by keyboard too) and no message covers them; scores read as a number and a word;
// names keep what their system does not take as a separator; disabled buttons look disabled in both
// themes.

/* global document, getComputedStyle, window -- the functions handed to evaluate run in the page */
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, messagesText, row, rowNames, until, withPage } from './support/browser.mjs';
import { makeImage, Zorv } from './support/server.mjs';

const NAMES = ['a-photo.png', 'b-larger.png', 'c-broken-with-a-name-long-enough-to-need-a-second-line.png', 'back\\slash.png'];

describe('the page', () => {
  let zorv;
  let browser;

  before(async () => {
    zorv = new Zorv();
    NAMES.forEach((name, i) => makeImage(join(zorv.images, 'a folder with a long name', name), '64x48', i + 1));
    await zorv.start();
    await zorv.post('/include', { paths: [zorv.images] });
    await zorv.post('/compress', { ids: [], option: { outputDir: '', format: '' } });
    await until(async () => {
      const { running, waiting } = await (await fetch(`${zorv.url}queue`)).json();
      return running.length === 0 && waiting.length === 0;
    }, 'the compressions');
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await zorv?.dispose();
  });

  test('at 420 px shows every row\'s sizes, outcome and actions, and its menu works by keyboard', (t) =>
    withPage(t, browser, async (page) => {
      await page.setViewportSize({ width: 420, height: 860 });
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === NAMES.length, 'the rows');
      const grid = page.locator('#image-list');
      assert.ok(await grid.evaluate((element) => element.scrollWidth <= element.clientWidth), 'nothing to scroll sideways');
      const inside = async (locator, what) => {
        const box = await locator.boundingBox();
        assert.ok(box && box.width > 0 && box.x >= 0 && box.x + box.width <= 420, `${what}: ${JSON.stringify(box)}`);
      };
      for (const name of NAMES) {
        for (const part of ['.name', '.c-original', '.badge', '.menu-button']) await inside(row(page, name).locator(part), `${name} ${part}`);
        assert.ok(await row(page, name).getByRole('button', { name: `Compare ${name}` }).isHidden(), 'the menu stands for the buttons');
      }
      for (const part of ['.c-compressed', '.c-saving']) await inside(row(page, 'a-photo.png').locator(part), part);
      const broken = row(page, NAMES[2]);
      assert.match(await broken.locator('.detail').textContent(), /^the compressor pngquant-mod failed: cannot read /);
      assert.ok(await broken.locator('.c-state').evaluate((cell) => cell.scrollHeight <= cell.clientHeight), 'the whole reason shows');

      // The grid, then Tab to the header's Select all, the active row's checkbox and its menu button.
      await grid.focus();
      await page.keyboard.press('Home');
      await until(async () => (await row(page, 'a-photo.png').getAttribute('class')).includes('active'), 'the first row active');
      for (let i = 0; i < 3; i += 1) await page.keyboard.press('Tab');
      const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
      assert.equal(await focused(), 'Actions for a-photo.png');
      await page.keyboard.press('Enter');
      const menu = page.getByRole('menu', { name: 'Actions for a-photo.png' });
      await menu.waitFor();
      assert.equal(await focused(), 'Compare');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await until(async () => (await row(page, 'a-photo.png').getAttribute('data-state')) === 'idle', 'the restore');
      assert.ok(await menu.isHidden());
      assert.equal(await focused(), 'Actions for a-photo.png');

      // An image with nothing to restore offers no Restore; Esc closes the menu where it opened.
      await grid.focus();
      await page.keyboard.press('ArrowDown');
      await until(async () => (await row(page, 'b-larger.png').getAttribute('class')).includes('active'), 'the next row active');
      for (let i = 0; i < 3; i += 1) await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await page.getByRole('menu', { name: 'Actions for b-larger.png' }).waitFor();
      assert.deepEqual(await page.getByRole('menuitem').evaluateAll((items) => items.map((item) => [item.textContent, item.disabled])),
        [['Compare', false], ['Restore', true], ['Remove', false]]);
      await page.keyboard.press('Escape');
      await until(async () => (await focused()) === 'Actions for b-larger.png', 'the focus back on the button');

      // The message about the restore takes its own strip: every button in view can still be pressed.
      await until(async () => (await messagesText(page)).includes('Restored a-photo.png.'), 'the message');
      await page.locator('.layout').evaluate((layout) => {
        layout.scrollTop = layout.scrollHeight;
      });
      const covered = await grid.evaluate((list) => {
        const view = list.getBoundingClientRect();
        return [...list.querySelectorAll('.row:not([hidden]) button')]
          .map((button) => ({ button, box: button.getBoundingClientRect() }))
          .map(({ button, box }) => ({ button, x: box.left + box.width / 2, y: box.top + box.height / 2 }))
          .filter(({ x, y }) => x > 0 && y > view.top + 36 && y < view.bottom && y < window.innerHeight)
          .filter(({ button, x, y }) => !button.contains(document.elementFromPoint(x, y)))
          .map(({ button }) => button.getAttribute('aria-label'));
      });
      assert.deepEqual(covered, []);
    }));

  test('shows a result\'s score as a number and a word, in the row and in Compare', (t) =>
    withPage(t, browser, async (page) => {
      await page.route('**/images', async (route) => {
        const response = await route.fetch();
        const json = await response.json();
        for (const file of json.files) if (file.compressedSize !== undefined) file.score = 89.96;
        await route.fulfill({ response, json });
      });
      await page.goto(zorv.url);
      const done = row(page, 'back\\slash.png');
      await until(async () => (await done.locator('.score').textContent()) === '89.9 very high', 'the score in the row');
      await done.getByRole('button', { name: 'Compare back\\slash.png' }).click();
      assert.match(await page.locator('#compare-sizes').textContent(), / · saves \d+% · score 89\.9, very high$/);
      // A POSIX name keeps its backslash: it is no separator there.
      assert.equal(await page.locator('#compare-title').textContent(), 'back\\slash.png');
    }));

  test('shows disabled buttons as disabled in both themes, the main one too', (t) =>
    withPage(t, browser, async (page) => {
      await page.goto(zorv.url);
      await until(async () => (await rowNames(page)).length === NAMES.length, 'the rows');
      const looks = (selector) => page.locator(selector).evaluate((button) => {
        const style = getComputedStyle(button);
        return { disabled: button.disabled, background: style.backgroundColor, color: style.color, opacity: style.opacity };
      });
      const main = page.getByRole('button', { name: 'Compress selected' });
      for (const colorScheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme });
        const disabledMain = await looks('#compress-selected');
        const disabledOther = await looks('#restore-selected');
        await row(page, 'a-photo.png').getByRole('checkbox').check();
        await until(() => main.isEnabled(), 'the main button enabled');
        const enabledMain = await looks('#compress-selected');
        await row(page, 'a-photo.png').getByRole('checkbox').uncheck();
        await until(() => main.isDisabled(), 'the main button disabled');
        assert.deepEqual(disabledMain, disabledOther, `${colorScheme}: the main button looks as any disabled one`);
        assert.equal(disabledMain.disabled, true);
        assert.notEqual(disabledMain.background, enabledMain.background, colorScheme);
      }
    }));
});
