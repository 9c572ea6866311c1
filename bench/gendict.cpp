// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "gendict.h"

#include <QSaveFile>
#include <array>
#include <iterator>

namespace tevran::gendict {

namespace {

struct Letter
{
    unsigned char upper;
    unsigned char lower;
};

// Windows-1254 bytes of the letters the generator uses.
constexpr Letter A{0x41, 0x61}, B{0x42, 0x62}, C{0x43, 0x63}, Cc{0xC7, 0xE7}, D{0x44, 0x64},
    E{0x45, 0x65}, F{0x46, 0x66}, G{0x47, 0x67}, Gg{0xD0, 0xF0}, H{0x48, 0x68}, I{0x49, 0xFD},
    Id{0xDD, 0x69}, J{0x4A, 0x6A}, K{0x4B, 0x6B}, L{0x4C, 0x6C}, M{0x4D, 0x6D}, N{0x4E, 0x6E},
    O{0x4F, 0x6F}, Oo{0xD6, 0xF6}, P{0x50, 0x70}, Q{0x51, 0x71}, R{0x52, 0x72}, S{0x53, 0x73},
    Ss{0xDE, 0xFE}, T{0x54, 0x74}, U{0x55, 0x75}, Uu{0xDC, 0xFC}, V{0x56, 0x76}, W{0x57, 0x77},
    X{0x58, 0x78}, Y{0x59, 0x79}, Z{0x5A, 0x7A};

// First letters of words, in bucket order, weighted like the head words of a Turkish
// dictionary: K, S, T, A, B, M, D large; J, Q, W tiny.
constexpr std::array<Letter, 30> FirstLetters = {A, B, C,  Cc, D, E, F, G,  H, I, Id, J, K, L, M,
                                                 N, O, Oo, P,  Q, R, S, Ss, T, U, Uu, V, W, Y, Z};
constexpr int FirstWeights[30] = {700, 600, 120,  300, 550, 400, 250, 350, 450, 80,
                                  350, 30,  1100, 120, 600, 180, 250, 180, 400, 2,
                                  150, 720, 200,  650, 150, 100, 120, 3,   380, 140};

constexpr std::array<Letter, 8> Vowels = {A, E, I, Id, O, Oo, U, Uu};
constexpr int VowelWeights[8] = {30, 25, 10, 14, 6, 3, 8, 4};

constexpr std::array<Letter, 21> Onsets = {B, C, Cc, D, F, G,  Gg, H, J, K, L,
                                           M, N, P,  R, S, Ss, T,  V, Y, Z};
constexpr int OnsetWeights[21] = {4, 3, 4, 8, 2, 4, 3, 3, 1, 10, 10, 8, 8, 3, 10, 7, 4, 9, 3, 6, 4};

// A syllable ends in a vowel more often than not; index 0 stands for no closing consonant.
constexpr std::array<Letter, 13> Codas = {A, R, N, L, K, T, M, S, Z, Ss, Y, P, Cc};
constexpr int CodaWeights[13] = {55, 10, 9, 8, 5, 4, 4, 3, 3, 2, 2, 1, 1};

// Short words that definitions use often.
constexpr const char *Vocabulary[] = {"bir",
                                      "ve",
                                      "ile",
                                      "i\xE7in",
                                      "gibi",
                                      "\xE7ok",
                                      "daha",
                                      "en",
                                      "her",
                                      "yer",
                                      "su",
                                      "i\xFE",
                                      "ki\xFEi",
                                      "zaman",
                                      "b\xFCy\xFCk",
                                      "k\xFC\xE7\xFCk",
                                      "t\xFCrl\xFC",
                                      "bi\xE7imde",
                                      "durum",
                                      "renk",
                                      "a\xF0"
                                      "a\xE7",
                                      "ev",
                                      "yol",
                                      "g\xF6z",
                                      "el",
                                      "ba\xFE",
                                      "s\xF6z",
                                      "k\xFDsa",
                                      "uzun",
                                      "eski"};

template <std::size_t N> constexpr int sum(const int (&weights)[N])
{
    int total = 0;
    for (int w : weights)
        total += w;
    return total;
}

constexpr int Hundredth = 100; // odd lines per ten thousand

} // namespace

Generator::Generator(std::uint64_t seed) : m_state(seed) {}

// splitmix64: tiny, fast and the same on every machine.
std::uint64_t Generator::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Generator::pick(const int *weights, int count, int total)
{
    int r = int(next() % std::uint64_t(total));
    for (int i = 0; i < count; ++i) {
        if (r < weights[i])
            return i;
        r -= weights[i];
    }
    return count - 1;
}

unsigned char Generator::firstLetter()
{
    static constexpr int total = sum(FirstWeights);
    return FirstLetters[pick(FirstWeights, 30, total)].upper;
}

void Generator::appendSyllables(QByteArray &out, int count, bool upper, bool startWithVowel)
{
    static constexpr int vowelTotal = sum(VowelWeights);
    static constexpr int onsetTotal = sum(OnsetWeights);
    static constexpr int codaTotal = sum(CodaWeights);
    for (int i = 0; i < count; ++i) {
        if (i > 0 || !startWithVowel) {
            const Letter &c = Onsets[pick(OnsetWeights, 21, onsetTotal)];
            out.append(char(upper ? c.upper : c.lower));
        }
        const Letter &v = Vowels[pick(VowelWeights, 8, vowelTotal)];
        out.append(char(upper ? v.upper : v.lower));
        const int coda = pick(CodaWeights, 13, codaTotal);
        if (coda > 0)
            out.append(char(upper ? Codas[coda].upper : Codas[coda].lower));
    }
}

void Generator::appendWord(QByteArray &out, unsigned char first, bool upper)
{
    static constexpr int extraWeights[4] = {10, 40, 35, 15};
    bool vowel = false;
    for (const Letter &v : Vowels)
        vowel = vowel || v.upper == first;
    out.append(char(first));
    if (!vowel) {
        static constexpr int vowelTotal = sum(VowelWeights);
        const Letter &v = Vowels[pick(VowelWeights, 8, vowelTotal)];
        out.append(char(upper ? v.upper : v.lower));
    }
    appendSyllables(out, pick(extraWeights, 4, 100), upper, false);
}

void Generator::appendDetail(QByteArray &out)
{
    static constexpr int countWeights[5] = {8, 22, 30, 22, 18};
    const int words = 1 + pick(countWeights, 5, 100);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out.append(' ');
        if (words > 1 && i == words - 1 && next() % 100 < 15) {
            out.append(CommonNeedle);
            continue;
        }
        if (next() % 100 < 35) {
            out.append(Vocabulary[next() % std::size(Vocabulary)]);
        } else {
            static constexpr int lengthWeights[3] = {30, 50, 20};
            appendSyllables(out, 1 + pick(lengthWeights, 3, 100), false, next() % 100 < 20);
        }
    }
    if (next() % 20000 == 0) {
        out.append(' ');
        out.append(RareNeedle);
    }
}

LineKind Generator::appendLine(QByteArray &out)
{
    LineKind kind = LineKind::Entry;
    if (next() % 10000 < Hundredth)
        kind = LineKind(1 + next() % 5);

    switch (kind) {
    case LineKind::LowerFirst: {
        const qsizetype start = out.size();
        appendWord(out, firstLetter(), false);
        // the first letter was written in upper case; lower it
        for (const Letter &l : FirstLetters)
            if (uchar(out[start]) == l.upper)
                out[start] = char(l.lower);
        break;
    }
    case LineKind::GhFirst:
        appendWord(out, Gg.upper, true);
        break;
    case LineKind::XFirst:
        appendWord(out, X.upper, true);
        break;
    default:
        appendWord(out, firstLetter(), true);
        break;
    }
    if (kind == LineKind::NoTab)
        return kind;

    out.append('\t');
    appendDetail(out);
    out.append('\t');
    if (kind == LineKind::FourFields || next() % 100 < 70)
        appendDetail(out);
    if (kind == LineKind::FourFields) {
        out.append('\t');
        appendDetail(out);
    }
    return kind;
}

// The place of a line in a rewritten file: its letter's position from 0, or 30 for no letter.
static int letterGroup(unsigned char first)
{
    for (int i = 0; i < 30; ++i)
        if (FirstLetters[size_t(i)].upper == first)
            return i;
    return 30;
}

QByteArray generate(qsizetype n, std::uint64_t seed)
{
    // Laid out as the program leaves its file: every line of a letter together, in alphabet
    // order, then the lines no letter takes, as the last rewrite wrote them; then the entries
    // added since, in the order they were added.
    Generator generator(seed);
    const qsizetype added = n / RecentShare;
    std::array<QByteArray, 31> groups;
    QByteArray line;
    for (qsizetype i = 0; i < n - added; ++i) {
        line.clear();
        generator.appendLine(line);
        QByteArray &group = groups[size_t(letterGroup(uchar(line[0])))];
        group.append(line);
        group.append("\r\n", 2);
    }
    QByteArray out;
    out.reserve(n * 48);
    for (const QByteArray &group : groups)
        out.append(group);
    for (qsizetype i = 0; i < added; ++i) {
        generator.appendLine(out);
        out.append("\r\n", 2);
    }
    return out;
}

QString writeFile(qsizetype n, const QString &path, std::uint64_t seed)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = generate(n, seed);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace tevran::gendict
