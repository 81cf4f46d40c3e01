// The server's HTTP interface, same origin. Every call resolves with the decoded answer or rejects with
// an ApiError carrying the server's own text, or with an OfflineError when the server cannot be reached.

export class ApiError extends Error {
  constructor(status, text) {
    super(text || `the server answered ${status}`);
    this.status = status;
  }
}

export class OfflineError extends Error {
  constructor() {
    super('zorv cannot be reached');
  }
}

async function send(method, path, body) {
  let response;
  try {
    response = await fetch(path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
    });
  } catch {
    throw new OfflineError();
  }
  if (!response.ok) throw new ApiError(response.status, (await response.text()).trim());
  return response;
}

async function call(method, path, body) {
  return (await send(method, path, body)).json();
}

// The first count images of a listing's text as far as it arrived, or null while fewer are in. In JSON
// text the sequence },{" only ever separates two objects: inside a string the quote would be escaped.
export function firstImages(text, count) {
  let end = text.indexOf('[{');
  for (let i = 0; i < count && end >= 0; i += 1) end = text.indexOf('},{"', end + 1);
  if (end < 0) return null;
  try {
    return JSON.parse(`${text.slice(0, end + 1)}]}`).files;
  } catch {
    return null;
  }
}

// GET /images read as it arrives: onFirst gets the first images as soon as they are in, so a long list
// shows its first rows long before the rest has come.
async function imagesAsTheyCome(onFirst, count) {
  const response = await send('GET', '/images');
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  let first = null;
  for (;;) {
    let chunk;
    try {
      chunk = await reader.read();
    } catch {
      throw new OfflineError();
    }
    if (chunk.done) break;
    text += decoder.decode(chunk.value, { stream: true });
    if (first === null && (first = firstImages(text, count)) !== null) {
      onFirst(first);
      // Lets the first rows reach the screen before the rest is read.
      await new Promise((done) => requestAnimationFrame(done));
    }
  }
  text += decoder.decode();
  return JSON.parse(text).files;
}

export const api = {
  images: () => call('GET', '/images').then((answer) => answer.files),
  imagesAsTheyCome,
  queue: () => call('GET', '/queue'),
  include: (paths) => call('POST', '/include', { paths }).then((answer) => answer.files),
  compress: (ids, option) => call('POST', '/compress', { ids, option }),
  restore: (ids) => call('POST', '/restore', { ids }),
  remove: (ids) => call('POST', '/remove', { ids }),
  // Keeps the images compressed for good, deleting the backups of their originals: { freed, refused }.
  keep: (ids) => call('POST', '/keep', { ids }),
  folders: (path) => call('GET', `/folders?path=${encodeURIComponent(path ?? '')}`),
  // Makes the folder with its missing parents; resolves with its path.
  makeFolder: (path) => call('POST', '/folders', { path }).then((answer) => answer.path),
  history: () => call('GET', '/history'),
  // Both answer with the refusals: { backup: reason }. A forced restore goes ahead over a file changed or
  // put there since, which is first kept as a backup of its own.
  restoreEarlier: (backups, force = false) =>
    call('POST', '/history/restore', { backups, force }).then((answer) => answer.refused),
  forgetEarlier: (backups) => call('POST', '/history/forget', { backups }).then((answer) => answer.refused),
};

export const imageUrl = (id, type, version = '') =>
  `/image/${encodeURIComponent(id)}/${type}${version === '' ? '' : `?v=${encodeURIComponent(version)}`}`;
