// Adding images: the path field, the folder browser's "Add this folder" and dropped folders all end in
// POST /include. While the server walks a large tree the page says so; afterwards it says what was
// added, or, when nothing was, why (no such path, not an image, nothing new).

import { api, ApiError } from './api.mjs';
import { plural } from './format.mjs';
import { parsePaths, pathsFromUriList } from './paths.mjs';

const IMAGE_NAME = /\.(png|jpe?g|gif)$/i;

export class Adder {
  // context: { store, messages, home(), onAdded(records) }
  constructor(form, context) {
    this.form = form;
    this.context = context;
    this.field = form.querySelector('#path-input');
    this.button = form.querySelector('#add-button');
    this.working = form.querySelector('#add-working');
    this.busy = false;
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.addTyped();
    });
    // Enter adds; Shift+Enter starts another line.
    this.field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        this.addTyped();
      }
    });
  }

  async addTyped() {
    const { paths, problems } = parsePaths(this.field.value, this.context.home());
    for (const problem of problems) this.context.messages.problem(problem);
    if (paths.length === 0) {
      if (problems.length === 0) this.context.messages.problem('Type the path of a folder or an image first.');
      this.field.focus();
      return;
    }
    if (await this.add(paths)) this.field.value = '';
  }

  // A drop hands over file:// URIs where the browser gives them; other drops cannot name paths.
  addDropped(dataTransfer) {
    const paths = pathsFromUriList(dataTransfer.getData('text/uri-list') || '');
    if (paths.length > 0) return this.add(paths);
    this.context.messages.problem(
      'This browser does not tell the page where dropped files are. Type or paste the path into “Folder or file path” instead.',
    );
    return Promise.resolve(false);
  }

  // True when the call went through (whether or not it found new images).
  async add(paths) {
    if (this.busy) {
      this.context.messages.problem('Still adding the previous paths; try again when they are in.');
      return false;
    }
    this.setBusy(paths);
    try {
      const files = await api.include(paths);
      const added = this.context.store.add(files);
      if (added.length > 0) {
        this.context.messages.info(`Added ${plural(added.length, 'image')}.`);
        this.context.onAdded(added);
      } else {
        await this.explainNothing(paths);
      }
      return true;
    } catch (error) {
      this.context.messages.problem(`Could not add: ${error.message}`);
      return false;
    } finally {
      this.setBusy(null);
    }
  }

  setBusy(paths) {
    this.busy = paths !== null;
    this.button.disabled = this.busy;
    this.form.setAttribute('aria-busy', String(this.busy));
    clearInterval(this.timer);
    if (!this.busy) {
      this.working.textContent = '';
      return;
    }
    const started = Date.now();
    const where = paths.length === 1 ? `“${paths[0]}”` : plural(paths.length, 'path');
    const tell = () => {
      const seconds = Math.floor((Date.now() - started) / 1000);
      this.working.textContent = `Looking for images in ${where}…${seconds >= 1 ? ` ${seconds} s` : ''}`;
    };
    tell();
    this.timer = setInterval(tell, 1000);
  }

  async explainNothing(paths) {
    for (const path of paths) this.context.messages.problem(await this.whyNothing(path));
  }

  async whyNothing(path) {
    const { store } = this.context;
    try {
      await api.folders(path);
    } catch (error) {
      if (!(error instanceof ApiError)) return `Nothing added from “${path}”: ${error.message}`;
      if (error.status === 404) return `“${path}” does not exist (${error.message}).`;
      // No folder: a file, then.
      if (!IMAGE_NAME.test(path)) return `“${path}” is not a PNG, JPEG or GIF image.`;
      if (store.records.some((record) => record.path === path)) return `“${path}” is already in the list.`;
      return `Nothing added from “${path}”: ${error.message}`;
    }
    const prefix = path.endsWith('/') ? path : `${path}/`;
    if (store.records.some((record) => record.path.startsWith(prefix)))
      return `No new images in “${path}”: the ones there are already in the list.`;
    return `No PNG, JPEG or GIF images in “${path}” or its subfolders.`;
  }
}
