// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "entrystore.h"
#include "toolkit.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QGroupBox;
class QTimer;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tevran {

class DetailsBox;
class Layout;
class OneFrameButton;
class PassiveNote;
class WordListModel;
class WordListView;

/// The program's one window. It owns the dictionary and its file for the whole run; every
/// user action is one handler below, named by control and event. Each control carries its
/// name as its object name.
class TEVRAN : public QWidget
{
    Q_OBJECT

public:
    explicit TEVRAN(Toolkit &toolkit, QString dictionaryPath = QStringLiteral("TEVRAN.TXT"),
                    QWidget *parent = nullptr);
    ~TEVRAN() override;

    /// Start-up: reads the dictionary and lists every word. Runs once; the first show runs it
    /// when it has not run yet.
    void load();
    bool isLoaded() const { return m_loaded; }

    EntryStore &store() { return m_store; }
    WordListModel &wordList() { return *m_words; }
    const Layout &layout() const { return *m_layout; }

    // Start-up, listing and shutdown (startup.cpp).
    /// Reads the file and lists it; again is F5's read, which keeps the history of changes as
    /// the watcher's read does.
    void Form_Load(bool again = false);
    /// The window's own keys, seen before any control: F3, F4, F5, Ctrl+Z, Ctrl+Y and
    /// Ctrl+Shift+Z. shift holds ShiftMask, CtrlMask and AltMask.
    void Form_KeyDown(int keyCode, int shift = 0);
    void Command6_Click();
    void Command2_Click();
    void Label3_Click();

    // Help (help.cpp): F1's text; the tooltips and grey hints of the controls.
    void showHelp();

    // Searching (searching.cpp).
    void Text1_Change();
    void Text1_KeyUp(int keyCode);
    void Text1_KeyDown(int keyCode);
    void Command5_Click();
    void Text6_KeyDown(int keyCode);

    // Entry details (details.cpp).
    void List1_Click();
    void KELIME_GOSTER();

    // Adding (adding.cpp).
    void Text3_Change();
    void Text3_KeyDown(int keyCode);
    void Text4_KeyDown(int keyCode);
    void Text5_KeyDown(int keyCode);
    void Command3_Click();
    /// A first click into an editor box that still holds the chosen entry's text selects all of
    /// it, as Tab and Enter do, so that what is typed replaces it; true when the click was taken.
    bool selectChosenText(QLineEdit *box, const QEvent &event);

    // Changing (changing.cpp).
    void Command4_Click();

    // Deleting (deleting.cpp).
    void List1_KeyDown(int keyCode);

    // Undoing, redoing and reading the file again (history.cpp).
    /// Ctrl+Z: asks, then takes the last change back.
    void GERI_AL();
    /// Ctrl+Y and Ctrl+Shift+Z: asks, then makes the last undone change again.
    void YINELE();
    /// F5: reads the file again as start-up does, keeping what the boxes hold.
    void YENIDEN_OKU();

    // Keeping the file in view (watching.cpp).
    /// Starts watching the dictionary file and its folder for other programs' changes.
    void watchFile();
    /// Once the window is idle: reads the file again if another program changed it.
    void followFile();
    /// After a read: tells in one message what another program's change dropped and where the
    /// copy held went, with besides (what else the read has to say) after it; for a file saved
    /// as UTF-8 (offerConversion, or found so by this read) asks to convert it.
    void tellReadFindings(const QString &besides = {}, bool offerConversion = false);

    /// The key codes the handlers compare with.
    enum KeyCode
    {
        KeyEnter = 13,
        KeyEscape = 27,
        KeyDown = 40,
        KeyDelete = 46,
        KeyF1 = 112,
        KeyF3 = 114,
        KeyF4 = 115,
        KeyF5 = 116,
        KeyY = 'Y',
        KeyZ = 'Z',
    };
    /// The shift states Form_KeyDown is given, one bit a key.
    enum ShiftState
    {
        ShiftMask = 1,
        CtrlMask = 2,
        AltMask = 4,
    };
    /// The key code of a Qt key: letters and digits by their capital character, the keys above
    /// by their codes, any other key 0.
    static int keyCodeOf(int qtKey);
    /// The shift state of Qt's modifiers.
    static int shiftOf(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    /// Tooltips, which screen readers read as descriptions, and the editor boxes' grey hints.
    void createHints();
    void connectControls();

    /// Lists every word of every bucket (the "Tümünü göster" listing).
    void showAll();
    /// The prefix search of the search box's text; every word when it is empty.
    void listBySearchBox();
    /// Replaces the list by entries already in list order (Label4 follows); plainLetters: they
    /// were found with Turkish letters ignored, and Label5 says so.
    void showListing(std::vector<EntryId> ids, bool plainLetters = false);
    /// The same for a listing of the store's sorted views.
    void showListing(SortedListing listing);
    /// Label5, beside the search box: says that the list was found with Turkish letters ignored
    /// (shown), or goes (not shown). Screen readers are told as it appears.
    void showPlainLettersNote(bool shown);
    /// Label4: "Kelime Sayısı: " and the number of rows the list shows. Called whenever the
    /// list's rows change, so that the count is never that of an older list.
    void showWordCount();
    /// Label3: TOPLAM; repaintNow draws it before the handler goes on.
    void showTotal(bool repaintNow = false);
    /// Leaves the detail boxes empty and disabled while the word box holds the word of an entry
    /// too long to edit (heldBack), or gives them back.
    void holdBackDetails(bool heldBack);
    /// Upper-cases a text box in place, keeping its caret and selection where they were.
    static void upperCaseInPlace(QLineEdit *box);
    /// Moves the focus to the list and selects its first item (which fires the list's click).
    /// Returns false when the list was empty and nothing could be selected.
    bool moveToList();
    /// The text of the list's selected item; empty when nothing is selected.
    QString selectedText() const;
    /// True for the keys that are the window's alone (undo, redo, reading again): no control
    /// sees them, so that a text box's own Ctrl+Z never runs beside the dictionary's.
    static bool isWindowKey(int keyCode, int shift);
    /// Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z in a text box that has typing to undo or redo: undoes or
    /// redoes that typing, as every text box does, and returns true. False when the box has
    /// none, and the key is the dictionary's.
    static bool undoTyping(QObject *box, int keyCode, int shift);
    /// A key typed into the search or word box with its letters upper-cased the Turkish way, so
    /// that the box inserts them as typed capitals and keeps its own undo; false when the key
    /// needs no change.
    bool typeUpperCase(QObject *box, const QKeyEvent &key);
    /// The box's own menu, and below it the dictionary's undo and redo, each with the key that
    /// reaches it when the box has nothing of its own to undo or redo.
    void showBoxMenu(QWidget *box, const QPoint &at);
    /// Shows why a write was refused: the message given, or, when another program changed the
    /// file, a question whether to read it again (and reads it on Yes).
    void reportRefusal(const StoreStatus &status, const QString &message);
    /// Tells the user, without a box, that a saved change could not keep the file's group and
    /// took the group's access away.
    void noteGroupDropped(const WriteOutcome &outcome);
    /// Before EKLE adds a word other than the chosen one while a detail box still holds the chosen
    /// entry's text as it was: asks whether that text goes with the new word. False on Hayır,
    /// with that box focused and its text selected.
    bool confirmDetailsOfChosen();
    /// After an addition: the three editor boxes emptied for the next entry, which they no
    /// longer hold, and the word box focused.
    void emptyEditor();
    /// The fields of the entry the editor boxes hold, to find it again after a read.
    std::optional<QStringList> editorFields() const;
    /// The listing the user last made, which a read of the file redoes on what it now holds.
    struct Listing
    {
        enum class Kind
        {
            None, ///< the list was emptied (after a deletion)
            All,
            Prefix,
            Content,
        };
        Kind kind = Kind::All;
        QString text; ///< the search box's or the find box's text it was made from
    };
    /// Where the user is in the list: the chosen row and its word, and the scroll position.
    struct ListPlace
    {
        int row = -1; ///< -1: no row chosen
        QString word;
        int horizontal = 0;
        int vertical = 0;
    };
    /// The place in the list now; it reads no entry, so it holds after the store read the file.
    ListPlace listPlace() const;
    /// Redoes the user's last listing on the memory as it now is, and keeps the chosen row and
    /// the scroll position where the word is still listed, without choosing it again (the
    /// editor boxes keep what the user typed).
    void redoListing(const ListPlace &place);
    /// Tells the user, without a box and without taking the focus, that another program's change
    /// was read in.
    void showFollowedNote();
    /// After a step for which the store read the file again (another program had changed it):
    /// the list, the totals and the held entries come from the file as it now is. place is
    /// where the user was in the list before the read; by default, where the list is now.
    void showFileReadAgain(const std::optional<QStringList> &held,
                           std::optional<ListPlace> place = std::nullopt);
    /// The details box shows the entries of its word as the memory now holds them, or nothing
    /// when the word is gone. Editor boxes that still hold a gone entry (held are its fields)
    /// unchanged are emptied, or given the word's last entry when the word is still there.
    void showDetailsAgain(const std::optional<QStringList> &held);
    /// After a read: the editor's entry (held are its fields) and the details' word found again
    /// in the memory as it now is, or let go of when the file no longer has them.
    void findAgainAfterReading(const std::optional<QStringList> &held);
    /// Tells the user what became of a step that met another program's change; true when
    /// there was one.
    bool reportReadAgain(const WriteOutcome &outcome, const QString &entry);
    /// Undoes (back) or redoes the next step after asking; then the search box holds the step's
    /// word and the list its prefix search.
    void takeStep(bool back);
    /// Has the list lay out ahead, while the user is between keys, the words the next letter
    /// typed after the first `typed` characters would show.
    void prepareNextKeys(qsizetype typed);
    /// Draws every letter once in each control's font, out of sight, after the first frame.
    void warmUp();
    /// Asks (after before) whether to convert the UTF-8 file to Windows-1254, and does it.
    void askToConvert(const QString &before);

    Toolkit &m_toolkit;
    EntryStore m_store;
    /// The entry whose fields choosing a word put into the editor boxes: of a word's several
    /// entries, the one DEĞİŞTİR offers with Evet as the default. Empty when the boxes hold no
    /// chosen entry.
    std::optional<EntryId> m_editorEntry;
    /// The word whose entries the details box shows; empty when it shows none.
    QString m_detailsWord;
    Listing m_listing;
    /// The word of the list's chosen row, taken when it was chosen (the row's entry may be gone
    /// from the memory by the time a read asks for it).
    QString m_chosenWord;
    bool m_keepingPlace = false;              // a row chosen again after a read is not a click
    QLineEdit *m_clickedIntoChosen = nullptr; // focused by a click, the chosen entry's text in it
    /// The word of an entry too long for the editor boxes, whose detail boxes are left empty
    /// and disabled; null when none is held back.
    QString m_heldBackWord;
    bool m_loaded = false;
    bool m_warmed = false;
    bool m_retyping = false; // a key typeUpperCase sends on is not previewed again

    // The client area, in a scroll area that shows scroll bars only when the window is smaller
    // than the design, so that on a small screen or with large fonts every control is reached.
    QScrollArea *m_scroll = nullptr;
    QWidget *m_client = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label4 = nullptr;
    QLabel *m_label5 = nullptr; // the note beside the count, shown after a search
    QLineEdit *m_text1 = nullptr;
    DetailsBox *m_text2 = nullptr;
    QLineEdit *m_text3 = nullptr;
    QLineEdit *m_text4 = nullptr;
    QLineEdit *m_text5 = nullptr;
    QLineEdit *m_text6 = nullptr;
    WordListView *m_list1 = nullptr;
    WordListModel *m_words = nullptr;
    QPushButton *m_command2 = nullptr;
    OneFrameButton *m_command3 = nullptr;
    QPushButton *m_command4 = nullptr;
    QPushButton *m_command5 = nullptr;
    QPushButton *m_command6 = nullptr;
    std::unique_ptr<Layout> m_layout;
    PassiveNote *m_note = nullptr; // what the window did on its own, over the list's lower edge
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_followTimer = nullptr; // gathers a burst of changes into one read
    QElapsedTimer m_burstClock;      // since the first change the next read follows
    bool m_waitingForLock = false;   // a write waits for another TEVRAN: nothing else is read
};

} // namespace tevran
