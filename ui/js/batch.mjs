// The batch of compressions under way: which images belong to it and how many finished or failed. A
// batch starts when images are queued while none is pending and lasts until the next one starts.

export class Batch {
  constructor() {
    this.pending = new Set();
    this.resolved = new Set();
    this.total = 0;
    this.succeeded = 0;
    this.failed = 0;
  }

  get finished() {
    return this.pending.size === 0;
  }

  get active() {
    return this.total > 0;
  }

  // Images queued by this page, or seen waiting or running on the server.
  join(ids) {
    if (this.finished) this.reset();
    for (const id of ids) {
      if (this.pending.has(id)) continue;
      this.pending.add(id);
      this.total += 1;
    }
  }

  // Feeds the channel's events; an image that starts without being queued here joins, unless its start
  // arrives after its result.
  observe(events) {
    for (const { kind, payload } of events) {
      const id = payload?.id;
      if (kind === 'COMPRESS_START') {
        if (!this.pending.has(id) && !this.resolved.has(id)) this.join([id]);
      } else if (kind === 'COMPRESS_SUCCESS' || kind === 'COMPRESS_FAILED') {
        if (!this.pending.delete(id)) continue;
        this.resolved.add(id);
        if (kind === 'COMPRESS_SUCCESS') this.succeeded += 1;
        else this.failed += 1;
      }
    }
  }

  // Images taken out of the queue by a restore or a removal leave the batch without a result.
  drop(ids) {
    for (const id of ids) {
      if (this.pending.delete(id)) this.total -= 1;
    }
  }

  // After a re-sync: pending images the server no longer runs or queues are dropped, those it does join.
  resync(activeIds, isDone) {
    for (const id of [...this.pending]) {
      if (activeIds.has(id)) continue;
      this.pending.delete(id);
      if (isDone(id)) this.succeeded += 1;
      else this.total -= 1;
    }
    if (activeIds.size > 0) this.join(activeIds);
  }

  reset() {
    this.pending.clear();
    this.resolved.clear();
    this.total = 0;
    this.succeeded = 0;
    this.failed = 0;
  }
}
