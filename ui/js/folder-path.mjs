// Paths as the server writes them: POSIX ("/home/u") or Windows ("C:\Users\u", "\\server\share\x"). The
// path itself says which: one that starts with "/" is a POSIX path, where "\" is a character like any
// other; any other is a Windows path, which takes "/" as a separator too.

const isPosix = (path) => path.startsWith('/');

// The root of a folder's path, the separator below it, and the rest.
function split(path) {
  const drive = /^[A-Za-z]:\\/.exec(path);
  if (drive) return { root: drive[0], sep: '\\', rest: path.slice(drive[0].length) };
  const share = /^\\\\[^\\]+\\[^\\]+/.exec(path);
  if (share) return { root: share[0], sep: '\\', rest: path.slice(share[0].length) };
  return { root: '/', sep: '/', rest: path };
}

function under(root, sep, parts) {
  if (parts.length === 0) return root;
  return root.endsWith(sep) ? root + parts.join(sep) : root + sep + parts.join(sep);
}

// The folders from the path's root down to the path itself: [{ name, path }].
export function crumbsOf(path) {
  const { root, sep, rest } = split(path);
  const parts = rest.split(sep).filter(Boolean);
  return [{ name: root, path: root }, ...parts.map((name, i) => ({ name, path: under(root, sep, parts.slice(0, i + 1)) }))];
}

// The path of the subfolder `name` of `folder`.
export function childPath(folder, name) {
  const { sep } = split(folder);
  return folder.endsWith(sep) ? folder + name : folder + sep + name;
}

// "/a/b/c.png" -> { name: "c.png", folder: "/a/b" }; "C:\c.png" -> { name: "c.png", folder: "C:\" }.
export function splitPath(path) {
  const cut = isPosix(path) ? path.lastIndexOf('/') : Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return { name: path, folder: '' };
  const folder = path.slice(0, cut);
  // A root keeps its separator: "/", "C:\".
  return { name: path.slice(cut + 1), folder: folder === '' || /^[A-Za-z]:$/.test(folder) ? path.slice(0, cut + 1) : folder };
}

// The folder a file lies in, as written in its path; Windows folders compare without regard to letter case.
export function folderKey(path) {
  const { folder } = splitPath(path);
  return isPosix(path) ? folder : folder.replace(/\//g, '\\').toLowerCase();
}
