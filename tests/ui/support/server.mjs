// The built zorv binary for browser tests: a free port, temporary image, cache and tool folders, and
// fake compressors that write small valid images (or fail on purpose) so tests run in moments.

import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync, chmodSync, copyFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';

export const SOURCE_DIR = fileURLToPath(new URL('../../..', import.meta.url));
export const BINARY = process.env.ZORV_BINARY ?? join(SOURCE_DIR, 'build/release/src/zorv');

export function tempDir(prefix = 'zorv-ui-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Images made with ImageMagick: noise, so that a real compressor has work to do.
export function makeImage(path, size = '64x48', seed = 1) {
  mkdirSync(resolve(path, '..'), { recursive: true });
  execFileSync('convert', ['-seed', String(seed), '-size', size, 'plasma:fractal', path]);
}

// Each fake tool waits while the file "hold" exists in its folder, then writes its input in four
// colours, the same picture and much smaller, as its output. An input whose name holds "larger" comes out
// unchanged (not smaller); one whose name holds "broken" makes the tool fail.
export function writeFakeTools(dir) {
  mkdirSync(dir, { recursive: true });
  const prelude = (input, output) => `#!/bin/sh
tools=$(dirname "$0")
while [ -e "$tools/hold" ]; do sleep 0.05; done
in=${input}
out=${output}
case "$in" in *broken*) echo "cannot read $in" >&2; exit 1;; esac
shrink() { case "$in" in *larger*) cat "$in";; *) convert "$in[0]" -strip -colors 4 -quality 5 "$1:-";; esac; }
`;
  const tools = {
    'pngquant-mod': prelude('"$1"', '"${2#--output=}"') + 'shrink png > "$out"\n',
    advpng: '#!/bin/sh\nexit 0\n',
    advdef: '#!/bin/sh\nexit 0\n',
    'cjpeg-mod': prelude('"$8"', '') + 'shrink jpg\n',
    gifsicle: prelude('"$5"', '"$4"') + 'shrink gif > "$out"\n',
  };
  const webp = `#!/bin/sh
tools=$(dirname "$0")
while [ -e "$tools/hold" ]; do sleep 0.05; done
while [ $# -gt 0 ]; do case "$1" in -o) out=$2; shift;; --) in=$2; break;; esac; shift; done
convert "$in[0]" -strip -colors 4 png:"$out"
`;
  tools.cwebp = webp;
  tools.gif2webp = webp;
  for (const [name, body] of Object.entries(tools)) {
    writeFileSync(join(dir, name), body);
    chmodSync(join(dir, name), 0o755);
  }
  return dir;
}

// One zorv process. start() waits until it answers; stop() kills it; start() again reuses the port.
export class Zorv {
  constructor({ toolDir, port } = {}) {
    this.root = tempDir();
    this.images = join(this.root, 'images');
    this.cache = join(this.root, 'cache');
    this.toolDir = toolDir ?? writeFakeTools(join(this.root, 'tools'));
    mkdirSync(this.images, { recursive: true });
    this.port = port;
    this.process = null;
    this.output = '';
  }

  get url() {
    return `http://localhost:${this.port}/`;
  }

  // While held, fake tools wait before writing their output.
  hold(on) {
    const file = join(this.toolDir, 'hold');
    if (on) writeFileSync(file, '');
    else rmSync(file, { force: true });
  }

  async start() {
    this.port ??= await freePort();
    this.process = spawn(BINARY, ['-port', String(this.port), '-binDir', this.toolDir, '-cacheDir', this.cache], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.process.stdout.on('data', (chunk) => {
      this.output += chunk;
    });
    this.process.stderr.on('data', (chunk) => {
      this.output += chunk;
    });
    for (let i = 0; i < 200; i += 1) {
      try {
        if ((await fetch(`${this.url}info`)).ok) return this;
      } catch {
        // Not listening yet.
      }
      await new Promise((done) => setTimeout(done, 25));
    }
    throw new Error(`zorv did not start:\n${this.output}`);
  }

  async stop() {
    if (!this.process) return;
    const ended = once(this.process, 'exit');
    this.process.kill('SIGKILL');
    await ended;
    this.process = null;
  }

  async post(path, body) {
    const response = await fetch(`${this.url}${path.slice(1)}`, { method: 'POST', body: JSON.stringify(body) });
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    return response.json();
  }

  async dispose() {
    await this.stop();
    rmSync(this.root, { recursive: true, force: true });
  }
}

export function copyInto(file, dir) {
  mkdirSync(dir, { recursive: true });
  copyFileSync(file, join(dir, file.split('/').pop()));
}
