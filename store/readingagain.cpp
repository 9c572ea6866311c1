// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Reading the file, and what another program's change may not do silently: drop entries this
// program holds, or turn the file into UTF-8.

#include "entrystore.h"
#include "keptcopy.h"
#include "utf8text.h"

#include <QHashFunctions>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>

namespace tevran {

namespace {

/// From this many held lines gone in one change on, another program's change is taken for a
/// loss rather than an edit, and the held copy is kept.
constexpr qsizetype ManyGone = 3;

qsizetype lineCount(const Dictionary &d)
{
    return d.TOPLAM() + qsizetype(d.keptAside().size());
}

template <typename F> void eachLine(const Dictionary &d, F &&f)
{
    d.forEachEntry([&](EntryId id) { f(d.lineBytes(id)); });
    for (EntryId id : d.keptAside())
        f(d.lineBytes(id));
}

/// For every line held, how many more copies memory held than the file now holds (below 0 when
/// the file holds more): an open table of the lines' 64-bit hashes, so that comparing a million
/// lines costs two walks and no line is copied. Only lines put in beforehand are counted; the
/// file's other lines are new, and drop nothing.
class LineCounts
{
public:
    explicit LineCounts(qsizetype lines)
    {
        size_t capacity = 64;
        while (capacity < size_t(lines) + size_t(lines) / 2)
            capacity <<= 1;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }
    /// Counts every line of d by `by`; a line not in the table is put in only when insert.
    void addAll(const Dictionary &d, int by, bool insert)
    {
        // The slots lie all over a table of tens of megabytes: each is asked for a few lines
        // ahead of its turn, so that the walk does not wait for one slot at a time.
        constexpr size_t Ahead = 16;
        std::array<std::uint64_t, Ahead> pending{};
        size_t n = 0;
        eachLine(d, [&](QByteArrayView line) {
            const std::uint64_t key = keyOf(line);
            __builtin_prefetch(&m_slots[size_t(key) & m_mask]);
            if (n >= Ahead)
                settle(pending[n % Ahead], by, insert);
            pending[n % Ahead] = key;
            ++n;
        });
        for (size_t k = n > Ahead ? n - Ahead : 0; k < n; ++k)
            settle(pending[k % Ahead], by, insert);
    }
    void put(QByteArrayView line) { settle(keyOf(line), 0, true); }
    int count(QByteArrayView line) const
    {
        const Slot *slot = find(keyOf(line));
        return slot->key != 0 ? slot->count : 0;
    }
    /// Lines memory held that the file no longer has.
    qsizetype gone() const
    {
        qsizetype sum = 0;
        for (const Slot &slot : m_slots)
            sum += slot.count > 0 ? slot.count : 0;
        return sum;
    }

private:
    struct Slot
    {
        std::uint64_t key = 0; // 0 marks a free slot
        std::int64_t count = 0;
    };
    static std::uint64_t keyOf(QByteArrayView line)
    {
        return std::uint64_t(qHash(line, size_t(0x7465767261ULL))) | 1;
    }
    Slot *find(std::uint64_t key) const
    {
        size_t at = size_t(key) & m_mask;
        while (m_slots[at].key != 0 && m_slots[at].key != key)
            at = (at + 1) & m_mask;
        return const_cast<Slot *>(&m_slots[at]);
    }
    void settle(std::uint64_t key, int by, bool insert)
    {
        Slot *slot = find(key);
        if (slot->key == 0) {
            if (!insert)
                return;
            slot->key = key;
        }
        slot->count += by;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

} // namespace

bool EntryStore::changedOnDisk()
{
    // A file found gone changes only by being made again.
    if (m_fileGone)
        return m_file.nameTaken();
    return m_file.changedOnDisk();
}

std::optional<Surprise> EntryStore::takeSurprise()
{
    return std::exchange(m_surprise, std::nullopt);
}

EntryStore::LoadReport EntryStore::readFile(bool create)
{
    // Until the whole file is read, what memory holds is not the file.
    m_readWhole = false;
    ++m_reading;
    // What memory holds stays aside until the file's new text is known, so that a change that
    // drops it can still be kept beside the file.
    Dictionary held = std::move(m_dictionary);
    const bool heldUtf8 = m_utf8;
    m_dictionary.clear();
    m_index.clear();
    m_utf8 = false;
    m_unwritable = 0;
    LoadReport report;
    // A file another program deleted, made again empty for a write that needs it, was deleted
    // all the same.
    const bool deletedBefore = create && !m_file.nameTaken();
    if (create) {
        report.status = m_file.ensureExists();
        if (!report.status.ok()) {
            report.missing = !m_file.nameTaken();
            noticeSurprise(held, heldUtf8, report, deletedBefore);
            return report;
        }
    }
    // A look at a missing file still reads: a whole version left beside it is put back first.
    const DictionaryFile::ReadReport read = m_file.readAll(m_dictionary);
    report.status = read.status;
    report.linesRead = read.linesRead;
    report.cutBack = read.cutBack;
    // Gone, when only looked at: shown as it now is, empty. The file is made again by the next
    // write that needs it, or at the next start, never by a look.
    m_fileGone = !create && read.status.error == StoreError::NotFound;
    if (m_fileGone) {
        report = {};
        report.gone = true;
    }
    // The sorted views are built here, while running out of memory for them can still be told
    // as a load that failed, and leave an empty dictionary the window can show.
    try {
        refileAsWindows1254(report);
        m_index.sortAll();
    } catch (const std::bad_alloc &) {
        m_dictionary.clear();
        report.status = {StoreError::OutOfMemory, ENOMEM};
        report.linesRead = 0;
    }
    m_readWhole = report.status.ok();
    noticeSurprise(held, heldUtf8, report, deletedBefore);
    return report;
}

void EntryStore::refileAsWindows1254(LoadReport &report)
{
    // The lines in file order, as read.
    utf8text::Recogniser look;
    m_dictionary.forEachHeldLine([&](EntryId, QByteArrayView line) { return look.feed(line); });
    if (!look.isUtf8())
        return;
    QByteArray text;
    qsizetype size = 0;
    m_dictionary.forEachHeldLine([&](EntryId, QByteArrayView line) {
        size += line.size() + 2;
        return true;
    });
    text.reserve(size);
    m_dictionary.forEachHeldLine([&](EntryId, QByteArrayView line) {
        text.append(line);
        text.append("\r\n", 2);
        return true;
    });
    qsizetype unwritable = 0;
    QByteArray converted = utf8text::toWindows1254(text, unwritable);
    text = QByteArray();
    m_dictionary.clear();
    report.linesRead = m_dictionary.fileBytes(std::move(converted));
    report.utf8 = m_utf8 = true;
    report.unwritable = m_unwritable = unwritable;
}

void EntryStore::noticeSurprise(const Dictionary &held, bool heldUtf8, const LoadReport &report,
                                bool deleted)
{
    const qsizetype heldLines = lineCount(held);
    if (heldLines == 0)
        return; // nothing held, nothing to lose
    Surprise surprise;
    bool ownUndone = false;
    try {
        // This run's own steps: a step made and not undone put its added lines in and took its
        // removed lines out; an undone one the other way round. What TEVRAN put in and what it
        // took out, for every step of the history.
        const auto putIn = [&](size_t k) -> const std::vector<Placement> & {
            return k < m_done ? m_history[k].added : m_history[k].removed;
        };
        const auto tookOut = [&](size_t k) -> const std::vector<Placement> & {
            return k < m_done ? m_history[k].removed : m_history[k].added;
        };
        qsizetype ownRemoved = 0;
        for (size_t k = 0; k < m_history.size(); ++k)
            ownRemoved += qsizetype(tookOut(k).size());
        LineCounts counts(heldLines + ownRemoved);
        counts.addAll(held, 1, true);
        // A line one of this run's own steps took out is counted too: an older copy brings it
        // back.
        for (size_t k = 0; k < m_history.size(); ++k)
            for (const Placement &r : tookOut(k))
                counts.put(r.line);
        counts.addAll(m_dictionary, -1, false);
        surprise.gone = counts.gone();
        // A line one of them put in is gone, or one it took out is back: an older copy written
        // over them (an undo undone by it as much as a step).
        for (size_t k = 0; k < m_history.size() && !ownUndone; ++k) {
            for (const Placement &a : putIn(k))
                ownUndone = ownUndone || counts.count(a.line) > 0;
            for (const Placement &r : tookOut(k))
                ownUndone = ownUndone || counts.count(r.line) < 0;
        }
    } catch (const std::bad_alloc &) {
        // No room to compare: the copy is kept all the same.
        surprise.gone = heldLines;
    }
    using Kind = Surprise::Kind;
    if (report.gone || (deleted && lineCount(m_dictionary) == 0))
        surprise.kind = Kind::Deleted;
    else if (!report.status.ok() && surprise.gone > 0)
        surprise.kind = Kind::Unreadable;
    else if (lineCount(m_dictionary) == 0)
        surprise.kind = Kind::Emptied;
    else if (m_utf8 && !heldUtf8)
        surprise.kind = Kind::Utf8;
    else if (ownUndone)
        surprise.kind = Kind::OwnStepsUndone;
    else if (surprise.gone >= ManyGone)
        surprise.kind = Kind::ManyGone;
    else
        return;
    const keptcopy::Written copy = keptcopy::writeHeld(absolutePath(), held);
    surprise.copy = copy.path;
    surprise.copyStatus = copy.status;
    // The first untold one is the one to tell: its copy holds what was held before any of them.
    if (!m_surprise)
        m_surprise = std::move(surprise);
}

WriteOutcome EntryStore::convertToWindows1254(QString &copy)
{
    const auto refusal = [](StoreStatus why) {
        return WriteOutcome{WriteOutcome::Result::Refused, why, 0};
    };
    if (!m_utf8)
        return {};
    if (!m_readWhole)
        return refusal({StoreError::ReadFailed, 0});
    if (m_unwritable > 0)
        return refusal({StoreError::Unwritable, 0});
    // What is kept must be what memory holds converted: a file changed since is read first.
    if (m_file.changedOnDisk())
        return refusal({StoreError::ChangedOnDisk, 0});
    const keptcopy::Written kept = keptcopy::writeFileAsItIs(absolutePath());
    if (!kept.status.ok())
        return refusal(kept.status);
    copy = kept.path;
    m_utf8 = false;
    WriteOutcome outcome = rewrite();
    if (!outcome.changed()) {
        m_utf8 = true;
        return outcome;
    }
    catchUp(outcome);
    return outcome;
}

} // namespace tevran
