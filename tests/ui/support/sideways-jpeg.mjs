// A JPEG photo stored sideways, as phones write them: the pixels turned a quarter left and EXIF Orientation 6
// saying "turn a quarter right to show". Upright it is WIDTH x HEIGHT with a red top-left quarter on blue.

import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';

export const UPRIGHT = { width: 160, height: 96 };
export const TOP_LEFT = [255, 0, 0];
export const ELSEWHERE = [0, 0, 255];

// An APP1 segment holding one big-endian TIFF IFD with the single entry Orientation (0x0112), SHORT, 6.
function orientationSegment(orientation) {
  const tiff = Buffer.from([
    0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, // "MM", 42, IFD0 at offset 8
    0x00, 0x01, // one entry
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, // no next IFD
  ]);
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(body.length + 2);
  return Buffer.concat([Buffer.from([0xff, 0xe1]), length, body]);
}

export function makeSidewaysJpeg(path) {
  const { width, height } = UPRIGHT;
  const rgb = (colour) => `rgb(${colour.join(',')})`;
  // Light noise so that a recompression comes out smaller than this high-quality original.
  execFileSync('convert', ['-size', `${width}x${height}`, `xc:${rgb(ELSEWHERE)}`,
    '-fill', rgb(TOP_LEFT), '-draw', `rectangle 0,0 ${width / 2 - 1},${height / 2 - 1}`,
    '-seed', '7', '-attenuate', '0.15', '+noise', 'Gaussian',
    '-rotate', '-90', '-quality', '97', path]);
  const jpeg = readFileSync(path);
  writeFileSync(path, Buffer.concat([jpeg.subarray(0, 2), orientationSegment(6), jpeg.subarray(2)]));
}
