// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "entrystore.h"

#include "alfabe.h"
#include "cp1254.h"
#include "entryline.h"
#include "turkishorder.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <utility>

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
    if (status.error == StoreError::NotDurable || status.error == StoreError::NotSynced)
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
    m_history.clear();
    m_done = 0;
    return readFile();
}

std::vector<EntryId> EntryStore::allWords()
{
    return m_index.all();
}

SortedListing EntryStore::listAll()
{
    SortedListing listing;
    listing.viewed = true;
    // Sorting the buckets not sorted yet side by side first, as a listing of every word does.
    m_index.sortAll();
    listing.runs.reserve(Dictionary::BucketCount);
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
        listing.runs.push_back({letter, 0, qsizetype(m_index.sorted(letter).size())});
    return listing;
}

SortedListing EntryStore::listByPrefix(QStringView prefix)
{
    SortedListing listing;
    const int letter = letterPosition(prefix);
    if (letter != 0 && prefix.size() == 1 && !m_index.sorted(letter).empty()) {
        // Every word of the bucket begins with its letter.
        listing.viewed = true;
        listing.runs.push_back({letter, 0, qsizetype(m_index.sorted(letter).size())});
        return listing;
    }
    Found found = findByPrefix(prefix);
    listing.plainLetters = found.plainLetters;
    if (letter != 0 && !found.plainLetters && !found.ids.empty()) {
        // Letters that sort alike can put a word that does not begin with the prefix among the
        // ones that do: the words found are a run only when the view holds them side by side.
        const std::vector<EntryId> &view = m_index.sorted(letter);
        const auto [at, first] = sortedPlace(found.ids.front());
        if (at == letter && size_t(first) + found.ids.size() <= view.size() &&
            std::equal(found.ids.begin(), found.ids.end(), view.begin() + first)) {
            listing.viewed = true;
            listing.runs.push_back({letter, first, qsizetype(found.ids.size())});
            return listing;
        }
    }
    listing.ids = std::move(found.ids);
    return listing;
}

const std::vector<EntryId> &EntryStore::sortedView(int letter)
{
    return m_index.sorted(letter);
}

std::pair<int, qsizetype> EntryStore::sortedPlace(EntryId id)
{
    const int letter = letterOf(id);
    if (letter == 0)
        return {0, 0};
    const std::vector<EntryId> &view = m_index.sorted(letter);
    const QByteArrayView word = m_dictionary.wordBytes(id);
    auto it = std::lower_bound(view.begin(), view.end(), word, [this](EntryId e, QByteArrayView w) {
        return turkishCompare(m_dictionary.wordBytes(e), w) < 0;
    });
    // Equal words stand together; among them the entry is looked for by its id.
    while (it != view.end() && *it != id && m_dictionary.wordBytes(*it) == word)
        ++it;
    if (it == view.end() || *it != id)
        it = std::find(view.begin(), view.end(), id);
    if (it == view.end())
        return {0, 0};
    return {letter, qsizetype(it - view.begin())};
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

Found EntryStore::findByPrefix(QStringView prefix)
{
    Found found;
    m_index.prefixSearch(prefix, found.ids);
    // With no letter that a Turkish one is made plain to, ignoring them finds the same.
    if (found.ids.empty() && holdsPlainableLetter(prefix)) {
        m_index.plainPrefixSearch(prefix, found.ids);
        found.plainLetters = !found.ids.empty();
    }
    return found;
}

Found EntryStore::findByContent(QStringView needle)
{
    Found found;
    m_index.contentSearch(needle, found.ids);
    if (found.ids.empty() && holdsPlainableLetter(needle)) {
        m_index.contentSearch(needle, found.ids, Letters::Plain);
        found.plainLetters = !found.ids.empty();
    }
    return found;
}

std::vector<std::pair<int, int>> EntryStore::nextLetterRuns(const std::vector<EntryId> &sorted,
                                                            qsizetype at) const
{
    return nextLetterRuns([&](size_t row) { return sorted[row]; }, sorted.size(), at);
}

std::vector<std::pair<int, int>>
EntryStore::nextLetterRuns(const std::function<EntryId(size_t)> &idAt, size_t count,
                           qsizetype at) const
{
    const TurkishWeights &weights = turkishWeights();
    // 0 for a word that ends before the letter, else one more than the letter's weight.
    const auto rank = [&](size_t row) {
        const QByteArrayView word = m_dictionary.wordBytes(idAt(row));
        return word.size() > at ? int(weights.primary[static_cast<unsigned char>(word[at])]) + 1
                                : 0;
    };
    // Each run is found by halving, so a list of a million rows costs a few hundred looks.
    constexpr size_t MostRuns = 64;
    std::vector<std::pair<int, int>> runs;
    const size_t rows = std::min(count, size_t(std::numeric_limits<int>::max()));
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

bool EntryStore::hasBucket(QStringView text) const
{
    return m_dictionary.findBucket(text) != 0;
}

std::vector<Entry> EntryStore::entriesOf(QStringView bucketText, QStringView word)
{
    std::vector<Entry> entries;
    visitEntriesOf(bucketText, word, [&](EntryId id, const QList<QStringView> &fields) {
        QStringList texts;
        texts.reserve(fields.size());
        for (QStringView field : fields)
            texts.append(field.toString());
        entries.push_back({id, std::move(texts)});
    });
    return entries;
}

void EntryStore::visitEntriesOf(
    QStringView bucketText, QStringView word,
    const std::function<void(EntryId, const QList<QStringView> &)> &visit)
{
    const int letter = m_dictionary.findBucket(bucketText);
    QByteArray bytes;
    if (letter == 0 || !cp1254::encode(word, bytes))
        return;
    std::vector<EntryId> ids;
    m_index.entriesOfWord(letter, bytes, ids);
    // Line by line, with the room of one list of fields for all: making a list of strings for
    // each of the ten thousand entries of a much-used word was half the time of showing them,
    // and decoding all their lines at once fills fresh memory a page fault at a time.
    QList<QStringView> fields;
    for (EntryId id : ids) {
        const QString line = cp1254::decode(m_dictionary.lineBytes(id));
        // As entryline::parse splits: at every TAB, an empty field still a field.
        fields.clear();
        for (QStringView field : QStringView(line).tokenize(u'\t'))
            fields.append(field);
        visit(id, fields);
    }
}

Entry EntryStore::entry(EntryId id) const
{
    return {id, entryline::parse(m_dictionary.lineBytes(id))};
}

namespace {

/// How many times a step meets a file changed by another program, reads it again and tries once
/// more, before it gives up as refused.
constexpr int MergeTries = 3;

} // namespace

bool EntryStore::reread(WriteOutcome &outcome)
{
    const LoadReport read = readFile();
    // A file another program saved as UTF-8 gets no Windows-1254 line until it is converted.
    if (read.status.ok() && !read.utf8)
        return true;
    outcome = read.utf8 ? refused(StoreError::OtherEncoding)
                        : refused(read.status.error, read.status.sysError);
    outcome.reread = true;
    return false;
}

qsizetype EntryStore::find(int letter, QByteArrayView line, qsizetype hint,
                           const std::vector<EntryId> &taken) const
{
    const auto matches = [&](qsizetype p) {
        const EntryId id = m_dictionary.entryAt(letter, p);
        return m_dictionary.lineBytes(id) == line &&
               std::find(taken.begin(), taken.end(), id) == taken.end();
    };
    const qsizetype size = m_dictionary.bucketSize(letter);
    if (hint >= 1 && hint <= size && matches(hint))
        return hint;
    for (qsizetype p = 1; p <= size; ++p) {
        if (matches(p))
            return p;
    }
    return 0;
}

EntryStore::Placement EntryStore::placement(int letter, qsizetype position, EntryId id) const
{
    return {letter, position, id, m_dictionary.lineBytes(id).toByteArray()};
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
    if (m_utf8)
        return refused(StoreError::OtherEncoding);
    bool merged = false;
    for (int tries = 0;; ++tries) {
        WriteOutcome outcome = outcomeOf(m_file.append(line));
        if (outcome.status.error == StoreError::ChangedOnDisk && tries < MergeTries) {
            merged = true;
            // The copies of the line memory held before this try: a refused append leaves memory
            // as it was, so they are counted here, and not on every addition, where a walk over
            // the whole bucket costs more than the append itself in a large file.
            const qsizetype before = std::count_if(
                m_dictionary.bucket(letter).begin(), m_dictionary.bucket(letter).end(),
                [&](EntryId id) { return m_dictionary.lineBytes(id) == QByteArrayView(line); });
            if (!reread(outcome))
                return outcome;
            // A copy the other program made after the line was appended holds it already:
            // the entry is in the file, and appending it again would list it twice.
            std::vector<EntryId> taken;
            qsizetype at = 0;
            for (qsizetype n = 0; n <= before; ++n) {
                at = find(letter, line, 0, taken);
                if (at == 0)
                    break;
                taken.push_back(m_dictionary.entryAt(letter, at));
            }
            if (at != 0) {
                const EntryId id = taken.back();
                record({HistoryStep::Kind::Addition, {}, {placement(letter, at, id)}});
                return {WriteOutcome::Result::Saved, {}, id, true};
            }
            continue;
        }
        outcome.reread = merged;
        if (!outcome.changed())
            return outcome;
        const EntryId id = m_dictionary.append(letter, line);
        m_index.entryAdded(letter, id);
        record({HistoryStep::Kind::Addition,
                {},
                {placement(letter, m_dictionary.bucketSize(letter), id)}});
        outcome.entry = id;
        catchUp(outcome);
        return outcome;
    }
}

void EntryStore::takeOut(const Placement &placement)
{
    m_dictionary.removeAt(placement.letter, placement.position);
    m_index.entryRemoved(placement.letter, placement.id);
}

void EntryStore::putBack(Placement &placement)
{
    // A position found again after a read is a near one; the bucket may have shrunk since.
    placement.position =
        std::min(placement.position, m_dictionary.bucketSize(placement.letter) + 1);
    m_dictionary.insertAt(placement.letter, placement.position, placement.id);
    m_index.entryAdded(placement.letter, placement.id);
}

StoreError EntryStore::rewriteRefusal() const
{
    // A file read only in part would lose the lines never read; a UTF-8 file would get
    // Windows-1254 lines among its own.
    if (!m_readWhole)
        return StoreError::ReadFailed;
    if (m_utf8)
        return StoreError::OtherEncoding;
    return StoreError::None;
}

WriteOutcome EntryStore::rewrite()
{
    // Once the new file is in place the change is made, durable or not.
    WriteOutcome outcome = outcomeOf(m_file.TEVRAN_KAYDET(m_dictionary));
    outcome.groupDropped = m_file.takeGroupDropped();
    return outcome;
}

void EntryStore::catchUp(WriteOutcome &outcome)
{
    // Another program wrote to the file while the write ended: the file holds its lines and
    // this one's change, memory only the change. It is read again, so that the window shows
    // the file as it is.
    if (!outcome.changed() || !m_file.stale())
        return;
    outcome.reread = true;
    const LoadReport read = readFile();
    if (!read.status.ok() && outcome.result == WriteOutcome::Result::Saved)
        outcome.status = read.status;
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
    if (const StoreError why = rewriteRefusal(); why != StoreError::None)
        return refused(why);

    Placement removal = placement(oldLetter, position, old);
    bool merged = false;
    for (int tries = 0;; ++tries) {
        takeOut(removal);
        const EntryId added = m_dictionary.append(letter, line);
        m_index.entryAdded(letter, added);
        const Placement placed = placement(letter, m_dictionary.bucketSize(letter), added);
        WriteOutcome outcome = rewrite();
        outcome.reread = merged;
        if (outcome.changed()) {
            record({HistoryStep::Kind::Change, {removal}, {placed}});
            outcome.entry = added;
            catchUp(outcome);
            return outcome;
        }
        takeOut(placed);
        putBack(removal);
        if (outcome.status.error != StoreError::ChangedOnDisk || tries == MergeTries)
            return outcome;
        merged = true;
        if (!reread(outcome))
            return outcome;
        // The change is made where the entry's very line still is.
        removal.position = find(oldLetter, removal.line, removal.position, {});
        if (removal.position == 0) {
            WriteOutcome gone = refused(StoreError::ChangedElsewhere);
            gone.reread = true;
            return gone;
        }
        removal.id = m_dictionary.entryAt(oldLetter, removal.position);
    }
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
    if (const StoreError why = rewriteRefusal(); why != StoreError::None)
        return refused(why);

    std::vector<EntryId> now = ids;
    bool merged = false;
    for (int tries = 0;; ++tries) {
        for (EntryId id : now) {
            const int letter = letterOf(id);
            const qsizetype position = m_dictionary.positionOf(letter, id);
            if (position == 0)
                continue; // the same entry twice: already out
            removals.push_back(placement(letter, position, id));
            takeOut(removals.back());
        }
        WriteOutcome outcome = rewrite();
        outcome.reread = merged;
        if (outcome.changed()) {
            if (!removals.empty())
                record({HistoryStep::Kind::Deletion, std::move(removals), {}});
            catchUp(outcome);
            return outcome;
        }
        // Back in the reverse order, each to the position it was taken from.
        for (auto it = removals.rbegin(); it != removals.rend(); ++it)
            putBack(*it);
        if (outcome.status.error != StoreError::ChangedOnDisk || tries == MergeTries)
            return outcome;
        merged = true;
        if (!reread(outcome))
            return outcome;
        // The lines still there go; those the other program removed already need nothing.
        now.clear();
        for (const Placement &r : removals) {
            if (const qsizetype at = find(r.letter, r.line, r.position, now))
                now.push_back(m_dictionary.entryAt(r.letter, at));
        }
        removals.clear();
        if (now.empty())
            return {WriteOutcome::Result::Saved, {}, 0, true};
    }
}

void EntryStore::record(Step step)
{
    // A new change after an undo: the undone steps can no longer be made again.
    m_history.resize(m_done);
    // What an addition puts in is counted when it is undone: an append is not made to wait for
    // a walk over its bucket.
    countCopies(step.removed);
    step.reading = m_reading;
    m_history.push_back(std::move(step));
    m_done = m_history.size();
}

HistoryStep EntryStore::describe(const Step &step) const
{
    // From the lines the step keeps: after a read of the file its ids name nothing yet.
    HistoryStep shown;
    shown.kind = step.kind;
    for (const Placement &r : step.removed)
        shown.removed.push_back({r.id, entryline::parse(r.line)});
    for (const Placement &a : step.added)
        shown.added.push_back({a.id, entryline::parse(a.line)});
    const std::vector<Entry> &first = shown.added.empty() ? shown.removed : shown.added;
    if (!first.empty() && !first.front().fields.isEmpty())
        shown.word = first.front().fields.front();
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
// change goes through the history and a read finds the steps' entries again; so each position
// still holds. An entry marked there is another program's copy, in the bucket already.
void EntryStore::makeAgain(Step &step)
{
    for (const Placement &r : step.removed)
        if (!r.there)
            takeOut(r);
    for (Placement &a : step.added)
        if (!a.there)
            putBack(a);
}

void EntryStore::takeBack(Step &step)
{
    for (auto it = step.added.rbegin(); it != step.added.rend(); ++it)
        if (!it->there)
            takeOut(*it);
    for (auto it = step.removed.rbegin(); it != step.removed.rend(); ++it)
        if (!it->there)
            putBack(*it);
}

void EntryStore::countCopies(std::vector<Placement> &entries)
{
    if (entries.empty())
        return;
    // Equal lines have equal words: the sorted view gives the entries of each word at once,
    // without a walk over a bucket of a hundred thousand, and each word is looked up once
    // however many of the entries have it (a deletion of a word's ten thousand entries).
    std::map<int, QHash<QByteArray, qsizetype>> counts;
    std::set<std::pair<int, QByteArray>> words;
    for (const Placement &p : entries) {
        counts[p.letter].insert(p.line, 0);
        const qsizetype tab = p.line.indexOf('\t');
        words.insert({p.letter, tab < 0 ? p.line : p.line.first(tab)});
    }
    std::vector<EntryId> ids;
    for (const auto &[letter, word] : words) {
        QHash<QByteArray, qsizetype> &lines = counts[letter];
        m_index.entriesOfWord(letter, word, ids);
        for (EntryId id : ids) {
            const QByteArrayView line = m_dictionary.lineBytes(id);
            const auto it = lines.find(QByteArray::fromRawData(line.data(), line.size()));
            if (it != lines.end())
                ++*it;
        }
    }
    for (Placement &p : entries)
        p.copies = counts[p.letter].value(p.line);
}

bool EntryStore::forgetThere(Step &step)
{
    bool there = false;
    for (std::vector<Placement> *side : {&step.removed, &step.added})
        for (Placement &p : *side)
            there = std::exchange(p.there, false) || there;
    return there;
}

void EntryStore::walked(Step &step, bool back)
{
    step.findAgain = forgetThere(step) || step.findAgain;
    countCopies(back ? step.added : step.removed);
}

bool EntryStore::rebase(Step &step, bool done)
{
    std::vector<Placement> &present = done ? step.added : step.removed;
    std::vector<Placement> &absent = done ? step.removed : step.added;
    std::vector<Placement> found;
    std::vector<EntryId> taken;
    for (Placement p : present) {
        p.there = false;
        p.position = find(p.letter, p.line, p.position, taken);
        if (p.position == 0) {
            if (step.kind == HistoryStep::Kind::Change)
                return false;
            continue;
        }
        p.id = m_dictionary.entryAt(p.letter, p.position);
        taken.push_back(p.id);
        found.push_back(std::move(p));
    }
    // They are taken out one after the other: each position as it is once the ones before it
    // in the same bucket are out.
    for (size_t i = 0; i < found.size(); ++i) {
        qsizetype before = 0;
        for (size_t j = 0; j < i; ++j)
            before += found[j].letter == found[i].letter && found[j].position < found[i].position;
        found[i].position -= before;
    }
    present = std::move(found);
    findPutBack(absent, taken);
    for (Placement &p : absent) {
        if (p.there)
            continue;
        // Filed anew, then out of its bucket again: an entry held to be put back.
        p.id = m_dictionary.append(p.letter, p.line);
        m_index.entryAdded(p.letter, p.id);
        m_dictionary.removeAt(p.letter, m_dictionary.bucketSize(p.letter));
        m_index.entryRemoved(p.letter, p.id);
    }
    step.reading = m_reading;
    step.findAgain = false;
    return true;
}

void EntryStore::findPutBack(std::vector<Placement> &absent, std::vector<EntryId> &taken)
{
    // As an addition does: a copy of the line beyond those the bucket held when the step left
    // the entry out is another program's, put there since, and it is taken for the entry.
    std::vector<Placement> now = absent;
    countCopies(now);
    for (size_t i = 0; i < absent.size(); ++i) {
        Placement &p = absent[i];
        p.there = false;
        qsizetype extra = now[i].copies - p.copies;
        for (size_t j = 0; j < i; ++j)
            extra -= absent[j].there && absent[j].letter == p.letter && absent[j].line == p.line;
        if (extra <= 0)
            continue;
        if (const qsizetype at = find(p.letter, p.line, p.position, taken)) {
            p.position = at;
            p.id = m_dictionary.entryAt(p.letter, at);
            p.there = true;
            taken.push_back(p.id);
        }
    }
}

WriteOutcome EntryStore::undo()
{
    if (m_done == 0)
        return refused(StoreError::EntryGone);
    return walkHistory(true);
}

WriteOutcome EntryStore::redo()
{
    if (m_done == m_history.size())
        return refused(StoreError::EntryGone);
    return walkHistory(false);
}

bool EntryStore::passOverUndo()
{
    if (m_done == 0)
        return false;
    m_history.erase(m_history.begin() + qsizetype(m_done - 1));
    --m_done;
    // The steps before it were made on a file without what the other program did to its entry:
    // they find their entries again by their lines. Those after it were undone on memory as it
    // still is (or find theirs again after a read all the same): their positions hold.
    for (size_t k = 0; k < m_done; ++k)
        m_history[k].findAgain = true;
    return true;
}

WriteOutcome EntryStore::walkHistory(bool back)
{
    if (const StoreError why = rewriteRefusal(); why != StoreError::None)
        return refused(why);
    const auto apply = back ? &EntryStore::takeBack : &EntryStore::makeAgain;
    const auto revert = back ? &EntryStore::makeAgain : &EntryStore::takeBack;
    bool merged = false;
    for (int tries = 0;; ++tries) {
        Step &step = m_history[back ? m_done - 1 : m_done];
        if ((step.reading != m_reading || step.findAgain) && !rebase(step, back)) {
            WriteOutcome gone = refused(StoreError::ChangedElsewhere);
            gone.reread = merged;
            return gone;
        }
        (this->*apply)(step);
        WriteOutcome outcome = rewrite();
        outcome.reread = merged;
        if (outcome.changed()) {
            walked(step, back);
            m_done = back ? m_done - 1 : m_done + 1;
            catchUp(outcome);
            return outcome;
        }
        // Memory goes back to what the file still holds.
        (this->*revert)(step);
        // What the rebase found there is found again at the next try, whatever it meets.
        step.findAgain = forgetThere(step) || step.findAgain;
        if (outcome.status.error != StoreError::ChangedOnDisk || tries == MergeTries)
            return outcome;
        merged = true;
        if (!reread(outcome))
            return outcome;
    }
}

} // namespace tevran
