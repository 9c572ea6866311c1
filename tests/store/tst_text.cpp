// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "alfabe.h"
#include "capitalsreference.h"
#include "cp1254.h"
#include "cp1254reference.h"
#include "turkishorder.h"

#include <QRandomGenerator>
#include <QTest>
#include <cerrno>
#include <iconv.h>

using namespace tevran;
using namespace Qt::StringLiterals;

// Checks the text layer: capitals from UUCASE, the position of a word's first letter, the cp1254
// codec, and the Turkish order with its sort keys. Slots with a _data partner run once per row;
// the others sweep all 256 bytes or seeded random words and stop at the first mismatch. The codec
// is held against a written-out reference table, and that table against iconv where the C library
// knows CP1254. The order rows pin turkishCompare, and the later sweeps hold its byte and text
// overloads and the sort keys to one another. The slots share no state, so their order does not
// matter.
class TextTest : public QObject
{
    Q_OBJECT

private slots:
    void uucase_data();
    void uucase();
    void uucaseOfEveryCodePageCharacter();
    void letterPosition_data();
    void letterPosition();
    void byteLetterPositionsMatchTheTable();
    void codecMatchesTheCodePage();
    void codecRoundTripsEveryByte();
    void codecNamedBytes_data();
    void codecNamedBytes();
    void encodeRefusesUnrepresentable_data();
    void encodeRefusesUnrepresentable();
    void order_data();
    void order();
    void byteAndTextOrderAgree();
    void sortKeysGiveTheOrder();
};

void TextTest::uucase_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addRow("istanbul") << u"istanbul"_s << u"İSTANBUL"_s;
    QTest::addRow("ılık") << u"ılık"_s << u"ILIK"_s;
    QTest::addRow("çığ") << u"çığ"_s << u"ÇIĞ"_s;
    QTest::addRow("Işık") << u"Işık"_s << u"IŞIK"_s;
    QTest::addRow("öşü") << u"öşüğ"_s << u"ÖŞÜĞ"_s;
    QTest::addRow("already upper") << u"ÇAM İNCE"_s << u"ÇAM İNCE"_s;
    QTest::addRow("digits, punctuation, TAB") << u"12\t,.;-"_s << u"12\t,.;-"_s;
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("ß has no one-to-one capital") << u"straße"_s << u"STRAßE"_s;
    QTest::addRow("ŉ has no one-to-one capital") << u"\u0149"_s << u"\u0149"_s;
    QTest::addRow("ﬁ ligature stays") << u"\uFB01x"_s << u"\uFB01X"_s;
    // µ becomes the Greek capital U+039C, which encodeRefusesUnrepresentable expects to have no
    // byte, while ÿ becomes U+0178, byte 0x9F. A capital can therefore fall outside the code page.
    QTest::addRow("µ and ÿ") << u"µÿ"_s << u"\u039C\u0178"_s;
    QTest::addRow("Greek") << u"αβγ"_s << u"ΑΒΓ"_s;
    QTest::addRow("surrogate pair stays") << u"a\U00010428"_s << u"A\U00010428"_s;
    QTest::addRow("circumflex") << u"kâr"_s << u"KÂR"_s;
}

void TextTest::uucase()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    const QString got = UUCASE(in);
    QCOMPARE(got, out);
    // Capitals are one-to-one, so the length must hold: straße stays at 6 characters, where a full
    // case mapping would give STRASSE with 7.
    QCOMPARE(got.size(), in.size());
}

void TextTest::uucaseOfEveryCodePageCharacter()
{
    for (int b = 0; b < 256; ++b) {
        const QChar c(reference::Windows1254[b]);
        const QString got = UUCASE(QStringView(&c, 1));
        // Comparing whole strings, not just the first characters, also catches a result longer
        // than one character.
        if (got != QString(QChar(reference::CapitalOf1254[b])))
            QFAIL(
                qPrintable(u"U+%1 gives U+%2, not U+%3"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'))
                               .arg(int(got.at(0).unicode()), 4, 16, QChar(u'0'))
                               .arg(int(reference::CapitalOf1254[b]), 4, 16, QChar(u'0'))));
    }
}

void TextTest::letterPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    // Positions count from 1, and 0 means the first character has none. Ç gets 4 because A, B, C
    // come before it; Ğ and X have no position, nor do small letters, digits or circumflexed
    // capitals.
    QTest::addRow("ÇAM") << u"ÇAM"_s << 4;
    QTest::addRow("CAM") << u"CAM"_s << 3;
    QTest::addRow("ILIK") << u"ILIK"_s << 10;
    QTest::addRow("İNCE") << u"İNCE"_s << 11;
    QTest::addRow("ARI") << u"ARI"_s << 1;
    QTest::addRow("Q") << u"Q"_s << 20;
    QTest::addRow("W") << u"W"_s << 28;
    QTest::addRow("Z") << u"ZEBRA"_s << 30;
    QTest::addRow("ĞAZ") << u"ĞAZ"_s << 0;
    QTest::addRow("XENON") << u"XENON"_s << 0;
    QTest::addRow("çam") << u"çam"_s << 0;
    QTest::addRow("1A") << u"1A"_s << 0;
    QTest::addRow("empty") << QString() << 0;
    QTest::addRow("TAB first") << u"\tA"_s << 0;
    QTest::addRow("space first") << u" A"_s << 0;
    QTest::addRow("Â is not A") << u"ÂLEM"_s << 0;
}

void TextTest::letterPosition()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    // The qualifier is needed: inside the class the plain name means this slot, which hides the
    // function under test.
    QCOMPARE(tevran::letterPosition(text), position);
}

void TextTest::byteLetterPositionsMatchTheTable()
{
    int found = 0;
    for (int b = 0; b < 256; ++b) {
        // The view below points at this local, so the character has to be a named variable that
        // outlives the call.
        const QChar c(cp1254::toUnicode(static_cast<unsigned char>(b)));
        QCOMPARE(letterPositionOfByte(static_cast<unsigned char>(b)),
                 tevran::letterPosition(QStringView(&c, 1)));
        found += letterPositionOfByte(static_cast<unsigned char>(b)) != 0;
    }
    // Thirty is the 29 capitals of the Turkish alphabet less Ğ, plus Q and W, which is why Z sits
    // at 30 in the rows above.
    QCOMPARE(found, 30);
}

// Glibc's CP1254 for one byte: the character, or -1 where the code page leaves the byte undefined;
// -2 when iconv failed otherwise.
static int iconvCharacter(iconv_t cd, unsigned char byte)
{
    char in = char(byte);
    // UTF-32LE output is four bytes, so on a little-endian machine this variable holds the code
    // point directly after a conversion.
    char32_t out = 0;
    char *inPtr = &in;
    char *outPtr = reinterpret_cast<char *>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    // Null buffers put the descriptor back in its initial state, so a byte that failed earlier
    // cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // EILSEQ is iconv's answer to a byte with no character. Other errors give -2, which equals no
    // value the caller expects and so shows up as a mismatch.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return errno == EILSEQ ? -1 : -2;
    // Nothing left in the output buffer means exactly one full UTF-32 unit was written.
    return outLeft == 0 ? int(out) : -2;
}

void TextTest::codecMatchesTheCodePage()
{
    using reference::Windows1254;
    // Every byte decodes to the table's character, and that character encodes back to it.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (cp1254::toUnicode(byte) != Windows1254[b] || cp1254::fromUnicode(Windows1254[b]) != b)
            QFAIL(qPrintable(
                u"byte %1: decodes to U+%2 and U+%3 encodes to %4"_s.arg(b, 2, 16, QChar(u'0'))
                    .arg(int(cp1254::toUnicode(byte)), 4, 16, QChar(u'0'))
                    .arg(int(Windows1254[b]), 4, 16, QChar(u'0'))
                    .arg(cp1254::fromUnicode(Windows1254[b]), 2, 16, QChar(u'0'))));
    }
    // No other character has a byte.
    int encodable = 0;
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would
    // never end.
    for (int c = 0; c <= 0xFFFF; ++c)
        encodable += cp1254::fromUnicode(char16_t(c)) >= 0;
    // The loop above proved that 256 different characters encode, each to its own byte, so a count
    // of exactly 256 leaves no room for another.
    QCOMPARE(encodable, 256);
    // The literal is split after \xC7 because a hex escape takes every hex digit that follows, and
    // the A of AM is one.
    QCOMPARE(cp1254::decode("\xD6RDEK \xDCZ\xDCM \xC7"
                            "AM \xF6\xFC\xE7"),
             u"ÖRDEK ÜZÜM ÇAM öüç"_s);

    // The written-out table agrees with the C library's, byte for byte; the C library leaves
    // undefined the seven bytes that stand for themselves here.
    const iconv_t cd = iconv_open("UTF-32LE", "CP1254");
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    if (cd == iconv_t(-1)) {
        qInfo("no CP1254 in this C library's iconv; the table was checked against itself only");
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const int theirs = iconvCharacter(cd, static_cast<unsigned char>(b));
        // -1 is also what iconvCharacter gives for an undefined byte, so both sides must agree on
        // which bytes are undefined as well as on the characters.
        const int ours = reference::isUndefinedIn1254(b) ? -1 : int(Windows1254[b]);
        if (theirs != ours)
            QFAIL(qPrintable(u"byte %1: iconv gives %2, the table %3"_s.arg(b, 2, 16, QChar(u'0'))
                                 .arg(theirs)
                                 .arg(ours)));
    }
    iconv_close(cd);
    // For the undefined bytes the comparison above only matched -1 with -1. This pins their table
    // entries too: 0x81 must be U+0081.
    for (int b = 0; b < 256; ++b) {
        if (reference::isUndefinedIn1254(b))
            QCOMPARE(int(Windows1254[b]), b);
    }
}

void TextTest::codecRoundTripsEveryByte()
{
    // The array starts with NUL, so a codec that took its input for a C string would stop at once
    // and fail the size check.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = cp1254::decode(all);
    QCOMPARE(text.size(), 256);
    QByteArray back;
    QVERIFY(cp1254::encode(text, back));
    QCOMPARE(back, all);
}

void TextTest::codecNamedBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::addRow("NUL") << 0x00 << 0x0000;
    QTest::addRow("euro") << 0x80 << 0x20AC;
    QTest::addRow("Ğ") << 0xD0 << 0x011E;
    QTest::addRow("İ") << 0xDD << 0x0130;
    QTest::addRow("Ş") << 0xDE << 0x015E;
    QTest::addRow("ğ") << 0xF0 << 0x011F;
    QTest::addRow("ı") << 0xFD << 0x0131;
    QTest::addRow("ş") << 0xFE << 0x015F;
    QTest::addRow("Ÿ") << 0x9F << 0x0178;
    QTest::addRow("ƒ") << 0x83 << 0x0192;
    // These bytes decode to the control character of the same number and encode back from it,
    // which keeps the round trip of arbitrary bytes lossless.
    for (int b : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
        QTest::addRow("undefined %02X", b) << b << b;
}

void TextTest::codecNamedBytes()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(cp1254::toUnicode(static_cast<unsigned char>(byte))), unicode);
    QCOMPARE(cp1254::fromUnicode(char16_t(unicode)), byte);
}

void TextTest::encodeRefusesUnrepresentable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("badIndex");
    QTest::addRow("CJK") << u"KAR\u4E00"_s << 3;
    // The number of the character equals a byte of the code page, 0xD0, but that byte means Ğ. A
    // codec passing Latin-1 values straight through would wrongly accept it.
    QTest::addRow("Icelandic eth (its byte is Ğ)") << u"\u00D0"_s << 0;
    QTest::addRow("y acute (its byte is ı)") << u"A\u00FD"_s << 1;
    // U+0080 is refused because byte 0x80 is the euro sign, whereas U+0081 is accepted because its
    // byte is undefined and stands for itself.
    QTest::addRow("a C1 control that is defined") << u"AB\u0080"_s << 2;
    QTest::addRow("Greek capital") << u"\u039C"_s << 0;
}

void TextTest::encodeRefusesUnrepresentable()
{
    QFETCH(QString, text);
    QFETCH(int, badIndex);
    // The marker shows whether a failed encode leaves the output alone. The row that fails at
    // index 1 would expose a partial result, since its A can be encoded.
    QByteArray out("KEEP");
    qsizetype bad = -1;
    QVERIFY(!cp1254::encode(text, out, &bad));
    QCOMPARE(bad, qsizetype(badIndex));
    QCOMPARE(out, QByteArray("KEEP"));
}

void TextTest::order_data()
{
    // Each row: first < second.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const char16_t *letters = u"AaBbCcÇçDdEeFfGgĞğHhIıİiJjKkLlMmNnOoÖöPpQqRrSsŞşTtUuÜüVvWwXxYyZz";
    for (int i = 0; letters[i + 1]; ++i)
        QTest::addRow("%s<%s", qPrintable(QString(QChar(letters[i]))),
                      qPrintable(QString(QChar(letters[i + 1]))))
            << QString(QChar(letters[i])) << QString(QChar(letters[i + 1]));
    QTest::addRow("digit before letter") << u"1"_s << u"A"_s;
    QTest::addRow("space before digit") << u" "_s << u"1"_s;
    // The _s literal carries its length, so the first value is one NUL character and not an empty
    // string.
    QTest::addRow("NUL before TAB") << u"\0"_s << u"\t"_s;
    QTest::addRow("euro before A") << u"€"_s << u"A"_s;
    QTest::addRow("Y before z") << u"Y"_s << u"z"_s;
    QTest::addRow("word before its extension") << u"KAR"_s << u"KARA"_s;
    QTest::addRow("plain before circumflex") << u"KAR"_s << u"KÂR"_s;
    // Circumflexes count only once the letters tie. KÂR is first read as KAR, a beginning of KARA,
    // so it comes first although  is greater than A at the second letter.
    QTest::addRow("circumflex only breaks a tie") << u"KÂR"_s << u"KARA"_s;
    QTest::addRow("circumflex before next letter") << u"â"_s << u"B"_s;
    // With the next row this gives İ, Î, i: a circumflexed capital falls between the plain capital
    // and the small letter.
    QTest::addRow("Î counts as İ") << u"İ"_s << u"Î"_s;
    QTest::addRow("Î before i") << u"Î"_s << u"i"_s;
    QTest::addRow("Û before u") << u"Û"_s << u"u"_s;
    QTest::addRow("C words before Ç words") << u"CZZZ"_s << u"ÇA"_s;
    // The words agree in their first eight characters, so a comparison that looked no further
    // would call them equal.
    QTest::addRow("ninth character decides") << u"AAAAAAAAA"_s << u"AAAAAAAAB"_s;
}

void TextTest::order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(turkishCompare(QStringView(first), QStringView(second)) < 0);
    QVERIFY(turkishCompare(QStringView(second), QStringView(first)) > 0);
    QCOMPARE(turkishCompare(QStringView(first), QStringView(first)), 0);
    QByteArray a, b;
    // Each row must be encodable, since the same pair is compared again through the byte overload.
    QVERIFY(cp1254::encode(first, a));
    QVERIFY(cp1254::encode(second, b));
    QVERIFY(turkishCompare(QByteArrayView(a), QByteArrayView(b)) < 0);
    QVERIFY(turkishCompare(QByteArrayView(b), QByteArrayView(a)) > 0);
    QCOMPARE(turkishCompare(QByteArrayView(a), QByteArrayView(a)), 0);
}

static int sign(int v)
{
    // Comparisons are only held to their sign, so results are brought to -1, 0 or 1 before two of
    // them are compared.
    return (v > 0) - (v < 0);
}

// Words over a few bytes full of ties, sharing long beginnings: a part of a stem, then a tail.
static QByteArray tiedWord(QRandomGenerator &rng, const QByteArray &pool, const QByteArray &stem)
{
    // The bound is exclusive, so adding 1 lets the whole stem be taken; 0 gives a word with no
    // stem at all.
    QByteArray w = stem.left(rng.bounded(int(stem.size()) + 1));
    for (int n = rng.bounded(6); n > 0; --n)
        w.append(pool[rng.bounded(int(pool.size()))]);
    return w;
}

void TextTest::byteAndTextOrderAgree()
{
    // Every pair of single bytes, then random words over a small alphabet full of ties.
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const char bx = char(x), by = char(y);
            const QChar cx(cp1254::toUnicode(uchar(x))), cy(cp1254::toUnicode(uchar(y)));
            const int byBytes =
                sign(turkishCompare(QByteArrayView(&bx, 1), QByteArrayView(&by, 1)));
            const int byText = sign(turkishCompare(QStringView(&cx, 1), QStringView(&cy, 1)));
            if (byBytes != byText)
                QFAIL(qPrintable(u"bytes %1 and %2 disagree"_s.arg(x).arg(y)));
            // Two different bytes must never tie, not even A and Â, so equality here means the
            // same byte.
            QCOMPARE(byBytes == 0, x == y);
        }
    }
    const QByteArray pool("AaÂâIıİiÎîUuÛû1 \t");
    QByteArray poolBytes;
    // The literal is UTF-8, where letters such as  take two bytes. Encoding it first makes each
    // index pick one whole letter.
    QVERIFY(cp1254::encode(QString::fromUtf8(pool), poolBytes));
    // A fixed seed makes each run test the same words, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 20000; ++round) {
        QByteArray a, b;
        for (int n = rng.bounded(12); n > 0; --n)
            a.append(poolBytes[rng.bounded(int(poolBytes.size()))]);
        for (int n = rng.bounded(12); n > 0; --n)
            b.append(poolBytes[rng.bounded(int(poolBytes.size()))]);
        const QString ta = cp1254::decode(a), tb = cp1254::decode(b);
        QCOMPARE(sign(turkishCompare(QByteArrayView(a), QByteArrayView(b))),
                 sign(turkishCompare(QStringView(ta), QStringView(tb))));
    }
    // Long words that agree for many bytes, the first difference anywhere among them.
    QByteArray stem;
    QVERIFY(cp1254::encode(u"KAPILARIMIZDANMIŞÇASINAKAYNAŞTIRILAMAYANLARDAN"_s, stem));
    for (int round = 0; round < 20000; ++round) {
        const QByteArray a = tiedWord(rng, poolBytes, stem), b = tiedWord(rng, poolBytes, stem);
        const QString ta = cp1254::decode(a), tb = cp1254::decode(b);
        QCOMPARE(sign(turkishCompare(QByteArrayView(a), QByteArrayView(b))),
                 sign(turkishCompare(QStringView(ta), QStringView(tb))));
    }
}

// Gives the order of two words by their sort keys alone, each key leaving out the first from
// bytes. It can match the full order only if the beginnings left out have the same letter weights,
// as they do when from is 0.
static int keyOrder(QByteArrayView a, QByteArrayView b, qsizetype from)
{
    std::string ka, kb;
    appendTurkishSortKey(a, from, ka);
    appendTurkishSortKey(b, from, kb);
    return sign(ka.compare(kb)); // std::string compares its chars as unsigned, shorter first
}

void TextTest::sortKeysGiveTheOrder()
{
    // Every pair of words of up to two bytes over bytes of every kind of weight: letters with
    // and without a circumflex, capitals and small letters, others, the extremes.
    QByteArray pool;
    QVERIFY(cp1254::encode(u"AaÂâBIıİiÎîUuÛûZzÇçĞğ1 \t€"_s, pool));
    pool.append('\0');
    pool.append('\xFF');
    // The list starts with the empty word and grows to 1 + 27 + 27 × 27 = 757 from the pool, then
    // to 1013 with every single byte. Words that occur twice must give equal keys.
    QByteArrayList words{QByteArray()};
    for (char x : pool) {
        words << QByteArray(1, x);
        for (char y : pool)
            words << (QByteArray(1, x) + y);
    }
    for (int x = 0; x < 256; ++x)
        words << QByteArray(1, char(x));
    for (const QByteArray &a : words)
        for (const QByteArray &b : words)
            if (keyOrder(a, b, 0) != sign(turkishCompare(a, b)))
                QFAIL(qPrintable(u"%1 and %2"_s.arg(QString::fromLatin1(a.toHex()),
                                                    QString::fromLatin1(b.toHex()))));
    // Long words sharing long beginnings, with keys that leave out a beginning of the same
    // weights: one word's beginning is the other's with plain letters for circumflexed ones.
    QByteArray ties, plain, marked;
    QVERIFY(cp1254::encode(u"AaÂâIıİiÎîUuÛû1 "_s, ties));
    QVERIFY(cp1254::encode(u"KAPİLARİMUZDANMIŞÇASINA"_s, plain));
    // Matches the plain stem letter for letter and in length, so cutting both at the same byte
    // leaves beginnings that differ only in circumflexes.
    QVERIFY(cp1254::encode(u"KÂPÎLARÎMÛZDANMIŞÇÂSINA"_s, marked));
    QRandomGenerator rng(1254);
    for (int round = 0; round < 20000; ++round) {
        // At most 11, well inside the 23-byte stems, so the beginning left out is always made of
        // stem letters.
        const int from = int(rng.bounded(12));
        // Both go on from the stem's first `from` bytes at least.
        const auto word = [&] { return plain.left(from) + tiedWord(rng, ties, plain.mid(from)); };
        QByteArray a = word(), b = word();
        if (rng.bounded(2))
            b = marked.left(from) + b.mid(from);
        // The expected order is that of the whole words. With from at 2, one may begin KA and the
        // other KÂ; if the rest is equal, the keys must still put KÂ second although both start
        // after it.
        if (keyOrder(a, b, from) != sign(turkishCompare(a, b)))
            QFAIL(qPrintable(
                u"%1 and %2 from %3"_s.arg(cp1254::decode(a), cp1254::decode(b)).arg(from)));
    }
}

// No application object is created; the tests here need neither an event loop nor a window.
QTEST_APPLESS_MAIN(TextTest)
#include "tst_text.moc"
