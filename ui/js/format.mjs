// Texts for people: sizes in human units, savings, counts and times.

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

// 1536 -> "1.5 KB": powers of 1024, three significant digits at most.
export function formatBytes(bytes) {
  if (!Number.isFinite(bytes)) return '—';
  const negative = bytes < 0;
  let value = Math.abs(bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${negative ? '−' : ''}${Number(value.toFixed(digits))} ${UNITS[unit]}`;
}

// The share saved, as "42.1%"; "—" when there is nothing to compare.
export function formatSaving(original, current) {
  if (!(original > 0)) return '—';
  const percent = ((original - current) / original) * 100;
  return `${percent >= 10 || percent <= -10 ? percent.toFixed(0) : percent.toFixed(1)}%`;
}

export function savingRatio(original, current) {
  return original > 0 ? (original - current) / original : 0;
}

// 1234567 -> "1,234,567". Written out by hand: the first use of Intl costs a page ~100 ms.
export function formatCount(count) {
  return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

export function plural(count, one, many = `${one}s`) {
  return `${formatCount(count)} ${count === 1 ? one : many}`;
}

const pad = (number) => String(number).padStart(2, '0');

// Seconds since 1970 as the local time people read: "today 14:03", "yesterday 09:12", else
// "2025-12-16 14:03".
export function formatWhen(seconds, now = new Date()) {
  const at = new Date(seconds * 1000);
  const clock = `${pad(at.getHours())}:${pad(at.getMinutes())}`;
  const midnight = (date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  // Rounded: a day with a clock change has 23 or 25 hours.
  const days = Math.round((midnight(now) - midnight(at)) / 86_400_000);
  if (days === 0) return `today ${clock}`;
  if (days === 1) return `yesterday ${clock}`;
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${clock}`;
}
