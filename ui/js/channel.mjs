// The live event channel: a WebSocket to /ws that reconnects with growing, jittered delays, checks
// that the server still answers with the keep-alive ".", and hands events over in one batch per
// animation frame, so a burst of thousands of events costs one repaint.

const FIRST_DELAY_MS = 500;
const MAX_DELAY_MS = 10_000;
const PING_EVERY_MS = 20_000;
const PONG_WITHIN_MS = 10_000;

export class EventChannel {
  // handlers: onEvents(events), onOnline(), onOffline(retryAt) — retryAt is a time in ms (Date.now()).
  constructor(url, handlers) {
    this.url = url;
    this.handlers = handlers;
    this.socket = null;
    this.failures = 0;
    this.pending = [];
    this.flushScheduled = false;
    this.retryTimer = 0;
    this.pingTimer = 0;
    this.pongTimer = 0;
    this.held = false;
  }

  connect() {
    clearTimeout(this.retryTimer);
    this.drop();
    const socket = new WebSocket(this.url);
    this.socket = socket;
    socket.onopen = () => {
      this.failures = 0;
      this.schedulePing();
      this.handlers.onOnline();
    };
    socket.onmessage = (message) => this.receive(message.data);
    socket.onclose = () => this.lost(socket);
  }

  // Events are kept, not handed over, while the page re-reads the server's state.
  hold(held) {
    this.held = held;
    if (!held) this.scheduleFlush();
  }

  retryNow() {
    this.connect();
  }

  receive(text) {
    if (text === '.') {
      clearTimeout(this.pongTimer);
      return;
    }
    try {
      this.pending.push(JSON.parse(text));
    } catch {
      return;
    }
    this.scheduleFlush();
  }

  scheduleFlush() {
    if (this.flushScheduled || this.held || this.pending.length === 0) return;
    this.flushScheduled = true;
    const flush = () => {
      this.flushScheduled = false;
      if (this.held) return;
      const events = this.pending;
      this.pending = [];
      this.handlers.onEvents(events);
    };
    // A hidden page gets no animation frames; it still keeps up, a few times a second.
    if (document.hidden) setTimeout(flush, 250);
    else requestAnimationFrame(flush);
  }

  schedulePing() {
    clearTimeout(this.pingTimer);
    this.pingTimer = setTimeout(() => {
      if (this.socket?.readyState !== WebSocket.OPEN) return;
      this.socket.send('.');
      this.pongTimer = setTimeout(() => this.lost(this.socket), PONG_WITHIN_MS);
      this.schedulePing();
    }, PING_EVERY_MS);
  }

  lost(socket) {
    if (socket !== this.socket) return;
    this.drop();
    this.failures += 1;
    const backoff = Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** (this.failures - 1));
    const delay = backoff * (0.75 + Math.random() * 0.5);
    this.retryTimer = setTimeout(() => this.connect(), delay);
    this.handlers.onOffline(Date.now() + delay);
  }

  drop() {
    clearTimeout(this.pingTimer);
    clearTimeout(this.pongTimer);
    if (!this.socket) return;
    const socket = this.socket;
    this.socket = null;
    socket.onopen = socket.onmessage = socket.onclose = null;
    if (socket.readyState === WebSocket.OPEN || socket.readyState === WebSocket.CONNECTING) socket.close();
  }
}
