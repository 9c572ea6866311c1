#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Runs every benchmark on generated dictionaries, times the reference tools on the same files
in the same run, and prints one table (Markdown) with the figures, the ratios and the targets.

Called by the bench-run target; run it by hand with --help for the options."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import realprogram
import realwords

# Content-search texts, as the generator plants them (Windows-1254, lower case).
RARE = "kehribar"
COMMON = "olan"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--gendict", required=True)
    p.add_argument("--bench", action="append", default=[], help="a benchmark executable")
    p.add_argument("--peakmem", help="the peak-memory probe")
    p.add_argument("--data", required=True, help="folder for the dictionaries (on the disk to measure)")
    p.add_argument("--sizes", default="10000,100000,1000000",
                   help="entries of the in-process benchmarks' dictionaries")
    p.add_argument("--repetitions", type=int, default=3)
    p.add_argument("--program", help="the built program, timed from outside under Xvfb")
    p.add_argument("--xbench", help="the driver that times it (tevran_xbench)")
    p.add_argument("--real-sizes", default="100000,1000000",
                   help="entries of the dictionaries the real program is timed on")
    p.add_argument("--runs", type=int, default=5, help="runs of the real program per file")
    p.add_argument("--words", choices=("hunspell", "gendict", "none"), default="hunspell",
                   help="where the real program's files of real words (long and short details) "
                   "and its typing run take their words: Debian's hunspell-tr (real Turkish "
                   "words), gendict's own (a quick check that needs no package) or nowhere (two "
                   "files, no typing run)")
    p.add_argument("--layouts", help="the real program's files to run, by name, comma-separated "
                   "(every one unless given): " + ", ".join(realprogram.LAYOUTS))
    p.add_argument("--out", help="also write the table to this file")
    return p.parse_args()


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def timed(cmd, repeat, before=None, shell=False):
    """Median wall time of a command in milliseconds; before() runs untimed ahead of each."""
    times = []
    for _ in range(repeat):
        if before:
            before()
        start = time.perf_counter()
        subprocess.run(cmd, shell=shell, check=True, stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def reference_tools(path, repeat):
    env_c = dict(os.environ, LC_ALL="C")
    copy = path + ".COPY"
    figures = {}
    for name, needle in (("rare", RARE), ("common", COMMON)):
        cmd = [b"grep", b"-F", b"-i", b"-c", needle.encode("cp1254"), path.encode()]
        # grep exits 1 when nothing matches (a small file may hold no rare text), 2 on trouble.
        # Its output goes to a pipe: with /dev/null as output grep stops at the first match.
        times = []
        for _ in range(repeat):
            start = time.perf_counter()
            done = subprocess.run(cmd, env=env_c, stdout=subprocess.PIPE)
            times.append((time.perf_counter() - start) * 1000.0)
            if done.returncode > 1:
                raise subprocess.CalledProcessError(done.returncode, cmd)
        figures["grep/" + name] = statistics.median(times)
        figures["grep/" + name + "/count"] = int(done.stdout)
    figures["sort"] = timed("cut -f1 '%s' | LC_ALL=C sort >/dev/null" % path, repeat, shell=True)
    figures["iconv"] = timed("iconv -f CP1254 -t UTF-8 '%s' >/dev/null" % path, repeat, shell=True)

    def remove_copy():
        if os.path.exists(copy):
            os.remove(copy)

    figures["cp+sync"] = timed("cp '%s' '%s' && sync '%s'" % (path, copy, copy), repeat,
                               before=remove_copy, shell=True)
    remove_copy()
    return figures


def google_benchmark(exe, path, repetitions, json_path):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    if os.path.exists(json_path):
        os.remove(json_path)
    done = subprocess.run([exe, "--dict=" + path, "--benchmark_repetitions=%d" % repetitions,
                           "--benchmark_report_aggregates_only=true",
                           "--benchmark_out=" + json_path, "--benchmark_out_format=json"],
                          env=env, stdout=sys.stderr)
    # a benchmark that reported an error is left out of the table; the others still count
    if done.returncode != 0:
        print("!! %s ended with status %d; see its errors above" % (exe, done.returncode),
              file=sys.stderr)
    if not os.path.exists(json_path):
        return {}
    with open(json_path) as f:
        try:
            data = json.load(f)
        except ValueError:
            # a benchmark that crashed leaves its report cut short: the run goes on without it
            print("!! %s left an incomplete report; its figures are left out" % exe,
                  file=sys.stderr)
            return {}
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
    figures = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        if name.endswith("/real_time"):
            name = name[: -len("/real_time")]
        figures[name] = b["real_time"] * unit[b.get("time_unit", "ns")]
        if "found" in b:
            figures[name + "/found"] = int(b["found"])
    return figures


def peak_memory(exe, path):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = run([exe, "--dict=" + path], env=env, capture_output=True, text=True).stdout
    return int(out.split()[-1])  # KiB


# operation shown, benchmark name, reference figure, limit: ratio to the reference, or
# milliseconds when the reference is None
ROWS = [
    ("start-up until every word is listed", "window/startup", "sort", 1.0),
    ("a key: K (one letter)", "window/key/K", None, 16.0),
    ("a key: KA (two letters)", "window/key/KA", None, 5.0),
    ("a key: KAR (three letters)", "window/key/KAR", None, 5.0),
    ("content search, rare text", "window/content/rare", "grep/rare", 5.0),
    ("content search, common text", "window/content/common", "grep/common", 5.0),
    ("KELIME_GOSTER, word in the K bucket", "window/kelime_goster", None, None),
    ("KELIME_GOSTER, the most-used word (10 000 entries at 1M)", "window/details_10000", None,
     None),
    ("addition (append)", "window/add", None, 5.0),
    ("change (rewrite, syncs)", "window/change", "cp+sync", 2.0),
    ("deletion (rewrite, syncs)", "window/delete", "cp+sync", 2.0),
    ("drawing the list once (part of each above)", "window/list_paint", None, None),
    ("choose a 1 MB entry", "window/long_entry_1mb", None, 100.0),
    ("start-up with a 50 MB line", "window/startup_50mb_line", None, 1000.0),
    ("store: read and file", "store/read_and_file", "sort", None),
    ("store: prefix K", "store/prefix/K", None, None),
    ("store: prefix KA", "store/prefix/KA", None, None),
    ("store: prefix KAR", "store/prefix/KAR", None, None),
    ("store: typed without Turkish letters, cocuk", "store/plain_prefix/cocuk", None, None),
    ("store: typed without Turkish letters, gunes", "store/plain_prefix/gunes", None, None),
    ("store: typed without Turkish letters, isik", "store/plain_prefix/isik", None, None),
    ("store: typed without Turkish letters, sogukkanli", "store/plain_prefix/sogukkanli", None,
     None),
    ("store: content, rare", "store/content/rare", "grep/rare", None),
    ("store: content, common", "store/content/common", "grep/common", None),
    ("store: bucket walk (K)", "store/bucket_walk", None, None),
    ("store: append", "store/append", None, None),
    ("store: rewrite TEVRAN_KAYDET", "store/rewrite", "cp+sync", None),
    ("ref: cut -f1 \\| LC_ALL=C sort", "sort", None, None),
    ("ref: iconv -f CP1254 -t UTF-8", "iconv", None, None),
    ("ref: grep -F -i -c rare", "grep/rare", None, None),
    ("ref: grep -F -i -c common", "grep/common", None, None),
    ("ref: cp + sync", "cp+sync", None, None),
]
GROWTH_LIMIT = 12.0


def fmt_ms(v):
    if v is None:
        return "–"
    if v >= 100:
        return "%.0f ms" % v
    if v >= 10:
        return "%.1f ms" % v
    if v >= 1:
        return "%.2f ms" % v
    return "%.3f ms" % v


def table(sizes, figures, memory, file_sizes):
    big, mid = sizes[-1], (sizes[-2] if len(sizes) > 1 else None)
    head = ["operation"] + ["{:,}".format(s).replace(",", " ") for s in sizes]
    head += ["growth", "reference", "ratio", "target", "holds"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    misses = []
    for label, name, ref, limit in ROWS:
        values = [figures[s].get(name) for s in sizes]
        if all(v is None for v in values):
            continue
        cells = [label] + [fmt_ms(v) for v in values]
        holds = []
        growth = None
        if mid is not None and figures[mid].get(name) and figures[big].get(name) is not None:
            growth = figures[big][name] / figures[mid][name]
            # the growth target is the user's: it holds for every operation of the window
            if name.startswith("window/") and name != "window/list_paint":
                holds.append(growth <= GROWTH_LIMIT)
        cells.append("%.1f×" % growth if growth is not None else "–")
        value = figures[big].get(name)
        ref_value = figures[big].get(ref) if ref else None
        cells.append(fmt_ms(ref_value) if ref else "–")
        ratio = value / ref_value if (value is not None and ref_value) else None
        cells.append("%.2f×" % ratio if ratio is not None else "–")
        if limit is None:
            cells.append("growth ≤ %g×" % GROWTH_LIMIT if name.startswith("window/")
                         and name != "window/list_paint" else "–")
        elif ref:
            cells.append("≤ %.0f× %s" % (limit, ref) if limit >= 2 else "≤ %.1f× %s" % (limit, ref))
            if ratio is not None:
                holds.append(ratio <= limit)
        else:
            cells.append("≤ %g ms" % limit)
            if value is not None:
                holds.append(value <= limit)
        ok = all(holds) if holds else None
        cells.append("–" if ok is None else ("yes" if ok else "**no**"))
        if ok is False:
            misses.append(label)
        lines.append("| " + " | ".join(cells) + " |")

    if memory:
        empty = memory.get(0)
        cells = ["peak memory after start-up (RSS)"]
        cells += ["%.1f MiB" % (memory[s] / 1024) if s in memory else "–" for s in sizes]
        growth = memory[big] / memory[mid] if (mid in memory and big in memory) else None
        cells.append("%.1f×" % growth if growth else "–")
        cells.append("empty: %.1f MiB" % (empty / 1024) if empty else "–")
        if empty and big in memory:
            above = (memory[big] - empty) * 1024.0
            ratio = above / file_sizes[big]
            cells += ["%.2f× file" % ratio, "≤ 4× file (%.1f MiB) above empty" % (file_sizes[big] / 2**20)]
            ok = ratio <= 4.0
            cells.append("yes" if ok else "**no**")
            if not ok:
                misses.append("peak memory")
        else:
            cells += ["–", "–", "–"]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines), misses


def word_sources(choice, gendict, data):
    """(word list file, typing words) for the real program, or (None, None)."""
    if choice == "none":
        return None, None
    folder = os.path.join(data, "words")
    os.makedirs(folder, exist_ok=True)
    list_path = os.path.join(folder, choice + ".txt")
    typing_path = os.path.join(folder, choice + "-typing.txt")
    if choice == "hunspell":
        if not realwords.available():
            sys.exit("%s is missing: `make bench` installs the %s package (scripts/setup.sh "
                     "--bench)" % (realwords.DIC, realwords.PACKAGE))
        fresh = all(os.path.exists(p) and os.path.getmtime(p) >= os.path.getmtime(realwords.DIC)
                    for p in (list_path, typing_path))
        if not fresh:
            print("== real words from %s" % realwords.DIC, file=sys.stderr, flush=True)
            realwords.write(list_path, typing_path)
    else:
        # the head words of a small generated file, and three of them typed as a user would
        sample = os.path.join(folder, "gendict-sample.TXT")
        run([gendict, "20000", sample, "7"])
        with open(sample, "rb") as f:
            heads = [l.split(b"\t", 1)[0] for l in f.read().split(b"\r\n") if l]
        with open(list_path, "wb") as f:
            f.write(b"".join(w + b"\n" for w in dict.fromkeys(heads)))
        typed = [w.decode("cp1254") for w in heads if 3 <= len(w) <= 6][:3]
        lower = [w.replace("I", "\u0131").replace("\u0130", "i").lower() for w in typed]
        with open(typing_path, "w", encoding="utf-8") as f:
            f.write("".join(w + "\n" for w in lower))
    with open(typing_path, encoding="utf-8") as f:
        return list_path, [w for w in f.read().split("\n") if w]


def system():
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return "?"


def qt_version():
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libqt6core6"],
                          capture_output=True, text=True)
    return done.stdout.split("+")[0] if done.returncode == 0 and done.stdout else "?"


def file_system(path):
    done = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", path], capture_output=True,
                          text=True)
    return done.stdout.strip() if done.returncode == 0 else "?"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    args = parse_args()
    if args.layouts and not set(args.layouts.split(",")) <= set(realprogram.LAYOUTS):
        sys.exit("--layouts: the files are %s" % ", ".join(realprogram.LAYOUTS))
    load_at_start = load()
    started = time.strftime("%Y-%m-%d %H:%M")
    sizes = [int(s) for s in args.sizes.split(",")]
    os.makedirs(args.data, exist_ok=True)
    figures, memory, file_sizes = {}, {}, {}
    for n in sizes:
        folder = os.path.join(args.data, str(n))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "TEVRAN.TXT")
        print("== %d entries: generating %s" % (n, path), file=sys.stderr, flush=True)
        run([args.gendict, str(n), path])
        file_sizes[n] = os.path.getsize(path)
        figures[n] = {}
        for exe in args.bench:
            if os.path.exists(exe):
                base = os.path.basename(exe)
                figures[n].update(google_benchmark(exe, path, args.repetitions,
                                                   os.path.join(folder, base + ".json")))
        figures[n].update(reference_tools(path, 5))
        if args.peakmem and os.path.exists(args.peakmem):
            memory[n] = peak_memory(args.peakmem, path)
    if args.peakmem and os.path.exists(args.peakmem):
        folder = os.path.join(args.data, "empty")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "TEVRAN.TXT")
        open(path, "wb").close()
        memory[0] = peak_memory(args.peakmem, path)

    real_text, real_misses, real_notes = "", [], []
    if args.program and args.xbench:
        real_sizes = [int(s) for s in args.real_sizes.split(",")]
        words, typing = word_sources(args.words, args.gendict, args.data)
        real_text, real_misses, real_notes = realprogram.run_all(
            args.gendict, args.program, args.xbench, args.data, real_sizes, args.runs,
            reference_tools, words, typing,
            args.layouts.split(",") if args.layouts else None)

    text, misses = table(sizes, figures, memory, file_sizes)
    big = sizes[-1]
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    machine = ("Run of %s to %s on %d cores (nproc), %s, %s, Qt %s, the files on %s; load "
               "average (1, 5, 15 min) %s at the start, %s at the end.") % (
        started, time.strftime("%H:%M"), len(os.sched_getaffinity(0)), cpu, system(),
        qt_version(), file_system(args.data), load_at_start, load())
    counts = []
    for kind in ("rare", "common"):
        found = [figures[big].get(p + "/content/" + kind + "/found") for p in ("window", "store")]
        found = [f for f in found if f is not None]
        if found:
            counts.append("%s text: grep counted %d lines, the content search listed %d" % (
                kind, figures[big]["grep/" + kind + "/count"], found[0]))
    report = machine + "\n\n"
    if real_text:
        report += "The real program, timed from outside under Xvfb (medians of %d runs):\n\n%s\n\n" % (
            args.runs, real_text)
        report += "".join(n + "\n" for n in real_notes)
        report += ("\nReal-program targets missed: " + ", ".join(real_misses) + "\n") if real_misses \
            else "\nEvery real-program target holds.\n"
        report += "\nIn-process breakdown (Google Benchmark, offscreen):\n\n"
    report += "%s\n\nIn-process file at %d entries: %.1f MiB.\n" % (text, big,
                                                                  file_sizes[big] / 2**20)
    if counts:
        report += "\nAt %d entries, %s.\n" % (big, "; ".join(counts))
    report += ("\nIn-process targets missed: " + ", ".join(misses) + "\n") if misses \
        else "\nEvery in-process target holds.\n"
    print(report)
    if args.out:
        with open(args.out, "w") as f:
            f.write(report)
    # the figures themselves, for whoever wants to compare runs
    with open(os.path.join(args.data, "figures.json"), "w") as f:
        json.dump({"figures": figures, "memory_kib": memory, "file_bytes": file_sizes}, f, indent=1)


if __name__ == "__main__":
    main()
