// The menu of a row's actions, for a list too narrow for the row's buttons: one popup for the whole list,
// opened under the row's menu button. ↑ ↓ Home End move between its items, Enter or a click acts, Esc,
// Tab and a click elsewhere close it; the focus then goes back to the button.

export class RowMenu {
  // items: [{ action, label }]; onAction(action, record) when one is chosen.
  constructor(element, { items, onAction }) {
    this.element = element;
    this.onAction = onAction;
    this.anchor = null;
    this.record = null;
    this.items = items.map(({ action, label }) => {
      const item = document.createElement('button');
      item.type = 'button';
      item.setAttribute('role', 'menuitem');
      item.tabIndex = -1;
      item.dataset.action = action;
      item.textContent = label;
      return item;
    });
    element.append(...this.items);
    element.addEventListener('click', (event) => {
      const item = event.target.closest('[role="menuitem"]');
      if (item && !item.disabled) this.choose(item.dataset.action);
    });
    element.addEventListener('keydown', (event) => this.onKey(event));
    element.addEventListener('toggle', (event) => {
      if (event.newState === 'closed') this.closed();
    });
  }

  get open() {
    return this.element.matches(':popover-open');
  }

  // Opens under anchor for record; enabled(action) says which items may be chosen.
  show(anchor, record, enabled) {
    if (this.open) this.element.hidePopover();
    this.anchor = anchor;
    this.record = record;
    for (const item of this.items) item.disabled = !enabled(item.dataset.action);
    this.element.setAttribute('aria-label', anchor.getAttribute('aria-label') ?? '');
    anchor.setAttribute('aria-expanded', 'true');
    this.element.showPopover();
    this.place(anchor.getBoundingClientRect());
    this.enabledItems()[0]?.focus();
  }

  close() {
    if (this.open) this.element.hidePopover();
  }

  // Keeps the menu under its button while the list scrolls, or closes it once stillThere(anchor, record)
  // says the button no longer stands for the record in view.
  follow(stillThere) {
    if (!this.open) return;
    if (stillThere(this.anchor, this.record)) this.place(this.anchor.getBoundingClientRect());
    else this.close();
  }

  // Right-aligned under the button, or over it when there is no room below.
  place(box) {
    const { offsetWidth: width, offsetHeight: height } = this.element;
    const below = box.bottom + 4;
    const top = below + height <= window.innerHeight ? below : Math.max(4, box.top - 4 - height);
    this.element.style.left = `${Math.max(4, box.right - width)}px`;
    this.element.style.top = `${top}px`;
  }

  enabledItems() {
    return this.items.filter((item) => !item.disabled);
  }

  choose(action) {
    const { record } = this;
    this.close();
    this.onAction(action, record);
  }

  closed() {
    const { anchor } = this;
    this.anchor = null;
    this.record = null;
    anchor?.setAttribute('aria-expanded', 'false');
    // Closed from inside (a key, an item): the focus goes back where it came from.
    if (anchor?.isConnected && (this.element.contains(document.activeElement) || document.activeElement === document.body)) {
      anchor.focus();
    }
  }

  onKey(event) {
    const items = this.enabledItems();
    const at = items.indexOf(document.activeElement);
    const moves = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 };
    if (event.key in moves) {
      items[(moves[event.key] + items.length) % items.length]?.focus();
    } else if (event.key === 'Tab') {
      this.close();
    } else {
      return;
    }
    event.preventDefault();
  }
}
