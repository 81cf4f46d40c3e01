// The batch of compressions under way: which images belong to it and how each ended (compressed, already
// small, kept as it was for another reason, or failed). A batch starts when images are queued while none
// is pending and lasts until the next one starts.

import { endOfFailure } from './outcome.mjs';
import { formatCount } from './format.mjs';

const ENDS = ['compressed', 'small', 'kept', 'failed'];

export class Batch {
  constructor() {
    this.pending = new Set();
    this.resolved = new Set();
    this.total = 0;
    this.ended = Object.fromEntries(ENDS.map((end) => [end, 0]));
  }

  get finished() {
    return this.pending.size === 0;
  }

  get active() {
    return this.total > 0;
  }

  get done() {
    return ENDS.reduce((sum, end) => sum + this.ended[end], 0);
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
      } else if (kind === 'COMPRESS_SUCCESS') {
        this.resolve(id, 'compressed');
      } else if (kind === 'COMPRESS_FAILED') {
        this.resolve(id, endOfFailure(payload));
      }
    }
  }

  resolve(id, end) {
    if (!this.pending.delete(id)) return;
    this.resolved.add(id);
    this.ended[end] += 1;
  }

  // Images taken out of the queue by a restore or a removal leave the batch without a result.
  drop(ids) {
    for (const id of ids) {
      if (this.pending.delete(id)) this.total -= 1;
    }
  }

  // After a re-sync: pending images the server no longer runs or queues end as the listing says (endOf(id)
  // gives one of the ends, or null when nothing came of it), those it does join.
  resync(activeIds, endOf) {
    for (const id of [...this.pending]) {
      if (activeIds.has(id)) continue;
      const end = endOf(id);
      if (end) {
        this.resolve(id, end);
      } else {
        this.pending.delete(id);
        this.total -= 1;
      }
    }
    if (activeIds.size > 0) this.join(activeIds);
  }

  // "3 of 5 done, 1 already small" while it runs; "Finished: 3 of 5 compressed, 1 already small, 1 failed."
  // at the end.
  text() {
    const { compressed, small, kept, failed } = this.ended;
    const parts = [];
    if (small > 0) parts.push(`${formatCount(small)} already small`);
    if (kept > 0) parts.push(`${formatCount(kept)} kept as ${kept === 1 ? 'it was' : 'they were'}`);
    if (failed > 0) parts.push(`${formatCount(failed)} failed`);
    const rest = parts.map((part) => `, ${part}`).join('');
    return this.finished ? `Finished: ${formatCount(compressed)} of ${formatCount(this.total)} compressed${rest}.`
      : `${formatCount(this.done)} of ${formatCount(this.total)} done${rest}`;
  }

  reset() {
    this.pending.clear();
    this.resolved.clear();
    this.total = 0;
    for (const end of ENDS) this.ended[end] = 0;
  }
}
