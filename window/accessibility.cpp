// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "accessibility.h"

#include "detailsbox.h"
#include "passivenote.h"
#include "tevran.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tevran {

namespace {

// The details box as a screen reader reads it. Every position is a position of the box's
// document, so the offsets are those the toolkit's own events give; only the text differs,
// with each line separator and paragraph separator read as a plain line end.
class DetailsBoxAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    // The role says what the box is, an editable text; whether it can be edited right now is told
    // by state().
    explicit DetailsBoxAccessible(DetailsBox *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {}

    // Qt asks here for each further interface. The result is a void pointer and this class has
    // several bases, so each cast must name the base asked for: a bare this would point at the
    // wrong part of the object.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        // Withheld while the box is read-only, since replaceText() edits the document directly and
        // doesn't look at that flag itself.
        if (type == QAccessible::EditableTextInterface && !box()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // toPlainText() already turns both separators into line ends, so only the hidden one has
        // to be added; the value is then characterCount() characters long.
        if (t == QAccessible::Value)
            return box()->document()->toPlainText() +
                   (box()->endsWithHiddenLineEnd() ? QStringLiteral("\n") : QString());
        return QAccessibleWidget::text(t);
    }

    // Text.
    QString text(int startOffset, int endOffset) const override
    {
        const int count = characterCount();
        // A negative end means up to the end, and an end before the start gives an empty range:
        // with 6 characters, (2, -1) reads 2 to 6 and (4, 2) becomes 4 to 4.
        startOffset = std::clamp(startOffset, 0, count);
        endOffset = endOffset < 0 ? count : std::clamp(endOffset, startOffset, count);
        QTextCursor cursor(box()->document());
        // The cursor can't go past the shown characters. With "ab", a line end and "cd" shown (5)
        // and a hidden line end (6 in all), text(3, 6) selects 3 to 5, "cd", and the line end is
        // added below.
        cursor.setPosition(std::min(startOffset, shownCount()));
        cursor.setPosition(std::min(endOffset, shownCount()), QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        for (QChar &ch : text)
            if (ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
                ch = u'\n';
        // The line end that ends the entry's block is read, though not shown as a line.
        if (endOffset > shownCount())
            text += u'\n';
        return text;
    }

    int characterCount() const override
    {
        // The hidden line end can be read but has no cursor position of its own, so readers of
        // text go up to this count, while whatever places a cursor stops at shownCount().
        return shownCount() + (box()->endsWithHiddenLineEnd() ? 1 : 0);
    }

    // Selection and cursor.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = box()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // The box has one cursor and so one selection: adding one replaces the one before.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // textCursor() gives a copy, so the change shows only once it is set back. The caret stays
        // where it was.
        QTextCursor cursor = box()->textCursor();
        cursor.clearSelection();
        box()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = box()->textCursor();
        // The first position is the anchor and the second the caret, so a start after the end
        // selects backwards. Unlike in text(), a negative end means 0.
        cursor.setPosition(std::clamp(startOffset, 0, shownCount()));
        cursor.setPosition(std::clamp(endOffset, 0, shownCount()), QTextCursor::KeepAnchor);
        box()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return box()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = box()->textCursor();
        // Moving without KeepAnchor also drops the selection.
        cursor.setPosition(std::clamp(position, 0, shownCount()));
        box()->setTextCursor(cursor);
    }

    // Geometry.
    QRect characterRect(int offset) const override
    {
        // A cursor of its own, so that measuring leaves the user's caret alone. cursorRect() gives
        // the caret's place in viewport coordinates; the width is then taken from the character,
        // and the corner moved to screen coordinates.
        QTextCursor cursor(box()->document());
        cursor.setPosition(std::clamp(offset, 0, shownCount()));
        QRect r = box()->cursorRect(cursor);
        const QString ch = text(offset, offset + 1);
        r.setWidth(ch.isEmpty() || ch == u"\n" ? 1
                                               : QFontMetrics(box()->font()).horizontalAdvance(ch));
        r.moveTopLeft(box()->viewport()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint at = box()->viewport()->mapFromGlobal(point);
        // cursorForPosition() gives the nearest position even for a point outside, so such a point
        // has to be turned away first.
        if (!box()->viewport()->rect().contains(at))
            return -1;
        return box()->cursorForPosition(at).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QTextCursor cursor(box()->document());
        // The end is brought into view first and the start last, so that the start is what shows
        // when the range is taller than the box. The caret is left at the start, with nothing
        // selected.
        cursor.setPosition(std::clamp(endIndex, 0, shownCount()));
        box()->setTextCursor(cursor);
        box()->ensureCursorVisible();
        cursor.setPosition(std::clamp(startIndex, 0, shownCount()));
        box()->setTextCursor(cursor);
        box()->ensureCursorVisible();
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One run of the box's one font: nothing to tell apart.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editing, for a screen reader that types or pastes into the box.
    void deleteText(int startOffset, int endOffset) override
    {
        // Inserting an empty text over a selection only removes it.
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // Edits through the document, not the box's own cursor. insertText() replaces what is
        // selected: on "ARI", (1, 2, "X") gives "AXI", and equal offsets only insert. The hidden
        // line end can't be removed here, as both offsets stop at shownCount().
        QTextCursor cursor(box()->document());
        cursor.setPosition(std::clamp(startOffset, 0, shownCount()));
        cursor.setPosition(std::clamp(endOffset, 0, shownCount()), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    // The cast holds because the constructor takes nothing but a DetailsBox.
    DetailsBox *box() const { return static_cast<DetailsBox *>(widget()); }
    // The characters the document shows; it counts the end of its last paragraph too.
    int shownCount() const { return std::max(0, box()->document()->characterCount() - 1); }
};

// Qt calls this with the object's class name and then with those of its base classes, until an
// interface comes back; hence the tests on className. Qt owns the interface returned.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(TEVRAN::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String(DetailsBox::staticMetaObject.className()))
        return new DetailsBoxAccessible(static_cast<DetailsBox *>(object));
    // The notes come and go while the user types elsewhere: as alerts they are read out when
    // they appear.
    if ((className == QLatin1String("QLabel") && object->objectName() == u"Label5") ||
        className == QLatin1String(PassiveNote::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    // Null leaves the object to Qt's other factories and its built-in interfaces.
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // A local static is initialised once, on the first call, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tevran
