"""The driver of bench/quality.sh: encodes every image with each cjpeg-mod and with mozjpeg (through sharp),
scores the results against the input's pixels and prints the figures per corpus."""
import argparse
import json
import os
import statistics
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

ZORV_OPTIONS = ["-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3"]
MOZJPEG_QUALITY = 75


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


def run(args, **kw):
    subprocess.run(args, check=True, stdout=kw.pop("stdout", subprocess.DEVNULL), **kw)


def timed(args, out_path):
    """Runs a program with its standard output to out_path; returns its processor time."""
    with open(out_path, "wb") as out:
        p = subprocess.Popen(args, stdout=out)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError(f"{args[0]} failed on {args[-1]}")
    return usage.ru_utime + usage.ru_stime


class Scorer:
    """SSIMULACRA2 from zorv's scorer (higher is better), or butteraugli's distance (lower is better)."""

    def __init__(self, program):
        self.program = program or "/usr/bin/butteraugli"
        self.name = "SSIMULACRA2" if program else "butteraugli"
        self.higher_is_better = bool(program)

    def __call__(self, reference, distorted):
        out = subprocess.run([self.program, reference, distorted], check=True, capture_output=True, text=True).stdout
        return float(out.split()[0])

    def key(self, score):
        """The score as a number that grows with quality."""
        return score if self.higher_is_better else -score


class Sharp:
    """One node process running bench/quality_sharp.mjs per thread."""

    local = threading.local()

    def encode(self, source, quality, out_path):
        if not hasattr(self.local, "node"):
            here = os.path.dirname(os.path.abspath(__file__))
            self.local.node = subprocess.Popen(["node", os.path.join(here, "quality_sharp.mjs")], cwd=here,
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        node = self.local.node
        node.stdin.write(json.dumps({"input": source, "quality": quality, "output": out_path}) + "\n")
        node.stdin.flush()
        return json.loads(node.stdout.readline())["cpu"]


def prepare(work, index, path, is_png, crop):
    """The encoders' input JPEG and the reference pixels (PNG) it decodes to."""
    source = os.path.join(work, f"{index}.in.jpg")
    reference = os.path.join(work, f"{index}.ref.png")
    if is_png:
        pixels = os.path.join(work, f"{index}.ppm")
        geometry = ["-gravity", "center", "-crop", f"{crop}x{crop}+0+0", "+repage"] if crop else []
        run(["convert", path, *geometry, "-alpha", "off", "-colorspace", "sRGB", "-type", "TrueColor", pixels])
        run(["cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", source, pixels])
    elif crop:
        w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", path], check=True,
                                               capture_output=True, text=True).stdout.split())
        x, y = max(0, (w - crop) // 2) // 16 * 16, max(0, (h - crop) // 2) // 16 * 16
        run(["jpegtran", "-copy", "all", "-crop", f"{crop}x{crop}+{x}+{y}", "-outfile", source, path])
    else:
        os.symlink(path, source)
    run(["convert", source, reference])
    return source, reference


def equal_score_bytes(scorer, sharp, source, reference, target, work, index):
    """mozjpeg's bytes at zorv's score: bisection over sharp's quality, linear between the two neighbours."""
    cache = {}

    def at(q):
        if q not in cache:
            out = os.path.join(work, f"{index}.moz{q}.jpg")
            sharp.encode(source, q, out)
            cache[q] = (scorer.key(scorer(reference, out)), image_data(out))
        return cache[q]

    goal = scorer.key(target)
    lo, hi = 1, 100
    if at(hi)[0] < goal:
        return at(hi)[1], True
    if at(lo)[0] >= goal:
        return at(lo)[1], False
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if at(mid)[0] >= goal:
            hi = mid
        else:
            lo = mid
    (s0, b0), (s1, b1) = at(lo), at(hi)
    return b0 + (b1 - b0) * (goal - s0) / (s1 - s0) if s1 > s0 else b1, False


def measure(args, scorer, sharp, index, path, is_png):
    source, reference = prepare(args.work, index, path, is_png, args.crop)
    row = {"name": os.path.basename(path)}
    for name, program in args.encoders:
        out = os.path.join(args.work, f"{index}.{name}.jpg")
        cpu = timed([program, *ZORV_OPTIONS, source], out)
        score = scorer(reference, out)
        equal, capped = equal_score_bytes(scorer, sharp, source, reference, score, args.work, index)
        row[name] = dict(bytes=image_data(out), score=score, cpu=cpu, equal=equal, capped=capped)
    out = os.path.join(args.work, f"{index}.mozjpeg.jpg")
    cpu = sharp.encode(source, MOZJPEG_QUALITY, out)
    row["mozjpeg"] = dict(bytes=image_data(out), score=scorer(reference, out), cpu=cpu)
    return row


def report(corpus, rows, scorer, encoders):
    worst = min if scorer.higher_is_better else max
    print(f"\n{corpus}: {len(rows)} images, {scorer.name} ({'higher' if scorer.higher_is_better else 'lower'} is "
          f"better), image data without metadata")
    print(f"{'encoder':<22} {'bytes':>11} {'median':>7} {'worst':>7} {'cpu s':>7} {'cpu/img':>8} "
          f"{'equal-score ratio: median':>26} {'total':>6}")
    for name in [n for n, _ in encoders] + ["mozjpeg"]:
        cells = [r[name] for r in rows]
        scores = [c["score"] for c in cells]
        cpu = sum(c["cpu"] for c in cells)
        line = (f"{name:<22} {sum(c['bytes'] for c in cells):>11} {statistics.median(scores):>7.2f} "
                f"{worst(scores):>7.2f} {cpu:>7.2f} {cpu / len(cells):>8.3f}")
        if "equal" in cells[0]:
            ratios = [c["bytes"] / c["equal"] for c in cells]
            total = sum(c["bytes"] for c in cells) / sum(c["equal"] for c in cells)
            capped = sum(c["capped"] for c in cells)
            line += f" {statistics.median(ratios):>26.3f} {total:>6.3f}"
            if capped:
                line += f"  ({capped} above mozjpeg's quality 100)"
        print(line)
    for r in rows:
        cells = " ".join(f"{n} {r[n]['bytes'] / r[n]['equal']:.2f}x@{r[n]['score']:.1f}" for n, _ in encoders)
        print(f"  {r['name'][:40]:<40} {cells}  mozjpeg q{MOZJPEG_QUALITY} {r['mozjpeg']['score']:.1f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--cjpeg-mod", required=True)
    parser.add_argument("--reference-cjpeg-mod", default="")
    parser.add_argument("--scorer", default="")
    parser.add_argument("--crop", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--photos", nargs="+", required=True)
    parser.add_argument("--pngs", nargs="+", required=True)
    args = parser.parse_args()
    args.encoders = [("cjpeg-mod", args.cjpeg_mod)]
    if args.reference_cjpeg_mod:
        args.encoders.append(("cjpeg-mod reference", args.reference_cjpeg_mod))
    scorer, sharp = Scorer(args.scorer), Sharp()
    corpora = [("photos", args.photos, False), ("PNGs as quality-100 JPEGs", args.pngs, True)]
    with ThreadPoolExecutor(args.jobs) as pool:
        futures = {name: [pool.submit(measure, args, scorer, sharp, f"{name[0]}{i}", p, png)
                          for i, p in enumerate(paths)] for name, paths, png in corpora}
        for name, _, _ in corpora:
            report(name, [f.result() for f in futures[name]], scorer, args.encoders)


if __name__ == "__main__":
    main()
