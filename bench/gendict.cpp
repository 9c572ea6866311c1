// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "gendict.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <vector>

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

// Vowels and consonants for details "with Turkish letters throughout": ı, ö, ü, ç, ş, ğ win.
constexpr std::array<Letter, 8> HeavyVowels = {I, Oo, Uu, Id, A, E, O, U};
constexpr int HeavyVowelWeights[8] = {30, 20, 25, 10, 5, 5, 3, 2};
constexpr std::array<Letter, 8> HeavyOnsets = {Cc, Ss, Gg, K, L, M, R, T};
constexpr int HeavyOnsetWeights[8] = {25, 25, 12, 8, 8, 8, 8, 6};

// Letters of a head word, from 2 to 35 (index 0 is 2 letters): a Turkish dictionary's spread,
// most words 6 to 14 letters, a mean near 9.5, and a thin tail of long compounds and
// derivations.
constexpr int LengthWeights[34] = {5,  18, 42, 66, 86, 100, 100, 92, 80, 66, 53, 42,
                                   32, 24, 18, 14, 10, 8,   6,   5,  4,  3,  3,  2,
                                   2,  2,  1,  1,  1,  1,   1,   1,  1,  1};

template <std::size_t N> constexpr int sum(const int (&weights)[N])
{
    int total = 0;
    for (int w : weights)
        total += w;
    return total;
}

int sum(const int *weights, int count)
{
    return std::accumulate(weights, weights + count, 0);
}

constexpr int OddPerTenThousand = 100;

bool isVowel(unsigned char upper)
{
    for (const Letter &v : Vowels)
        if (v.upper == upper)
            return true;
    return false;
}

// The place of a line in a rewritten file: its letter's position from 0, or 30 for no letter.
int letterGroup(unsigned char first)
{
    for (int i = 0; i < 30; ++i)
        if (FirstLetters[size_t(i)].upper == first)
            return i;
    return 30;
}

// The words seen so far, as 64-bit hashes in an open-addressed table: enough to keep the head
// words distinct without holding them twice.
class SeenWords
{
public:
    explicit SeenWords(qsizetype expected)
    {
        std::size_t size = 1024;
        while (size < std::size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, 0);
    }

    /// Adds the word; false when it was there already.
    bool insert(QByteArrayView word)
    {
        std::uint64_t h = 1469598103934665603ULL;
        for (char c : word)
            h = (h ^ uchar(c)) * 1099511628211ULL;
        h |= 1; // 0 marks a free slot
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == h)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = h;
                return true;
            }
        }
    }

private:
    std::vector<std::uint64_t> m_slots;
};

} // namespace

qsizetype namedEntries(qsizetype n, int full)
{
    return std::min<qsizetype>(full, n / (100LL * TenThousandEntries / full));
}

Generator::Generator(std::uint64_t seed, Details details) : m_state(seed), m_details(details) {}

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

// Syllables (onset, vowel, maybe a closing consonant) until exactly `letters` more letters are
// written; the last syllable is cut where the length says. Without onset (after a word's first
// consonant, or for a word that begins with a vowel) the first syllable starts at its vowel.
void Generator::appendSyllables(QByteArray &out, int letters, bool upper, bool heavy, bool onset)
{
    static constexpr int vowelTotal = sum(VowelWeights);
    static constexpr int onsetTotal = sum(OnsetWeights);
    static constexpr int codaTotal = sum(CodaWeights);
    static constexpr int heavyVowelTotal = sum(HeavyVowelWeights);
    static constexpr int heavyOnsetTotal = sum(HeavyOnsetWeights);
    const qsizetype end = out.size() + letters;
    const auto put = [&](const Letter &l) {
        if (out.size() < end)
            out.append(char(upper ? l.upper : l.lower));
    };
    bool first = true;
    while (out.size() < end) {
        // now and then two vowels meet, as in "saat" or "şiir"
        if (first ? onset : next() % 8 != 0)
            put(heavy ? HeavyOnsets[pick(HeavyOnsetWeights, 8, heavyOnsetTotal)]
                      : Onsets[pick(OnsetWeights, 21, onsetTotal)]);
        put(heavy ? HeavyVowels[pick(HeavyVowelWeights, 8, heavyVowelTotal)]
                  : Vowels[pick(VowelWeights, 8, vowelTotal)]);
        first = false;
        const int coda = pick(CodaWeights, 13, codaTotal);
        if (coda > 0)
            put(Codas[coda]);
    }
}

void Generator::appendWord(QByteArray &out)
{
    static constexpr int lengthTotal = sum(LengthWeights);
    const int letters = 2 + pick(LengthWeights, 34, lengthTotal);
    const unsigned char first = firstLetter();
    out.append(char(first));
    appendSyllables(out, letters - 1, true, false, isVowel(first));
}

int Generator::entriesOfWord()
{
    // one word in about seventy has two to five entries: well over 95 % of the words distinct
    return next() % 1000 < 14 ? 2 + int(next() % 4) : 1;
}

void Generator::appendDetail(QByteArray &out)
{
    // a few words to a sentence
    static constexpr int countWeights[12] = {6, 12, 16, 16, 13, 10, 8, 6, 5, 4, 2, 2};
    static constexpr int lengthWeights[9] = {8, 14, 18, 18, 15, 12, 8, 5, 2};
    const int words = 1 + pick(countWeights, 12, sum(countWeights));
    appendWords(out, words, 35, 2, lengthWeights, 9);
}

// A word or a few, as a person notes a meaning for themselves ("göz", "küçük ev"): the words
// shorter than a definition's, and a second detail mostly left empty, else a word or two.
void Generator::appendShortDetail(QByteArray &out, bool second)
{
    static constexpr int countWeights[4] = {8, 20, 32, 40};
    static constexpr int secondWeights[2] = {55, 45};
    // 4 to 10 letters
    static constexpr int lengthWeights[7] = {10, 15, 19, 19, 16, 12, 9};
    int words;
    if (second) {
        if (next() % 100 < 40)
            return;
        words = 1 + pick(secondWeights, 2, sum(secondWeights));
    } else {
        words = 1 + pick(countWeights, 4, sum(countWeights));
    }
    appendWords(out, words, 25, 4, lengthWeights, 7);
}

// The words of a detail: some from the vocabulary (vocabularyPercent of them, unless the detail
// is one of the heavy ones, made of Turkish letters throughout), the others made of syllables
// of shortest letters and more; now and then the common search text last, and in one detail in
// twenty thousand the rare one.
void Generator::appendWords(QByteArray &out, int words, int vocabularyPercent, int shortest,
                            const int *lengthWeights, int lengthCount)
{
    const bool heavy = next() % 100 < 12;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out.append(' ');
        if (words > 1 && i == words - 1 && next() % 100 < 15) {
            out.append(CommonNeedle);
            continue;
        }
        if (!heavy && int(next() % 100) < vocabularyPercent)
            out.append(Vocabulary[next() % std::size(Vocabulary)]);
        else
            appendSyllables(
                out, shortest + pick(lengthWeights, lengthCount, sum(lengthWeights, lengthCount)),
                false, heavy, next() % 100 >= 20);
    }
    if (next() % 20000 == 0) {
        out.append(' ');
        out.append(RareNeedle);
    }
}

LineKind Generator::appendLine(QByteArray &out, QByteArrayView word, bool keepWord)
{
    LineKind kind = LineKind::Entry;
    if (next() % 10000 < OddPerTenThousand)
        kind = LineKind(1 + next() % 5);
    if (keepWord && kind > LineKind::FourFields)
        kind = LineKind::Entry;

    const qsizetype start = out.size();
    out.append(word);
    switch (kind) {
    case LineKind::LowerFirst:
        for (const Letter &l : FirstLetters)
            if (uchar(out[start]) == l.upper)
                out[start] = char(l.lower);
        break;
    case LineKind::GhFirst:
        out[start] = char(Gg.upper);
        break;
    case LineKind::XFirst:
        out[start] = char(X.upper);
        break;
    default:
        break;
    }
    if (kind == LineKind::NoTab)
        return kind;

    out.append('\t');
    if (m_details == Details::Short) {
        appendShortDetail(out, false);
        out.append('\t');
        appendShortDetail(out, true);
        if (kind == LineKind::FourFields) {
            out.append('\t');
            appendShortDetail(out, false);
        }
        return kind;
    }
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

LineKind Generator::appendLine(QByteArray &out)
{
    QByteArray word;
    appendWord(word);
    return appendLine(out, word);
}

QByteArray generate(qsizetype n, std::uint64_t seed, Layout layout)
{
    return generate(n, seed, layout, {});
}

QByteArray generate(qsizetype n, std::uint64_t seed, Layout layout, const QList<QByteArray> &words,
                    Details details)
{
    Generator generator(seed, details);
    QByteArray text;
    text.reserve(n * 80);
    std::vector<std::uint32_t> starts; // where each line begins in text, and text's end
    starts.reserve(std::size_t(n) + 1);
    SeenWords seen(n);
    const auto addLines = [&](QByteArrayView word, qsizetype count, bool named) {
        for (qsizetype i = 0; i < count && qsizetype(starts.size()) < n; ++i) {
            starts.push_back(std::uint32_t(text.size()));
            generator.appendLine(text, word, named);
        }
    };
    seen.insert(TenThousandWord);
    seen.insert(ThousandWord);
    addLines(TenThousandWord, namedEntries(n, TenThousandEntries), true);
    addLines(ThousandWord, namedEntries(n, ThousandEntries), true);
    QByteArray word;
    const bool listed = std::any_of(words.begin(), words.end(), [](const QByteArray &w) {
        return !w.isEmpty() && w != TenThousandWord && w != ThousandWord;
    });
    qsizetype nextListed = 0;
    while (qsizetype(starts.size()) < n) {
        if (listed) {
            do {
                word = words[nextListed++ % words.size()];
            } while (word.isEmpty() || word == TenThousandWord || word == ThousandWord);
        } else {
            do {
                word.clear();
                generator.appendWord(word);
            } while (!seen.insert(word));
        }
        addLines(word, generator.entriesOfWord(), false);
    }
    starts.push_back(std::uint32_t(text.size()));

    // Every line in a random place; the bucket layout then groups all but the last ones by
    // letter, keeping their random order inside a letter, as the buckets of a program that
    // added them in that order would.
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[generator.next() % i]);
    if (layout == Layout::Buckets) {
        const std::size_t filed = order.size() - std::size_t(n / RecentShare);
        std::array<std::size_t, 32> first{};
        for (std::size_t i = 0; i < filed; ++i)
            ++first[std::size_t(letterGroup(uchar(text[starts[order[i]]]))) + 1];
        for (std::size_t g = 1; g < first.size(); ++g)
            first[g] += first[g - 1];
        std::vector<std::uint32_t> grouped(order.size());
        for (std::size_t i = 0; i < filed; ++i)
            grouped[first[std::size_t(letterGroup(uchar(text[starts[order[i]]])))]++] = order[i];
        std::copy(order.begin() + std::ptrdiff_t(filed), order.end(),
                  grouped.begin() + std::ptrdiff_t(filed));
        order.swap(grouped);
    }

    QByteArray out;
    out.reserve(text.size() + 2 * n);
    for (std::uint32_t line : order) {
        out.append(text.constData() + starts[line], starts[line + 1] - starts[line]);
        out.append("\r\n", 2);
    }
    return out;
}

QString writeFile(qsizetype n, const QString &path, std::uint64_t seed, Layout layout,
                  const QList<QByteArray> &words, Details details)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = generate(n, seed, layout, words, details);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QList<QByteArray> readWordList(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<QByteArray> words;
    for (QByteArray &line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            words.append(std::move(line));
    }
    return words;
}

} // namespace tevran::gendict
