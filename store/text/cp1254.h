// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tevran::cp1254 {

/// The character a Windows-1254 byte stands for; the seven undefined bytes give the C1 control of
/// the same number.
char16_t toUnicode(unsigned char byte);

/// The Windows-1254 byte of a character, or -1 when the code page cannot represent it.
int fromUnicode(char16_t ch);

/// Decodes Windows-1254 bytes; every byte gives exactly one character.
QString decode(QByteArrayView bytes);

/// Encodes text as Windows-1254 and appends it to out. On a character the code page cannot
/// represent, appends nothing, stores the character's index in badIndex (when given) and returns
/// false.
bool encode(QStringView text, QByteArray &out, qsizetype *badIndex = nullptr);

} // namespace tevran::cp1254
