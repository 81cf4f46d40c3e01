// A sideways phone photo (EXIF Orientation 6) compressed with the real tools, once in its own format and
// once to lossy WebP in place: the compare view shows original and compressed the same way up, and the
// list's thumbnail is upright too. Chromium turns a JPEG by its EXIF, so the compressed JPEG must keep the
// EXIF and the WebP must have been turned upright when it was made.

/* global document -- the functions handed to evaluate run in the page */
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, row, until, withPage } from './support/browser.mjs';
import { Zorv } from './support/server.mjs';
import { ELSEWHERE, makeSidewaysJpeg, TOP_LEFT, UPRIGHT } from './support/sideways-jpeg.mjs';
import { realTools } from './support/tool-folder.mjs';

const CASES = [
  { name: 'kept.jpg', format: '' },
  { name: 'turned.jpg', format: 'webp_lossy' },
];

let zorv;
let browser;

before(async () => {
  zorv = new Zorv({ toolDir: realTools() });
  for (const { name } of CASES) makeSidewaysJpeg(join(zorv.images, name));
  await zorv.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zorv?.dispose();
});

// An image's natural size and the colours of its top-left and bottom-right corners, as the page draws it.
function looks(image) {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixel = (x, y) => [...context.getImageData(x, y, 1, 1).data.subarray(0, 3)];
  const inset = 4;
  return {
    width: image.naturalWidth,
    height: image.naturalHeight,
    topLeft: pixel(inset, inset),
    bottomRight: pixel(image.naturalWidth - 1 - inset, image.naturalHeight - 1 - inset),
  };
}

const loaded = (image) => image.complete && image.naturalWidth > 0;

function assertUpright(seen, what) {
  const near = (colour, expected) => colour.every((value, i) => Math.abs(value - expected[i]) <= 60);
  assert.deepEqual({ width: seen.width, height: seen.height }, UPRIGHT, `${what}: size`);
  assert.ok(near(seen.topLeft, TOP_LEFT), `${what}: top-left ${seen.topLeft}`);
  assert.ok(near(seen.bottomRight, ELSEWHERE), `${what}: bottom-right ${seen.bottomRight}`);
}

test('a sideways photo is shown upright before and after compression, kept as JPEG or made WebP', (t) =>
  withPage(t, browser, async (page) => {
    const ids = Object.fromEntries((await zorv.post('/include', { paths: [zorv.images] })).files
      .map(({ id, path }) => [path.split('/').pop(), id]));
    for (const { name, format } of CASES) {
      await zorv.post('/compress', { ids: [ids[name]], option: { outputDir: '', format } });
    }
    await until(async () => (await (await fetch(`${zorv.url}images`)).json()).files
      .every((image) => image.compressedSize !== undefined), 'the compressions', 60_000);

    await page.goto(zorv.url);
    for (const { name } of CASES) {
      const thumb = row(page, name).locator('.c-thumb img');
      await until(() => thumb.evaluate(loaded), `${name}'s thumbnail`);
      const thumbSize = await thumb.evaluate((image) => [image.naturalWidth, image.naturalHeight]);
      assert.ok(thumbSize[0] > thumbSize[1], `${name}'s thumbnail is ${thumbSize.join('x')}`);

      await row(page, name).getByRole('button', { name: `Compare ${name}` }).click();
      const original = page.locator('#img-original');
      const compressed = page.locator('#img-compressed');
      await until(async () => (await original.evaluate(loaded)) && compressed.evaluate(loaded),
        `${name} in the compare view`);
      assertUpright(await original.evaluate(looks), `${name}, original`);
      assertUpright(await compressed.evaluate(looks), `${name}, compressed`);
      await page.keyboard.press('Escape');
    }
  }));
