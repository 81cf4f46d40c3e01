// Short messages in the corner: information fades after a while, problems stay until dismissed. Both
// are announced to screen readers (problems at once, information politely).

const INFO_MS = 6000;

export class Messages {
  constructor(container) {
    this.container = container;
    this.polite = this.region('status');
    this.assertive = this.region('alert');
  }

  region(role) {
    const region = document.createElement('div');
    region.setAttribute('role', role);
    region.className = 'message-region';
    this.container.append(region);
    return region;
  }

  info(text) {
    this.show(text, 'info', this.polite);
  }

  problem(text) {
    this.show(text, 'problem', this.assertive);
  }

  show(text, kind, region) {
    const message = document.createElement('div');
    message.className = `message ${kind}`;
    const body = document.createElement('p');
    body.textContent = text;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'icon-button';
    close.setAttribute('aria-label', 'Dismiss');
    close.textContent = '✕';
    close.addEventListener('click', () => message.remove());
    message.append(body, close);
    region.append(message);
    while (region.childElementCount > 4) region.firstElementChild.remove();
    if (kind === 'info') setTimeout(() => message.remove(), INFO_MS);
  }
}
