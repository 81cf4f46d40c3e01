// mozjpeg as sharp runs it, for bench/quality.py: reads one job a line on standard input,
// {"input": PATH, "quality": Q, "output": PATH}, encodes it as sharp.jpeg({quality: Q, mozjpeg: true}) does
// and answers with one line, {"cpu": SECONDS}, the processor time the encode took (sharp's threads included).
import { createInterface } from 'node:readline';
import sharp from 'sharp';

sharp.cache(false);
for await (const line of createInterface({ input: process.stdin })) {
  const job = JSON.parse(line);
  const before = process.cpuUsage();
  await sharp(job.input).jpeg({ quality: job.quality, mozjpeg: true }).toFile(job.output);
  const used = process.cpuUsage(before);
  process.stdout.write(JSON.stringify({ cpu: (used.user + used.system) / 1e6 }) + '\n');
}
