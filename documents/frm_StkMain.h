#pragma once
// The window every stock document kind derives from: the record navigator,
// the document list, the header area, the line grid with its command bar,
// the status folder bar and the menus. The base decides which folder lists
// what, when lines may change, how the Update command is named and which
// rights hide which commands; a kind adds its header fields, its line
// columns and its own commands, and calls these handlers first.
#include "DocumentPosting.h"
#include "dm_StkMain.h"

#include "platform/ui/MdiChildForm.h"

#include <QAbstractItemDelegate>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QComboBox;
class QKeyEvent;
class TDBNavigator;
class TdlgMemoLog;
class TLookupComboDg;
class TLookupDialog;
class QFormLayout;
class TDBEdit;
class TDBDateEdit;
namespace documents {
class LineKeyHold;
}

// What a folder offers.
struct FolderCommands {
    bool linesEditable;
    bool back;
    bool updateErase;
    bool lineTools;
};
FolderCommands CommandsOfFolder(documents::Folder folder, const QString &stockPost);
// The line grid accepts changes only in the Hold folder (or the Locked one
// while stock is posted) for a header not awaiting approval whose status
// the folder allows.
bool LineGridEditable(documents::Folder folder, const QString &askApprove, const QString &status,
                      const QString &stockPost);
// "&Grid Size": a header panel of 300 pixels or more gives up `step`
// pixels, a lower one gains them.
int ToggledHeaderHeight(int current, int step);
// The step of a header panel first shown `designed` pixels high with header
// groups `groups` high: the groups' height, and at least what takes the
// panel across 300 pixels, so that a second press always gives the panel
// its height back (a low panel would otherwise grow at every press).
int HeaderToggleStep(int designed, int groups);

class TfrmStkMain : public ui::MdiChildForm {
    Q_OBJECT
public:
    // The kind's window creates its data module and passes it here.
    explicit TfrmStkMain(TdmStkMain &dm, QWidget *parent = nullptr);
    ~TfrmStkMain() override;

    TdmStkMain &dm() const { return m_dm; }
    // The least height the window takes at a width (what its frame scrolls
    // to when it has less): the header counts at its least, as it scrolls
    // within its own area.
    int heightForWidth(int width) const override;

    // ---- controls (names are the window's design names) ----
    QWidget *Panel1 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    QToolButton *bbtnTrimLookup = nullptr;
    QToolButton *bbtnPrint = nullptr;
    QLabel *Panel2 = nullptr;
    TLookupComboDg *wwDBLookupComboDlg11 = nullptr;   // the issuing store
    QTableView *wwDBGrid1 = nullptr;
    QWidget *Panel4 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox3 = nullptr, *GroupBox5 = nullptr, *GroupBox2 = nullptr,
              *GroupBox6 = nullptr;
    QTableView *wwDBGrid2 = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    TDBNavigator *wwDBNavigator33 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *bbtnHold1 = nullptr, *bbtnPost1 = nullptr, *bbtnTrash1 = nullptr;
    QLabel *DCOutBarGroup1 = nullptr;
    QListWidget *lvStockMainOL = nullptr;

    QMenu *Navigator1 = nullptr, *View1 = nullptr, *Tools1 = nullptr, *Process1 = nullptr, *Store1 = nullptr;
    QAction *Back1 = nullptr, *Update1 = nullptr, *Erase1 = nullptr, *ProcessSeparator = nullptr;
    QAction *ClearAllRecord1 = nullptr, *SerialNumberEntry1 = nullptr, *Paste1 = nullptr, *Paste2 = nullptr,
            *Copy1 = nullptr, *Copy2 = nullptr,
            *SelectStore1 = nullptr, *ListViewing1 = nullptr, *NoListViewing1 = nullptr;
    QList<QAction *> LineTools;   // Retrieve Document ... F.O.C. Item
    // The trimming search over the folder's documents.
    TLookupDialog *LDlgTrim = nullptr;

    // ---- handlers ----
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;
    // Folder item 0..4 selected (5 closes the window).
    virtual void lvStockMainOLSelectItem(int index);
    // Applies the line-grid rule to the current header; a kind whose rule
    // asks more of the document overrides it.
    virtual void ApplyLineGridEditability();
    virtual void bbtnPost1Click();
    virtual void bbtnHold1Click();
    virtual void bbtnTrash1Click();
    virtual void ClearAllRecord1Click() {}
    // Finds a document of the folder by the trimming search and opens it.
    virtual void bbtnTrimLookupClick();
    // A store chosen in the store lookup becomes the issuing store.
    void wwDBLookupComboDlg11CloseUp(bool modified);
    // Store > Select Store: the store lookup, while it is enabled.
    void SelectStore1Click();
    // With DIRECT_PRINTER_PDF set: makes this year's folder of the kind's PDF
    // copies; "Cannot CREATE " and the path when it cannot. False then.
    bool PreparePdfFolder(const QString &pdfFolder, int year);
    // "&Grid Size": the header panel folds away, giving its room to the
    // lines, and comes back at its height as first shown.
    void ToggleHeaderHeight();
    // From now on, leaving the header area saves the header being edited.
    void SaveHeaderOnLeavingPanel();

    // The line clipboard: Copy takes the open document's lines, Paste
    // appends them to it (the grid's pop-up menu ppmCopyPaste and the
    // Process menu both call these).
    QMenu *ppmCopyPaste = nullptr;
    virtual void Copy1Click();
    virtual void Paste1Click();

    // Whether a saved document is chosen (what the status commands act on).
    bool DocumentChosen() const;
    // The line grid's item-code column (the first shown one when it has none).
    int LineCodeColumn() const;
    // Puts the focus on the code cell of the current line while the grid
    // takes changes, opening its editor when asked; false when it does not.
    bool EditLineCode(bool openEditor);
    // After a header is created: the focus goes to its first line's code cell.
    void FocusFirstLine();
    // The line grid's column of a field; -1 when it shows none.
    int LineColumn(const QString &field) const;
    // Whether a cell of the line grid takes typing: shown, editable at its
    // field, a description only where its item allows it, and what the
    // kind says of its field (LineFieldTakesTyping). Tab and Return stop
    // only on such cells.
    bool LineCellTakesTyping(const QModelIndex &cell) const;
    // After a dialog of the line entry (a matrix, a lookup, a message): the
    // window is in front again, its header figures are read afresh and the
    // keys are on the line the clerk was on; with `nextLine` the next key
    // typed starts a new line after the last one.
    void ReturnToLines(bool nextLine);
    // A dialog takes over the line being typed (a parent code's matrix):
    // the open cell editor closes without handing its text to the line
    // again, so that nothing opens a second time when the focus leaves it.
    void CloseLineEditor();
    // A part of the line step under way that the kind runs once the event
    // loop has let the cell editor go (the line it writes for the code
    // typed, the cell it makes current after): the keys typed meanwhile wait
    // for it as for the step's other parts, and go to the cell the last
    // part leaves open. Called outside a step (an item picked from the
    // list), it begins one.
    void LineStepLater(std::function<void()> part);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether showing the window opens the Hold folder when none is chosen;
    // a kind that opens on its whole list with no folder chosen says no.
    virtual bool OpensInHoldFolder() const { return true; }
    // Whether the line cells of a field take typing; the field's own
    // read-only state is asked already. What the line's item gives it (its
    // line number, barcode, attribute and size) is never typed; a kind
    // with other cells the program fills says no for them too.
    virtual bool LineFieldTakesTyping(const QString &field) const;
    documents::EditState editState() const;
    // The installation's posting switches; the line-description refresh
    // reports into a running log window that closes when the posting ends.
    documents::PostingSettings postingSettings();

private:
    // Line entry by keys, the one path of every kind's window: Return in a
    // line's code cell moves on to its quantity, Return in a later cell ends
    // the line (the next key typed starts a new one); Tab and Shift+Tab move
    // to the next and previous cell that takes typing, Tab from the last one
    // ends the line. A value the line refuses keeps its cell open with the
    // keys. A description is opened only where the line's item allows it.
    enum class LineMove { Return, Next, Previous };
    void lineEditorFocused(QWidget *focused);
    void lineEditorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    struct LineAtReturn {
        bool newLine = false;   // Return was pressed on a line being entered
        int rows = 0;           // the grid's rows then
    };
    void lineReturned(const QString &field, LineMove move, const LineAtReturn &was);
    // The line is done: saved, and the next key typed starts a new line;
    // false (the keys stay on `field`'s cell) when the line is refused.
    bool lineDone(const QString &field);
    // The cell beside `from` in the line that takes typing; invalid when none.
    QModelIndex typingCellBeside(const QModelIndex &from, bool forward) const;
    // Hands an editor's value to the line as its cell's Return does; false
    // when the line refused it (the editor stays open with the keys).
    bool commitCell(QWidget *editor);
    // The keys are put back on the lines when they left them for no choice
    // of the clerk's (a closed editor, a dialog).
    void keysLeftLines(QWidget *from, QWidget *to);
    bool isLineWidget(const QObject *object) const;
    // Starts a new line whose code takes the key typed; false when the key
    // still goes to the grid's cell.
    bool startLineWithKey(QKeyEvent *key);
    QPointer<QWidget> m_returnEditor;      // the cell editor Return was pressed in
    QString m_returnField;                 // and its field
    LineMove m_returnMove = LineMove::Return;   // what the Return being handled stands for
    LineMove m_pendingMove = LineMove::Return;  // and what the closing editor's Return stood for
    LineAtReturn m_lineAtReturn;
    bool m_linesBeforeDialog = false;      // a dialog took the keys from the lines
    QPersistentModelIndex m_nextLineAt;    // a key typed here starts the next line
    int m_nextLineNumber = 0;              // ... the code cell of this line (S_SEQNO) too
    void markNextLine();                   // the grid's current cell is that cell
    void clearNextLine();
    bool atNextLine() const;
    bool m_matrixReplacesLine = false;     // a parent code's matrix is about to open
    // Keys typed while a step of the line entry is under way wait for the
    // cell the step leaves open (see LineKeyHold).
    documents::LineKeyHold *m_keyHold = nullptr;
    bool m_lineReturnPending = false;      // a cell's Return has its step still to run
    bool m_matrixPending = false;          // a parent code's matrix is still to open and close
    // Parts of the step still to run (LineStepLater), in order: one runs at
    // a time, so that a part posted while another shows a dialog runs after
    // the dialog has closed and that part has ended.
    std::deque<std::function<void()>> m_stepParts;
    bool m_stepPartRunning = false;
    void runLineStepPart();
    // The keys held go to the line once no step is left to run and no
    // dialog is open.
    void releaseKeysWhenSettled();
    void buildMenus();
    void closeRunningLog();
    QAction *addAction(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut);
    TdmStkMain &m_dm;
    documents::Folder m_folder = documents::Folder::Hold;
    QPointer<TdlgMemoLog> m_runningLog;
    void RefreshStatusCommands();
    QWidget *m_statusCommands = nullptr;   // holds Back, Update and Erase
    int m_shownFolderRow = -1;
    bool m_headerInserting = false;
    bool m_headerInsertDropped = false;
    bool m_headerOpened = false;       // the new header was opened for writing
    bool m_headerWasInsert = false;    // the header's last state was Insert
    bool m_headerLeftInsert = false;   // ... and it has just left it
    int m_designedHeaderHeight = 0;   // set by the first "&Grid Size"
};

namespace documents {

// The parts of a kind's header panels: a titled group's form, and a data
// field (`chars` wide) or a date on it, named "ed" + the field.
QFormLayout *headerForm(QGroupBox *box, const QString &title);
TDBEdit *headerField(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption,
                     int chars);
TDBDateEdit *headerDate(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption);

} // namespace documents
