// A real tool folder: the one named by ZORV_TOOLS, or one built here from Debian's programs and this
// project's own.

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { SOURCE_DIR, tempDir } from './server.mjs';

export function realTools() {
  if (process.env.ZORV_TOOLS) return process.env.ZORV_TOOLS;
  const dir = join(tempDir(), 'tools');
  execFileSync(join(SOURCE_DIR, 'tools/build-toolfolder.sh'), [dir], { stdio: 'ignore' });
  return dir;
}
