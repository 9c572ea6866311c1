// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The window's handlers on the real TEVRAN window (offscreen platform): start-up until every
// word is listed, a key in the search box, content search, showing an entry, adding, changing
// and deleting. Each operation ends with the events it leaves behind (the list's layout and
// paint), so the figure is what the user waits for.
#include "benchsupport.h"
#include "benchtoolkit.h"
#include "cp1254.h"
#include "gendict.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>

using namespace tevran;

namespace {

bench::Setup g_setup;

// A word the generator never makes (it has no "Ğİ"), so that it is the only entry of its kind.
const QString OwnWord = QStringLiteral("KAĞİTÇI");

// Runs what an operation left for the event loop: a view's deferred layout (a zero timer),
// the repaint that follows it, and the paint itself, so that the figure includes the frame
// that shows the result.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// A window on its own copy of the dictionary, loaded and shown.
struct Window
{
    explicit Window(const QString &path) : window(toolkit, path)
    {
        window.load();
        window.resize(1280, 800);
        window.show();
        settle();
    }

    template <typename T> T *control(const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    // A key pressed and released in a control, as the keyboard gives it.
    void key(QWidget *target, int qtKey, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }

    bench::BenchToolkit toolkit;
    TEVRAN window;
};

bool failed(benchmark::State &state, Window &w, const char *what)
{
    if (w.toolkit.messages == 0)
        return false;
    state.SkipWithError((std::string(what) + ": " + w.toolkit.lastMessage.toStdString()).c_str());
    return true;
}

void startup(benchmark::State &state)
{
    for (auto _ : state) {
        auto w = std::make_unique<Window>(g_setup.dictPath);
        state.PauseTiming();
        if (w->window.wordList().count() != w->window.store().TOPLAM())
            state.SkipWithError("not every word is listed");
        failed(state, *w, "start-up");
        w.reset();
        state.ResumeTiming();
    }
}

// One shared window for the benchmarks that leave the dictionary as it is.
Window &readOnlyWindow()
{
    static Window *w = new Window(g_setup.dictPath);
    return *w;
}

// Typing the last letter of a prefix in the search box: the box upper-cases it, the key's
// release searches and refills the list.
void key(benchmark::State &state, QString prefix)
{
    Window &w = readOnlyWindow();
    auto *text1 = w.control<QLineEdit>("Text1");
    const QString before = prefix.chopped(1);
    const QString typed = prefix.right(1).toLower();
    for (auto _ : state) {
        state.PauseTiming();
        text1->setText(before);
        w.window.Text1_KeyUp(0);
        settle();
        state.ResumeTiming();
        text1->end(false);
        w.key(text1, Qt::Key_A + (typed[0].unicode() - u'a'), typed);
        settle();
    }
    state.counters["listed"] = w.window.wordList().count();
    if (text1->text() != prefix)
        state.SkipWithError("the search box did not take the key");
}

void content(benchmark::State &state, QString needle)
{
    Window &w = readOnlyWindow();
    w.control<QLineEdit>("Text6")->setText(needle);
    auto *command5 = w.control<QPushButton>("Command5");
    for (auto _ : state) {
        command5->click();
        settle();
    }
    state.counters["found"] = w.window.wordList().count();
}

// Choosing a word in the list: the details box gets every entry with that word.
void showWord(benchmark::State &state, const QString &word)
{
    Window &w = readOnlyWindow();
    auto *text1 = w.control<QLineEdit>("Text1");
    text1->setText(word);
    w.window.Text1_KeyUp(0);
    auto *list = w.control<QAbstractItemView>("List1");
    list->setCurrentIndex(list->model()->index(0, 0));
    settle();
    for (auto _ : state) {
        w.window.KELIME_GOSTER();
        settle();
    }
    failed(state, w, "KELIME_GOSTER");
    if (w.control<QLineEdit>("Text3")->text() != word)
        state.SkipWithError("the entry was not shown");
}

// A word of the K bucket.
void kelimeGoster(benchmark::State &state)
{
    showWord(state, cp1254::decode(bench::middleWordOf(g_setup.dictPath, 'K')));
}

// The generated word with ten thousand entries.
void detailsOfMany(benchmark::State &state)
{
    showWord(state, QString::fromLatin1(gendict::TenThousandWord));
}

// A copy of the dictionary with one more, very long, line at its end.
struct LongLineDir
{
    LongLineDir(const QString &dictPath, const QByteArray &line) : work(dictPath)
    {
        QFile file(work.file());
        ok = work.isValid() && file.open(QIODevice::Append) && file.write(line) == line.size() &&
             file.write("\r\n", 2) == 2;
    }
    bench::WorkDir work;
    bool ok = false;
};

// Choosing, in the list, an entry whose first detail is 1 MB long: shown cut in the details
// box, refused by the editor boxes.
void longEntry(benchmark::State &state)
{
    const QString word = QStringLiteral("KAĞİTUZUN");
    const QByteArray detail = QByteArray(1 << 20, 'k');
    QByteArray wordBytes;
    cp1254::encode(word, wordBytes);
    LongLineDir dir(g_setup.dictPath, wordBytes + '\t' + detail + "\tiki");
    if (!dir.ok) {
        state.SkipWithError("could not write the long line");
        return;
    }
    Window w(dir.work.file());
    auto *text1 = w.control<QLineEdit>("Text1");
    auto *list = w.control<QAbstractItemView>("List1");
    for (auto _ : state) {
        state.PauseTiming();
        text1->setText(word);
        w.window.Text1_KeyUp(0);
        list->setCurrentIndex(QModelIndex());
        w.control<QLineEdit>("Text3")->clear();
        settle();
        state.ResumeTiming();
        // As an arrow key or a click does: the new current item shows its entry.
        list->setCurrentIndex(list->model()->index(0, 0));
        settle();
    }
    // The details box shows it (cut); the editor boxes refuse it with a message.
    auto *text2 = w.control<QPlainTextEdit>("Text2");
    if (!text2->toPlainText().startsWith(word + u':') || w.toolkit.messages == 0)
        state.SkipWithError("the entry was not shown");
}

// Start-up on a dictionary that also holds a 50 MB line with no TAB: a word of 50 MB, listed
// first, so that it is drawn.
void longLineStartup(benchmark::State &state)
{
    LongLineDir dir(g_setup.dictPath, "A" + QByteArray(50 << 20, 'k'));
    if (!dir.ok) {
        state.SkipWithError("could not write the long line");
        return;
    }
    for (auto _ : state) {
        auto w = std::make_unique<Window>(dir.work.file());
        state.PauseTiming();
        if (w->window.wordList().count() != w->window.store().TOPLAM())
            state.SkipWithError("not every word is listed");
        failed(state, *w, "start-up");
        w.reset();
        state.ResumeTiming();
    }
}

// Drawing the list once, as every operation that changes it ends with.
void listPaint(benchmark::State &state)
{
    Window &w = readOnlyWindow();
    auto *list = w.control<QAbstractItemView>("List1");
    // every word listed, so that every place of the list is drawn
    w.control<QPushButton>("Command6")->click();
    settle();
    for (auto _ : state)
        list->viewport()->repaint();
}

// A window on its own copy, for the benchmarks that write.
struct WritingWindow
{
    explicit WritingWindow(const QString &dictPath) : work(dictPath), w(work.file()) {}
    bench::WorkDir work;
    Window w;
};

void fillEditor(Window &w, const QString &word, const QString &d1, const QString &d2)
{
    w.control<QLineEdit>("Text3")->setText(word);
    w.control<QLineEdit>("Text4")->setText(d1);
    w.control<QLineEdit>("Text5")->setText(d2);
}

void add(benchmark::State &state)
{
    WritingWindow ww(g_setup.dictPath);
    Window &w = ww.w;
    auto *command3 = w.control<QPushButton>("Command3");
    for (auto _ : state) {
        state.PauseTiming();
        fillEditor(w, OwnWord, QStringLiteral("kağıt satan"), QString());
        state.ResumeTiming();
        command3->click();
        settle();
        if (failed(state, w, "add"))
            break;
    }
}

void change(benchmark::State &state)
{
    WritingWindow ww(g_setup.dictPath);
    Window &w = ww.w;
    fillEditor(w, OwnWord, QStringLiteral("kağıt satan"), QString());
    w.control<QPushButton>("Command3")->click();
    auto *command4 = w.control<QPushButton>("Command4");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillEditor(w, OwnWord, QStringLiteral("kağıt satan %1").arg(++round),
                   QStringLiteral("eski"));
        // Yes to the change; a second question (the new line offered again) is answered No.
        w.toolkit.answers = {true, false};
        w.toolkit.confirmations = 0;
        state.ResumeTiming();
        command4->click();
        settle();
        if (failed(state, w, "change"))
            break;
        if (w.toolkit.confirmations == 0) {
            state.SkipWithError("nothing was offered for changing");
            break;
        }
    }
}

void remove(benchmark::State &state)
{
    WritingWindow ww(g_setup.dictPath);
    Window &w = ww.w;
    auto *list = w.control<QAbstractItemView>("List1");
    for (auto _ : state) {
        state.PauseTiming();
        fillEditor(w, OwnWord, QStringLiteral("kağıt satan"), QString());
        w.control<QPushButton>("Command3")->click();
        w.control<QLineEdit>("Text3")->setText(OwnWord);
        w.toolkit.answers = {true};
        w.toolkit.confirmations = 0;
        settle();
        state.ResumeTiming();
        w.key(list, Qt::Key_Delete);
        settle();
        if (failed(state, w, "delete"))
            break;
        if (w.toolkit.confirmations != 1) {
            state.SkipWithError("the entry was not offered for deleting");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!bench::parseArgs(argc, argv, g_setup))
        return 2;

    auto ms = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    ms(benchmark::RegisterBenchmark("window/startup", startup));
    for (const char *p : {"K", "KA", "KAR"})
        ms(benchmark::RegisterBenchmark((std::string("window/key/") + p).c_str(), key,
                                        QString::fromLatin1(p)));
    ms(benchmark::RegisterBenchmark("window/content/rare", content,
                                    QString::fromLatin1(gendict::RareNeedle)));
    ms(benchmark::RegisterBenchmark("window/content/common", content,
                                    QString::fromLatin1(gendict::CommonNeedle)));
    ms(benchmark::RegisterBenchmark("window/kelime_goster", kelimeGoster));
    ms(benchmark::RegisterBenchmark("window/details_10000", detailsOfMany));
    ms(benchmark::RegisterBenchmark("window/list_paint", listPaint));
    ms(benchmark::RegisterBenchmark("window/long_entry_1mb", longEntry));
    ms(benchmark::RegisterBenchmark("window/startup_50mb_line", longLineStartup));
    ms(benchmark::RegisterBenchmark("window/add", add));
    ms(benchmark::RegisterBenchmark("window/change", change));
    ms(benchmark::RegisterBenchmark("window/delete", remove));

    return bench::runBenchmarks();
}
