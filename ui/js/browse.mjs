// The folder browser: walks the machine's folders from the user's home (or, on Windows, from any drive)
// through GET /folders, and hands the chosen folder to whoever opened it (to add its images, or as the
// output folder, for which it can make a new folder too).

import { api } from './api.mjs';
import { childPath, crumbsOf } from './folder-path.mjs';
import { plural } from './format.mjs';

export class FolderBrowser {
  constructor(dialog, messages) {
    this.dialog = dialog;
    this.messages = messages;
    this.crumbs = dialog.querySelector('#browse-crumbs');
    this.drives = dialog.querySelector('#browse-drives');
    this.list = dialog.querySelector('#browse-list');
    this.info = dialog.querySelector('#browse-info');
    this.hidden = dialog.querySelector('#browse-hidden');
    this.choose = dialog.querySelector('#browse-choose');
    this.newButton = dialog.querySelector('#browse-new');
    this.newRow = dialog.querySelector('#browse-new-row');
    this.newName = dialog.querySelector('#browse-new-name');
    this.current = null;
    this.resolve = null;
    this.choose.addEventListener('click', () => this.finish(this.current?.path ?? null));
    dialog.querySelector('#browse-up').addEventListener('click', () => {
      if (this.current?.parent) this.go(this.current.parent);
    });
    dialog.querySelector('#browse-home').addEventListener('click', () => this.go(this.current?.home ?? ''));
    this.hidden.addEventListener('change', () => this.render());
    dialog.addEventListener('close', () => this.finish(null));
    this.list.addEventListener('keydown', (event) => this.onKey(event));
    this.newButton.addEventListener('click', () => this.askNewName(true));
    dialog.querySelector('#browse-new-cancel').addEventListener('click', () => this.askNewName(false));
    dialog.querySelector('#browse-new-make').addEventListener('click', () => this.makeFolder());
    // Enter makes the folder; in the dialog's form it would close the dialog.
    this.newName.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.makeFolder();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        this.askNewName(false);
      }
    });
  }

  // Resolves with the chosen folder's path, or null when the person cancels. With canMake, the person may
  // make a new folder in the one shown.
  open({ title, action, start, canMake = false }) {
    this.dialog.querySelector('#browse-title').textContent = title;
    this.choose.textContent = action;
    this.newButton.hidden = !canMake;
    this.askNewName(false);
    this.dialog.showModal();
    this.goNear(start || '');
    return new Promise((resolve) => {
      this.resolve = resolve;
    });
  }

  // Shows the deepest folder of path that exists (an output folder may be one still to be made), else
  // the home folder.
  async goNear(path) {
    const candidates = path === '' ? [] : crumbsOf(path).map((crumb) => crumb.path).reverse();
    for (const candidate of [...candidates, '']) {
      if (await this.go(candidate)) return;
    }
  }

  askNewName(asking) {
    this.newRow.hidden = !asking;
    this.newButton.setAttribute('aria-expanded', String(asking));
    if (asking) {
      this.newName.value = '';
      this.newName.focus();
    } else if (this.dialog.contains(document.activeElement) && document.activeElement.closest('#browse-new-row')) {
      this.newButton.focus();
    }
  }

  async makeFolder() {
    const name = this.newName.value.trim();
    if (!this.current) return;
    if (name === '') {
      this.info.textContent = 'Type the new folder’s name first.';
      this.newName.focus();
      return;
    }
    try {
      const made = await api.makeFolder(childPath(this.current.path, name));
      this.askNewName(false);
      await this.go(made);
    } catch (error) {
      this.info.textContent = `Could not make “${name}”: ${error.message}`;
      this.newName.focus();
    }
  }

  finish(path) {
    const resolve = this.resolve;
    this.resolve = null;
    if (this.dialog.open) this.dialog.close();
    resolve?.(path);
  }

  // True when the folder could be read and is shown.
  async go(path) {
    this.info.textContent = 'Reading…';
    try {
      this.current = await api.folders(path);
      this.render();
      this.list.querySelector('button')?.focus();
      return true;
    } catch (error) {
      this.info.textContent = error.message;
      return false;
    }
  }

  render() {
    const { path, folders, images, drives } = this.current;
    const shown = this.hidden.checked ? folders : folders.filter((name) => !name.startsWith('.'));
    this.list.replaceChildren(
      ...shown.map((name) => {
        const item = document.createElement('li');
        const open = document.createElement('button');
        open.type = 'button';
        open.className = 'folder';
        open.textContent = name;
        open.addEventListener('click', () => this.go(childPath(path, name)));
        item.append(open);
        return item;
      }),
    );
    this.renderCrumbs(path);
    this.renderDrives(drives ?? [], crumbsOf(path)[0].path);
    const hidden = folders.length - shown.length;
    const sub = shown.length === 0 ? 'no subfolders' : plural(shown.length, 'subfolder');
    const more = hidden > 0 ? ` (${hidden} hidden)` : '';
    this.info.textContent = `${plural(images, 'image')} directly in this folder, ${sub}${more}.`;
    this.choose.disabled = false;
  }

  renderCrumbs(path) {
    const crumbs = crumbsOf(path);
    this.crumbs.replaceChildren(
      ...crumbs.map((crumb, i) => {
        const item = document.createElement('button');
        item.type = 'button';
        item.className = 'crumb';
        item.textContent = crumb.name;
        if (i === crumbs.length - 1) item.setAttribute('aria-current', 'location');
        item.addEventListener('click', () => this.go(crumb.path));
        return item;
      }),
    );
  }

  // The drives to start from, the current one marked; none but on Windows.
  renderDrives(drives, root) {
    this.drives.hidden = drives.length === 0;
    this.drives.replaceChildren(
      ...drives.map((drive) => {
        const item = document.createElement('button');
        item.type = 'button';
        item.className = 'crumb';
        item.textContent = drive;
        if (drive.toUpperCase() === root.toUpperCase()) item.setAttribute('aria-current', 'true');
        item.addEventListener('click', () => this.go(drive));
        return item;
      }),
    );
  }

  // Up and down move between the folders; Backspace goes to the parent.
  onKey(event) {
    const buttons = [...this.list.querySelectorAll('button')];
    const at = buttons.indexOf(document.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      const next = at + (event.key === 'ArrowDown' ? 1 : -1);
      buttons[Math.max(0, Math.min(buttons.length - 1, next))]?.focus();
    } else if (event.key === 'Backspace' && this.current?.parent) {
      this.go(this.current.parent);
    } else {
      return;
    }
    event.preventDefault();
  }
}
