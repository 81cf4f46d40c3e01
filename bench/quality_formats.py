"""The AVIF, WebP and PNG rows of bench/quality.sh: the tool folder's avifenc and cwebp as the server runs
them, at their fixed settings and with the targets 80, 85 and 90, beside sharp's AVIF and WebP at sharp's
defaults; and the PNG quantizer with the quality range each target maps to. Bytes are the image data (the
AV1 or VP8 payload: the metadata that zorv keeps and sharp drops left out), scores SSIMULACRA2 as the
server computes them (bench/ssimulacra2.cpp), processor time per image of the tool and of sharp."""
import argparse
import json
import os
import shutil
import statistics
import struct
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

TARGETS = (80, 85, 90)
SHARP_DEFAULT_QUALITY = {"avif": 50, "webp": 80}
CANNOT_REACH = 3


def boxes(data, start, end):
    """The ISOBMFF boxes between start and end: (type, payload start, box end)."""
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        header = 8
        if size == 1:
            size, header = struct.unpack(">Q", data[start + 8:start + 16])[0], 16
        elif size == 0:
            size = end - start
        yield kind.decode("latin-1"), start + header, start + size
        start += size


def avif_image_bytes(data):
    """The bytes of an AVIF's AV1 items (colour and alpha), from its iinf and iloc boxes."""
    meta = next((s, e) for k, s, e in boxes(data, 0, len(data)) if k == "meta")
    inner = {k: (s, e) for k, s, e in boxes(data, meta[0] + 4, meta[1])}
    s, e = inner["iinf"]
    version = data[s]
    count_size = 2 if version == 0 else 4
    av1 = set()
    for k, bs, be in boxes(data, s + 4 + count_size, e):
        if k != "infe" or data[bs] < 2:
            continue
        item_id = struct.unpack(">H" if data[bs] == 2 else ">I", data[bs + 4:bs + (6 if data[bs] == 2 else 8)])[0]
        type_at = bs + (8 if data[bs] == 2 else 10)
        if data[type_at:type_at + 4] == b"av01":
            av1.add(item_id)
    s, _ = inner["iloc"]
    version, sizes, base_index = data[s], data[s + 4], data[s + 5]
    offset_size, length_size, base_size = sizes >> 4, sizes & 15, base_index >> 4
    index_size = base_index & 15 if version in (1, 2) else 0
    at = s + 6
    count = struct.unpack(">H" if version < 2 else ">I", data[at:at + (2 if version < 2 else 4)])[0]
    at += 2 if version < 2 else 4
    total = 0
    for _ in range(count):
        item_id = struct.unpack(">H" if version < 2 else ">I", data[at:at + (2 if version < 2 else 4)])[0]
        at += (2 if version < 2 else 4) + (2 if version in (1, 2) else 0) + 2 + base_size
        extents = struct.unpack(">H", data[at:at + 2])[0]
        at += 2
        for _ in range(extents):
            at += index_size + offset_size
            length = int.from_bytes(data[at:at + length_size], "big")
            at += length_size
            if item_id in av1:
                total += length
    return total


def webp_image_bytes(data):
    """The bytes of a WebP's image chunks (VP8, VP8L, ALPH)."""
    total, at = 0, 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind in (b"VP8 ", b"VP8L", b"ALPH"):
            total += size
        at += 8 + size + (size & 1)
    return total


def image_bytes(path):
    data = open(path, "rb").read()
    if data[4:8] == b"ftyp":
        return avif_image_bytes(data)
    if data[:4] == b"RIFF":
        return webp_image_bytes(data)
    return len(data)


def run(args):
    """Runs a program, its output to nowhere; returns its exit status and processor time."""
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, CANNOT_REACH) and not (args[0].endswith("pngquant-mod") and code == 99):
        raise RuntimeError(f"{' '.join(args)}: exit {code}: {err}")
    return code, usage.ru_utime + usage.ru_stime


class Sharp:
    """One node process running bench/quality_sharp_formats.mjs per thread."""

    local = threading.local()

    def encode(self, source, fmt, quality, out_path):
        if not hasattr(self.local, "node"):
            here = os.path.dirname(os.path.abspath(__file__))
            self.local.node = subprocess.Popen(["node", os.path.join(here, "quality_sharp_formats.mjs")], cwd=here,
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        node = self.local.node
        job = {"input": source, "format": fmt, "options": {"quality": quality}, "output": out_path}
        node.stdin.write(json.dumps(job) + "\n")
        node.stdin.flush()
        return json.loads(node.stdout.readline())["cpu"]


class Bench:
    def __init__(self, args):
        self.args = args
        self.sharp = Sharp()

    def score(self, original, distorted):
        out = subprocess.run([self.args.scorer, original, distorted], check=True, capture_output=True, text=True)
        return float(out.stdout)

    def cell(self, original, out, cpu):
        return dict(bytes=image_bytes(out), score=self.score(original, out), cpu=cpu)

    def zorv(self, tool, image, out, target=None):
        options = ["-target", str(target)] if target else []
        code, cpu = run([os.path.join(self.args.tools, tool), *options, "-o", out, "--", image])
        if code == CANNOT_REACH:
            return dict(reached=False, cpu=cpu)
        return dict(self.cell(image, out, cpu), reached=True)

    def sharp_cell(self, image, fmt, quality, out):
        cpu = self.sharp.encode(image, fmt, quality, out)
        return self.cell(image, out, cpu)

    def png(self, image, out, quality):
        """The server's PNG step: the quantizer with a quality range, then the lossless step."""
        code, cpu = run([os.path.join(self.args.tools, "pngquant-mod"), image, "--output=" + out,
                         "--quality=" + quality, "-f"])
        if code == 99:
            shutil.copyfile(image, out)
        _, lossless = run([os.path.join(self.args.tools, "advpng"), "-z", "-3", out])
        return dict(self.cell(image, out, cpu + lossless), reached=True, quantized=code == 0)

    def measure(self, key, image, is_png):
        work = os.path.join(self.args.work, key)
        row = {"name": os.path.basename(image)}
        for fmt, tool in (("avif", "avifenc"), ("webp", "cwebp")):
            row[fmt] = self.zorv(tool, image, f"{work}.{fmt}")
            row[f"sharp {fmt}"] = self.sharp_cell(image, fmt, SHARP_DEFAULT_QUALITY[fmt], f"{work}.sharp.{fmt}")
            for target in TARGETS:
                row[f"{fmt} {target}"] = self.zorv(tool, image, f"{work}.{target}.{fmt}", target)
        if is_png:
            row["png"] = self.png(image, f"{work}.png", "10-98")
            for target in TARGETS:
                row[f"png {target}"] = self.png(image, f"{work}.{target}.png", self.args.png_ranges[target])
        return row

    def sharp_at_median(self, pool, images, fmt, median):
        """sharp's total bytes where its median score equals `median`: its quality stepped from the default
        until the median is bracketed, the bytes taken on the straight line between the two."""
        def corpus(quality):
            cells = list(pool.map(lambda ik: self.sharp_cell(ik[1], fmt, quality,
                                                             f"{self.args.work}/{ik[0]}.sharp{quality}.{fmt}"),
                                  images))
            return statistics.median(c["score"] for c in cells), sum(c["bytes"] for c in cells)

        low = high = None
        quality = SHARP_DEFAULT_QUALITY[fmt]
        step = 5
        while low is None or high is None:
            m, b = corpus(quality)
            if m >= median:
                high = (quality, m, b)
                quality -= step
            else:
                low = (quality, m, b)
                quality += step
            if not 1 <= quality <= 100:
                return None
        (_, m0, b0), (_, m1, b1) = low, high
        return b0 + (b1 - b0) * (median - m0) / (m1 - m0) if m1 > m0 else b1


def report(bench, pool, corpus, images, rows):
    """Per encoder: total bytes, median and worst score of what it wrote, processor time per image (and
    against the fixed settings'), and for a target how many images it wrote: the others it could not make
    reach the target smaller than they were, and they stay as they are."""
    n = len(rows)
    print(f"\n{corpus}: {n} images, SSIMULACRA2 (higher is better), image data without metadata")
    print(f"{'encoder':<22} {'bytes':>11} {'median':>7} {'worst':>7} {'cpu/img':>8} {'x fixed':>8} {'written':>8}")

    def line(label, key, fixed_cpu=None, target=None):
        cells = [r[key] for r in rows if key in r]
        if not cells:
            return
        written = [c for c in cells if c["reached"]] if "reached" in cells[0] else cells
        scores = [c["score"] for c in written]
        cpu = sum(c["cpu"] for c in cells) / len(cells)
        text = f"{label:<22} {sum(c['bytes'] for c in written):>11} "
        text += f"{statistics.median(scores):>7.2f} {min(scores):>7.2f} " if scores else f"{'-':>7} {'-':>7} "
        text += f"{cpu:>8.3f} " + (f"{cpu / fixed_cpu:>8.2f} " if fixed_cpu else f"{'':>8} ")
        if target:
            text += f"{len(written):>4}/{len(cells):<3}"
        print(text)
        return cpu

    for fmt in ("avif", "webp"):
        fixed = line(f"zorv {fmt}", fmt)
        line(f"sharp {fmt} (q{SHARP_DEFAULT_QUALITY[fmt]})", f"sharp {fmt}")
        median = statistics.median(r[fmt]["score"] for r in rows)
        sharp_bytes = bench.sharp_at_median(pool, images, fmt, median)
        ours = sum(r[fmt]["bytes"] for r in rows)
        if sharp_bytes:
            print(f"  at zorv's median {median:.2f}: zorv {fmt} {ours / sharp_bytes:.3f}x sharp's bytes")
        for target in TARGETS:
            line(f"zorv {fmt} -target {target}", f"{fmt} {target}", fixed, target)
    if "png" in rows[0]:
        fixed = line("zorv png (10-98)", "png")
        for target in TARGETS:
            line(f"zorv png {target} ({bench.args.png_ranges[target]})", f"png {target}", fixed, target)
    for r in rows:
        cells = " ".join(f"{fmt} {r[fmt]['score']:.1f}/{r['sharp ' + fmt]['score']:.1f}" for fmt in ("avif", "webp"))
        print(f"  {r['name'][:40]:<40} zorv/sharp {cells}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--scorer", required=True)
    parser.add_argument("--png-range", required=True, help="program printing the PNG quality range for a target")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--photos", nargs="+", required=True)
    parser.add_argument("--pngs", nargs="+", required=True)
    args = parser.parse_args()
    # sharp runs in bench/, where relative paths would lead elsewhere.
    args.work, args.tools, args.scorer = (os.path.abspath(p) for p in (args.work, args.tools, args.scorer))
    args.photos, args.pngs = [os.path.abspath(p) for p in args.photos], [os.path.abspath(p) for p in args.pngs]
    args.png_ranges = {t: subprocess.run([args.png_range, str(t)], check=True, capture_output=True,
                                         text=True).stdout.strip() for t in TARGETS}
    bench = Bench(args)
    corpora = [("photos", args.photos, False), ("PNGs", args.pngs, True)]
    with ThreadPoolExecutor(args.jobs) as pool:
        for name, paths, is_png in corpora:
            images = [(f"{name[0]}{i}", p) for i, p in enumerate(paths)]
            rows = list(pool.map(lambda ik: bench.measure(ik[0], ik[1], is_png), images))
            report(bench, pool, name, images, rows)


if __name__ == "__main__":
    main()
