#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Prints the README's short table of headline figures from a make bench report.

    headline.py build-bench/bench-results.md [ENTRIES]

takes the real program's table (the first table of the report) at ENTRIES (1 000 000 unless
given) and the run's line (date, machine, load), and prints them as the README shows them."""

import sys

# what the README shows, the report's row (its label, or the label above for a row with none,
# and the reference's name where one label has two), and how the cell reads
HEADLINES = [
    ("start-up until every word is listed", "start-up until every word is listed", "iconv"),
    ("start-up above the empty window's", "start-up above the empty window's", "iconv"),
    ("a key while typing: median / 95th percentile / worst",
     ("real typing, median key", "real typing, 95th percentile", "real typing, worst key"), None),
    ("content search, common text", "content search, common text", "grep/common"),
    ("details of a word with 10 000 entries", "details of a word with 10 000 entries", None),
    ("addition (EKLE), the first of the run", "addition, the first of the run", None),
    ("change (DEĞİŞTİR + Evet, the file rewritten)", "change (DEĞİŞTİR + Evet)", "cp+sync"),
    ("peak memory above an empty run's, after start-up", "peak memory after start-up", "file"),
    ("peak memory above an empty run's, after a rewrite", "peak memory after a rewrite", "file"),
]
# the row of the empty window's own start-up, which is no file's column
EMPTY = "empty file"


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(path, entries):
    """{(label, layout, reference): (value, ratio)} of the first table, and the run's line."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    run_line = text.split("\n", 1)[0]
    lines = text.split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("| operation"))
    head = cells(lines[start])
    column = head.index("{:,}".format(entries).replace(",", " "))
    rows, label = {}, None
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        row = cells(line.replace("\\|", "/"))
        label = row[0] or label
        reference = row[head.index("reference")]
        ratio = row[head.index("ratio")].split(" / ")[0]
        kind = "file" if "file" in ratio else (reference.split()[-1] if reference != "–" else None)
        rows[(label, row[1], kind)] = (row[column], ratio)
    return rows, run_line


def headline(path, entries=1000000):
    rows, run_line = read_table(path, entries)
    layouts = list(dict.fromkeys(layout for (_, layout, _) in rows if layout != EMPTY))
    out = ["| at %s entries | %s |" % ("{:,}".format(entries).replace(",", " "),
                                        " | ".join(layouts)),
           "|---|" + "---|" * len(layouts)]
    for shown, label, reference in HEADLINES:
        line = [shown]
        for layout in layouts:
            if isinstance(label, tuple):
                values = [rows.get((l, layout, None), ("–", ""))[0] for l in label]
                line.append(" / ".join(v.replace(" ms", "") for v in values) + " ms")
                continue
            value, ratio = rows.get((label, layout, reference), ("–", "–"))
            name = {"file": "the file", "grep/common": "grep"}.get(reference, reference)
            if reference == "file":
                ratio = ratio.replace(" file", "")
            line.append("%s (%s %s)" % (value, ratio, name) if reference and ratio != "–"
                        else value)
        out.append("| " + " | ".join(line) + " |")
    return "\n".join(out) + "\n\n" + run_line + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    print(headline(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 1000000), end="")


if __name__ == "__main__":
    main()
