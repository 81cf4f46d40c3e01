// Debian's Chromium, headless, driven by playwright-core: a fresh profile per launch, no network but
// the loopback server, and a screenshot of the page under build/ui-artifacts/ when a test fails.

import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { SOURCE_DIR, tempDir } from './server.mjs';

export const ARTIFACTS = process.env.ZORV_UI_ARTIFACTS ?? join(SOURCE_DIR, 'build/ui-artifacts');

const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser(options = {}) {
  const profile = tempDir('zorv-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ZORV_CHROMIUM ?? '/usr/bin/chromium',
    args: ARGS,
    viewport: { width: 1280, height: 800 },
    ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Runs body(page) on a new page; when it throws, keeps a screenshot named after the test, then rethrows.
export async function withPage(t, browser, body) {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  try {
    await body(page);
    if (problems.length > 0) throw new Error(`errors in the page: ${problems.join('; ')}`);
  } catch (error) {
    mkdirSync(ARTIFACTS, { recursive: true });
    const name = t.fullName?.replace(/[^A-Za-z0-9]+/g, '-') ?? t.name.replace(/[^A-Za-z0-9]+/g, '-');
    await page.screenshot({ path: join(ARTIFACTS, `${name}.png`), fullPage: true }).catch(() => {});
    throw error;
  } finally {
    await page.close();
  }
}

// The row showing the image named name.
export function row(page, name) {
  const exactly = new RegExp(`^${name.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}$`);
  return page.locator('.row:not([hidden])', { has: page.locator('.name', { hasText: exactly }) });
}

// Polls check() until it returns a truthy value (then returns it) or fails after timeout with what it
// last saw, for page states reached asynchronously.
export async function until(check, what, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last && !(Array.isArray(last) && last.length === 0)) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last saw ${JSON.stringify(last)}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// The text of every shown row's name, in screen order.
export async function rowNames(page) {
  return page.$$eval('.row:not([hidden])', (rows) =>
    rows
      .map((row) => ({ top: row.getBoundingClientRect().top, name: row.querySelector('.name').textContent }))
      .sort((a, b) => a.top - b.top)
      .map((entry) => entry.name),
  );
}

export async function totals(page) {
  return page.$$eval('[data-total]', (cells) => Object.fromEntries(cells.map((c) => [c.dataset.total, c.textContent])));
}

export async function messagesText(page) {
  return page.$$eval('.message p', (items) => items.map((item) => item.textContent).join('\n'));
}
