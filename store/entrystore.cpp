// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "entrystore.h"

#include "alfabe.h"
#include "cp1254.h"
#include "entryline.h"

#include <QFileInfo>

namespace tevran {

namespace {

WriteOutcome refused(StoreError error, int sysError = 0)
{
    return {WriteOutcome::Result::Refused, {error, sysError}, 0};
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
    m_dictionary.clear();
    LoadReport report;
    report.status = m_file.ensureExists();
    if (!report.status.ok()) {
        report.missing = true;
        return report;
    }
    const DictionaryFile::ReadReport read = m_file.readAll(m_dictionary);
    report.status = read.status;
    report.linesRead = read.linesRead;
    m_readWhole = read.status.ok();
    return report;
}

std::vector<EntryId> EntryStore::allWords()
{
    return m_index.all();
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

bool EntryStore::hasBucket(QStringView text) const
{
    return m_dictionary.findBucket(text) != 0;
}

std::vector<Entry> EntryStore::entriesOf(QStringView bucketText, QStringView word) const
{
    std::vector<Entry> entries;
    const int letter = m_dictionary.findBucket(bucketText);
    QByteArray bytes;
    if (letter == 0 || !cp1254::encode(word, bytes))
        return entries;
    for (EntryId id : m_dictionary.entriesOfWord(letter, bytes))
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
    // A word with no letter would be filed in no bucket: listed once, then gone.
    const int letter = letterPosition(word);
    if (letter == 0)
        return refused(StoreError::NoLetter);
    QByteArray line;
    if (!entryline::compose(word, detail1, detail2, line))
        return refused(StoreError::Unwritable);
    if (const StoreStatus status = m_file.append(line); !status.ok())
        return {WriteOutcome::Result::Refused, status, 0};
    const EntryId id = m_dictionary.append(letter, line);
    m_index.entryAdded(letter, id);
    return {WriteOutcome::Result::Saved, {}, id};
}

void EntryStore::takeOut(const Removal &removal)
{
    m_dictionary.removeAt(removal.letter, removal.position);
    m_index.entryRemoved(removal.letter, removal.id);
}

void EntryStore::putBack(const Removal &removal)
{
    m_dictionary.insertAt(removal.letter, removal.position, removal.id);
    m_index.entryAdded(removal.letter, removal.id);
}

WriteOutcome EntryStore::rewrite()
{
    const StoreStatus status = m_file.TEVRAN_KAYDET(m_dictionary);
    if (status.ok())
        return {};
    // Once the new file is in place the change is made, durable or not.
    if (status.error == StoreError::NotDurable)
        return {WriteOutcome::Result::SavedNotDurable, status, 0};
    return {WriteOutcome::Result::Refused, status, 0};
}

WriteOutcome EntryStore::replace(EntryId old, QStringView word, QStringView detail1,
                                 QStringView detail2)
{
    const int oldLetter = letterOf(old);
    const qsizetype position = oldLetter ? m_dictionary.positionOf(oldLetter, old) : 0;
    if (position == 0)
        return refused(StoreError::EntryGone);
    const int letter = letterPosition(word);
    if (letter == 0)
        return refused(StoreError::NoLetter);
    QByteArray line;
    if (!entryline::compose(word, detail1, detail2, line))
        return refused(StoreError::Unwritable);
    if (!m_readWhole)
        return refused(StoreError::ReadFailed);

    const Removal removal{oldLetter, position, old};
    takeOut(removal);
    const EntryId added = m_dictionary.append(letter, line);
    m_index.entryAdded(letter, added);
    WriteOutcome outcome = rewrite();
    if (!outcome.changed()) {
        takeOut({letter, m_dictionary.bucketSize(letter), added});
        putBack(removal);
    }
    outcome.entry = added;
    return outcome;
}

WriteOutcome EntryStore::remove(const std::vector<EntryId> &ids)
{
    std::vector<Removal> removals;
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
        const Removal removal{letter, m_dictionary.positionOf(letter, id), id};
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
    }
    return outcome;
}

} // namespace tevran
