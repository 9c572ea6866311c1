// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// What the two twins of the new version share: how its name is made, and how a name left by
// a program killed while it wrote is found again.
#include "newversion.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tevran {

using namespace Qt::StringLiterals;

namespace {

const QString Mark = QStringLiteral(".yeni-");
constexpr int RandomLetters = 6;

} // namespace

QString NewVersion::candidateName(const QString &target)
{
    static constexpr char16_t Letters[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = target + Mark;
    for (int i = 0; i < RandomLetters; ++i)
        name += QChar(Letters[QRandomGenerator::global()->bounded(int(std::size(Letters) - 1))]);
    return name;
}

int NewVersion::removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QRegularExpression leftover(u"^"_s + QRegularExpression::escape(info.fileName() + Mark) +
                                      u"[a-z0-9]{%1}$"_s.arg(RandomLetters));
    QDir folder = info.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList(QStringList{info.fileName() + Mark + u'*'},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch() && folder.remove(name))
            ++removed;
    }
    return removed;
}

} // namespace tevran
