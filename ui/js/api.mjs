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

async function call(method, path, body) {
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
  return response.json();
}

export const api = {
  images: () => call('GET', '/images').then((answer) => answer.files),
  queue: () => call('GET', '/queue'),
  include: (paths) => call('POST', '/include', { paths }).then((answer) => answer.files),
  compress: (ids, option) => call('POST', '/compress', { ids, option }),
  restore: (ids) => call('POST', '/restore', { ids }),
  remove: (ids) => call('POST', '/remove', { ids }),
  folders: (path) => call('GET', `/folders?path=${encodeURIComponent(path ?? '')}`),
};

export const imageUrl = (id, type, version = '') =>
  `/image/${encodeURIComponent(id)}/${type}${version === '' ? '' : `?v=${encodeURIComponent(version)}`}`;
