// What became of an image, in the words the list, Compare and the batch line use: its state as a badge,
// the server's reason when it was kept as it was or failed, and a result's score as a number and a word.

import { State } from './store.mjs';

// The server's reason for a result that was not smaller: the image is as small as it gets.
export const NOT_SMALLER = 'not smaller: kept as it was';

const BADGES = {
  [State.Idle]: { badge: '', tone: '' },
  [State.Waiting]: { badge: 'Waiting', tone: 'busy' },
  [State.Running]: { badge: 'Compressing', tone: 'busy' },
  [State.Done]: { badge: 'Done', tone: 'ok' },
  [State.Failed]: { badge: 'Failed', tone: 'bad' },
};

// { badge, tone, reason }: the badge's text and colour ("ok", "bad", "busy", "neutral" or none), and why it
// was kept or failed where the badge does not say it. An image kept as it was is no failure: it is
// "Already small" when the result was not smaller, else "Kept" with the reason (a look that no smaller
// result reached, say).
export function outcomeOf(record) {
  if (record.state === State.Kept) {
    const small = record.reason === NOT_SMALLER;
    return { badge: small ? 'Already small' : 'Kept', tone: 'neutral', reason: small ? '' : record.reason };
  }
  return { ...BADGES[record.state], reason: record.state === State.Failed ? record.reason : '' };
}

// How a COMPRESS_FAILED event ended: "small", "kept" or "failed".
export function endOfFailure({ error, reason }) {
  if (error !== 'COMPRESS_LARGER') return 'failed';
  return reason === NOT_SMALLER ? 'small' : 'kept';
}

const WORDS = [[90, 'visually lossless'], [80, 'very high'], [70, 'high'], [50, 'medium']];

// The perceptual score (up to 100) in one word.
export function scoreWord(score) {
  return WORDS.find(([floor]) => score >= floor)?.[1] ?? 'low';
}

// 83.21 -> "83.2", 100 -> "100": rounded down, so that the number never shows more than its word says
// (89.96 is "very high", shown as 89.9, not 90).
export function formatScore(score) {
  return String(Math.floor(score * 10 + 1e-9) / 10);
}

// A sentence from a reason: its first letter in capitals.
export function sentence(reason) {
  return reason === '' ? '' : `${reason[0].toUpperCase()}${reason.slice(1)}.`;
}

// How an image's last compression ended, as a batch counts it ("compressed", "small", "kept" or
// "failed"), or null while it has not.
export function endOf(record) {
  switch (record?.state) {
    case State.Done: return 'compressed';
    case State.Kept: return record.reason === NOT_SMALLER ? 'small' : 'kept';
    case State.Failed: return 'failed';
    default: return null;
  }
}
