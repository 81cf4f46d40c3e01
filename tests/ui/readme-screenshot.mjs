// Makes docs/screenshot.png for the README: real PNG, JPEG and GIF images compressed by the real tools.
// Run by hand after a visible change: node tests/ui/readme-screenshot.mjs (from the checkout's root).

import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, until } from './support/browser.mjs';
import { SOURCE_DIR, tempDir, Zorv } from './support/server.mjs';

const tools = join(tempDir(), 'tools');
execFileSync(join(SOURCE_DIR, 'tools/build-toolfolder.sh'), [tools], { stdio: 'ignore' });
const zorv = new Zorv({ toolDir: tools });
const convert = (...args) => execFileSync('convert', args);
const photos = join(zorv.images, 'Pictures', 'Holiday 2026');
const web = join(zorv.images, 'Projects', 'website', 'img');
mkdirSync(photos, { recursive: true });
mkdirSync(web, { recursive: true });
for (const [i, name] of ['beach', 'harbour', 'old-town', 'sunset-pier', 'market'].entries())
  convert('-seed', String(i + 11), '-size', '960x640', 'plasma:fractal', '-blur', '0x1.5', '-quality', '94', join(photos, `${name}.jpg`));
convert('-size', '800x500', 'gradient:#ffd27a-#e8517a', '-quality', '95', join(photos, 'evening-sky.jpg'));
for (const [i, name] of ['hero', 'team', 'pattern'].entries())
  convert('-seed', String(i + 21), '-size', '640x400', 'plasma:fractal', '-blur', '0x0.8', join(web, `${name}.png`));
convert('-size', '256x256', 'xc:white', '-fill', '#2358d6', '-draw', 'circle 128,128 128,20', join(web, 'logo.png'));
convert('-seed', '31', '-size', '240x160', 'plasma:fractal', '(', '-clone', '0', '-roll', '+30+10', ')', '-loop', '0',
  '-delay', '10', '-colors', '128', join(web, 'spinner.gif'));
await zorv.start();

const browser = await launchBrowser({ viewport: { width: 1360, height: 760 } });
try {
  const page = await browser.context.newPage();
  await page.goto(zorv.url);
  await page.getByLabel('Folder or file path').fill(`${photos}\n${web}`);
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await until(async () => (await page.locator('.row:not([hidden])').count()) === 11, 'the rows');
  await page.getByRole('button', { name: 'Compress all' }).click();
  await until(async () => (await page.locator('#batch-text').textContent()).startsWith('Finished'), 'the batch', 120_000);
  await page.locator('.row:not([hidden])').nth(1).getByRole('checkbox').check();
  await page.locator('.row:not([hidden])').nth(2).getByRole('checkbox').check();
  await page.locator('.message .icon-button').evaluateAll((buttons) => buttons.forEach((button) => button.click()));
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(SOURCE_DIR, 'docs/screenshot.png') });
} finally {
  await browser.close();
  await zorv.dispose();
}
