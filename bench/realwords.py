#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Real Turkish words for the benchmark's third dictionary and its typing run.

The words come from Debian's hunspell-tr (the Turkish spelling dictionary of hunspell,
/usr/share/hunspell/tr_TR.dic and .aff): its 371 169 stems, each with the suffixed forms its
flags allow, about 1.37 million distinct words in all. Every suffix rule of that affix file
strips nothing and sets no condition ("SFX 3 0 lar ."), so a form is the stem with the suffix
appended. The forms of one stem share it as a prefix (KALEM, KALEMLER, KALEMLERDEN, ...), and
the stems themselves crowd into long runs (ABACI, ABACILIK, ...): the long shared prefixes a
real dictionary has and a generated one lacks.

    realwords.py LIST [TYPING]

writes the words to LIST, upper-cased as the program files them (i to İ, ı to I) in
Windows-1254, one a line, in a fixed random order (gendict --words takes them in that order),
and with TYPING the words of the typing run (UTF-8, lower case, as a user types them)."""

import os
import random
import sys

DIC = "/usr/share/hunspell/tr_TR.dic"
AFF = "/usr/share/hunspell/tr_TR.aff"
PACKAGE = "hunspell-tr"

SEED = 1254
TYPING_WORDS = 34
TYPING_LETTERS = 186  # 34 words typed and erased: 372 keys
# the typing run's words are taken from this many first words of the list, which a file of a
# million entries surely holds
TYPING_POOL = 500000


def uucase(text):
    return text.replace("i", "\u0130").replace("\u0131", "I").upper()


def suffixes(aff):
    """The suffix of each flag of the affix file; fails on a rule of another shape."""
    table = {}
    with open(aff, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 5 and fields[0] == "SFX":
                flag, strip, add, condition = fields[1:]
                if strip != "0" or condition != ".":
                    raise ValueError("%s: a suffix rule this reader does not know: %s" % (
                        aff, line.strip()))
                table[flag] = "" if add == "0" else add.split("/", 1)[0]
            elif fields and fields[0] in ("PFX", "AF", "COMPOUNDRULE"):
                raise ValueError("%s: %s lines are not read here" % (aff, fields[0]))
    return table


def stems_and_forms(dic=DIC, aff=AFF):
    """(stems, forms): the dictionary's stems and every form, each a sorted list of distinct
    words as the dictionary spells them."""
    table = suffixes(aff)
    stems, forms = set(), set()
    with open(dic, encoding="utf-8") as f:
        next(f)  # the count of stems
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            stem, _, flags = line.partition("/")
            stems.add(stem)
            forms.add(stem)
            for flag in flags.split(",") if flags else ():
                forms.add(stem + table[flag])
    return sorted(stems), sorted(forms)


def available():
    return os.path.exists(DIC) and os.path.exists(AFF)


def typing_words(stems, listed):
    """34 stems of four to eight plain lower-case letters, from the first TYPING_POOL words of
    the list, with 186 letters in all; the same on every run."""
    pool = set(listed[:TYPING_POOL])
    candidates = [s for s in stems if s.isalpha() and s == s.lower() and 4 <= len(s) <= 8
                  and uucase(s) in pool]
    rng = random.Random(SEED)
    rng.shuffle(candidates)
    chosen, rest = candidates[:TYPING_WORDS], candidates[TYPING_WORDS:]
    # then words swapped for others of a fitting length until the letters add up
    for word in rest:
        diff = sum(len(w) for w in chosen) - TYPING_LETTERS
        if diff == 0:
            return chosen
        i = rng.randrange(TYPING_WORDS)
        if 0 <= (len(chosen[i]) - len(word)) * (1 if diff > 0 else -1) <= abs(diff):
            chosen[i] = word
    raise ValueError("too few words for the typing run")


def write(list_path, typing_path=None):
    stems, forms = stems_and_forms()
    words = sorted({uucase(w) for w in forms})
    random.Random(SEED).shuffle(words)
    tmp = list_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"".join(w.encode("cp1254") + b"\n" for w in words))
    os.replace(tmp, list_path)
    if typing_path:
        with open(typing_path, "w", encoding="utf-8") as f:
            f.write("".join(w + "\n" for w in typing_words(stems, words)))
    return len(stems), len(words)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    if not available():
        sys.exit("%s and %s are missing: install the %s package" % (DIC, AFF, PACKAGE))
    stems, words = write(*sys.argv[1:])
    print("%d stems, %d words" % (stems, words))


if __name__ == "__main__":
    main()
