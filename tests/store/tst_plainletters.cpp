// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Finding a word typed without its Turkish letters: "GUNES" finds GÜNEŞ once nothing is found
// exactly, in the prefix search and in the content search alike.
#include "alfabe.h"
#include "capitalsreference.h"
#include "cp1254reference.h"
#include "dictionary.h"
#include "dictionaryindex.h"
#include "entrystore.h"
#include "turkishorder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

QByteArray w1254(QStringView text)
{
    return reference::windows1254(text);
}

// The fold written out once more, letter by letter, on Unicode text.
QString plain(QStringView text)
{
    // The two strings pair up by index, so they must stay equally long and in the same order: ğ is
    // at 7 here and g is at 7 below. Case is kept, and Â is in neither, so KÂRLI stays KÂRLI while
    // Işık becomes Isik.
    static const QString turkish = u"ÇĞİÖŞÜçğıöşü"_s;
    static const QString made = u"CGIOSUcgiosu"_s;
    QString out = text.toString();
    for (QChar &c : out)
        if (const qsizetype at = turkish.indexOf(c); at >= 0)
            c = made[at];
    return out;
}

// Words of every bucket a plain letter stands for, with details that mention others.
const char16_t *const Lines[] = {
    u"GÜNEŞ\tsun",  u"GÜNEŞLİ", u"GÜNEY",   u"ÇOCUK\tchild", u"ÇOCUKLAR",    u"CADDE\tküçük çocuk",
    u"IŞIK\tlight", u"İŞİK",    u"ISIRGAN", u"SOĞAN",        u"SOĞUK",       u"ÖRDEK",
    u"ORMAN",       u"ŞEKER",   u"SEKİZ",   u"ÜZÜM",         u"UZAK",        u"SU",
    u"SUÇ",         u"ŞU",      u"KÂRLI",   u"KAR",          u"Işık\tsmall", u"Güçlü",
};

// Every entry in the list's order, bucket by bucket, by the plain comparison.
std::vector<EntryId> listOrder(const Dictionary &d)
{
    std::vector<EntryId> ids;
    // Bucket numbers start at 1, so the loop runs up to and including BucketCount.
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        std::vector<EntryId> bucket = d.bucket(letter);
        // Only the word bytes are compared, so entries with the same word tie. The stable sort
        // leaves them in bucket order, which gives the tests a single right answer to compare
        // with.
        std::stable_sort(bucket.begin(), bucket.end(), [&](EntryId a, EntryId b) {
            return turkishCompare(d.wordBytes(a), d.wordBytes(b)) < 0;
        });
        ids.insert(ids.end(), bucket.begin(), bucket.end());
    }
    return ids;
}

// Keeps the order of the ids, so comparing the result checks the order of the hits as well as
// which ones were found.
QStringList wordsOf(const EntryStore &store, const std::vector<EntryId> &ids)
{
    QStringList words;
    for (EntryId id : ids)
        words << store.dictionary().word(id);
    return words;
}

} // namespace

// The two findBy tests share the store that initTestCase loads from Lines and only read from it.
// The two plain search tests build their own dictionary and index from random words.
class PlainLettersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findByPrefix_data();
    void findByPrefix();
    void findByContent_data();
    void findByContent();
    void plainPrefixSearch_data();
    void plainPrefixSearch();
    void plainContentSearch();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, before the temporary directory holding
    // its file is removed.
    std::unique_ptr<EntryStore> m_store;
};

void PlainLettersTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray file;
    for (const char16_t *line : Lines)
        file += w1254(line) + "\r\n";
    const QString path = m_dir.filePath(u"TEVRAN.TXT"_s);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    // QFile buffers its writes; closing puts the bytes in the file before the store reads it by
    // path.
    out.close();
    m_store = std::make_unique<EntryStore>(path);
    QVERIFY(m_store->load().status.ok());
}

void PlainLettersTest::findByPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("plainLetters");
    // The search box holds its text upper-cased: "gunes" is GUNES, "isik" is İSİK.
    QTest::addRow("Ü and Ş") << u"GUNES"_s << QStringList{u"GÜNEŞ"_s, u"GÜNEŞLİ"_s} << true;
    // The match lies in another bucket than the letter typed, so looking under C alone would find
    // only CADDE and miss both words.
    QTest::addRow("Ç first, in the Ç bucket")
        << u"COCUK"_s << QStringList{u"ÇOCUK"_s, u"ÇOCUKLAR"_s} << true;
    // SOĞUK folds to SOGUK and parts from SOGA at the fourth letter, so it stays out.
    QTest::addRow("Ğ") << u"SOGA"_s << QStringList{u"SOĞAN"_s} << true;
    QTest::addRow("Ö first") << u"ORD"_s << QStringList{u"ÖRDEK"_s} << true;
    QTest::addRow("Ş first") << u"SEKE"_s << QStringList{u"ŞEKER"_s} << true;
    QTest::addRow("Ü first") << u"UZU"_s << QStringList{u"ÜZÜM"_s} << true;
    QTest::addRow("I typed: I and İ words, I bucket first")
        << u"ISIK"_s << QStringList{u"IŞIK"_s, u"İŞİK"_s} << true;
    // What is typed is folded too: İSİK becomes ISIK, and the answer keeps the order of the
    // buckets, not the typed letter's bucket first.
    QTest::addRow("İ typed: the same") << u"İSİK"_s << QStringList{u"IŞIK"_s, u"İŞİK"_s} << true;
    // The fold keeps case, so Isik matches Işık but not IŞIK, which folds to ISIK.
    QTest::addRow("small letters: ı and ş") << u"Isik"_s << QStringList{u"Işık"_s} << true;
    QTest::addRow("small letters: ü and ç") << u"Gucl"_s << QStringList{u"Güçlü"_s} << true;
    // ŞU also folds to SU, but the exact hits end the search before plain letters are tried.
    QTest::addRow("found exactly: no Turkish-letter words beside")
        << u"SU"_s << QStringList{u"SU"_s, u"SUÇ"_s} << false;
    QTest::addRow("one letter found exactly") << u"C"_s << QStringList{u"CADDE"_s} << false;
    // GÜNEY folds to GUNEY, not GUNAY. The flag stays false when the plain search comes back empty
    // too.
    QTest::addRow("nothing either way") << u"GUNAY"_s << QStringList{} << false;
    QTest::addRow("Â stays Â") << u"KARLI"_s << QStringList{} << false;
    QTest::addRow("no plain letter to stand for a Turkish one")
        << u"KAM"_s << QStringList{} << false;
    QTest::addRow("Ğ, which has no bucket, stands for G")
        << u"ĞUNES"_s << QStringList{u"GÜNEŞ"_s, u"GÜNEŞLİ"_s} << true;
}

void PlainLettersTest::findByPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QFETCH(bool, plainLetters);
    const Found found = m_store->findByPrefix(typed);
    QCOMPARE(wordsOf(*m_store, found.ids), words);
    QCOMPARE(found.plainLetters, plainLetters);
}

void PlainLettersTest::findByContent_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("plainLetters");
    // The find box is not upper-cased as the user types; the search is.
    QTest::addRow("word and details")
        << u"cocuk"_s << QStringList{u"CADDE"_s, u"ÇOCUK"_s, u"ÇOCUKLAR"_s} << true;
    // Unlike the prefix search, this one ignores case, so Işık is found beside IŞIK.
    QTest::addRow("ı, i, I and İ alike")
        << u"isik"_s << QStringList{u"IŞIK"_s, u"Işık"_s, u"İŞİK"_s} << true;
    QTest::addRow("ğ") << u"soga"_s << QStringList{u"SOĞAN"_s} << true;
    QTest::addRow("found exactly") << u"sun"_s << QStringList{u"GÜNEŞ"_s} << false;
    // GUNES alone would match, but the needle has to occur whole.
    QTest::addRow("nothing either way") << u"zzgunes"_s << QStringList{} << false;
    QTest::addRow("Â stays Â") << u"karli"_s << QStringList{} << false;
}

void PlainLettersTest::findByContent()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, words);
    QFETCH(bool, plainLetters);
    const Found found = m_store->findByContent(needle);
    QCOMPARE(wordsOf(*m_store, found.ids), words);
    QCOMPARE(found.plainLetters, plainLetters);
}

void PlainLettersTest::plainPrefixSearch_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addRow("one letter") << u"C"_s;
    QTest::addRow("two") << u"CU"_s;
    // Six letters with two spellings each make 2^6 = 64 ways to write this prefix; the nine
    // letters of the next row make 512.
    QTest::addRow("every character a choice") << u"CUSOGI"_s;
    QTest::addRow("nine, every one a choice") << u"ISUCOGUSI"_s;
    QTest::addRow("past the sort key") << u"CUSOGICUSOG"_s;
    // Words in CÂ must stay out while those in CA and ÇA come in.
    QTest::addRow("circumflex beside") << u"CA"_s;
    QTest::addRow("small letters") << u"Cusi"_s;
    QTest::addRow("Turkish letters typed") << u"ÇÜŞ"_s;
    QTest::addRow("I") << u"I"_s;
    QTest::addRow("no letter") << u"X"_s;
    QTest::addRow("not in the code page") << u"C\u4E00"_s;
}

// Against the plain walk of every bucket, on words made of the letters that fold together.
void PlainLettersTest::plainPrefixSearch()
{
    QFETCH(QString, prefix);
    // A fixed seed gives the same words on each run, so a failure can be repeated.
    QRandomGenerator rng(33);
    const QString firsts = u"CÇIİ"_s;
    const QString rest = u"CÇcçUÜuüSŞsşOÖoöGĞgğIİıiAÂa"_s;
    QByteArray file;
    for (int i = 0; i < 6000; ++i) {
        QString word(firsts[rng.bounded(int(firsts.size()))]);
        // Adds 0 to 12 letters. About one word in thirteen is a single letter out of four, so
        // there are hundreds of duplicates to test the order of equal words.
        for (int n = rng.bounded(13); n > 0; --n)
            word += rest[rng.bounded(int(rest.size()))];
        file += w1254(word) + "\r\n";
    }
    // Random words hardly ever match the longest prefixes, so these are planted: the first three
    // fold to words beginning CUSOGICUSOG, the last to ISUCOGUSI.
    for (const char16_t *word : {u"CÜŞÖĞIÇÜŞÖĞ", u"CUSOGICUSOG", u"ÇUŞOĞİCÜSÖGX", u"İŞÜÇÖĞÜŞİ"})
        file += w1254(word) + "\r\n";
    Dictionary d;
    d.fileBytes(file);
    DictionaryIndex index(d);
    // Reads the dictionary afresh on each call, so the same lambda serves before and after the
    // changes below.
    auto expected = [&] {
        std::vector<EntryId> ids;
        const QString p = plain(prefix);
        for (EntryId id : listOrder(d))
            if (!p.isEmpty() && plain(d.word(id)).startsWith(p))
                ids.push_back(id);
        return ids;
    };
    // Starts with a stale id, which the search must clear away even when nothing matches, as for
    // X.
    std::vector<EntryId> got{99};
    index.plainPrefixSearch(prefix, got);
    QCOMPARE(got, expected());
    // Kept in step with additions and removals as the exact search is.
    for (int step = 0; step < 200; ++step) {
        const int letter = letterPosition(u"Ç");
        if (rng.bounded(3) == 0 && d.bucketSize(letter) > 0) {
            const qsizetype at = 1 + rng.bounded(int(d.bucketSize(letter)));
            // The id has to be taken before removeAt, since the position no longer leads to this
            // entry afterwards and the index is told by id.
            const EntryId id = d.entryAt(letter, at);
            d.removeAt(letter, at);
            index.entryRemoved(letter, id);
        } else {
            // The append runs first, as an argument, so here too the dictionary changes before the
            // index hears of it. The repeated word also piles up equal entries.
            index.entryAdded(letter, d.append(letter, w1254(u"ÇÜŞÖĞIÇÜ")));
        }
    }
    index.plainPrefixSearch(prefix, got);
    QCOMPARE(got, expected());
}

// The content search with Turkish letters made plain, against the plain walk of every line.
void PlainLettersTest::plainContentSearch()
{
    QRandomGenerator rng(34);
    // The tab lets a line have details after its word, and lets the needle "i\tc" match across the
    // two.
    const QString letters = u"CÇcçUÜuüSŞsşIİıiÂâa\t"_s;
    QByteArray file;
    for (int i = 0; i < 40000; ++i) {
        QString line(u"CÇIİKS"_s[rng.bounded(6)]);
        for (int n = rng.bounded(12); n > 0; --n)
            line += letters[rng.bounded(int(letters.size()))];
        file += w1254(line) + "\r\n";
    }
    Dictionary d;
    d.fileBytes(file);
    DictionaryIndex index(d);
    for (const QString &needle : {u"cus"_s, u"ISI"_s, u"ıŞı"_s, u"Ç"_s, u"â"_s, u"i\tc"_s}) {
        const QString u = plain(reference::capitals(needle));
        std::vector<EntryId> expected;
        for (EntryId id : listOrder(d))
            if (plain(reference::capitalsOfBytes(d.lineBytes(id))).contains(u))
                expected.push_back(id);
        std::vector<EntryId> got;
        // Called on the index directly, with no exact search before it, so the needle Ç must bring
        // lines with a mere C or c as well.
        index.contentSearch(needle, got, Letters::Plain);
        QVERIFY2(got == expected, qPrintable(needle));
    }
}

QTEST_APPLESS_MAIN(PlainLettersTest)
#include "tst_plainletters.moc"
