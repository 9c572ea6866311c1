# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""The real program timed from outside: starts an X server (Xvfb) of its own, runs the driver
(tevran_xbench) on generated dictionaries in both layouts, on one of real words and on one of
real words with short details, with a typing run of real words at the sizes judged, checks that
every timed list held the words it should and that the file holds the changes afterwards, and
builds the table with the reference tools and the targets."""

import bisect
import math
import os
import random
import shutil
import statistics
import subprocess
import sys

RARE = "kehribar"
COMMON = "olan"
ADDED = ("ZEYBEKBENCHA", "ZEYBEKBENCHB", "ZEYBEKBENCHC")
KEYS = ["key/K", "key/KA", "key/KAR", "key/back_KA", "key/back_K", "key/back_empty"]
KEY_TEXT = {"key/K": "K", "key/KA": "KA", "key/KAR": "KAR", "key/back_KA": "KA",
            "key/back_K": "K", "key/back_empty": ""}
LAYOUTS = ("buckets", "shuffled", "real words", "short lines")
# gendict's options for each file
LAYOUT_OPTIONS = {"shuffled": ["--shuffled"], "real words": ["--words"],
                  "short lines": ["--short", "--words"]}
# Keys of the typing run slower than this count as slow (half a frame at 60 Hz).
SLOW_KEY_MS = 8.0

# ALFABE as Windows-1254 bytes: a line is filed (and listed) when its first byte is one of them
ALFABE = set(b"ABC\xc7DEFGHI\xddJKLMNO\xd6PQRS\xdeTU\xdcVWYZ")


def uucase(text):
    return text.replace("i", "\u0130").replace("\u0131", "I").upper()


# The program's search with Turkish letters ignored: each made plain, on Windows-1254 bytes
TURKISH = "çğıöşüÇĞİÖŞÜ"
PLAIN_BYTES = bytes.maketrans(b"\xc7\xd0\xdd\xd6\xde\xdc\xe7\xf0\xfd\xf6\xfe\xfc", b"CGIOSUcgiosu")
PLAINABLE = "CÇGĞIİıiOÖSŞUÜcçgğoösşuü"
# Words of the typing run that hold Turkish letters, typed again without them, at most this many,
# and after them one that every Turkish dictionary holds
PLAIN_TYPING_WORDS = 8
PLAIN_TYPED = "güneş"


def without_turkish_letters(word):
    return word.translate(str.maketrans("çğıöşü", "cgiosu"))


def plain_typing(typing):
    """The words typed without their Turkish letters ("gunes" for güneş), from the typing run's."""
    turkish = [w for w in typing if any(c in TURKISH for c in w)][:PLAIN_TYPING_WORDS]
    if PLAIN_TYPED not in turkish:
        turkish.append(PLAIN_TYPED)
    return [without_turkish_letters(w) for w in turkish]


def typing_steps(typing):
    """The search box's text after each key of the typing run, as the program upper-cases it."""
    steps = []
    for word in typing:
        steps += [uucase(word[:k]) for k in range(1, len(word) + 1)]
        steps += [uucase(word[:k]) for k in range(len(word) - 1, -1, -1)]
    return steps


def expected_counts(path, typing=()):
    """What Label4 must read after each step, worked out from the file alone."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    filed = [l for l in lines if l and l[0] in ALFABE]
    words = sorted(l.split(b"\t", 1)[0] for l in filed)
    plain = sorted(w.translate(PLAIN_BYTES) for w in words) if typing else []

    def begin_with(ordered, p):
        # the words from p up to the first text past every word that begins with p
        return bisect.bisect_left(ordered, p[:-1] + bytes([p[-1] + 1])) - bisect.bisect_left(ordered, p)

    def listed(prefix):
        p = prefix.encode("cp1254")
        if not p:
            return len(words)
        exact = begin_with(words, p)
        if exact or not plain or not any(c in PLAINABLE for c in prefix):
            return exact
        # nothing found exactly: the words found with Turkish letters ignored
        return begin_with(plain, p.translate(PLAIN_BYTES))

    counts = {"startup": len(filed)}
    for step, prefix in KEY_TEXT.items():
        counts[step] = listed(prefix)
    for i, prefix in enumerate(typing_steps(typing)):
        counts["type/%d" % (i + 1)] = listed(prefix)
    for step, needle in (("content/rare", RARE), ("content/common", COMMON)):
        u = uucase(needle)
        counts[step] = sum(1 for l in filed if u in uucase(l.decode("cp1254")))
    return counts


def start_xvfb():
    """An X server on a display number of its own; returns (process, display).

    The first free number is the one every other run takes too: a server of another run that
    starts or shuts down there can take the socket. So the number is drawn at random from a
    block far above the usual ones, and a number that is taken makes the server end at once
    (it never moves on by itself), which is tried again with another."""
    for _ in range(10):
        number = random.SystemRandom().randrange(1000, 29000)
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(write), "-screen",
                                   "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp"],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        ready = b""
        while not ready.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            ready += chunk
        os.close(read)
        if ready.endswith(b"\n"):
            return server, ":" + ready.decode().strip()
        server.wait()
    raise RuntimeError("Xvfb did not start")


def program_env(display, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    home, runtime = os.path.join(work, "home"), os.path.join(work, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, exist_ok=True)
    os.chmod(runtime, 0o700)
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8")
    return env


def check_file(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = {l.split(b"\t", 1)[0]: l for l in data.split(b"\r\n")}
    a, b, c = (w.encode() for w in ADDED)
    if a not in lines or b in lines or c not in lines or not lines[c].startswith(c + b"\tyeni\t"):
        return "the file does not hold the additions, the change and the deletion"
    return None


def one_run(xbench, program, original, folder, env, typing_file=None):
    os.makedirs(folder, exist_ok=True)
    dict_path = os.path.join(folder, "TEVRAN.TXT")
    shutil.copyfile(original, dict_path)
    # On the disk before the program starts: else its first synced write waits for the copy
    fd = os.open(dict_path, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    if typing_file:
        env = dict(env, XBENCH_TYPING=typing_file)
    done = subprocess.run([xbench, program, folder], env=env, capture_output=True, text=True,
                          timeout=1800)
    if done.returncode != 0:
        raise RuntimeError("tevran_xbench failed:\n" + done.stderr)
    figures, counts = {}, {}
    for line in done.stdout.splitlines():
        name, value, count = line.split()
        figures[name] = float(value)
        counts[name] = int(count)
    problem = check_file(dict_path)
    if problem:
        raise RuntimeError(problem)
    return figures, counts


def percentile(values, share):
    """The nearest-rank percentile: the smallest value that share of the values do not pass."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def measured_run(xbench, program, path, expected, env, work, typing=None, typing_file=None,
                 plain_from=None):
    """One run on one file, its counts checked, with the derived figures; with typing (its
    words, written to typing_file) the run also types them, the keys from plain_from on those
    of the words typed without their Turkish letters."""
    figures, counts = one_run(xbench, program, path, os.path.join(work, "run"), env,
                              typing_file if typing else None)
    for step, want in expected.items():
        if counts.get(step) != want:
            raise RuntimeError("%s: %s listed %s words, the file says %d" % (
                path, step, counts.get(step), want))
    keys = [figures[k] for k in KEYS]
    adds = [figures[k] for k in figures if k.startswith("add/")]
    figures["keys/median"] = statistics.median(keys)
    figures["keys/worst"] = max(keys)
    figures["add/worst"] = max(adds)
    typed = [v for k, v in figures.items() if k.startswith("type/")]
    if typing:
        if len(typed) != len(typing_steps(typing)):
            raise RuntimeError("%s: the typing run timed %d keys of %d" % (
                path, len(typed), len(typing_steps(typing))))
        figures["typing/median"] = statistics.median(typed)
        figures["typing/p95"] = percentile(typed, 0.95)
        figures["typing/worst"] = max(typed)
        figures["typing/slow"] = 100.0 * sum(1 for v in typed if v > SLOW_KEY_MS) / len(typed)
        figures["typing/keys"] = len(typed)
        plain = [figures["type/%d" % (i + 1)] for i in range(plain_from or len(typed), len(typed))]
        if plain:
            figures["plain/median"] = statistics.median(plain)
            figures["plain/p95"] = percentile(plain, 0.95)
            figures["plain/worst"] = max(plain)
    return figures


def medians(per_run):
    return {k: statistics.median(r[k] for r in per_run) for k in per_run[0]}


# The program's peak memory at each checkpoint of a run, as the driver reads it from outside.
CHECKPOINTS = [("peak memory after start-up", "mem/startup"),
               ("peak memory after typing", "mem/typing"),
               ("peak memory after the details of the most-used word", "mem/details"),
               ("peak memory after a rewrite", "maxrss")]
# Memory above the empty run's at the same checkpoint, as a share of the file: a file of short
# lines pays its per-entry cost on fewer bytes, so it is allowed more.
MEMORY_LIMITS = {"short lines": 1.5}
MEMORY_LIMIT = 1.3


def memory_limit(layout):
    return MEMORY_LIMITS.get(layout, MEMORY_LIMIT)


def load_now():
    return os.getloadavg()[0]


# label, figure, reference, limit (ratio to the reference, or milliseconds without one)
TARGETS = [
    ("start-up until every word is listed", "startup", "iconv", 1.0),
    ("", "startup", "sort", 0.5),
    ("start-up above the empty window's", "startup/above", "iconv", 0.5),
    ("key K (first after start-up)", "key/K", None, None),
    ("key KA", "key/KA", None, None),
    ("key KAR", "key/KAR", None, None),
    ("Backspace to KA", "key/back_KA", None, None),
    ("Backspace to K", "key/back_K", None, None),
    ("Backspace to empty (every word)", "key/back_empty", None, None),
    ("the six keys, median", "keys/median", None, None),
    ("the six keys, worst", "keys/worst", None, None),
    ("real typing, median key", "typing/median", None, 3.0),
    ("real typing, 95th percentile", "typing/p95", None, 6.0),
    ("real typing, worst key", "typing/worst", None, 10.0),
    ("real typing, keys over 8 ms", "typing/slow", None, None),
    ("typing without Turkish letters, median key", "plain/median", None, 3.0),
    ("typing without Turkish letters, 95th percentile", "plain/p95", None, 6.0),
    ("typing without Turkish letters, worst key", "plain/worst", None, 10.0),
    ("content search, rare text", "content/rare", "grep/rare", 0.3),
    ("content search, common text", "content/common", "grep/common", 0.3),
    ("details of a word with 10 000 entries", "details", None, 16.0),
    ("addition, the first of the run", "add/1", None, 3.0),
    ("addition, worst of three", "add/worst", None, 3.0),
    ("change (DEĞİŞTİR + Evet)", "change", "cp+sync", 1.2),
    ("deletion (Delete + Evet)", "delete", "cp+sync", 1.2),
]
# From one to five million entries a step may grow this much; a rewrite, which copies the
# file, may grow as much as copying it does (cp + sync, in the same run) and a tenth more.
GROWTH_LIMIT = 5.5
REWRITE_GROWTH = 1.1
# The rows whose targets hold only on a quiet machine: the table says the load they were judged
# under. (iconv slows more than the program on a busy machine; the details of the word with
# 10 000 entries pass 16 ms there.)
QUIET_ONLY = {("startup", "iconv"), ("startup/above", "iconv"), ("details", None)}
# Below this 1-minute load average the machine counts as quiet.
QUIET_LOAD = 1.0
# The empty window's start-up moves with the load from run to run too much to be judged here:
# it is printed, with the spread of its runs.
EMPTY_STARTUP_LIMIT = None


def judged_sizes(sizes):
    """The sizes whose figures the targets judge: a million entries and more, or the largest."""
    return [n for n in sizes if n >= 1000000] or sizes[-1:]


def fmt(v, name=""):
    if v is None:
        return "–"
    if name == "typing/slow":
        return "%.1f %%" % v
    return "%.0f ms" % v if v >= 100 else ("%.1f ms" % v if v >= 10 else "%.2f ms" % v)


def empty_startup_row(empty_startups, sizes, head):
    """The empty window's own start-up: the median of the empty runs, their spread beside it."""
    cells = ["the empty window's start-up", "empty file", fmt(statistics.median(empty_startups))]
    cells += ["–"] * (len(sizes) - 1)
    cells.append("%d runs: %s to %s" % (len(empty_startups), fmt(min(empty_startups)),
                                        fmt(max(empty_startups))))
    cells.append("–")
    if EMPTY_STARTUP_LIMIT is None:
        cells.append("printed only")
        ok = None
    else:
        cells.append("≤ %g ms" % EMPTY_STARTUP_LIMIT)
        ok = statistics.median(empty_startups) <= EMPTY_STARTUP_LIMIT
    cells += ["–"] * (len(head) - len(cells) - 1)
    cells.append("–" if ok is None else ("yes" if ok else "**no**"))
    return "| " + " | ".join(cells) + " |", ok


def build_table(sizes, layouts, results, refs, memory, file_sizes, empty_startups,
                judged_load=None):
    """results[(n, layout)] = figures; refs[(n, layout)] = reference figures; memory[n] = the
    empty run's figures that size's runs are measured above; empty_startups = the start-up of
    every empty run; judged_load = the lowest and highest load of the runs judged."""
    judged = judged_sizes(sizes)
    grow = (1000000, 5000000) if 1000000 in sizes and 5000000 in sizes else None
    head = ["operation", "layout"] + ["{:,}".format(n).replace(",", " ") for n in sizes]
    head += ["reference", "ratio", "target"]
    if grow:
        head.append("growth 1M→5M")
    head.append("holds")
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    misses = []
    for label, name, ref, limit in TARGETS:
        if name == "startup/above":
            row, ok = empty_startup_row(empty_startups, sizes, head)
            lines.append(row)
            if ok is False:
                misses.append("the empty window's start-up")
        for layout in layouts:
            values = [results[(n, layout)].get(name) for n in sizes]
            if all(v is None for v in values):
                continue
            cells = [label if layout == layouts[0] else "", layout]
            cells += [fmt(v, name) for v in values]
            holds = []
            ratios = []
            for n in judged:
                value = results[(n, layout)].get(name)
                if limit is None or value is None:
                    continue
                if ref:
                    r = value / refs[(n, layout)][ref]
                    ratios.append(r)
                    holds.append(r <= limit)
                else:
                    holds.append(value <= limit)
            # both sides of a ratio, each size's from the same run
            cells.append(" / ".join(fmt(refs[(n, layout)].get(ref)) for n in judged) + " " + ref
                         if ref else "–")
            cells.append(" / ".join("%.2f×" % r for r in ratios) if ratios else "–")
            if limit is None:
                cells.append("–")
            elif ref:
                cells.append("≤ %g× %s" % (limit, ref))
            else:
                cells.append("≤ %g ms" % limit)
            if (limit is not None and (name, ref) in QUIET_ONLY and judged_load
                    and layout == layouts[0]):
                cells[-1] += ", on a quiet machine; judged under load %.1f to %.1f" % judged_load
            if grow:
                a = results[(grow[0], layout)].get(name)
                b = results[(grow[1], layout)].get(name)
                # a share of keys does not grow as a time does
                g = b / a if a and b is not None and name != "typing/slow" else None
                if g is not None and ref == "cp+sync":
                    g_ref = refs[(grow[1], layout)]["cp+sync"] / refs[(grow[0], layout)]["cp+sync"]
                    cells.append("%.1f× (cp+sync %.1f×: ≤ %.1f×)" % (g, g_ref, REWRITE_GROWTH * g_ref))
                    holds.append(g <= REWRITE_GROWTH * g_ref)
                else:
                    cells.append("%.1f×" % g if g is not None else "–")
                    if g is not None and ref != "sort" and not name.startswith(("typing/", "plain/")):
                        holds.append(g <= GROWTH_LIMIT)
            ok = all(holds) if holds else None
            cells.append("–" if ok is None else ("yes" if ok else "**no**"))
            if ok is False:
                misses.append("%s (%s)" % (label or "start-up vs sort", layout))
            lines.append("| " + " | ".join(cells) + " |")
    # peak memory at each checkpoint above the empty run's at the same one, as a share of the file
    for label, key in CHECKPOINTS:
        for layout in layouts:
            above = {n: (results[(n, layout)][key] - memory[n][key]) / 1024.0 for n in sizes}
            limit = memory_limit(layout)
            cells = [label if layout == layouts[0] else "", layout]
            cells += ["%.1f MiB" % above[n] for n in sizes]
            ratios = [above[n] * 2**20 / file_sizes[(n, layout)] for n in judged]
            cells += ["empty: %s; file %s" % (
                          " / ".join("%.1f MiB" % (memory[n][key] / 1024) for n in judged),
                          " / ".join("%.1f MiB" % (file_sizes[(n, layout)] / 2**20)
                                     for n in judged)),
                      " / ".join("%.2f× file" % r for r in ratios), "≤ %g× file" % limit]
            holds = [r <= limit for r in ratios]
            if grow:
                g = above[grow[1]] / above[grow[0]] if above[grow[0]] > 0 else None
                cells.append("%.1f×" % g if g is not None else "–")
                if g is not None:
                    holds.append(g <= GROWTH_LIMIT)
            ok = all(holds)
            cells.append("yes" if ok else "**no**")
            if not ok:
                misses.append("%s (%s)" % (label, layout))
            lines.append("| " + " | ".join(cells) + " |")
    # the references themselves
    for label, ref in (("ref: iconv -f CP1254 -t UTF-8", "iconv"),
                       ("ref: cut -f1 \\| LC_ALL=C sort", "sort"),
                       ("ref: LC_ALL=C grep -F -i -c rare", "grep/rare"),
                       ("ref: LC_ALL=C grep -F -i -c common", "grep/common"),
                       ("ref: cp + sync", "cp+sync")):
        for layout in layouts:
            cells = [label if layout == layouts[0] else "", layout]
            cells += [fmt(refs[(n, layout)].get(ref)) for n in sizes]
            cells += ["–"] * (len(head) - len(cells))
            lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines), misses


def run_all(gendict, program, xbench, data, sizes, runs, reference_tools, words=None,
            typing=None, only=None):
    """The real program on every file; words: the list file of real words for the files of real
    words (left out without it); typing: the typing run's words (left out without them); only:
    the files to run, by name (all of them without it)."""
    program, xbench = os.path.abspath(program), os.path.abspath(xbench)
    work = os.path.abspath(os.path.join(data, "real"))
    os.makedirs(work, exist_ok=True)
    layouts = [l for l in (LAYOUTS if words else LAYOUTS[:2]) if not only or l in only]
    if not layouts:
        raise ValueError("no file to run: %s" % ", ".join(only))
    judged = judged_sizes(sizes)
    typing_file = None
    plain_from = None
    if typing:
        plain = plain_typing(typing)
        plain_from = len(typing_steps(typing))
        typing = list(typing) + plain
        typing_file = os.path.join(work, "typing.txt")
        with open(typing_file, "w", encoding="utf-8") as f:
            f.write("".join(w + "\n" for w in typing))
    server, display = start_xvfb()
    try:
        env = program_env(display, work)
        results, refs, file_sizes = {}, {}, {}
        loads = {n: [] for n in sizes}
        # The empty runs do every step the others do, the typing run where those sizes have
        # it, so that each checkpoint's memory is measured above the same steps on no entries.
        empty = os.path.join(work, "empty.TXT")
        open(empty, "wb").close()
        baselines, empty_startups = {}, []
        for typed in sorted({bool(typing) and n in judged for n in sizes}):
            per_run = []
            for i in range(min(3, runs)):
                print("== real program, empty file%s, run %d of %d" % (
                    " with the typing run" if typed else "", i + 1, min(3, runs)),
                    file=sys.stderr, flush=True)
                per_run.append(one_run(xbench, program, empty, os.path.join(work, "run"), env,
                                       typing_file if typed else None)[0])
            baselines[typed] = medians(per_run)
            empty_startups += [r["startup"] for r in per_run]
        memory = {n: baselines[bool(typing) and n in judged] for n in sizes}
        empty_startup = statistics.median(empty_startups)
        for n in sizes:
            paths, expected, per_run = {}, {}, {}
            for layout in layouts:
                path = paths[layout] = os.path.join(work, "%d-%s.TXT" % (n, layout.replace(" ", "-")))
                options = LAYOUT_OPTIONS.get(layout, [])
                cmd = [gendict] + options + ([words] if "--words" in options else []) + [
                    str(n), path]
                subprocess.run(cmd, check=True)
                file_sizes[(n, layout)] = os.path.getsize(path)
                expected[layout] = expected_counts(path, typing if n in judged else ())
                per_run[layout] = []
            # the files take turns, run by run, so that a change in the machine's load while the
            # benchmark runs falls on all of them alike
            for i in range(runs):
                for layout in layouts:
                    print("== real program, %d entries, %s, run %d of %d" % (n, layout, i + 1, runs),
                          file=sys.stderr, flush=True)
                    loads[n].append(load_now())
                    per_run[layout].append(measured_run(
                        xbench, program, paths[layout], expected[layout], env, work,
                        typing if n in judged else None, typing_file, plain_from))
            loads[n].append(load_now())
            for layout in layouts:
                results[(n, layout)] = medians(per_run[layout])
                results[(n, layout)]["startup/above"] = (results[(n, layout)]["startup"] -
                                                         empty_startup)
                refs[(n, layout)] = reference_tools(paths[layout], 5)
                os.remove(paths[layout])
        quiet_load = [l for n in judged for l in loads[n]]
        text, misses = build_table(sizes, layouts, results, refs, memory, file_sizes,
                                   empty_startups, (min(quiet_load), max(quiet_load)))
        notes = ["Files: %s; every timed list held the number of words the file gives, and the "
                 "file held the additions, the change and the deletion after each run." % (
                     "; ".join("%s at %d entries %.1f MiB (%.1f bytes a line)" % (
                         layout, n, file_sizes[(n, layout)] / 2**20, file_sizes[(n, layout)] / n)
                               for n in sizes for layout in layouts))]
        notes.append("A key or an action lasts from the moment it reaches the X server to the last "
                     "repaint of the window before %s ms without one; \"worst\" is the slowest of "
                     "the six keys (or three additions) in a run, the median of the runs." % (
                         os.environ.get("XBENCH_REST_MS", "300")))
        notes.append("Start-up above the empty window's: each file's start-up less the median "
                     "start-up of the %d runs on an empty file (%s)." % (
                         len(empty_startups), fmt(empty_startup)))
        notes.append("Peak memory: the kernel's high-water mark of the program's resident set, "
                     "read from outside (VmHWM) once every word is listed and drawn, after the "
                     "typing run (after the six keys alone where a size has none), once the "
                     "details of the word with the most entries are drawn, and at the end, after "
                     "the additions, the change, the deletion and the content search (wait4); "
                     "each less the empty file's at the same checkpoint (%s), the median of its "
                     "runs, as a share of the file." % "; ".join(
                         "%s %.1f / %.1f / %.1f / %.1f MiB" % (
                             "with the typing run" if typed else "without a typing run",
                             *(b[k] / 1024 for _, k in CHECKPOINTS))
                         for typed, b in sorted(baselines.items())))
        notes.append("Load (1-minute average) before each run: %s." % "; ".join(
            "at %s entries %.1f to %.1f" % ("{:,}".format(n).replace(",", " "), min(loads[n]),
                                            max(loads[n])) for n in sizes))
        quiet = sorted({label for label, name, ref, _ in TARGETS if (name, ref) in QUIET_ONLY
                        and label})
        notes.append("The rows %s hold only on a quiet machine; here they were judged under load "
                     "%.1f to %.1f on %d cores%s." % (
                         ", ".join("\"%s\"" % q for q in quiet), min(quiet_load),
                         max(quiet_load), len(os.sched_getaffinity(0)),
                         "" if max(quiet_load) < QUIET_LOAD else
                         ": a busy machine, where a miss there may be the load's, not the program's"))
        if typing:
            keys = len(typing_steps(typing))
            notes.append("Typing without Turkish letters: the last %d words of the typing run, "
                         "%d of its keys, are words of it that hold Turkish letters and \"güneş\", "
                         "typed without them (%s); where the exact search lists nothing the list "
                         "holds what the search with Turkish letters ignored finds, and its "
                         "figures are also given apart." % (
                             len(plain), keys - plain_from, " ".join(plain)))
            notes.append("Real typing: %d real words typed into the search box letter by letter and "
                         "erased letter by letter, %d keys at %s entries, each sent once the window "
                         "had rested %s ms; the median, the 95th percentile (nearest rank), the "
                         "worst key and the share of keys over %g ms of each run, the median of the "
                         "runs. The words: %s." % (
                             len(typing), keys, " and ".join("{:,}".format(n).replace(",", " ")
                                                              for n in judged),
                             os.environ.get("XBENCH_TYPING_REST_MS", "100"), SLOW_KEY_MS,
                             " ".join(typing)))
        else:
            notes.append("No typing run: no words were given for it.")
        if not words:
            notes.append("No file of real words: its word list was not given.")
        return text, misses, notes
    finally:
        server.terminate()
        server.wait()
