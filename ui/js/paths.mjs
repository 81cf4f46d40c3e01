// Reading the paths a person types, pastes or drops: one per line, quotes taken off, file:// URIs and a
// leading ~ turned into plain absolute paths.

const ABSOLUTE = /^(\/|[A-Za-z]:[\\/]|\\\\)/;

// A file:// URI's path, or null when it names another machine or is no file URI.
export function pathFromFileUri(uri) {
  let url;
  try {
    url = new URL(uri.trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'file:' || (url.hostname !== '' && url.hostname !== 'localhost')) return null;
  try {
    return decodeURIComponent(url.pathname);
  } catch {
    return null;
  }
}

// { paths, problems }: the absolute paths found in text, and a sentence for each line that is none.
export function parsePaths(text, home) {
  const paths = [];
  const problems = [];
  for (const raw of text.split(/\r?\n/)) {
    let line = raw.trim();
    if (line.length >= 2 && /^(["']).*\1$/.test(line)) line = line.slice(1, -1);
    if (line === '') continue;
    if (line.startsWith('file:')) {
      const path = pathFromFileUri(line);
      if (path) paths.push(path);
      else problems.push(`“${line}” is not a file on this computer.`);
      continue;
    }
    if (home && (line === '~' || line.startsWith('~/'))) line = home + line.slice(1);
    if (ABSOLUTE.test(line)) paths.push(line);
    else problems.push(`“${line}” is not a full path: start it with / (or ~ for your home folder).`);
  }
  return { paths, problems };
}

// The file:// entries of a text/uri-list (lines starting with # are comments).
export function pathsFromUriList(list) {
  return list
    .split(/\r?\n/)
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map(pathFromFileUri)
    .filter((path) => path !== null);
}
