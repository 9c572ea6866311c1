// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The generated dictionaries must be the same on every run and look like a real one, or the
// benchmark figures of two runs cannot be compared.
#include "gendict.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

using namespace tevran::gendict;

class TestGendict : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedSameBytes();
    void linesAreWellFormed();
    void laidOutAsARewriteLeavesIt();
    void shuffledHoldsTheSameLinesAnywhere();
    void wordsLikeARealDictionary();
    void letterSpreadAndOddShare();
    void writeFileWritesOrSaysWhy();
    void wordsFromAListRepeatInItsOrder();
    void shortDetailsAsAPersonNotesThem();
};

void TestGendict::sameSeedSameBytes()
{
    const QByteArray a = generate(2000);
    QCOMPARE(generate(2000), a);
    QVERIFY(generate(2000, 7) != a);
    const QByteArray shuffled = generate(2000, 1254, Layout::Shuffled);
    QCOMPARE(generate(2000, 1254, Layout::Shuffled), shuffled);
}

void TestGendict::linesAreWellFormed()
{
    const QByteArray bytes = generate(20000);
    QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 20000);
    for (const QByteArray &raw : lines) {
        QVERIFY2(raw.endsWith('\r'), raw.constData());
        const QByteArray line = raw.chopped(1);
        QVERIFY(!line.isEmpty());
        QVERIFY(line.count('\t') <= 3);
        for (char ch : line) {
            const uchar b = uchar(ch);
            // only printable Windows-1254 letters, spaces and TABs; no byte the code page lacks
            QVERIFY2(b == '\t' || b == ' ' || (b >= 0x41 && b <= 0x7A) || b >= 0xC0,
                     line.constData());
        }
    }
}

void TestGendict::laidOutAsARewriteLeavesIt()
{
    // the bucket letters in alphabet order, then the lines without one
    const QByteArray order("ABC\xC7"
                           "DEFGHI\xDDJKLMNO\xD6PQRS\xDETU\xDCVWYZ");
    const int n = 20000;
    QList<QByteArray> lines = generate(n).split('\n');
    lines.removeLast();
    QCOMPARE(lines.size(), n);
    qsizetype previous = 0;
    for (int i = 0; i < n - n / RecentShare; ++i) {
        qsizetype place = order.indexOf(lines[i][0]);
        if (place < 0)
            place = order.size();
        QVERIFY2(place >= previous, lines[i].constData());
        previous = place;
    }
    QCOMPARE(previous, order.size()); // some lines have no letter, and they come last
    // the entries added since the rewrite are not in order
    bool unordered = false;
    for (int i = n - n / RecentShare + 1; i < n; ++i)
        unordered = unordered || order.indexOf(lines[i][0]) < order.indexOf(lines[i - 1][0]);
    QVERIFY(unordered);
}

void TestGendict::shuffledHoldsTheSameLinesAnywhere()
{
    const int n = 20000;
    QList<QByteArray> buckets = generate(n).split('\n');
    QList<QByteArray> shuffled = generate(n, 1254, Layout::Shuffled).split('\n');
    QVERIFY(buckets != shuffled);
    // the letters take turns all through the file, not one stretch each
    int changes = 0;
    for (int i = 1; i < n; ++i)
        changes += shuffled[i][0] != shuffled[i - 1][0];
    QVERIFY2(changes > n / 2, QByteArray::number(changes).constData());
    std::sort(buckets.begin(), buckets.end());
    std::sort(shuffled.begin(), shuffled.end());
    QCOMPARE(shuffled, buckets);
}

void TestGendict::wordsLikeARealDictionary()
{
    const int n = 200000;
    QList<QByteArray> lines = generate(n).split('\n');
    lines.removeLast();
    std::map<QByteArray, int> entries;
    qint64 letters = 0;
    qsizetype longest = 0;
    int long30 = 0;
    int turkishDetails = 0;
    for (const QByteArray &line : lines) {
        const qsizetype tab = line.indexOf('\t');
        const QByteArray word = tab < 0 ? line.chopped(1) : line.left(tab);
        ++entries[word];
        letters += word.size();
        longest = std::max(longest, word.size());
        long30 += word.size() >= 30;
        // ı ö ü ç ş ğ, three or more of them in the details
        int turkish = 0;
        for (qsizetype i = std::max<qsizetype>(tab, 0); i < line.size(); ++i)
            turkish += QByteArrayView("\xFD\xF6\xFC\xE7\xFE\xF0").contains(line[i]);
        turkishDetails += tab > 0 && turkish >= 3;
    }
    // Turkish head words: a mean near nine or ten letters and a thin tail up to 35
    const double mean = double(letters) / n;
    QVERIFY2(mean >= 9.0 && mean <= 10.5, QByteArray::number(mean).constData());
    QCOMPARE(longest, 35);
    QVERIFY(long30 > n / 1000 && long30 < n / 50);
    QVERIFY2(entries.size() >= n * 95 / 100, QByteArray::number(entries.size()).constData());

    // most words have one entry, some two to five, and the two named words their share
    std::map<int, int> words;
    for (const auto &[word, count] : entries)
        ++words[std::min(count, 6)];
    QVERIFY(words[1] > int(entries.size()) * 95 / 100);
    for (int count = 2; count <= 5; ++count)
        QVERIFY(words[count] > 0);
    QCOMPARE(entries[TenThousandWord], namedEntries(n, TenThousandEntries));
    QCOMPARE(entries[ThousandWord], namedEntries(n, ThousandEntries));
    QCOMPARE(namedEntries(1000000, TenThousandEntries), 10000);
    QCOMPARE(namedEntries(5000000, TenThousandEntries), 10000);
    QCOMPARE(namedEntries(1000000, ThousandEntries), 1000);
    QCOMPARE(words[6], 2);
    QVERIFY2(turkishDetails > n / 20, QByteArray::number(turkishDetails).constData());
}

void TestGendict::letterSpreadAndOddShare()
{
    Generator generator;
    std::map<LineKind, int> kinds;
    std::map<uchar, int> first;
    int rare = 0;
    int common = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        QByteArray line;
        ++kinds[generator.appendLine(line)];
        ++first[uchar(line[0])];
        rare += line.contains(RareNeedle);
        common += line.contains(CommonNeedle);
    }
    // K is the largest bucket, Q and W hold a handful, and every one of the thirty gets some
    for (auto [letter, count] : first)
        if (letter >= 'A' && letter <= 'Z' && letter != 'K')
            QVERIFY2(count < first['K'], QByteArray(1, char(letter)).constData());
    QVERIFY(first['K'] > n / 12);
    QVERIFY(first['Q'] > 0 && first['Q'] < n / 2000);
    QVERIFY(first['W'] > 0 && first['W'] < n / 2000);
    for (uchar letter : {0xC7, 0xD6, 0xDC, 0xDD, 0xDE})
        QVERIFY(first[letter] > n / 200);

    // about one line in a hundred is odd, and every odd kind is there
    const int odd = n - kinds[LineKind::Entry];
    QVERIFY2(odd > n / 200 && odd < n / 50, QByteArray::number(odd).constData());
    for (LineKind k : {LineKind::NoTab, LineKind::FourFields, LineKind::LowerFirst,
                       LineKind::GhFirst, LineKind::XFirst})
        QVERIFY(kinds[k] > 0);
    QVERIFY(first[0xD0] > 0 && first['X'] > 0);

    QVERIFY2(rare > 0 && rare < n / 5000, QByteArray::number(rare).constData());
    QVERIFY2(common > n / 10, QByteArray::number(common).constData());
}

void TestGendict::writeFileWritesOrSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TEVRAN.TXT"));
    QVERIFY(writeFile(500, path).isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), generate(500));

    // a folder that does not exist gives a reason, not a crash or a silent success
    QVERIFY(!writeFile(10, dir.filePath(QStringLiteral("yok/TEVRAN.TXT"))).isEmpty());
}

void TestGendict::wordsFromAListRepeatInItsOrder()
{
    // a list file as the real-word source writes it, with a blank line, CR LF, and one of the
    // named words, which must keep its own count
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString listPath = dir.filePath(QStringLiteral("words.txt"));
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("KALEM\r\nKALEMLER\n\nKALABALIK\n\xDE\xDDR\n\xC7\xDDZG\xDD\n");
    list.close();
    QString error;
    const QList<QByteArray> words = readWordList(listPath, &error);
    QCOMPARE(words,
             (QList<QByteArray>{"KALEM", "KALEMLER", "KALABALIK", "\xDE\xDDR", "\xC7\xDDZG\xDD"}));
    QVERIFY(readWordList(dir.filePath(QStringLiteral("yok.txt")), &error).isEmpty());
    QVERIFY(!error.isEmpty());

    const int n = 20000;
    const QByteArray bytes = generate(n, 1254, Layout::Shuffled, words);
    QCOMPARE(generate(n, 1254, Layout::Shuffled, words), bytes);
    QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), n);
    // the words counted by all but their first letter, which an odd line may change
    std::map<QByteArray, int> entries;
    for (const QByteArray &line : lines) {
        const qsizetype tab = line.indexOf('\t');
        ++entries[(tab < 0 ? line.chopped(1) : line.left(tab)).mid(1)];
    }
    // the listed words and the named ones alone, the listed ones each about as often
    const auto count = [&](QByteArrayView word) { return entries[word.toByteArray().mid(1)]; };
    QCOMPARE(count(TenThousandWord), namedEntries(n, TenThousandEntries));
    QCOMPARE(count(ThousandWord), namedEntries(n, ThousandEntries));
    qsizetype listed = 0;
    for (const QByteArray &word : words) {
        if (word == TenThousandWord)
            continue;
        listed += count(word);
        QVERIFY2(count(word) > n / 5, word.constData());
    }
    QCOMPARE(listed + count(TenThousandWord) + count(ThousandWord), n);

    // an empty list gives the generator's own words
    QCOMPARE(generate(500, 1254, Layout::Buckets, {}), generate(500));
}

void TestGendict::shortDetailsAsAPersonNotesThem()
{
    const int n = 100000;
    const QByteArray bytes = generate(n, 1254, Layout::Buckets, {}, Details::Short);
    QCOMPARE(generate(n, 1254, Layout::Buckets, {}, Details::Short), bytes);
    // the long details stay what they were: a run's files compare with an earlier run's
    QCOMPARE(generate(2000, 1254, Layout::Buckets, {}, Details::Long), generate(2000));
    QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), n);

    std::map<QByteArray, int> entries;
    std::map<qsizetype, int> firstWords;
    int emptySecond = 0, noTab = 0, fourFields = 0, rare = 0, common = 0;
    for (const QByteArray &raw : lines) {
        const QList<QByteArray> fields = raw.chopped(1).split('\t');
        ++entries[fields[0]];
        noTab += fields.size() == 1;
        fourFields += fields.size() == 4;
        if (fields.size() >= 3) {
            ++firstWords[fields[1].split(' ').size()];
            emptySecond += fields[2].isEmpty();
        }
        rare += raw.contains(RareNeedle);
        common += raw.contains(CommonNeedle);
    }
    // generated head words are shorter than the real list's forms (9.5 letters against 11.9),
    // so the same details give a few bytes less a line here than on the real words
    const double mean = double(bytes.size()) / n;
    QVERIFY2(mean >= 35.0 && mean <= 42.0, QByteArray::number(mean).constData());
    // one to four words in the first detail (the rare text may add one), the second often empty
    QCOMPARE(firstWords.begin()->first, 1);
    QVERIFY(firstWords.rbegin()->first <= 5);
    QVERIFY(firstWords[5] < n / 5000);
    QVERIFY2(emptySecond > n * 3 / 10 && emptySecond < n / 2,
             QByteArray::number(emptySecond).constData());
    // the rest of the run needs what the other files have: the named words, odd lines and both
    // content-search texts
    QCOMPARE(entries[TenThousandWord], namedEntries(n, TenThousandEntries));
    QCOMPARE(entries[ThousandWord], namedEntries(n, ThousandEntries));
    QVERIFY(noTab > 0 && fourFields > 0);
    QVERIFY(rare > 0 && common > n / 10);
}

QTEST_GUILESS_MAIN(TestGendict)
#include "tst_gendict.moc"
