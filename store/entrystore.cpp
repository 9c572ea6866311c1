// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "entrystore.h"

#include "alfabe.h"
#include "cp1254.h"
#include "entryline.h"
#include "turkishorder.h"

#include <QFileInfo>
#include <cerrno>
#include <limits>
#include <new>
#include <optional>

namespace tevran {

namespace {

WriteOutcome refused(StoreError error, int sysError = 0)
{
    return {WriteOutcome::Result::Refused, {error, sysError}, 0};
}

// What a write's status means for its change: a file whose folder could not be synced holds the
// change all the same.
WriteOutcome outcomeOf(const StoreStatus &status)
{
    if (status.ok())
        return {WriteOutcome::Result::Saved, status, 0};
    if (status.error == StoreError::NotDurable)
        return {WriteOutcome::Result::SavedNotDurable, status, 0};
    return {WriteOutcome::Result::Refused, status, 0};
}

// The file line of a new entry and its bucket, or why there can be none: a word with no letter
// would be filed in no bucket (listed once, then gone), and a field may hold what the file
// cannot.
std::optional<StoreError> newLine(QStringView word, QStringView detail1, QStringView detail2,
                                  int &letter, QByteArray &line)
{
    letter = letterPosition(word);
    if (letter == 0)
        return StoreError::NoLetter;
    if (!entryline::compose(word, detail1, detail2, line))
        return StoreError::Unwritable;
    return std::nullopt;
}

} // namespace

EntryStore::EntryStore(QString path) : m_file(std::move(path)) {}

QString EntryStore::path() const
{
    return m_file.path();
}

QString EntryStore::absolutePath() const
{
    return QFileInfo(m_file.path()).absoluteFilePath();
}

EntryStore::LoadReport EntryStore::load()
{
    // Until the whole file is read, what memory holds is not the file.
    m_readWhole = false;
    // The history's steps name entries of the memory that is about to go.
    m_history.clear();
    m_done = 0;
    m_dictionary.clear();
    m_index.clear();
    LoadReport report;
    report.status = m_file.ensureExists();
    if (!report.status.ok()) {
        report.missing = true;
        return report;
    }
    const DictionaryFile::ReadReport read = m_file.readAll(m_dictionary);
    report.status = read.status;
    report.linesRead = read.linesRead;
    // The sorted views are built here, while running out of memory for them can still be told
    // as a load that failed, and leave an empty dictionary the window can show.
    try {
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            m_index.sorted(letter);
    } catch (const std::bad_alloc &) {
        m_dictionary.clear();
        report.status = {StoreError::OutOfMemory, ENOMEM};
        report.linesRead = 0;
    }
    m_readWhole = report.status.ok();
    return report;
}

std::vector<EntryId> EntryStore::allWords()
{
    return m_index.all();
}

void EntryStore::allWords(std::vector<EntryId> &ids)
{
    m_index.all(ids);
}

std::vector<EntryId> EntryStore::prefixSearch(QStringView prefix)
{
    std::vector<EntryId> ids;
    m_index.prefixSearch(prefix, ids);
    return ids;
}

std::vector<EntryId> EntryStore::contentSearch(QStringView needle)
{
    std::vector<EntryId> ids;
    m_index.contentSearch(needle, ids);
    return ids;
}

std::vector<std::pair<int, int>> EntryStore::nextLetterRuns(const std::vector<EntryId> &sorted,
                                                            qsizetype at) const
{
    const TurkishWeights &weights = turkishWeights();
    // 0 for a word that ends before the letter, else one more than the letter's weight.
    const auto rank = [&](size_t row) {
        const QByteArrayView word = m_dictionary.wordBytes(sorted[row]);
        return word.size() > at ? int(weights.primary[static_cast<unsigned char>(word[at])]) + 1
                                : 0;
    };
    // Each run is found by halving, so a list of a million rows costs a few hundred looks.
    constexpr size_t MostRuns = 64;
    std::vector<std::pair<int, int>> runs;
    const size_t rows = std::min(sorted.size(), size_t(std::numeric_limits<int>::max()));
    for (size_t first = 0; first < rows && runs.size() < MostRuns;) {
        const int r = rank(first);
        size_t low = first + 1, high = rows;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (rank(middle) == r)
                low = middle + 1;
            else
                high = middle;
        }
        runs.emplace_back(int(first), int(low - first));
        first = low;
    }
    return runs;
}

void EntryStore::prepareSearches()
{
    m_index.prepareSearches();
}

bool EntryStore::hasBucket(QStringView text) const
{
    return m_dictionary.findBucket(text) != 0;
}

std::vector<Entry> EntryStore::entriesOf(QStringView bucketText, QStringView word)
{
    std::vector<Entry> entries;
    const int letter = m_dictionary.findBucket(bucketText);
    QByteArray bytes;
    if (letter == 0 || !cp1254::encode(word, bytes))
        return entries;
    std::vector<EntryId> ids;
    m_index.entriesOfWord(letter, bytes, ids);
    entries.reserve(ids.size());
    for (EntryId id : ids)
        entries.push_back(entry(id));
    return entries;
}

Entry EntryStore::entry(EntryId id) const
{
    return {id, entryline::parse(m_dictionary.lineBytes(id))};
}

int EntryStore::letterOf(EntryId id) const
{
    const QByteArrayView line = m_dictionary.lineBytes(id);
    return line.isEmpty() ? 0 : letterPositionOfByte(static_cast<unsigned char>(line.front()));
}

WriteOutcome EntryStore::add(QStringView word, QStringView detail1, QStringView detail2)
{
    int letter = 0;
    QByteArray line;
    if (const auto why = newLine(word, detail1, detail2, letter, line))
        return refused(*why);
    WriteOutcome outcome = outcomeOf(m_file.append(line));
    if (!outcome.changed())
        return outcome;
    const EntryId id = m_dictionary.append(letter, line);
    m_index.entryAdded(letter, id);
    record({HistoryStep::Kind::Addition, {}, {{letter, m_dictionary.bucketSize(letter), id}}});
    outcome.entry = id;
    return outcome;
}

void EntryStore::takeOut(const Placement &placement)
{
    m_dictionary.removeAt(placement.letter, placement.position);
    m_index.entryRemoved(placement.letter, placement.id);
}

void EntryStore::putBack(const Placement &placement)
{
    m_dictionary.insertAt(placement.letter, placement.position, placement.id);
    m_index.entryAdded(placement.letter, placement.id);
}

WriteOutcome EntryStore::rewrite()
{
    // Once the new file is in place the change is made, durable or not.
    return outcomeOf(m_file.TEVRAN_KAYDET(m_dictionary));
}

WriteOutcome EntryStore::replace(EntryId old, QStringView word, QStringView detail1,
                                 QStringView detail2)
{
    const int oldLetter = letterOf(old);
    const qsizetype position = oldLetter ? m_dictionary.positionOf(oldLetter, old) : 0;
    if (position == 0)
        return refused(StoreError::EntryGone);
    int letter = 0;
    QByteArray line;
    if (const auto why = newLine(word, detail1, detail2, letter, line))
        return refused(*why);
    if (!m_readWhole)
        return refused(StoreError::ReadFailed);

    const Placement removal{oldLetter, position, old};
    takeOut(removal);
    const EntryId added = m_dictionary.append(letter, line);
    m_index.entryAdded(letter, added);
    const Placement placed{letter, m_dictionary.bucketSize(letter), added};
    WriteOutcome outcome = rewrite();
    if (outcome.changed()) {
        record({HistoryStep::Kind::Change, {removal}, {placed}});
    } else {
        takeOut(placed);
        putBack(removal);
    }
    outcome.entry = added;
    return outcome;
}

WriteOutcome EntryStore::remove(const std::vector<EntryId> &ids)
{
    std::vector<Placement> removals;
    removals.reserve(ids.size());
    for (EntryId id : ids) {
        const int letter = letterOf(id);
        if (letter == 0 || m_dictionary.positionOf(letter, id) == 0)
            return refused(StoreError::EntryGone);
    }
    if (!m_readWhole)
        return refused(StoreError::ReadFailed);

    for (EntryId id : ids) {
        const int letter = letterOf(id);
        const Placement removal{letter, m_dictionary.positionOf(letter, id), id};
        if (removal.position == 0)
            continue; // the same entry twice: already out
        takeOut(removal);
        removals.push_back(removal);
    }
    WriteOutcome outcome = rewrite();
    if (!outcome.changed()) {
        // Back in the reverse order, each to the position it was taken from.
        for (auto it = removals.rbegin(); it != removals.rend(); ++it)
            putBack(*it);
    } else if (!removals.empty()) {
        record({HistoryStep::Kind::Deletion, std::move(removals), {}});
    }
    return outcome;
}

void EntryStore::record(Step step)
{
    // A new change after an undo: the undone steps can no longer be made again.
    m_history.resize(m_done);
    m_history.push_back(std::move(step));
    m_done = m_history.size();
}

HistoryStep EntryStore::describe(const Step &step) const
{
    HistoryStep shown;
    shown.kind = step.kind;
    for (const Placement &r : step.removed)
        shown.removed.push_back(entry(r.id));
    for (const Placement &a : step.added)
        shown.added.push_back(entry(a.id));
    const Placement &first = step.added.empty() ? step.removed.front() : step.added.front();
    shown.word = m_dictionary.word(first.id);
    return shown;
}

std::optional<HistoryStep> EntryStore::undoStep() const
{
    if (m_done == 0)
        return std::nullopt;
    return describe(m_history[m_done - 1]);
}

std::optional<HistoryStep> EntryStore::redoStep() const
{
    if (m_done == m_history.size())
        return std::nullopt;
    return describe(m_history[m_done]);
}

// Every bucket between two steps is exactly as it was when the step was made, because every
// change goes through the history and a load empties it; so each position still holds.
void EntryStore::makeAgain(const Step &step)
{
    for (const Placement &r : step.removed)
        takeOut(r);
    for (const Placement &a : step.added)
        putBack(a);
}

void EntryStore::takeBack(const Step &step)
{
    for (auto it = step.added.rbegin(); it != step.added.rend(); ++it)
        takeOut(*it);
    for (auto it = step.removed.rbegin(); it != step.removed.rend(); ++it)
        putBack(*it);
}

WriteOutcome EntryStore::undo()
{
    if (m_done == 0)
        return refused(StoreError::EntryGone);
    if (!m_readWhole)
        return refused(StoreError::ReadFailed);
    const Step &step = m_history[m_done - 1];
    takeBack(step);
    WriteOutcome outcome = rewrite();
    if (!outcome.changed()) {
        makeAgain(step);
        return outcome;
    }
    --m_done;
    return outcome;
}

WriteOutcome EntryStore::redo()
{
    if (m_done == m_history.size())
        return refused(StoreError::EntryGone);
    if (!m_readWhole)
        return refused(StoreError::ReadFailed);
    const Step &step = m_history[m_done];
    makeAgain(step);
    WriteOutcome outcome = rewrite();
    if (!outcome.changed()) {
        takeBack(step);
        return outcome;
    }
    ++m_done;
    return outcome;
}

} // namespace tevran
