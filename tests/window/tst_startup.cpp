// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "saving.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;

// Starts the main window over a dictionary file in a folder of the test's own and checks what the
// user then sees: captions, listed words, messages and the way out. Apart from loadFailureTexts,
// which compares texts alone, a test first puts the file or its obstacle in place, then builds a
// WindowFixture on the path, and starts it with show() or load(). The file has to be ready before
// that, because start-up reads it once. Messages, the busy pointer and the end of the program go
// to the fixture's fake toolkit, which records them. A slot ending in _data supplies the rows that
// Qt Test feeds to the slot of the same name.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void readsFile_data();
    void readsFile();
    void readsTurkishLettersFromTheirBytes();
    void unreadableFile_data();
    void unreadableFile();
    void loadFailureTexts_data();
    void loadFailureTexts();
    void loadsOnce();
    void cutAdditionTakenBack();
    void showAllRelists();
    void escEnds_data();
    void escEnds();
    void endButtonAndCloseBoxEnd();
    void totalClickSetsCaption();
};

void TestStartup::readsFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("words");

    QTest::addRow("missing file") << false << QStringList{} << u"0"_s << QStringList{};
    QTest::addRow("empty file") << true << QStringList{} << u"0"_s << QStringList{};
    // Three lines give a total of 2: the word in small letters is neither counted nor listed. Of
    // ELMA's line only the part before the first tab shows in the list.
    QTest::addRow("ARI, arı, ELMA")
        << true << QStringList{u"ARI"_s, u"arı"_s, u"ELMA\tmeyve\tkırmızı"_s} << u"2"_s
        << QStringList{u"ARI"_s, u"ELMA"_s};
    // Equal lines are separate entries, so both are counted and both are listed.
    QTest::addRow("two equal lines") << true << QStringList{u"KALEM"_s, u"KALEM"_s} << u"2"_s
                                     << QStringList{u"KALEM"_s, u"KALEM"_s};
    // Sorting by the file's bytes would put ÇAM and İNCE after ZEYTİN, as Ç and İ have codes above
    // Z in Windows-1254. The alphabet wants Ç right after C and İ right after I.
    QTest::addRow("listed in Turkish order, not file order")
        << true << QStringList{u"ZEYTİN"_s, u"ÇAM"_s, u"CAM"_s, u"İNCE"_s, u"ILIK"_s} << u"5"_s
        << QStringList{u"CAM"_s, u"ÇAM"_s, u"ILIK"_s, u"İNCE"_s, u"ZEYTİN"_s};
}

void TestStartup::readsTurkishLettersFromTheirBytes()
{
    // Written as bytes, so that the code page itself is under test: each word sits under its
    // own letter, in the order of the alphabet.
    DictionaryFolder folder;
    // A hex escape takes in every hex digit that follows it, so the literal is broken between \xDE
    // and E: written together they would be one number too large for a char. The bytes DE DD DE
    // and E must read as ŞİŞE.
    QVERIFY(folder.write("\xDCZ\xDCM\t\xFC\t\r\n\xD6RDEK\t\xF6\t\r\nUZUN\r\n\xDE\xDD\xDE"
                         "E\r\n\xC7I\xD0\r\nOKUL\r\nSU\r\nCEP\r\nIRMAK\r\n\xDDNC"
                         "E\r\nK\xC2R\r\n"));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QCOMPARE(f.listed(),
             (QStringList{u"CEP"_s, u"ÇIĞ"_s, u"IRMAK"_s, u"İNCE"_s, u"KÂR"_s, u"OKUL"_s,
                          u"ÖRDEK"_s, u"SU"_s, u"ŞİŞE"_s, u"UZUN"_s, u"ÜZÜM"_s}));
    QCOMPARE(f.caption("Label3"), u"11"_s);
}

void TestStartup::readsFile()
{
    QFETCH(bool, exists);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);
    QFETCH(QStringList, words);

    DictionaryFolder folder;
    if (exists)
        QVERIFY(folder.writeLines(lines));
    // Taken before the window starts, because start-up creates a file that is not there. A file so
    // created must read the same as none at all, that is, hold no words.
    const QByteArray before = folder.bytes();

    WindowFixture f(folder.path());
    QVERIFY(f.show());

    // This matters in the row without a file: after start-up there must be a regular one in its
    // place.
    QVERIFY(QFileInfo(folder.path()).isFile());
    QCOMPARE(folder.bytes(), before); // reading never writes
    QCOMPARE(f.caption("Label3"), total);
    QCOMPARE(f.listed(), words);
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: "_s + QString::number(words.size()));
    // Creating the file is silent too; a message is due only when that fails, as in
    // unreadableFile.
    QCOMPARE(f.toolkit.messages(), QStringList{});
    // A newly created file counts as read whole, unlike one that could not be read or created.
    QVERIFY(f.window->store().readWhole());
    QVERIFY(!f.toolkit.busy());
    QCOMPARE(f.focused(), u"Text1"_s);
}

void TestStartup::unreadableFile_data()
{
    QTest::addColumn<QString>("relativePath");
    // What stands at the path: "directory", "fifo", empty for nothing, or else the target of a
    // symbolic link to make there.
    QTest::addColumn<QString>("inPlace");
    QTest::addColumn<QString>("first"); // the first line: the file is there but unread, or gone
    QTest::addColumn<QString>("reason");
    const QString unread = u"TEVRAN.TXT dosyası okunamadı!"_s;
    const QString notAFile =
        u"TEVRAN.TXT normal bir dosya değil (adlandırılmış boru, soket ya da aygıt)."_s;
    // A directory in the file's place cannot be read even by root, and a FIFO with no writer
    // would block an ordinary open for good; a missing folder cannot hold a new file. The
    // first line says what happened; the second says why.
    QTest::addRow("directory in its place")
        << u"TEVRAN.TXT"_s << u"directory"_s << unread << u"TEVRAN.TXT bir klasör, dosya değil."_s;
    QTest::addRow("FIFO in its place") << u"TEVRAN.TXT"_s << u"fifo"_s << unread << notAFile;
    // Reading this device gives an end of file at once, so without a check of the file's kind it
    // would pass for an empty dictionary.
    QTest::addRow("link to a device") << u"TEVRAN.TXT"_s << u"/dev/null"_s << unread << notAFile;
    QTest::addRow("folder missing")
        << u"yok/TEVRAN.TXT"_s << QString() << u"TEVRAN.TXT dosyası bulunamadı!"_s
        << u"Dosyanın klasörü bulunamadı."_s;
}

void TestStartup::unreadableFile()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, inPlace);
    QFETCH(QString, first);
    QFETCH(QString, reason);
    DictionaryFolder folder;
    const QString path = QDir(folder.folder()).filePath(relativePath);
    if (inPlace == u"directory")
        QVERIFY(QDir(folder.folder()).mkdir(relativePath));
    else if (inPlace == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (!inPlace.isEmpty())
        QVERIFY(QFile::link(inPlace, path));
    WindowFixture f(path);

    // The message comes after the total is set and the pointer is normal, before the listing.
    QString totalAtMessage, countAtMessage;
    // Starts as true so that the check below fails if no message came and the hook never ran.
    bool busyAtMessage = true;
    // Called while load() is still running, so it sees the captions as they stand behind the open
    // box. It holds references to the locals above, which outlive the call.
    f.toolkit.onBox = [&](const QString &) {
        totalAtMessage = f.caption("Label3");
        countAtMessage = f.caption("Label4");
        busyAtMessage = f.toolkit.busy();
    };
    f.window->load();

    QCOMPARE(f.toolkit.messages(), QStringList{first + u"\r\n"_s + reason});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Message).first().title, u"TEVRAN PROGRAMI"_s);
    struct stat st;
    // The obstacle must be left as it was, not replaced by a new file. stat() looks at the FIFO
    // without opening it, so this check cannot block.
    if (inPlace == u"fifo")
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QCOMPARE(totalAtMessage, u"0"_s);
    // The caption has no number yet, since the listing that adds it comes after the box is
    // answered; the check after load() finds the 0.
    QCOMPARE(countAtMessage, u"Kelime Sayısı"_s);
    QVERIFY(!busyAtMessage);
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 0"_s);
    QVERIFY(!f.window->store().readWhole());
    QVERIFY(!f.toolkit.busy());
}

void TestStartup::loadFailureTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("sysError");
    // Chooses the first line of the message, and may change the reason as well: PermissionDenied
    // with EACCES speaks of reading when this is false, and of creating the file when it is true.
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("reason");
    // The causes a test cannot make for root, each under the same first line.
    QTest::addRow("no read permission")
        << int(StoreError::PermissionDenied) << EACCES << false << u"Dosyayı okuma izni yok."_s;
    // This row and the next have the same StoreError; the system's error number alone tells them
    // apart, EINVAL for the wrong kind of file and EIO for a broken reading.
    QTest::addRow("not a regular file") << int(StoreError::ReadFailed) << EINVAL << false
                                        << u"TEVRAN.TXT normal bir dosya değil."_s;
    // The text promises that the words read so far are shown, and that changes and deletions are
    // not saved until F5 has read the file whole.
    QTest::addRow("reading stopped part-way")
        << int(StoreError::ReadFailed) << EIO << false
        << u"Dosyanın okunması yarıda kaldı; yalnızca okunan kelimeler gösteriliyor. Dosya "
           u"bütünüyle okunana kadar (F5) değiştirme ve silme kaydedilmez."_s;
    QTest::addRow("cannot be created: no permission")
        << int(StoreError::PermissionDenied) << EACCES << true
        << u"Dosya yok ve klasöre erişme ya da yazma izni olmadığı için oluşturulamadı."_s;
    QTest::addRow("a line too long to hold")
        << int(StoreError::LineTooLong) << EFBIG << false
        << u"Dosyada programın tutamayacağı kadar uzun bir satır var; yalnızca ondan önceki "
           u"kelimeler gösteriliyor. Değiştirme ve silme kaydedilmez."_s;
    // Unlike a reading that stops part-way, this one leaves no words on show, and the text must
    // say so.
    QTest::addRow("out of memory")
        << int(StoreError::OutOfMemory) << ENOMEM << false
        << u"Bellek yetmedi; hiçbir kelime gösterilmiyor. Değiştirme ve silme kaydedilmez."_s;
    QTest::addRow("cannot be created: no room")
        << int(StoreError::DiskFull) << ENOSPC << true
        << u"Dosya yok ve diskte yer kalmadığı için oluşturulamadı."_s;
}

void TestStartup::loadFailureTexts()
{
    QFETCH(int, error);
    QFETCH(int, sysError);
    QFETCH(bool, missing);
    QFETCH(QString, reason);
    // A file that is there but could not be read is told so; one that is gone, as missing.
    QCOMPARE(loadFailedMessage({StoreError(error), sysError}, missing),
             (missing ? u"TEVRAN.TXT dosyası bulunamadı!\r\n"_s
                      : u"TEVRAN.TXT dosyası okunamadı!\r\n"_s) +
                 reason);
}

void TestStartup::loadsOnce()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM"_s}));
    WindowFixture f(folder.path());
    // Start-up runs here before the window is ever shown. With one line in the file, a second
    // reading added to the first would give a total of 2.
    f.window->load();
    QVERIFY(f.show()); // the first show finds start-up done and does not read again
    f.window->hide();
    f.window->show();
    QCOMPARE(f.caption("Label3"), u"1"_s);
    QCOMPARE(f.window->store().TOPLAM(), 1);
}

// A TEVRAN ended half-way through the append of a long line left part of it in the file: the
// next start takes the part back and says so, and lists the file as it was before.
void TestStartup::cutAdditionTakenBack()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı\t"_s}));
    const QByteArray before = folder.bytes();
    // The append runs in a child process because it has to be broken off for good, with no
    // destructor or later step to tidy the file. The child's exit code tells how far it got: 0 the
    // part was written, 2 the first reading failed, 3 the part could not be written, 4 the append
    // returned without being stopped.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        Dictionary d;
        DictionaryFile file(folder.path());
        if (!file.readAll(d).status.ok())
            ::_exit(2);
        // The program ends where a kill would leave it: the mark made, a part of the line in.
        file.setStepHook([&](DictionaryFile::Step s) {
            // Other steps pass, so the append runs on until its mark is made and is stopped there.
            if (s != DictionaryFile::Step::Marked)
                return;
            const int fd =
                ::open(QFile::encodeName(folder.path()).constData(), O_WRONLY | O_APPEND);
            // That is 9007 bytes, 7 for the word and its tab and 9000 of filling, out of a line of
            // 20008, so the file ends inside the line. _exit() then leaves without running exit
            // handlers or flushing the output buffers copied from the parent.
            const QByteArray part = "ZAMBAK\t" + QByteArray(9000, 'z');
            ::_exit(fd >= 0 && ::write(fd, part.constData(), size_t(part.size())) == part.size()
                        ? 0
                        : 3);
        });
        (void)file.append("ZAMBAK\t" + QByteArray(20000, 'z') + "\t");
        ::_exit(4);
    }
    int status = 0;
    // Waits for the child to be gone, so that nobody else is using the file when the window opens
    // it.
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QCOMPARE(WEXITSTATUS(status), 0);
    // Makes sure that the part really is in the file; otherwise finding the old bytes again below
    // would prove nothing.
    QVERIFY(folder.bytes().size() > before.size());

    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QCOMPARE(f.toolkit.messages(), QStringList{cutAdditionNote()});
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(f.listed(), QStringList{u"KALEM"_s});
}

void TestStartup::showAllRelists()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM"_s, u"ARI"_s, u"KAPI"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    typeText(f.control("Text1"), u"kal"_s);
    QCOMPARE(f.listed(), QStringList{u"KALEM"_s});

    // Forgets the calls recorded so far, so that the busy history below holds those of the click
    // alone.
    f.toolkit.reset();
    QTest::mouseClick(f.control("Command6"), Qt::LeftButton);
    QCOMPARE(f.listed(), (QStringList{u"ARI"_s, u"KALEM"_s, u"KAPI"_s}));
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 3"_s);
    QCOMPARE(f.toolkit.busyHistory(), (QList<bool>{true, false}));
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), u"KAL"_s); // the search box keeps its text

    // From the keyboard: Enter or Space on the focused button.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // The button leaves the search text alone, so without this the z would be added to KAL. No
        // word starts with Z, so the list is empty before the key, and three rows afterwards can
        // only come from the button.
        f.control<QLineEdit>("Text1")->clear();
        typeText(f.control("Text1"), u"z"_s);
        QCOMPARE(f.listed(), QStringList{});
        QWidget *button = f.control("Command6");
        button->setFocus();
        pressKey(button, key);
        QCOMPARE(f.listed().size(), 3);
    }
}

void TestStartup::escEnds_data()
{
    // The name serves both as the row's title and to find the control in the window.
    QTest::addColumn<QByteArray>("control");
    for (const char *name :
         {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "List1", "Command3", "Command6"})
        QTest::addRow("%s", name) << QByteArray(name);
}

void TestStartup::escEnds()
{
    QFETCH(QByteArray, control);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı\t"_s}));
    const QByteArray before = folder.bytes();
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    QWidget *w = f.control(control.constData());
    w->setFocus();
    // Where the control takes text, Esc then comes with something typed and not saved, the case in
    // which a question might be expected.
    typeText(w, u"ab"_s);
    QTest::keyClick(w, Qt::Key_Escape);

    QVERIFY(f.toolkit.ended());
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.toolkit.messages(), QStringList{}); // no question
    QCOMPARE(folder.bytes(), before);              // and nothing written
}

void TestStartup::endButtonAndCloseBoxEnd()
{
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    // END lies under the upper frame: only the keyboard reaches it.
    QWidget *end = f.control("Command2");
    end->setFocus();
    QTest::keyClick(end, Qt::Key_Space);
    QVERIFY(f.toolkit.ended());
    QVERIFY(!f.window->isVisible());

    // The first window has ended, so the close box needs a second one. It opens the file that the
    // first one created.
    WindowFixture g(folder.path());
    QVERIFY(g.show());
    // close() returns true only if the window accepted being closed.
    QVERIFY(g.window->close());
    QVERIFY(!g.window->isVisible());
    QCOMPARE(g.toolkit.messages(), QStringList{});
}

void TestStartup::totalClickSetsCaption()
{
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    // The end of the title is checked separately, so the text between the two parts is left open.
    QVERIFY(f.window->windowTitle().startsWith(u"TEVRAN PROGRAMI (YAZAN; "_s));
    QVERIFY(f.window->windowTitle().endsWith(u")"_s));
    QVERIFY(f.show());
    QTest::mouseClick(f.control("Label3"), Qt::LeftButton);
    // The click replaces the whole window title and leaves both counts as they were.
    QCOMPARE(f.window->windowTitle(), u"True"_s);
    QCOMPARE(f.caption("Label3"), u"0"_s);
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 0"_s);
}

// The class is declared in a .cpp file, so the code moc makes for it has to be included after it;
// without that its slots would have no meta-object and the test would not link.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
