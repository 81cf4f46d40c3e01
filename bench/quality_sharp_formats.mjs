// AVIF and WebP as sharp writes them, for bench/quality_formats.py: reads one job a line on standard input,
// {"input": PATH, "format": "avif" | "webp", "options": {...}, "output": PATH}, encodes it as
// sharp(input)[format](options) does and answers with one line, {"cpu": SECONDS}, the processor time the
// encode took (sharp's threads included).
import { createInterface } from 'node:readline';
import sharp from 'sharp';

sharp.cache(false);
for await (const line of createInterface({ input: process.stdin })) {
  const job = JSON.parse(line);
  const before = process.cpuUsage();
  await sharp(job.input)[job.format](job.options).toFile(job.output);
  const used = process.cpuUsage(before);
  process.stdout.write(JSON.stringify({ cpu: (used.user + used.system) / 1e6 }) + '\n');
}
