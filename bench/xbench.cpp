// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// tevran_xbench: times the real program from outside, in an X server of its own (Xvfb).
//
//   tevran_xbench PROGRAM FOLDER
//
// Starts PROGRAM in FOLDER (which holds TEVRAN.TXT), drives it with keys sent through XTest and
// watches its window with the DAMAGE extension: a step lasts from the moment its key reaches
// the server until the last repaint of the window before it rests again (no repaint for a
// while). Prints one line per step, "name milliseconds count", the count being the last
// "Kelime Sayısı" the program reported for that step (or -1), then "maxrss KiB" of the ended
// program from wait4. Exits 1 with a reason on stderr when a step cannot be done.
//
// The program's peak memory so far (the kernel's high-water mark of its resident set, VmHWM in
// /proc/PID/status, the same figure wait4 gives at the end) is read at three points on the way
// and printed as "mem/startup KiB -1" once every word is listed and drawn, "mem/typing" after
// the six keys and the typing run, "mem/details" once the details of the word with the most
// entries are drawn; "maxrss" is the peak after the additions, the change and the deletion
// (rewrites of the file) and the content search.
//
// With XBENCH_TYPING naming a file of words (UTF-8, lower case, one a line), each word is also
// typed into the search box letter by letter and erased letter by letter after the six keys,
// each key a step "type/N" (N counting from 1 over the whole run), the next key sent once the
// window has rested XBENCH_TYPING_REST_MS (100 ms unless set), about a brisk typist's pace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A repaint counts when it is wider than the text caret (8 pixels with its margin at 96 DPI):
// the caret blinks in the focused box twice a second and would otherwise end every rest.
constexpr int CaretWidth = 10;
int g_restMs = 300;         // no repaint for this long: the program rests
int g_stepLimitMs = 120000; // the longest a step may take before the run gives up
bool g_trace = false;       // every repaint on stderr (XBENCH_TRACE=1)

Display *g_dpy = nullptr;
Window g_main = 0;
Window g_box = 0;       // the message box open now, if any
double g_boxGoneAt = 0; // when the last message box closed
int g_damageEvent = 0;
pid_t g_child = -1;
int g_errFd = -1;
std::string g_errBuffer;
long long g_lastCount = -1;
std::map<KeySym, KeyCode> g_bound; // Turkish letters the keyboard map lacked, on spare codes

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "xbench: %s\n", what);
    if (g_child > 0)
        kill(g_child, SIGKILL);
    std::exit(1);
}

// Reads what the program wrote to stderr and keeps the last count it reported.
void readProgramOutput()
{
    char buf[4096];
    for (;;) {
        const ssize_t got = read(g_errFd, buf, sizeof buf);
        if (got <= 0)
            break;
        g_errBuffer.append(buf, std::size_t(got));
    }
    std::size_t end;
    while ((end = g_errBuffer.find('\n')) != std::string::npos) {
        const std::string line = g_errBuffer.substr(0, end);
        g_errBuffer.erase(0, end + 1);
        const std::string prefix = "Kelime Say\xc4\xb1s\xc4\xb1: ";
        if (line.compare(0, prefix.size(), prefix) == 0)
            g_lastCount = std::atoll(line.c_str() + prefix.size());
        else
            std::fprintf(stderr, "program: %s\n", line.c_str());
    }
}

bool titleStarts(Window w, const char *prefix)
{
    char *name = nullptr;
    bool match = false;
    if (XFetchName(g_dpy, w, &name) && name) {
        match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
        XFree(name);
    } else {
        // Qt sets the title as UTF-8 _NET_WM_NAME too; WM_NAME is enough for these ASCII titles
        XTextProperty prop;
        if (XGetWMName(g_dpy, w, &prop) && prop.value) {
            match = std::strncmp(reinterpret_cast<char *>(prop.value), prefix,
                                 std::strlen(prefix)) == 0;
            XFree(prop.value);
        }
    }
    return match;
}

void watch(Window w)
{
    XDamageCreate(g_dpy, w, XDamageReportRawRectangles);
}

// Handles the events waiting; returns the time of the last repaint that counts among them, or
// a negative value.
double handleEvents()
{
    double last = -1;
    while (XPending(g_dpy)) {
        XEvent ev;
        XNextEvent(g_dpy, &ev);
        if (ev.type == g_damageEvent + XDamageNotify) {
            const auto &d = reinterpret_cast<XDamageNotifyEvent &>(ev);
            if (g_trace)
                std::fprintf(stderr, "damage %.1f %d,%d %dx%d\n", nowMs(), d.area.x, d.area.y,
                             d.area.width, d.area.height);
            if (d.drawable == g_main && d.area.width > CaretWidth)
                last = nowMs();
        } else if (ev.type == MapNotify) {
            const Window w = ev.xmap.window;
            if (ev.xmap.override_redirect)
                continue;
            if (!g_main && titleStarts(w, "TEVRAN PROGRAMI (YAZAN")) {
                g_main = w;
                watch(w);
                last = nowMs();
            } else if (g_main && w != g_main) {
                g_box = w;
            }
        } else if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
            const Window w = ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
            if (w == g_box) {
                g_box = 0;
                g_boxGoneAt = nowMs();
            }
        }
    }
    return last;
}

// Waits until the program rests: no repaint that counts for g_restMs. With boxGone, also until
// the message box has closed and the window has repainted what it covered: a rewrite after Evet
// may keep the window from repainting for longer than the rest, and the box's closing reaches
// the server before the rewrite, its repaint only after. Returns the time of the last repaint
// after `since`, or `since` when there was none.
double waitRest(double since, const char *step, bool boxGone = false)
{
    double last = since;
    double quietFrom = nowMs();
    const int xfd = ConnectionNumber(g_dpy);
    for (;;) {
        const double t = handleEvents();
        if (t >= 0) {
            last = t;
            quietFrom = t;
        }
        readProgramOutput();
        const double now = nowMs();
        if (now - quietFrom >= g_restMs && g_main && !(boxGone && (g_box || last < g_boxGoneAt)))
            return last;
        if (now - since > g_stepLimitMs) {
            std::fprintf(stderr, "xbench: step %s\n", step);
            fail("the program did not rest within the step's limit");
        }
        int status;
        if (waitpid(g_child, &status, WNOHANG) == g_child) {
            g_child = -1;
            std::fprintf(stderr, "xbench: step %s\n", step);
            fail("the program ended");
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {g_errFd, POLLIN, 0}};
        const int timeout = int(g_restMs - (now - quietFrom)) + 1;
        poll(fds, 2, timeout > 0 ? timeout : 1);
    }
}

void key(KeySym sym, bool shift = false, bool control = false)
{
    const auto bound = g_bound.find(sym);
    const KeyCode code = bound != g_bound.end() ? bound->second : XKeysymToKeycode(g_dpy, sym);
    if (!code)
        fail("a key the keyboard map lacks");
    const KeyCode shiftCode = XKeysymToKeycode(g_dpy, XK_Shift_L);
    const KeyCode controlCode = XKeysymToKeycode(g_dpy, XK_Control_L);
    if (shift)
        XTestFakeKeyEvent(g_dpy, shiftCode, True, CurrentTime);
    if (control)
        XTestFakeKeyEvent(g_dpy, controlCode, True, CurrentTime);
    XTestFakeKeyEvent(g_dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(g_dpy, code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(g_dpy, controlCode, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(g_dpy, shiftCode, False, CurrentTime);
    XSync(g_dpy, False);
}

// Types ASCII text and waits until the program rests; letters in upper case go with Shift, so
// that I stays I.
void type(const char *text)
{
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (c >= 'A' && c <= 'Z')
            key(XK_a + KeySym(c - 'A'), true);
        else
            key(KeySym(c)); // Latin-1 keysyms are the characters themselves
    }
    waitRest(nowMs(), "typing");
}

// The program's peak resident memory so far in KiB, as the kernel keeps it; the run stops when it
// cannot be read, rather than print a table without it.
void printPeak(const char *name)
{
    const std::string path = "/proc/" + std::to_string(g_child) + "/status";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            std::printf("%s %ld -1\n", name, std::atol(line.c_str() + 6));
            std::fflush(stdout);
            return;
        }
    }
    fail("the program's peak memory cannot be read from /proc");
}

// Sends a key and prints how long the program took to show its answer.
void timedKey(const char *name, KeySym sym, bool shift = false)
{
    g_lastCount = -1;
    const double start = nowMs();
    key(sym, shift);
    const double last = waitRest(start, name);
    std::printf("%s %.3f %lld\n", name, last - start, g_lastCount);
    std::fflush(stdout);
    if (g_trace)
        std::fprintf(stderr, "step %s from %.1f\n", name, start);
}

void waitBox(bool open)
{
    const double start = nowMs();
    while ((g_box != 0) != open) {
        handleEvents();
        readProgramOutput();
        if (nowMs() - start > 10000)
            fail(open ? "no message box" : "the message box does not close");
        usleep(1000);
    }
}

void focus(Window w)
{
    XSetInputFocus(g_dpy, w, RevertToParent, CurrentTime);
    XSync(g_dpy, False);
    waitRest(nowMs(), "focus");
}

// Answers the "UYARI" box that the last key opened with Enter (Evet) and times it up to the
// last repaint of the main window.
void timedYes(const char *name)
{
    waitBox(true);
    focus(g_box);
    g_lastCount = -1;
    const double start = nowMs();
    key(XK_Return);
    const double last = waitRest(start, name, true);
    std::printf("%s %.3f %lld\n", name, last - start, g_lastCount);
    std::fflush(stdout);
    waitBox(false);
    focus(g_main);
}

// The keysym of a lower-case letter: Latin-1 ones are the characters themselves, the Turkish
// letters beyond it have keysyms of their own.
KeySym letterKeysym(char32_t c)
{
    switch (c) {
    case U'\u0131':
        return XK_idotless;
    case U'\u015f':
        return XK_scedilla;
    case U'\u011f':
        return XK_gbreve;
    default:
        return c < 0x100 ? KeySym(c) : KeySym(0x01000000 | c);
    }
}

std::vector<char32_t> decodeUtf8(const std::string &text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more && i + std::size_t(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
        out.push_back(c);
        i += std::size_t(more) + 1;
    }
    return out;
}

// The typing run's words as keysyms; every letter the keyboard map lacks is bound to a key code
// that has no symbol, before the program starts, so that it reads the map with them.
std::vector<std::vector<KeySym>> typingWords(const char *path)
{
    std::ifstream in(path);
    if (!in)
        fail("the typing run's word file cannot be read");
    std::vector<std::vector<KeySym>> words;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<KeySym> word;
        for (char32_t c : decodeUtf8(line))
            word.push_back(letterKeysym(c));
        words.push_back(std::move(word));
    }
    int minCode, maxCode, perCode;
    XDisplayKeycodes(g_dpy, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(g_dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    int spare = maxCode;
    for (const auto &word : words) {
        for (KeySym sym : word) {
            if (XKeysymToKeycode(g_dpy, sym) || g_bound.count(sym))
                continue;
            const auto empty = [&](int code) {
                for (int k = 0; k < perCode; ++k)
                    if (map[(code - minCode) * perCode + k] != NoSymbol)
                        return false;
                return true;
            };
            while (spare >= minCode && !empty(spare))
                --spare;
            if (spare < minCode)
                fail("no spare key code for a letter of the typing run");
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(g_dpy, spare, 2, both, 1);
            g_bound[sym] = KeyCode(spare);
            --spare;
        }
    }
    XFree(map);
    XSync(g_dpy, False);
    return words;
}

// Types each word letter by letter and erases it letter by letter, timing every key.
void typingRun(const std::vector<std::vector<KeySym>> &words)
{
    const int rest = g_restMs;
    const char *typingRest = std::getenv("XBENCH_TYPING_REST_MS");
    g_restMs = typingRest ? std::atoi(typingRest) : 100;
    int n = 0;
    char name[32];
    for (const auto &word : words) {
        for (KeySym sym : word) {
            std::snprintf(name, sizeof name, "type/%d", ++n);
            timedKey(name, sym);
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
            std::snprintf(name, sizeof name, "type/%d", ++n);
            timedKey(name, XK_BackSpace);
        }
    }
    g_restMs = rest;
}

void chooseWord(const char *word)
{
    key(XK_F3);
    waitRest(nowMs(), "F3");
    type(word);
}

void addEntry(const char *name, const char *word)
{
    // the word box, its details, Enter to EKLE, Space on EKLE
    chooseWord("");
    key(XK_Tab); // Text1 -> Tümünü göster -> Text2 -> List1 -> Text3
    key(XK_Tab);
    key(XK_Tab);
    key(XK_Tab);
    waitRest(nowMs(), "tab");
    // each box emptied first: choosing a word earlier filled them
    key(XK_a, false, true);
    type(word);
    key(XK_Return);
    key(XK_a, false, true);
    type("deneme kaydi");
    key(XK_Return);
    key(XK_a, false, true);
    key(XK_BackSpace);
    key(XK_Return);
    waitRest(nowMs(), "to EKLE");
    timedKey(name, XK_space);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tevran_xbench PROGRAM FOLDER\n");
        return 2;
    }
    if (const char *rest = std::getenv("XBENCH_REST_MS"))
        g_restMs = std::atoi(rest);
    g_trace = std::getenv("XBENCH_TRACE") && std::atoi(std::getenv("XBENCH_TRACE")) == 1;
    g_dpy = XOpenDisplay(nullptr);
    if (!g_dpy)
        fail("no X server ($DISPLAY)");
    int damageError, xtestEvent, xtestError, major, minor;
    if (!XDamageQueryExtension(g_dpy, &g_damageEvent, &damageError))
        fail("the X server has no DAMAGE extension");
    if (!XTestQueryExtension(g_dpy, &xtestEvent, &xtestError, &major, &minor))
        fail("the X server has no XTEST extension");
    XSelectInput(g_dpy, DefaultRootWindow(g_dpy), SubstructureNotifyMask);
    XSync(g_dpy, False);
    const char *typing = std::getenv("XBENCH_TYPING");
    const auto words = typing && *typing ? typingWords(typing) : std::vector<std::vector<KeySym>>{};

    // the program's path as given, from the folder it runs in
    char *program = realpath(argv[1], nullptr);
    if (!program)
        fail("no program at the path given");
    int errPipe[2];
    if (pipe(errPipe) != 0)
        fail("no pipe");
    const double start = nowMs();
    g_child = fork();
    if (g_child == 0) {
        if (chdir(argv[2]) != 0)
            _exit(127);
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        setenv("TEVRAN_BENCH_COUNTS", "1", 1);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(errPipe[1]);
    g_errFd = errPipe[0];
    fcntl(g_errFd, F_SETFL, O_NONBLOCK);

    // start-up: until the window rests with every word listed
    const double shown = waitRest(start, "start-up");
    std::printf("startup %.3f %lld\n", shown - start, g_lastCount);
    std::fflush(stdout);
    printPeak("mem/startup");
    focus(g_main);

    // the prefix search, from the first key after start-up on
    key(XK_F3);
    waitRest(nowMs(), "F3");
    timedKey("key/K", XK_k, true);
    timedKey("key/KA", XK_a, true);
    timedKey("key/KAR", XK_r, true);
    timedKey("key/back_KA", XK_BackSpace);
    timedKey("key/back_K", XK_BackSpace);
    timedKey("key/back_empty", XK_BackSpace);
    typingRun(words);
    printPeak("mem/typing");

    // the details of the word with the most entries: Down from the search box chooses it
    const char *many = std::getenv("XBENCH_MANY_WORD");
    chooseWord(many ? many : "KALABALIK");
    timedKey("details", XK_Down);
    printPeak("mem/details");

    // additions, the first of the run and two more; then a change and a deletion of the last
    addEntry("add/1", "ZEYBEKBENCHA");
    addEntry("add/2", "ZEYBEKBENCHB");
    addEntry("add/3", "ZEYBEKBENCHC");

    chooseWord("ZEYBEKBENCHC");
    key(XK_Down);
    waitRest(nowMs(), "choose");
    key(XK_Tab); // List1 -> Text3 -> Text4
    key(XK_Tab);
    key(XK_a, false, true);
    type("yeni");
    key(XK_Tab); // Text4 -> Text5 -> EKLE -> DEĞİŞTİR
    key(XK_Tab);
    key(XK_Tab);
    waitRest(nowMs(), "to DEĞİŞTİR");
    key(XK_space);
    timedYes("change");

    chooseWord("ZEYBEKBENCHB");
    key(XK_Down);
    waitRest(nowMs(), "choose");
    key(XK_Delete);
    timedYes("delete");

    // the content search: the find box, a text, Enter
    const char *rare = std::getenv("XBENCH_RARE");
    const char *common = std::getenv("XBENCH_COMMON");
    key(XK_F4);
    waitRest(nowMs(), "F4");
    type(rare ? rare : "kehribar");
    timedKey("content/rare", XK_Return);
    key(XK_F4);
    waitRest(nowMs(), "F4");
    type(common ? common : "olan");
    timedKey("content/common", XK_Return);

    key(XK_Escape);
    int status = 0;
    rusage usage{};
    const double endStart = nowMs();
    for (;;) {
        const pid_t got = wait4(g_child, &status, WNOHANG, &usage);
        if (got == g_child)
            break;
        if (nowMs() - endStart > 10000)
            fail("Esc did not end the program");
        readProgramOutput();
        usleep(2000);
    }
    g_child = -1;
    std::printf("maxrss %ld -1\n", usage.ru_maxrss);
    XCloseDisplay(g_dpy);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
