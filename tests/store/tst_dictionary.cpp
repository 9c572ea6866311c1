// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "alfabe.h"
#include "capitalsreference.h"
#include "cp1254reference.h"
#include "dictionary.h"
#include "dictionaryindex.h"
#include "lineformat.h"
#include "rewritten.h"
#include "turkishorder.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

// Test bytes come from the reference conversion rather than from the store's own codec, so that an
// error in the codec cannot cancel itself out in these tests.
QByteArray w1254(QStringView text)
{
    return reference::windows1254(text);
}

// Lines in the order forEachEntry walks them, bucket after bucket by letter, without those kept
// aside. Each is copied, so the list stays valid when the dictionary changes afterwards.
QByteArrayList bucketLines(const Dictionary &d)
{
    QByteArrayList lines;
    d.forEachEntry([&](EntryId id) { lines << d.lineBytes(id).toByteArray(); });
    return lines;
}

QByteArrayList keptLines(const Dictionary &d)
{
    QByteArrayList lines;
    for (EntryId id : d.keptAside())
        lines << d.lineBytes(id).toByteArray();
    return lines;
}

// A dictionary full of near-ties: mixed case, circumflexes, µ and ƒ, TABs and duplicates.
QByteArrayList randomLines(QRandomGenerator &rng, int count)
{
    // Every first letter has a bucket, so none of these lines is kept aside. K stands in four of
    // the nine places, so about four lines in nine crowd into bucket 13.
    const QByteArray firsts = w1254(u"KKKKAÇCIİ");
    const QByteArray rest = w1254(u"AaÂâIıİiÎîKkUuÛûµƒÿßÇç1 -");
    QByteArrayList lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line(1, firsts[rng.bounded(int(firsts.size()))]);
        // Zero to nine characters follow the first letter, so a word has one to ten. With so few
        // letters to draw from, short words often repeat or differ in one mark.
        for (int n = rng.bounded(10); n > 0; --n)
            line.append(rest[rng.bounded(int(rest.size()))]);
        line.append('\t');
        for (int n = rng.bounded(6); n > 0; --n)
            line.append(rest[rng.bounded(int(rest.size()))]);
        // One line in four gets a third field. The longest possible line has 10 + 1 + 5 + 5 = 21
        // bytes.
        if (rng.bounded(4) == 0)
            line.append("\telma");
        lines << line;
    }
    return lines;
}

// The list order the index must reproduce. The sort is stable, so words that compare equal stay in
// bucket order. It uses turkishCompare itself, so it checks the index's sorting and not the
// comparison.
std::vector<EntryId> referenceSorted(const Dictionary &d, int letter)
{
    std::vector<EntryId> ids = d.bucket(letter);
    std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) {
        return turkishCompare(d.wordBytes(a), d.wordBytes(b)) < 0;
    });
    return ids;
}

// Compares ids rather than text, so two equal lines in swapped places count as an error. A failed
// check leaves this helper only: the test is marked as failed, but its caller runs on.
void verifySortedInStep(const Dictionary &d, DictionaryIndex &index)
{
    qsizetype total = 0;
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        total += d.bucketSize(letter);
        QVERIFY2(index.sorted(letter) == referenceSorted(d, letter),
                 qPrintable(QString::number(letter)));
    }
    // The total counts bucket entries alone; lines kept aside are not part of it.
    QCOMPARE(d.TOPLAM(), total);
}

} // namespace

class DictionaryTest : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void readingInPieces_data() { reading_data(); }
    void readingInPieces();
    void aMegabyteLine();
    void fields();
    void filing();
    void findBucket_data();
    void findBucket();
    void entriesOfWord();
    void rewriteOrder();
    void rewriteGatheredSideBySide();
    void removedEntryKeepsItsWord();
    void sortedKeepsInStep();
    void allSortsSideBySide();
    void longWordsSorted_data();
    void longWordsSorted();
    void removedEntryGoesBack();
    void prefixSearch_data();
    void prefixSearch();
    void contentSearch_data();
    void contentSearch();
};

// Every row gives the raw bytes, then the lines expected in the buckets by letter, then those kept
// aside in file order.
void DictionaryTest::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("buckets");
    QTest::addColumn<QByteArrayList>("kept");
    const QByteArrayList none;
    QTest::addRow("CR LF") << QByteArray("ARI\r\nBAL\r\n") << QByteArrayList{"ARI", "BAL"} << none;
    QTest::addRow("lone CR") << QByteArray("ARI\rBAL\r") << QByteArrayList{"ARI", "BAL"} << none;
    QTest::addRow("lone LF") << QByteArray("ARI\nBAL\n") << QByteArrayList{"ARI", "BAL"} << none;
    // CR LF is one line end, but LF CR is two: the LF ends ARI, the CR ends an empty line, and
    // that line is dropped.
    QTest::addRow("LF CR is two ends")
        << QByteArray("ARI\n\rBAL") << QByteArrayList{"ARI", "BAL"} << none;
    QTest::addRow("no final line end")
        << QByteArray("ARI\r\nBAL") << QByteArrayList{"ARI", "BAL"} << none;
    QTest::addRow("empty lines dropped")
        << QByteArray("\r\n\r\nARI\r\r\n\n\nBAL\r\n\r\n") << QByteArrayList{"ARI", "BAL"} << none;
    QTest::addRow("only line ends") << QByteArray("\r\n\n\r") << none << none;
    QTest::addRow("nothing") << QByteArray() << none << none;
    // A line of TABs alone is not empty. It has no bucket letter in front, so it is kept aside,
    // and trailing TABs survive in both lines.
    QTest::addRow("empty fields") << QByteArray("A\t\t\r\n\t\t\r\n") << QByteArrayList{"A\t\t"}
                                  << QByteArrayList{"\t\t"};
    // Windows-1254 assigns no character to these bytes; they must still come through unchanged.
    QTest::addRow("undefined bytes")
        << QByteArray("A\x81\x8D\x8E\x8F\x90\x9D\x9E\r\n\x81X")
        << QByteArrayList{"A\x81\x8D\x8E\x8F\x90\x9D\x9E"} << QByteArrayList{"\x81X"};
    // The lengths are given because a QByteArray made from a plain literal would end at the first
    // NUL. The input is 5 + 2 + 2 + 2 = 11 bytes.
    QTest::addRow("NUL bytes") << QByteArray("A\0B\t\0\r\n\0Z\r\n", 11)
                               << QByteArrayList{QByteArray("A\0B\t\0", 5)}
                               << QByteArrayList{QByteArray("\0Z", 2)};
    // The first byte alone decides: a leading blank, TAB or digit keeps a line aside even when a
    // bucket letter follows. ARI comes last in the file but first in the buckets, while the lines
    // kept aside hold their file order.
    QTest::addRow("kept aside in file order")
        << w1254(u"arı\r\nZEBRA\r\nĞAZ\nXENON\r1A\r\n A\r\n\tB\r\nARI")
        << QByteArrayList{"ARI", "ZEBRA"}
        << QByteArrayList{w1254(u"arı"), w1254(u"ĞAZ"), "XENON", "1A", " A", "\tB"};
}

void DictionaryTest::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, buckets);
    QFETCH(QByteArrayList, kept);
    Dictionary d;
    // The count returned covers bucket lines and lines kept aside, but not dropped empty ones. The
    // last row gives 2 + 6 = 8 here, while the total below is 2.
    QCOMPARE(d.fileBytes(bytes), qsizetype(buckets.size() + kept.size()));
    QCOMPARE(bucketLines(d), buckets);
    QCOMPARE(keptLines(d), kept);
    QCOMPARE(d.TOPLAM(), qsizetype(buckets.size()));

    // Filing line by line gives the same dictionary.
    Dictionary byLine;
    lineformat::forEachLine(bytes, [&](QByteArrayView line) { byLine.fileLine(line); });
    QCOMPARE(bucketLines(byLine), buckets);
    QCOMPARE(keptLines(byLine), kept);
}

// A file of a few megabytes is filed in pieces side by side: the same lines in the same order
// as filing it line by line, numbered in file order, each knowing whether CR LF follows it.
void DictionaryTest::readingInPieces()
{
    QFETCH(QByteArray, bytes);
    QByteArray big;
    for (int i = 0; big.size() < (3 << 20); ++i)
        big += bytes + (i % 7 == 0 ? "\r\n" : (i % 7 == 3 ? "\n" : "")) + "KAR" +
               QByteArray::number(i) + (i % 5 == 0 ? "\r" : "\r\n");
    Dictionary d;
    Dictionary byLine;
    qsizetype lines = 0;
    lineformat::forEachLine(big, [&](QByteArrayView line) {
        byLine.fileLine(line);
        ++lines;
    });
    QCOMPARE(d.fileBytes(big), lines);
    QCOMPARE(bucketLines(d), bucketLines(byLine));
    QCOMPARE(keptLines(d), keptLines(byLine));
    QCOMPARE(d.TOPLAM(), byLine.TOPLAM());
    const char *held = big.constData(); // the very bytes the dictionary holds
    QCOMPARE(d.recordCount(), lines);
    const char *before = nullptr;
    qsizetype walked = 0;
    d.forEachHeldLine([&](EntryId id, QByteArrayView line) {
        ++walked;
        const qsizetype after = line.data() + line.size() - held;
        const bool crLf = after + 2 <= big.size() && big[after] == '\r' && big[after + 1] == '\n';
        const bool ok = line == d.lineBytes(id) && line.data() > before &&
                        d.lineBytesWithCrLf(id).isEmpty() == !crLf;
        before = line.data();
        return ok;
    });
    QCOMPARE(walked, lines);
}

void DictionaryTest::aMegabyteLine()
{
    QByteArray big(1 << 20, 'x');
    big[0] = 'M';
    big[500000] = '\t';
    Dictionary d;
    QCOMPARE(d.fileBytes("ARI\r\n" + big + "\r\nZEBRA"), qsizetype(3));
    QCOMPARE(d.bucketSize(15), qsizetype(1));
    QCOMPARE(d.lineBytes(d.entryAt(15, 1)), QByteArrayView(big));
    QCOMPARE(d.wordBytes(d.entryAt(15, 1)).size(), qsizetype(500000));
    // The same through fileLine and append, which copy into their own storage.
    const EntryId id = d.append(15, big);
    QCOMPARE(d.lineBytes(id), QByteArrayView(big));
    QCOMPARE(d.wordBytes(id).size(), qsizetype(500000));
    QCOMPARE(d.lineBytesWithCrLf(id), QByteArrayView(big + "\r\n"));
    QCOMPARE(d.lineBytes(d.entryAt(1, 1)), QByteArrayView("ARI"));
    // The last line, which has no line end in the file, ends where the file does.
    const EntryId zebra = d.entryAt(d.findBucket(u"Z"), 1);
    QCOMPARE(d.lineBytes(zebra), QByteArrayView("ZEBRA"));
    QVERIFY(d.lineBytesWithCrLf(zebra).isEmpty());

    // Lines about as long as the longest whose end is looked for in its bytes, with and
    // without a TAB, read and added.
    for (const qsizetype length : {qsizetype(65535), qsizetype(65536), qsizetype(65537)}) {
        for (const qsizetype tab : {qsizetype(-1), length - 1}) {
            QByteArray line(length, 'y');
            line[0] = 'M';
            if (tab > 0)
                line[tab] = '\t';
            const qsizetype word = tab > 0 ? tab : length;
            Dictionary e;
            QCOMPARE(e.fileBytes("MA\r\n" + line + "\nMZ"), qsizetype(3));
            const EntryId appended = e.append(15, line);
            for (const EntryId held : {e.entryAt(15, 2), appended}) {
                QCOMPARE(e.lineBytes(held).size(), length);
                QCOMPARE(e.wordBytes(held).size(), word);
            }
            QCOMPARE(e.lineBytes(e.entryAt(15, 3)), QByteArrayView("MZ"));
        }
    }
}

void DictionaryTest::fields()
{
    Dictionary d;
    d.fileBytes("ELMA\r\nCAM\tbir\tiki\tuc\r\nKAR\t\t\r\n");
    // Positions in a bucket count from 1, as letters do.
    const EntryId elma = d.entryAt(6, 1), cam = d.entryAt(3, 1), kar = d.entryAt(13, 1);
    QCOMPARE(d.word(elma), u"ELMA"_s);
    QCOMPARE(d.line(elma), u"ELMA"_s);
    QCOMPARE(d.word(cam), u"CAM"_s);
    QCOMPARE(d.line(cam), u"CAM\tbir\tiki\tuc"_s);
    QCOMPARE(d.line(cam).split(u'\t').size(), 4);
    // Trailing empty fields are kept: two TABs give three fields. An empty and a null QString
    // compare equal, so QString() fits here.
    QCOMPARE(d.line(kar).split(u'\t'), QStringList({u"KAR"_s, QString(), QString()}));
}

void DictionaryTest::filing()
{
    Dictionary d;
    // fileLine returns the letter of the bucket it filed under, or 0 when the line went to no
    // bucket.
    QCOMPARE(d.fileLine(w1254(u"ARI")), 1);
    QCOMPARE(d.fileLine(w1254(u"arı")), 0);
    QCOMPARE(d.fileLine(w1254(u"ÇAM")), 4);
    QCOMPARE(d.fileLine(w1254(u"ĞAZ")), 0);
    // An empty line also gives 0 but is dropped, not kept aside: the count below is 2, for arı and
    // ĞAZ, and not 3.
    QCOMPARE(d.fileLine(""), 0);
    QCOMPARE(d.TOPLAM(), qsizetype(2));
    QCOMPARE(d.keptAside().size(), size_t(2));

    QCOMPARE(d.fileLine(w1254(u"CAM")), 3);
    QCOMPARE(d.fileLine(w1254(u"ILIK")), 10);
    QCOMPARE(d.fileLine(w1254(u"İNCE")), 11);
    QCOMPARE(d.fileLine("XENON"), 0);
    QCOMPARE(d.fileLine("1A"), 0);
    QCOMPARE(d.fileLine("ARI"), 1);
    QCOMPARE(d.bucketSize(1), qsizetype(2)); // duplicates are kept and counted
    QCOMPARE(d.bucketSize(3), qsizetype(1));
    QCOMPARE(d.bucketSize(4), qsizetype(1));
    // ARI twice, ÇAM, CAM, ILIK and İNCE make six; the four lines kept aside do not count.
    QCOMPARE(d.TOPLAM(), qsizetype(6));
    QCOMPARE(keptLines(d), QByteArrayList({w1254(u"arı"), w1254(u"ĞAZ"), "XENON", "1A"}));

    d.clear();
    QCOMPARE(d.TOPLAM(), qsizetype(0));
    QVERIFY(d.keptAside().empty());
    QCOMPARE(d.bucketSize(1), qsizetype(0));
}

void DictionaryTest::findBucket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("letter");
    QTest::addRow("A bucket") << u"ARI"_s << 1;
    QTest::addRow("Ç bucket") << u"ÇİÇEK"_s << 4;
    // K is a bucket letter, but the file below has no word with it, and an empty bucket gives 0
    // just as a missing letter does.
    QTest::addRow("K bucket is empty") << u"KALEM"_s << 0;
    QTest::addRow("lower case is not A") << u"arı"_s << 0;
    QTest::addRow("no letter") << u"ĞAZ"_s << 0;
    QTest::addRow("empty text") << QString() << 0;
}

void DictionaryTest::findBucket()
{
    QFETCH(QString, text);
    QFETCH(int, letter);
    Dictionary d;
    // This fills buckets 1 and 4 only. ÇİÇEK is not among the words and still finds bucket 4, as
    // its first letter is enough.
    d.fileBytes(w1254(u"ARI\r\nÇAM\r\nĞAZ\r\narı\r\n"));
    QCOMPARE(d.findBucket(text), letter);
}

// Equal words only, in bucket order, also once an entry was put back in the middle of its
// bucket (as an undo does); an entry leaves its bucket wherever it stands.
void DictionaryTest::entriesOfWord()
{
    Dictionary d;
    d.fileBytes(w1254(u"KALEM\tbir\nKAPI\nKALEMLİK\nKALEM\nKalem\nKALEM\tüç\tx\tfazla\n"));
    DictionaryIndex index(d);
    std::vector<EntryId> found;
    // The whole word must match exactly: KALEMLİK is longer and Kalem differs in case, so
    // positions 1, 4 and 6 of the six are found.
    index.entriesOfWord(13, "KALEM", found);
    QStringList lines;
    for (EntryId id : found)
        lines.append(d.line(id));
    QCOMPARE(lines, (QStringList{u"KALEM\tbir"_s, u"KALEM"_s, u"KALEM\tüç\tx\tfazla"_s}));

    QCOMPARE(d.positionOf(13, found[1]), 4);
    // The position is looked up afresh because positions shift with each change, while an id stays
    // the same. The dictionary changes first and the index is told afterwards.
    d.removeAt(13, d.positionOf(13, found[1]));
    index.entryRemoved(13, found[1]);
    // An entry outside its bucket has position 0, which no entry in a bucket can have.
    QCOMPARE(d.positionOf(13, found[1]), 0);
    QCOMPARE(d.bucketSize(13), 5);
    QCOMPARE(d.TOPLAM(), 5);
    std::vector<EntryId> left;
    index.entriesOfWord(13, "KALEM", left);
    QCOMPARE(left, (std::vector<EntryId>{found[0], found[2]}));

    // Position 4 is where the entry stood before. KALEM with üç moves from 5 back to 6, so the
    // search must give the same three ids in the same order.
    d.insertAt(13, 4, found[1]);
    index.entryAdded(13, found[1]);
    std::vector<EntryId> back;
    index.entriesOfWord(13, "KALEM", back);
    QCOMPARE(back, found);
    // KALEML begins KALEMLİK but is no word of its own, so nothing is found and the earlier
    // results are cleared.
    index.entriesOfWord(13, "KALEML", back);
    QVERIFY(back.empty());
}

void DictionaryTest::rewriteOrder()
{
    Dictionary d;
    d.fileBytes(w1254(u"ÇAM\nzeytin\nCAM\nİNCE\n9\nILIK\nARI\tx\nCEVİZ\r\nĞ"));
    d.append(1, "AYVA\t\t");
    QCOMPARE(rewritten(d), w1254(u"ARI\tx\r\nAYVA\t\t\r\nCAM\r\nCEVİZ\r\nÇAM\r\nILIK\r\nİNCE\r\n"
                                 u"zeytin\r\n9\r\nĞ\r\n"));
    // Pieces smaller than a line still give the same bytes.
    QByteArray pieces;
    // The comma operator drops what append returns and gives serialize a plain true.
    QVERIFY(lineformat::serialize(
        d, [&](QByteArrayView p) { return pieces.append(p.data(), p.size()), true; }, 4));
    QCOMPARE(pieces, rewritten(d));
}

// A large dictionary is gathered by several threads while one writes: the bytes are those of
// a walk in order, whatever the lines (held with CR LF or not, long, added later, removed),
// and a sink that stops ends the walk without waiting for anything.
void DictionaryTest::rewriteGatheredSideBySide()
{
    QRandomGenerator rng(11);
    QByteArray file;
    for (int i = 0; i < 70000; ++i) {
        QByteArray word;
        for (int n = 3 + rng.bounded(8); n > 0; --n)
            word += char('A' + rng.bounded(26));
        file += word + '\t' + QByteArray::number(i);
        if (i % 500 == 0)
            file += '\t' + QByteArray(1500 + rng.bounded(3000), 'u'); // handed over where it lies
        file += (i % 7 == 0) ? "\n" : (i % 11 == 0) ? "\r" : "\r\n";
    }
    file += "9\tno letter\r\n";
    Dictionary d;
    d.fileBytes(file);
    d.append(1, "AAAA\teklendi");
    d.removeAt(13, 5);

    QByteArray walked;
    d.forEachEntry([&](EntryId id) { walked += d.lineBytes(id).toByteArray() + "\r\n"; });
    for (EntryId id : d.keptAside())
        walked += d.lineBytes(id).toByteArray() + "\r\n";
    for (unsigned threads : {1U, 2U, 4U}) {
        QByteArray out;
        QVERIFY(lineformat::serialize(
            d, [&](QByteArrayView p) { return out.append(p.data(), p.size()), true; }, 1 << 16,
            threads));
        QCOMPARE(out.size(), walked.size());
        QVERIFY2(out == walked, qPrintable(u"%1 threads"_s.arg(threads)));

        qsizetype taken = 0;
        QVERIFY(!lineformat::serialize(
            d, [&](QByteArrayView p) { return (taken += p.size()) < walked.size() / 2; }, 1 << 16,
            threads));
        QVERIFY(taken < walked.size());
    }
}

void DictionaryTest::removedEntryKeepsItsWord()
{
    Dictionary d;
    d.fileBytes("KAR\r\nKALEM\tpen\r\nKUM\r\n");
    // The id is held across the removal, as an undo needs: the entry leaves its bucket, but its
    // text must stay readable.
    const EntryId kalem = d.entryAt(13, 2);
    d.removeAt(13, 2);
    QCOMPARE(d.bucketSize(13), qsizetype(2));
    QCOMPARE(d.lineBytes(d.entryAt(13, 2)), QByteArrayView("KUM"));
    QCOMPARE(d.word(kalem), u"KALEM"_s);
    // A new entry for the same word must not take over the removed one's id or text. Three
    // entries, less one, plus one, give the total of 3 below.
    d.append(13, "KALEM\tkalem");
    QCOMPARE(d.line(kalem), u"KALEM\tpen"_s);
    QCOMPARE(d.TOPLAM(), qsizetype(3));
}

void DictionaryTest::sortedKeepsInStep()
{
    QRandomGenerator rng(7);
    Dictionary d;
    QByteArray file;
    for (const QByteArray &line : randomLines(rng, 3000))
        file += line + "\r\n";
    d.fileBytes(file);
    DictionaryIndex index(d);
    // This first check has the index sort every bucket, so the edits below work on sorted views
    // that already exist.
    verifySortedInStep(d, index);
    for (int step = 0; step < 300; ++step) {
        const int letter = 13; // the crowded K bucket
        // Removing and adding are about equally likely. The size check keeps the position drawn
        // from 1 to the bucket's size, and an empty bucket gets a line instead.
        if (rng.bounded(2) == 0 && d.bucketSize(letter) > 0) {
            const qsizetype p = 1 + rng.bounded(int(d.bucketSize(letter)));
            const EntryId id = d.entryAt(letter, p);
            d.removeAt(letter, p);
            index.entryRemoved(letter, id);
        } else {
            QByteArray line = randomLines(rng, 1).front();
            // The bucket is chosen by the caller of append, so the line's first letter is made to
            // match it.
            line[0] = 'K';
            index.entryAdded(letter, d.append(letter, line));
        }
        if (step % 50 == 0)
            verifySortedInStep(d, index);
    }
    verifySortedInStep(d, index);
    // A change the index is not told of makes it sort the bucket again.
    d.removeAt(13, 1);
    // One line out and one in leave the bucket at its old size, so the index cannot notice this
    // change by comparing sizes alone.
    d.append(13, "KZ");
    verifySortedInStep(d, index);
}

// Listing every word of a large dictionary sorts its buckets on several threads at once; the
// list is the one the buckets sorted one by one give.
void DictionaryTest::allSortsSideBySide()
{
    QRandomGenerator rng(13);
    QByteArray file;
    for (const QByteArray &line : randomLines(rng, 80000))
        file += line + "\r\n";
    Dictionary d;
    d.fileBytes(file);
    // The expected list comes from an index of its own, so the one tested below starts with
    // nothing sorted.
    DictionaryIndex oneByOne(d);
    std::vector<EntryId> expected;
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const std::vector<EntryId> &s = oneByOne.sorted(letter);
        expected.insert(expected.end(), s.begin(), s.end());
    }
    DictionaryIndex sideBySide(d);
    QVERIFY(sideBySide.all() == expected);
    // The views that all leaves behind must also be right when asked for letter by letter.
    verifySortedInStep(d, sideBySide);
}

// Words of a real dictionary's shape: the many forms of long stems, words longer than any
// sort key holds, words repeated, all sharing long beginnings and differing late, often only
// by a circumflex. The views are the plain sort's, sorted one by one and side by side.
void DictionaryTest::longWordsSorted_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("lengthened"); // the stems go on for sixty characters more
    QTest::addColumn<int>("longest");     // the longest tail after the stem
    QTest::addColumn<int>("repeats");     // one word in this many is repeated
    QTest::addRow("forms of stems, few") << 600 << false << 12 << 5;
    QTest::addRow("forms of stems, side by side") << 90000 << false << 12 << 5;
    QTest::addRow("longer than the keys") << 4000 << true << 12 << 3;
    QTest::addRow("one word, repeated") << 3000 << false << 0 << 1;
}

void DictionaryTest::longWordsSorted()
{
    QFETCH(int, count);
    QFETCH(bool, lengthened);
    QFETCH(int, longest);
    QFETCH(int, repeats);
    QRandomGenerator rng{quint32(count)};
    const QByteArrayList stems{w1254(u"KAYNAŞTIRILAMAYAN"), w1254(u"KAYNAŞTIRÎLAMAYAN"),
                               w1254(u"KÂYNAŞTIRILMIŞ"),    w1254(u"KAPILARIMIZDAN"),
                               w1254(u"AYAKKABICILIK"),     w1254(u"AYÂKKABICILIK")};
    const QByteArray tails = w1254(u"AaÂâIıİiÎîUuÛûLRDN -");
    QByteArray file;
    QByteArray previous = stems.front();
    for (int i = 0; i < count; ++i) {
        QByteArray word = previous;
        if (rng.bounded(repeats) != 0 || i == 0) {
            word = stems[rng.bounded(int(stems.size()))];
            if (lengthened)
                word += w1254(u"LARIMIZDANMIŞÇASINAKAYNAŞTIRILAMAYANLARDANMIŞÇASINAYAKKABICI");
            for (int n = longest ? rng.bounded(longest) : 0; n > 0; --n)
                word.append(tails[rng.bounded(int(tails.size()))]);
        }
        file += word + "\tdetail " + QByteArray::number(i) + "\r\n";
        previous = word;
    }
    Dictionary d;
    d.fileBytes(file);
    DictionaryIndex oneByOne(d);
    verifySortedInStep(d, oneByOne);
    DictionaryIndex sideBySide(d);
    sideBySide.sortAll();
    std::vector<EntryId> expected;
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const std::vector<EntryId> &s = oneByOne.sorted(letter);
        expected.insert(expected.end(), s.begin(), s.end());
    }
    QVERIFY(sideBySide.all() == expected);
}

// An entry taken out goes back to its very position, and the views follow.
void DictionaryTest::removedEntryGoesBack()
{
    Dictionary d;
    d.fileBytes("KAR\r\nKUM\r\nKAR\r\nARI\r\n");
    // The K bucket is sorted before the edits, so that the removal and the return are worked into
    // an existing view instead of being covered by a later first sort.
    DictionaryIndex index(d);
    (void)index.sorted(13);
    // A copy of the ids for KAR, KUM and KAR. KUM leaves position 2 and must return between the
    // two equal words, whose own order must not change.
    const std::vector<EntryId> before = d.bucket(13);
    const EntryId second = d.entryAt(13, 2);
    d.removeAt(13, 2);
    index.entryRemoved(13, second);
    QCOMPARE(d.TOPLAM(), qsizetype(3));
    d.insertAt(13, 2, second);
    index.entryAdded(13, second);
    QCOMPARE(d.TOPLAM(), qsizetype(4));
    QCOMPARE(d.bucket(13), before);
    verifySortedInStep(d, index);
}

void DictionaryTest::prefixSearch_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addRow("one letter") << u"K"_s;
    QTest::addRow("two letters") << u"KA"_s;
    // A prefix matches character by character, with no folding of case or circumflex: KÂ does not
    // find KA, and Ka does not find KA.
    QTest::addRow("circumflex") << u"KÂ"_s;
    QTest::addRow("mixed case") << u"Ka"_s;
    QTest::addRow("long") << u"KAAAAAAAAAAA"_s;
    QTest::addRow("I is not İ") << u"I"_s;
    QTest::addRow("İ") << u"İ"_s;
    QTest::addRow("lower case") << u"ka"_s;
    QTest::addRow("no letter") << u"Ğ"_s;
    QTest::addRow("digit") << u"1"_s;
    // No line can hold this character, so the search must find nothing rather than fall back to
    // the K before it.
    QTest::addRow("not in the code page") << u"K\u4E00"_s;
    // Only the word is compared, and it ends before the first TAB, so this finds nothing even
    // where K is a whole word.
    QTest::addRow("a TAB ends the word") << u"K\t"_s;
    QTest::addRow("Î beside İ") << u"KÎ"_s;
    QTest::addRow("İ beside Î") << u"Kİ"_s;
    QTest::addRow("Û beside U") << u"KAÛ"_s;
    QTest::addRow("U beside Û") << u"KAU"_s;
    QTest::addRow("no tie") << u"KK"_s;
    // These rows lie on both sides of eight characters: KAPILARI has eight and KAPILARIM nine. The
    // Î of KAPILARÎM is the eighth character, the Â of KAPILARDÂ the ninth.
    QTest::addRow("eight characters") << u"KAPILARI"_s;
    QTest::addRow("nine characters") << u"KAPILARIM"_s;
    QTest::addRow("nine with a tie") << u"KAPILARÎM"_s;
    QTest::addRow("a tie at the ninth") << u"KAPILARDÂ"_s;
    QTest::addRow("ten, no tie") << u"KRMZDKLRMZ"_s;
    QTest::addRow("longer than eight") << u"KAPILARIMIZDA"_s;
    QTest::addRow("a whole word") << u"KAPILARIMIZ"_s;
    // Fifteen letters, against fourteen in the longest word of the file, KAPILARIMIZDAN.
    QTest::addRow("longer than every word") << u"KAPILARIMIZDANN"_s;
    // Agrees with KAPILARIMIZ and KAPILARIMIY for ten letters and then with neither, so the result
    // is empty.
    QTest::addRow("differs past eight") << u"KAPILARIMIX"_s;
}

void DictionaryTest::prefixSearch()
{
    QFETCH(QString, prefix);
    QRandomGenerator rng(11);
    QByteArray file;
    for (const QByteArray &line : randomLines(rng, 4000))
        file += line + "\n";
    // Words that agree for more than eight characters, some only up to a circumflex.
    for (const char16_t *word : {u"KAPILARIMIZ", u"KAPILARIMIZDAN", u"KAPILARÎMIZ", u"KAPILARIMÎZ",
                                 u"KAPILARIM", u"KAPILARI", u"KAPILARIMIZ\tdoors", u"KAPILARIMIY",
                                 u"KAPILARDÂ1", u"KAPILARDA1", u"KRMZDKLRMZ", u"KRMZDKLRMX"})
        file += w1254(word) + "\r\n";
    Dictionary d;
    d.fileBytes(file);
    d.append(13, "KA");
    DictionaryIndex index(d);

    // The plain walk of the one bucket, word by word, put in list order.
    auto expected = [&] {
        std::vector<EntryId> ids;
        // Letter 0 means that no bucket belongs to the prefix, and the expected list stays empty.
        // The lambda reads the dictionary anew at each call, so it follows the edits below.
        const int letter = letterPosition(prefix);
        if (letter != 0) {
            for (EntryId id : d.bucket(letter))
                if (d.word(id).startsWith(prefix))
                    ids.push_back(id);
            std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) {
                return turkishCompare(d.wordBytes(a), d.wordBytes(b)) < 0;
            });
        }
        return ids;
    };
    // The list starts with an id that does not belong there, to show that a search replaces what
    // it is given.
    std::vector<EntryId> got{99};
    index.prefixSearch(prefix, got);
    QCOMPARE(got, expected());

    // The sorted view kept in step by edits, and sorted again after changes it was not told of.
    for (int step = 0; step < 400; ++step) {
        // One step in three removes, so the bucket grows on the whole. It starts with well over a
        // thousand lines and loses at most 400, so the range for the position is never empty.
        if (rng.bounded(3) == 0) {
            const qsizetype p = 1 + rng.bounded(int(d.bucketSize(13)));
            const EntryId id = d.entryAt(13, p);
            d.removeAt(13, p);
            index.entryRemoved(13, id);
        } else {
            // One line in four is the same long word, which builds up a run of equal words whose
            // order rests on their place in the bucket alone.
            QByteArray line = rng.bounded(4) == 0 ? w1254(u"KAPILARIMIZ") : randomLines(rng, 1)[0];
            line[0] = 'K';
            index.entryAdded(13, d.append(13, line));
        }
    }
    index.prefixSearch(prefix, got);
    QCOMPARE(got, expected());
    // Again one out and one in, so the size of the bucket does not give the change away.
    d.removeAt(13, 1);
    d.append(13, "KAPILARIMIZ");
    index.prefixSearch(prefix, got);
    QCOMPARE(got, expected());
}

void DictionaryTest::contentSearch_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addRow("lower") << u"elma"_s;
    QTest::addRow("upper") << u"ELMA"_s;
    // Needle and line are both turned into Turkish capitals, so i finds i and İ, but neither ı nor
    // I.
    QTest::addRow("i is İ") << u"i"_s;
    QTest::addRow("ı is I") << u"ı"_s;
    QTest::addRow("I") << u"I"_s;
    QTest::addRow("circumflex") << u"â"_s;
    QTest::addRow("µ") << u"µ"_s;
    QTest::addRow("capital mu") << u"\u039C"_s;
    QTest::addRow("ƒ") << u"ƒa"_s;
    QTest::addRow("capital f hook") << u"\u0191"_s;
    QTest::addRow("ÿ") << u"ÿ"_s;
    QTest::addRow("ß") << u"ß"_s;
    // The search covers the line as a whole, TABs included, so a match may begin in one field and
    // end in the next.
    QTest::addRow("across the TAB") << u"a\tk"_s;
    QTest::addRow("TAB") << u"\t"_s;
    QTest::addRow("empty lists all") << QString();
    QTest::addRow("never in the code page") << u"\u4E00"_s;
    // Windows-1254 has Ğ on the byte where Latin-1 has this letter, so no line can contain it.
    QTest::addRow("Icelandic eth") << u"\u00D0"_s;
    // Forty characters, where the longest random line has 21 bytes.
    QTest::addRow("longer than any line") << QString(40, u'A');
    QTest::addRow("rare") << u"kehribar"_s;
    QTest::addRow("only in a line kept aside") << u"arı\telma"_s;
}

void DictionaryTest::contentSearch()
{
    QFETCH(QString, needle);
    QRandomGenerator rng(5);
    QByteArray file;
    const char *ends[] = {"\r\n", "\r\n", "\n", "\r", "\r\n\r\n\n"};
    // enough lines for the search to be cut into pieces searched side by side
    for (const QByteArray &line : randomLines(rng, 60000))
        file += line + ends[rng.bounded(5)];
    file += "arı\telma\r\n"; // kept aside: never searched
    file += w1254(u"KEHRİBAR\tamber\r\nÇAM\tkehribar rengi\r\nkehribar\r\n");
    Dictionary d;
    d.fileBytes(file);
    DictionaryIndex index(d);
    std::vector<EntryId> got{99};
    index.contentSearch(needle, got); // a search before the edits must not hide what they add
    // Lines added later live apart from the file's bytes, in blocks of their own (more than
    // one, and a long line's own block between them); removed lines keep their bytes but are
    // no longer searched.
    for (const QByteArray &line : randomLines(rng, 3000))
        d.fileLine(line);
    d.fileLine(w1254(u"KEHRİBAR\t") + QByteArray(30000, 'y') + w1254(u" kehribar ß"));
    for (const QByteArray &line : randomLines(rng, 3000))
        d.fileLine(line);
    for (int i = 0; i < 300; ++i)
        d.removeAt(13, 1 + rng.bounded(int(d.bucketSize(13))));
    d.fileLine(w1254(u"KEHRİBARCI"));
    d.fileLine(w1254(u"KEHRİBAR\tsilinen"));
    d.removeAt(13, d.bucketSize(13));

    // The plain walk: the capitals of the whole line's bytes, in list order.
    const QString u = reference::capitals(needle);
    std::vector<EntryId> expected;
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
        for (EntryId id : referenceSorted(d, letter))
            if (reference::capitalsOfBytes(d.lineBytes(id)).contains(u))
                expected.push_back(id);
    index.contentSearch(needle, got);
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);
}

// The tests need no application object, so this main creates none.
QTEST_APPLESS_MAIN(DictionaryTest)
#include "tst_dictionary.moc"
