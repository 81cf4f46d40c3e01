// Keeps the page's store in step with the server: reads the list and the queue, applies the channel's
// events between readings, and reads again whenever the channel comes back after a loss. While the
// server cannot be reached, the banner says so and counts down to the next try.

import { api, OfflineError } from './api.mjs';
import { EventChannel } from './channel.mjs';
import { coalesced } from './coalesce.mjs';
import { endOf } from './outcome.mjs';
import { State } from './store.mjs';

const IDLE = { running: [], waiting: [] };

export class ServerState {
  // hooks: onEvents(changedRecords) after events were applied; onChange() after any change; onConnected()
  // whenever the channel connects, the first time and after a loss.
  constructor({ store, batch, messages, banner }, hooks) {
    this.store = store;
    this.batch = batch;
    this.messages = messages;
    this.banner = banner;
    this.hooks = hooks;
    // Re-reads the list and the queue; events that arrive meanwhile are applied after it. A call while one
    // runs makes it read once more.
    this.sync = coalesced(async () => {
      this.channel.hold(true);
      try {
        await this.read();
      } finally {
        this.channel.hold(false);
      }
    });
    this.listRead = false;
    this.firstConnection = true;
    this.firstSync = null;
    this.channel = new EventChannel(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`, {
      onEvents: (events) => {
        const changed = store.applyEvents(events);
        const running = !batch.finished;
        batch.observe(events);
        hooks.onEvents(changed);
        hooks.onChange();
        if (running && batch.finished) this.knowOutputs(store.records);
      },
      onOnline: () => this.online(),
      onOffline: (retryAt) => banner.show(retryAt),
    });
    banner.onRetry(() => this.channel.retryNow());
  }

  // The listing tells what the events do not: where outputs went that are not their images. It is read
  // again when any of the records was compressed into an output it does not know yet.
  knowOutputs(records) {
    return records.some((record) => record.state === State.Done && record.outputPath === null) ? this.sync() : Promise.resolve();
  }

  // The list is read at once, while the channel connects, so the first rows come quickly.
  start() {
    this.firstSync = this.sync();
    this.channel.connect();
  }

  online() {
    this.banner.hide();
    this.hooks.onConnected();
    if (!this.firstConnection) {
      this.sync();
      return;
    }
    this.firstConnection = false;
    this.firstSync.then(() => this.checkFirstSync());
  }

  // Events of compressions that ended between the first reading and the connection would be lost: when
  // something was or is under way, the list is read again.
  async checkFirstSync() {
    if (!this.listRead) return this.sync();
    const busy = this.store.records.some((record) => record.state === State.Waiting || record.state === State.Running);
    const activity = await this.activity().catch(() => IDLE);
    if (busy || activity.running.length > 0 || activity.waiting.length > 0) this.sync();
  }

  async read() {
    try {
      const [files, activity] = await Promise.all([this.listRead ? api.images() : this.firstList(), this.activity()]);
      this.store.replaceAll(files, activity);
      this.listRead = true;
      const active = new Set([...activity.running, ...activity.waiting]);
      this.batch.resync(active, (id) => endOf(this.store.get(id)));
      this.hooks.onChange();
    } catch (error) {
      if (!(error instanceof OfflineError)) this.messages.problem(`Could not read the image list: ${error.message}`);
    }
  }

  // The first reading shows its first rows while the rest arrives, when they are the rows the list starts
  // with anyway (in the server's order, unfiltered).
  firstList() {
    const { store } = this;
    const early = store.sortKey === 'path' && !store.descending && store.filter === '';
    return api.imagesAsTheyCome((files) => {
      if (early && !this.listRead) store.replaceAll(files);
    }, 100);
  }

  async activity() {
    try {
      return await api.queue();
    } catch (error) {
      if (error instanceof OfflineError) throw error;
      return IDLE;
    }
  }
}

// The banner shown while the server cannot be reached.
export class OfflineBanner {
  constructor(element, text, retryButton, messages) {
    this.element = element;
    this.text = text;
    this.retryButton = retryButton;
    this.messages = messages;
    this.timer = 0;
    this.shown = false;
  }

  onRetry(fn) {
    this.retryButton.addEventListener('click', fn);
  }

  show(retryAt) {
    clearInterval(this.timer);
    const tell = () => {
      const seconds = Math.max(0, Math.ceil((retryAt - Date.now()) / 1000));
      this.text.textContent = `Can’t reach zorv. ${seconds > 0 ? `Retrying in ${seconds} s…` : 'Retrying…'}`;
    };
    tell();
    this.element.hidden = false;
    this.shown = true;
    this.timer = setInterval(tell, 1000);
  }

  hide() {
    clearInterval(this.timer);
    if (this.shown) this.messages.info('Connected to zorv again.');
    this.shown = false;
    this.element.hidden = true;
  }
}
