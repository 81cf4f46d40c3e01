"""The driver of bench/quality.sh: encodes every image with each encoder of the run, scores the results
against the input with zorv's SSIMULACRA2 scorer and prints the figures per corpus.

An encoder is a function (one per encoder below) that takes the input and an output path and returns the
processor time it took; a row of the report is an encoder with the reference it is compared with. JPEG rows
are compared with mozjpeg image by image: the bytes mozjpeg needs for the row's score, from mozjpeg's own
curve of score over quality (shared by every row of an image, and kept between runs in --cache)."""
import argparse
import json
import math
import os
import statistics
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

ZORV_OPTIONS = ["-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3"]
MOZJPEG_QUALITY = 75
FIXED_TARGETS = [80, 85, 90]
CANNOT_REACH = 3  # cjpeg-mod -target's status when no candidate reaches the score smaller than the input


def image_data(path):
    """The JPEG's bytes without its APPn and COM segments: what the encoder made of the pixels."""
    b = open(path, "rb").read()
    size, i = len(b), 2
    while i + 4 <= len(b) and b[i + 1] != 0xDA:
        n = (b[i + 2] << 8) | b[i + 3]
        if 0xE0 <= b[i + 1] <= 0xEF or b[i + 1] == 0xFE:
            size -= 2 + n
        i += 2 + n
    return size


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def timed(args, out_path, allowed=(0,)):
    """Runs a program with its standard output to out_path; returns its status and processor time."""
    with open(out_path, "wb") as out:
        p = subprocess.Popen(args, stdout=out, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(p.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        err = p.stderr.read().decode(errors="replace")
    if code not in allowed:
        raise RuntimeError(f"{' '.join(args)} failed ({code}): {err}")
    return code, usage.ru_utime + usage.ru_stime


class PerThread:
    """One long-running helper process per thread, asked one line at a time."""

    def __init__(self, argv, cwd=None):
        self.argv, self.cwd, self.local = argv, cwd, threading.local()

    def ask(self, line):
        if not hasattr(self.local, "process"):
            self.local.process = subprocess.Popen(self.argv, cwd=self.cwd, stdin=subprocess.PIPE,
                                                  stdout=subprocess.PIPE, text=True)
        p = self.local.process
        p.stdin.write(line + "\n")
        p.stdin.flush()
        return p.stdout.readline().strip()


class Scorer(PerThread):
    """zorv's SSIMULACRA2 (bench/ssimulacra2.cpp): both files decoded as zorv decodes them."""

    def __call__(self, original, distorted):
        answer = self.ask(f"{original}\t{distorted}")
        if answer.startswith("error") or not answer:
            raise RuntimeError(f"scoring {distorted}: {answer}")
        return float(answer)


class Sharp(PerThread):
    """bench/quality_sharp.mjs: the encoders as sharp runs them."""

    def __init__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        super().__init__(["node", os.path.join(here, "quality_sharp.mjs")], cwd=here)

    def mozjpeg(self, source, quality, out_path):
        return json.loads(self.ask(json.dumps({"input": source, "quality": quality, "output": out_path})))["cpu"]


# The encoders: each takes the run's tools, the input and an output path, and returns
# (processor seconds, output path or None when the input is kept as it is).

def cjpeg_mod(program):
    def encode(tools, source, out):
        return timed([program, *ZORV_OPTIONS, source], out)[1], out
    return encode


def cjpeg_mod_target(program, target):
    def encode(tools, source, out):
        code, cpu = timed([program, "-target", str(target), *ZORV_OPTIONS, source], out, (0, CANNOT_REACH))
        return cpu, out if code == 0 else None
    return encode


def mozjpeg(quality):
    def encode(tools, source, out):
        return tools.sharp.mozjpeg(source, quality, out), out
    return encode


class MozjpegCurve:
    """mozjpeg's score and bytes at each quality for one image, found as needed and kept in a file."""

    def __init__(self, tools, key, source, work):
        self.tools, self.source, self.work, self.key = tools, source, work, key
        self.path = os.path.join(tools.cache, key + ".json") if tools.cache else None
        self.points = {}
        self.lock = threading.Lock()  # rows of one image on several threads share the curve
        if self.path and os.path.exists(self.path):
            self.points = {int(q): tuple(v) for q, v in json.load(open(self.path)).items()}

    def at(self, q):
        if q not in self.points:
            out = os.path.join(self.work, f"{self.key}.moz{q}.jpg")
            self.tools.sharp.mozjpeg(self.source, q, out)
            self.points[q] = (self.tools.score(self.source, out), image_data(out))
            os.remove(out)
            if self.path:
                json.dump(self.points, open(self.path, "w"))
        return self.points[q]

    def bytes_at(self, goal):
        """The bytes at score goal, by bisection over the quality and linear between the two neighbours;
        with True when even quality 100 stays below it."""
        with self.lock:
            return self._bytes_at(goal)

    def _bytes_at(self, goal):
        lo, hi = 1, 100
        if self.at(hi)[0] < goal:
            return self.at(hi)[1], True
        if self.at(lo)[0] >= goal:
            return self.at(lo)[1], False
        while hi - lo > 1:
            mid = (lo + hi) // 2
            lo, hi = (lo, mid) if self.at(mid)[0] >= goal else (mid, hi)
        (s0, b0), (s1, b1) = self.at(lo), self.at(hi)
        return (b0 + (b1 - b0) * (goal - s0) / (s1 - s0) if s1 > s0 else b1), False


def prepare(work, key, path, is_png, crop):
    """The encoders' input: the photo itself, or a PNG made into a quality-100 JPEG as a photo arrives."""
    source = os.path.join(work, f"{key}.in.jpg")
    if is_png:
        pixels = os.path.join(work, f"{key}.ppm")
        geometry = ["-gravity", "center", "-crop", f"{crop}x{crop}+0+0", "+repage"] if crop else []
        run(["convert", path, *geometry, "-alpha", "off", "-colorspace", "sRGB", "-type", "TrueColor", pixels])
        run(["cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", source, pixels])
        os.remove(pixels)
    elif crop:
        w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", path], check=True,
                                               capture_output=True, text=True).stdout.split())
        x, y = max(0, (w - crop) // 2) // 16 * 16, max(0, (h - crop) // 2) // 16 * 16
        run(["jpegtran", "-copy", "all", "-crop", f"{crop}x{crop}+{x}+{y}", "-outfile", source, path])
    else:
        os.symlink(path, source)
    return source


def measure(tools, image, name, encode, equal_score):
    """One encoder on one image: bytes, score, processor time and, for JPEG rows, mozjpeg's bytes there."""
    out = os.path.join(tools.work, f"{image['key']}.{name.replace(' ', '_')}.out")
    cpu, written = encode(tools, image["source"], out)
    kept = written is None
    score = 100.0 if kept else tools.score(image["source"], written)
    cell = dict(bytes=image_data(image["source"] if kept else written), score=score, cpu=cpu, kept=kept)
    if equal_score and not kept:
        cell["equal"], cell["capped"] = image["curve"].bytes_at(score)
    if not kept:
        os.remove(written)
    return cell


def report_fixed(corpus, images, rows):
    print(f"\n{corpus}: {len(images)} images, SSIMULACRA2 (higher is better), image data without metadata")
    print(f"{'encoder':<26} {'bytes':>11} {'median':>7} {'worst':>7} {'cpu/img':>8}   "
          f"bytes at equal score / mozjpeg's: {'median':>6} {'worst':>6} {'total':>6} {'>1.10':>5}")
    for name, _, equal_score in rows:
        cells = [i[name] for i in images]
        scores = [c["score"] for c in cells]
        line = (f"{name:<26} {sum(c['bytes'] for c in cells):>11} {statistics.median(scores):>7.2f} "
                f"{min(scores):>7.2f} {sum(c['cpu'] for c in cells) / len(cells):>8.3f}")
        if equal_score:
            ratios = [c["bytes"] / c["equal"] for c in cells]
            total = sum(c["bytes"] for c in cells) / sum(c["equal"] for c in cells)
            line += (f"   {'':33} {statistics.median(ratios):>6.3f} {max(ratios):>6.3f} {total:>6.3f} "
                     f"{sum(r > 1.10 for r in ratios):>5}")
            capped = sum(c["capped"] for c in cells)
            if capped:
                line += f"  ({capped} above mozjpeg's quality 100)"
        print(line)
    names = [n for n, _, e in rows if e]
    for i in images:
        cells = " ".join(f"{i[n]['bytes'] / i[n]['equal']:.2f}x@{i[n]['score']:.1f}" for n in names)
        print(f"  {i['name'][:40]:<40} {cells}  mozjpeg q{MOZJPEG_QUALITY} {i['mozjpeg q75']['score']:.1f}")


def report_targets(images, rows, fixed, median_row):
    reference = sum(i["mozjpeg q75"]["bytes"] for i in images)
    fixed_cpu = sum(i[fixed]["cpu"] for i in images)
    print(f"{'target search':<26} {'bytes':>11} {'/moz q75':>8} {'median':>7} {'worst':>7} {'reached':>8} "
          f"{'kept':>5} {'cpu/img':>8} {'/fixed':>7}   equal score / mozjpeg's: {'median':>6} {'total':>6}")
    for name, target in rows:
        cells = [i[name] for i in images]
        total = sum(c["bytes"] for c in cells)
        reached = sum(c["score"] >= target for c in cells)
        scores = [c["score"] for c in cells]
        cpu = sum(c["cpu"] for c in cells)
        written = [c for c in cells if not c["kept"]]
        equal = (f"{statistics.median(c['bytes'] / c['equal'] for c in written):>6.3f} "
                 f"{sum(c['bytes'] for c in written) / sum(c['equal'] for c in written):>6.3f}" if written else "")
        print(f"{name:<26} {total:>11} {total / reference:>8.3f} {statistics.median(scores):>7.2f} "
              f"{min(scores):>7.2f} {reached:>4}/{len(cells):<3} {sum(c['kept'] for c in cells):>5} "
              f"{cpu / len(cells):>8.3f} {cpu / fixed_cpu:>7.2f}   {'':24}{equal}")
    for i in images:
        c, moz = i[median_row], i["mozjpeg q75"]
        print(f"  {i['name'][:40]:<40} {c['bytes'] / moz['bytes']:.2f}x mozjpeg q75's bytes at {c['score']:.1f} "
              f"(mozjpeg {moz['score']:.1f})" + (" kept" if c["kept"] else f", {c['bytes'] / c['equal']:.2f}x at equal score"))


def run_corpus(pool, tools, args, corpus, paths, is_png):
    def load(index, path):
        key = f"{corpus.split()[0]}{index}-{os.path.basename(path)}-{args.crop}"
        source = prepare(tools.work, key, path, is_png, args.crop)
        return dict(key=key, name=os.path.basename(path), source=source,
                    curve=MozjpegCurve(tools, key, source, tools.work))

    images = list(pool.map(lambda ip: load(*ip), enumerate(paths)))
    fixed = [("mozjpeg q75", mozjpeg(MOZJPEG_QUALITY), False), ("cjpeg-mod", cjpeg_mod(args.cjpeg_mod), True)]
    if args.reference_cjpeg_mod:
        fixed.append(("cjpeg-mod reference", cjpeg_mod(args.reference_cjpeg_mod), True))
    measure_all(pool, tools, images, fixed)
    report_fixed(corpus, images, fixed)
    if not args.targets:
        return
    # cjpeg-mod takes whole scores: the median rounded up, so that reaching it reaches the median.
    median = math.ceil(statistics.median(i["mozjpeg q75"]["score"] for i in images))
    targets = [(f"-target {t}" + (" (moz median)" if t == median else ""), t) for t in sorted({median, *FIXED_TARGETS})]
    measure_all(pool, tools, images, [(n, cjpeg_mod_target(args.cjpeg_mod, t), True) for n, t in targets])
    report_targets(images, targets, "cjpeg-mod", next(n for n, t in targets if t == median))


def measure_all(pool, tools, images, rows):
    jobs = {(i["key"], name): pool.submit(measure, tools, i, name, encode, equal)
            for i in images for name, encode, equal in rows}
    for i in images:
        for name, _, _ in rows:
            i[name] = jobs[(i["key"], name)].result()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--cache", default="")
    parser.add_argument("--cjpeg-mod", required=True)
    parser.add_argument("--reference-cjpeg-mod", default="")
    parser.add_argument("--scorer", required=True)
    parser.add_argument("--crop", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--targets", type=int, default=1)
    parser.add_argument("--photos", nargs="+", required=True)
    parser.add_argument("--pngs", nargs="*", default=[])
    args = parser.parse_args()
    tools = argparse.Namespace(work=args.work, cache=args.cache, score=Scorer([args.scorer]), sharp=Sharp())
    if tools.cache:
        os.makedirs(tools.cache, exist_ok=True)
    with ThreadPoolExecutor(args.jobs) as pool:
        run_corpus(pool, tools, args, "photos", args.photos, False)
        if args.pngs:
            run_corpus(pool, tools, args, "PNGs as quality-100 JPEGs", args.pngs, True)


if __name__ == "__main__":
    main()
