#include "frm_StkMain.h"

#include "LineCommandChecks.h"

#include "DocumentKind.h"
#include "DocumentPosting.h"
#include "AttrSizeMatrix.h"
#include "HeaderOverLines.h"
#include "LineKeyHold.h"
#include "LineClipboard.h"
#include "OpenDocuments.h"
#include "dlg_AttrSizeInput.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/WrapRow.h"
#include "shell/CommandRights.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/dlg_SmallWindows.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <QDate>
#include <QDir>
#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using documents::Folder;


namespace {
bool postsStock(const QString &stockPost)
{
    return stockPost.trimmed().toUpper() == "Y";
}
// The height that shows `rows` whole lines under the titles, a horizontal
// scroll bar allowed for.
int GridHeightForRows(const QTableView *grid, int rows)
{
    return grid->horizontalHeader()->sizeHint().height() + rows * grid->verticalHeader()->defaultSectionSize() +
           2 * grid->frameWidth() + grid->horizontalScrollBar()->sizeHint().height();
}

// A line without its code (or the code's link): it can never be saved.
bool LineWithoutItem(const db::Dataset &lines)
{
    for (const char *name : {"S_PLUCODE", "S_LINKCODE"})
        if (const db::Field *code = lines.findField(name); code && code->asTrimmed().isEmpty())
            return true;
    return false;
}
const char *const FolderNames[] = {"In Box", "Hold", "Updated", "Erased", "Locked", "Close"};
constexpr int CloseItem = 5;

// The folder bar's list. Letters typed while it has the focus choose
// nothing: they were meant for a field (an item code starting with "C"
// would otherwise reach "Close").
class FolderList : public QListWidget {
public:
    using QListWidget::QListWidget;
    void keyboardSearch(const QString &) override {}
};
} // namespace

namespace {
// The field of a line-grid cell; empty for another model.
QString FieldOfCell(const QModelIndex &cell)
{
    const auto *model = qobject_cast<const ui::DatasetModel *>(cell.model());
    return model && cell.isValid() ? model->column(cell.column()).field : QString();
}
// The grid's editor holding the widget (the widget itself, or the item box
// whose edit it is); null when it is none.
QWidget *CellEditorOf(QTableView *grid, QObject *object)
{
    QWidget *w = object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
    while (w && w->parentWidget() != grid->viewport())
        w = w->parentWidget();
    return w;
}
// Puts the window's own key handling of the line editors in front of the
// delegate's. The view puts its delegate's filter first again each time it
// takes an editor's value; a Return the delegate saw first would be handed
// over a second time later, by a call that keeps only the editor's address
// (the editor is gone by then, or another one lives at its address).
class LineEditorKeysFirst : public QObject {
public:
    LineEditorKeysFirst(QObject *form, std::function<bool(QObject *)> lineEditor)
        : QObject(form), m_form(form), m_lineEditor(std::move(lineEditor))
    {
        qApp->installEventFilter(this);
    }
    ~LineEditorKeysFirst() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
            watched->property("lineKeysFirst").value<QObject *>() == m_form && m_lineEditor(watched))
            watched->installEventFilter(m_form);
        return false;
    }

private:
    QObject *m_form;
    std::function<bool(QObject *)> m_lineEditor;
};
// The grid's cell editor open with the widget; null when none (an editor
// the grid has let go is hidden until it is deleted).
QWidget *OpenCellEditor(QTableView *grid, QObject *object)
{
    QWidget *editor = CellEditorOf(grid, object);
    return editor && editor->isVisible() ? editor : nullptr;
}
} // namespace

QIcon FolderIcon(bool open)
{
    static const QIcon closed = ui::themeIcon("folder", QStyle::SP_DirClosedIcon);
    static const QIcon opened = ui::themeIcon(QStringList{"folder-open", "document-open"}, QStyle::SP_DirOpenIcon);
    return open ? opened : closed;
}

FolderCommands CommandsOfFolder(Folder folder, const QString &stockPost)
{
    const bool post = postsStock(stockPost);
    switch (folder) {
    case Folder::Hold:
        return {true, false, true, true};
    case Folder::Erased:
        return {false, true, false, false};
    case Folder::Locked:
        return {post, false, post, post};
    case Folder::InBox:
    case Folder::Updated:
        break;
    }
    return {false, false, false, false};
}

bool LineGridEditable(Folder folder, const QString &askApprove, const QString &status, const QString &stockPost)
{
    if (folder != Folder::Hold && folder != Folder::Locked)
        return false;
    if (askApprove.trimmed() == "T")
        return false;
    return status == "H" || (status == "L" && postsStock(stockPost));
}

namespace {

// The rights of the window base's own commands.
const QString PostCommandRight = QStringLiteral("POSTDC");
const QString BackCommandRight = QStringLiteral("HOLDDC");
const QString EraseCommandRight = QStringLiteral("CANCDC");
const QString ClearAllCommandRight = QStringLiteral("CLEARL");

// The navigator's buttons that write the record they act on.
bool NavigatorWrites(TDBNavigator::Button button)
{
    return button == TDBNavigator::Insert || button == TDBNavigator::Delete || button == TDBNavigator::Edit ||
           button == TDBNavigator::Post;
}

} // namespace

TfrmStkMain::TfrmStkMain(TdmStkMain &dm, QWidget *parent) : ui::MdiChildForm(parent), m_dm(dm)
{
    setWindowTitle(dm.kind().caption);
    // the window the user works in makes its document the kind's current one
    connect(this, &ui::MdiChildForm::activated, this,
            [this] { documents::ActivateOpenDocument(m_dm.kind().letter, &m_dm); });
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    // folder bar
    auto *bar = new QVBoxLayout;
    DCOutBarGroup1 = ui::makeLabel(this, "DCOutBarGroup1", dm.kind().caption);
    DCOutBarGroup1->setAlignment(Qt::AlignCenter);
    DCOutBarGroup1->setStyleSheet("font-weight: bold; padding: 4px; background: palette(mid);");
    lvStockMainOL = new FolderList(this);
    lvStockMainOL->setObjectName("lvStockMainOL");
    for (const char *name : FolderNames)
        lvStockMainOL->addItem(new QListWidgetItem(FolderIcon(false), QString::fromLatin1(name)));
    lvStockMainOL->setFixedWidth(110);
    bar->addWidget(DCOutBarGroup1);
    bar->addWidget(lvStockMainOL, 1);
    outer->addLayout(bar);

    auto *main = new QVBoxLayout;
    main->setSpacing(4);
    outer->addLayout(main, 1);

    // top bar
    Panel1 = ui::make<QWidget>(this, "Panel1");
    // the top bar wraps too: a long store name never widens the window
    auto *top = new ui::WrapRow(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", Panel1);
    wwDBNavigator1->setDataSource(&dm.tblMLedger());
    bbtnTrimLookup = wwDBNavigator1->addCustomButton("bbtnTrimLookup", "Trimming Search Record");
    bbtnPrint = wwDBNavigator1->addCustomButton("bbtnPrint", "Print");
    Panel2 = ui::makeLabel(Panel1, "Panel2", "Browse");
    Panel2->hide();
    wwDBLookupComboDlg11 = ui::make<TLookupComboDg>(Panel1, "wwDBLookupComboDlg11");
    wwDBLookupComboDlg11->Caption = "Lookup";
    wwDBLookupComboDlg11->LookupTable = &dm.tblStore();
    wwDBLookupComboDlg11->LookupField = "M_CODE";
    wwDBLookupComboDlg11->setSelected({"M_CODE\t10\tCode", "M_DESC\t70\tDescription"});
    wwDBLookupComboDlg11->edit()->setReadOnly(true);   // a store is chosen from the list
    wwDBLookupComboDlg11->edit()->setText(dm.Store);
    wwDBLookupComboDlg11->setFixedWidth(110);
    wwDBLookupComboDlg11->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupComboDlg11CloseUp(modified);
    };
    top->addWidget(wwDBNavigator1);
    top->addWidget(Panel2);
    top->addStretch(1);
    top->addWidget(ui::makeLabel(Panel1, "Label99", "Store"));
    top->addWidget(wwDBLookupComboDlg11);
    main->addWidget(Panel1);

    // document list, hidden until "List Viewing"
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", dm.tblMLedger(),
                                 {ui::column("S_REFNO", "Ref.No.", 14), ui::column("S_DATE", "Doc.Date", 12),
                                  ui::column("S_STATUS", "Status", 6), ui::column("S_REMARK", "Remark", 30),
                                  ui::column("S_USER", "Prepare By", 10)});
    wwDBGrid1->setFixedHeight(0);
    wwDBGrid1->hide();
    main->addWidget(wwDBGrid1);

    // header area: the kinds fill the group boxes
    Panel4 = ui::make<QWidget>(this, "Panel4");
    // the header boxes wrap onto further lines on a narrow screen
    auto *header = new ui::WrapRow(Panel4);
    header->setContentsMargins(0, 0, 0, 0);
    for (auto [box, name] : {std::pair{&GroupBox1, "GroupBox1"}, {&GroupBox3, "GroupBox3"}, {&GroupBox5, "GroupBox5"},
                             {&GroupBox2, "GroupBox2"}, {&GroupBox6, "GroupBox6"}}) {
        *box = ui::make<QGroupBox>(Panel4, name);
        new QVBoxLayout(*box);
        (*box)->hide();
        header->addWidget(*box);
    }
    Panel4->setEnabled(false);
    auto *headerScroll = new documents::HeaderScrollArea(Panel4, this);

    // line grid
    wwDBGrid2 = ui::makeDataGrid(this, "wwDBGrid2", dm.tblSLedger(),
                                 {ui::column("S_SEQNO", "No.", 5), ui::column("S_PLUCODE", "Plu Code", 15),
                                  ui::column("S_BARCODE", "Barcode", 15), ui::column("S_DESC", "Description", 30),
                                  ui::column("S_QTY", "Quantity", 10), ui::column("S_COST", "Cost", 10),
                                  ui::column("S_COSTTOTAL", "Total Cost", 12), ui::column("S_REASON", "Remark", 20)});
    // lines as high as their text and its editor need, not the style's
    // roomy default: a maximised window shows eight lines under its header
    wwDBGrid2->verticalHeader()->setDefaultSectionSize(wwDBGrid2->fontMetrics().height() + 8);
    // eight lines at least, whatever the header takes: a header with less
    // room scrolls within its own area, so the lines and the command bar
    // under them stay in view
    wwDBGrid2->setMinimumHeight(GridHeightForRows(wwDBGrid2, 8));
    main->addLayout(new documents::HeaderOverLines(headerScroll, wwDBGrid2), 1);

    // The code of an attribute-and-size parent typed into a line opens its
    // matrix instead: the code is not taken, and the matrix's lines replace
    // the line being entered.
    // The line fields exist once the lines have been opened; they stay
    // across later openings, so the rule is attached once.
    const auto wireMatrix = [window = QPointer<TfrmStkMain>(this)](db::Dataset &lines) {
        db::Field *lineCode = lines.findField("S_PLUCODE");
        if (!lineCode || !window)
            return;
        lineCode->onValidate = [window, previous = lineCode->onValidate](db::Field &f) {
            if (window && documents::IsMatrixParent(window->m_dm.app(), f.asTrimmed())) {
                const QString parent = f.asTrimmed();
                // the line being entered is no line of its own: the Return
                // that ended the code does not save it empty
                window->m_matrixReplacesLine = true;
                QTimer::singleShot(0, window, [window, parent] {
                    window->m_matrixReplacesLine = false;
                    db::Table &lines = window->m_dm.tblSLedger();
                    if (lines.state() == db::Dataset::State::Insert && LineWithoutItem(lines))
                        ui::RunGuarded([&] { lines.cancel(); });
                    TdlgAttrSizeInput::Show(window->m_dm, window->m_dm.CurrentId, parent, window);
                });
                throw db::Abort{};
            }
            if (previous)
                previous(f);
        };
    };
    db::Table &lineTable = dm.tblSLedger();
    lineTable.beforePost = [this, previous = lineTable.beforePost](db::Dataset &lines) {
        if (m_matrixReplacesLine && LineWithoutItem(lines))
            throw db::Abort{};
        if (previous)
            previous(lines);
    };
    if (lineTable.findField("S_PLUCODE")) {
        wireMatrix(lineTable);
    } else {
        lineTable.afterOpen = [wireMatrix, previous = lineTable.afterOpen,
                               wired = std::make_shared<bool>(false)](db::Dataset &lines) {
            if (previous)
                previous(lines);
            if (!*wired) {
                *wired = true;
                wireMatrix(lines);
            }
        };
    }

    // line bar
    GroupBox4 = ui::make<QGroupBox>(this, "GroupBox4");
    // the line bar too: every command button stays within the window
    auto *lineBar = new ui::WrapRow(GroupBox4);
    // close about its buttons: the height goes to the header and the lines
    lineBar->setContentsMargins(6, 3, 6, 3);
    wwDBNavigator33 = new TDBNavigator("wwDBNavigator33", GroupBox4);
    wwDBNavigator33->setDataSource(&dm.tblSLedger());
    wwDBNavigator33->setEnabled(false);
    ProgressBar1 = ui::make<QProgressBar>(GroupBox4, "ProgressBar1");
    ProgressBar1->hide();
    // The status commands act on the chosen document: with none chosen
    // (an empty folder, a header not yet saved) they are off whatever the
    // folder offers.
    m_statusCommands = new QWidget(GroupBox4);
    m_statusCommands->setObjectName("StatusCommands");
    auto *statusRow = new QHBoxLayout(m_statusCommands);
    statusRow->setContentsMargins(0, 0, 0, 0);
    bbtnHold1 = ui::makeButton(m_statusCommands, "bbtnHold1", "<< &Back");
    bbtnPost1 = ui::makeButton(m_statusCommands, "bbtnPost1", "&Update");
    bbtnTrash1 = ui::makeButton(m_statusCommands, "bbtnTrash1", "&Erase");
    statusRow->addWidget(bbtnHold1);
    statusRow->addWidget(bbtnPost1);
    statusRow->addWidget(bbtnTrash1);
    lineBar->addWidget(wwDBNavigator33);
    lineBar->addWidget(ProgressBar1, 1);
    lineBar->addStretch(1);
    lineBar->addWidget(m_statusCommands);
    main->addWidget(GroupBox4);

    dm.onProgress = [this](int position, int maximum) {
        ProgressBar1->show();
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(position);
        ProgressBar1->repaint();
    };
    dm.onProgressDone = [this] {
        ProgressBar1->hide();
        ProgressBar1->setValue(0);
    };

    buildMenus();
    // The Process menu's Back, Update and Erase are the buttons' commands:
    // on exactly when their button is, whatever turned either.
    for (auto [button, action] : {std::pair{bbtnHold1, Back1}, {bbtnPost1, Update1}, {bbtnTrash1, Erase1}}) {
        button->installEventFilter(this);
        connect(action, &QAction::enabledChanged, this, [button, action] {
            if (action->isEnabled() != button->isEnabled())
                action->setEnabled(button->isEnabled());
        });
    }
    // each command runs through the rights runner with the right it needs,
    // whether its button is shown or not
    const QString letter = dm.kind().letter;
    rights::Command(bbtnPost1, {PostCommandRight, true}, this, [this] { if (DocumentChosen()) bbtnPost1Click(); }, letter);
    rights::Command(bbtnHold1, {BackCommandRight, true}, this, [this] { if (DocumentChosen()) bbtnHold1Click(); }, letter);
    rights::Command(bbtnTrash1, {EraseCommandRight, true}, this, [this] { if (DocumentChosen()) bbtnTrash1Click(); }, letter);
    for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
        connect(&dm.tblMLedger(), signal, this, [this] { RefreshStatusCommands(); });
    for (auto signal : {&db::Dataset::rowRemoved, &db::Dataset::rowInserted, &db::Dataset::currentRowChanged})
        connect(&dm.tblMLedger(), signal, this, [this] { RefreshStatusCommands(); });
    // Choosing a folder (by the mouse or the arrow keys) lists its documents;
    // "Close" is a command, run only when clicked or activated by Enter:
    // the arrow keys never rest on it.
    connect(lvStockMainOL, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == CloseItem) {
            const QSignalBlocker quiet(lvStockMainOL);
            lvStockMainOL->setCurrentRow(m_shownFolderRow);
            return;
        }
        m_shownFolderRow = row;
        lvStockMainOLSelectItem(row);
    });
    connect(lvStockMainOL, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (lvStockMainOL->row(item) == CloseItem)
            close();
    });
    lvStockMainOL->installEventFilter(this);

    // The header's totals on screen follow each line written: the line's
    // own transaction wrote them into the header row, which is read again
    // once the line is saved or deleted (not while anything is being typed).
    const auto queued = std::make_shared<bool>(false);
    const auto showHeaderTotals = [this, queued] {
        if (*queued)
            return;
        *queued = true;
        QTimer::singleShot(0, this, [this, queued] {
            *queued = false;
            db::Table &header = m_dm.tblMLedger();
            if (header.active() && !header.isEmpty() && header.state() == db::Dataset::State::Browse &&
                !m_dm.tblSLedger().inEditMode())
                ui::RunGuarded([&] { header.refresh(); });
        });
    };
    connect(&dm.tblSLedger(), &db::Dataset::stateChanged, this,
            [this, showHeaderTotals, wasEdited = std::make_shared<bool>(false)] {
        const bool saved = *wasEdited && m_dm.tblSLedger().state() == db::Dataset::State::Browse;
        *wasEdited = m_dm.tblSLedger().inEditMode();
        if (saved)
            showHeaderTotals();
    });
    connect(&dm.tblSLedger(), &db::Dataset::rowRemoved, this, showHeaderTotals);

    // What a clerk types in the window is never dropped by closing it.
    unsavedRecords().watch(dm.tblMLedger(), ui::OnClose::Ask);
    unsavedRecords().watch(dm.tblSLedger(), ui::OnClose::Ask);

    // A header just created (inserted, or numbered at once and opened for
    // editing) and saved: the user goes on with its lines.
    connect(&dm.tblMLedger(), &db::Dataset::stateChanged, this, [this] {
        db::Table &header = m_dm.tblMLedger();
        m_headerLeftInsert = m_headerWasInsert && header.state() == db::Dataset::State::Browse;
        m_headerWasInsert = header.state() == db::Dataset::State::Insert;
        if (m_headerInserting && header.inEditMode())
            m_headerOpened = true;
        if (m_headerWasInsert) {
            m_headerInserting = true;
            m_headerInsertDropped = false;
        }
        // (the keys typed after the save wait for the lines to have them:
        // a "P" code is never the print key's)
        if (m_headerInserting && header.state() == db::Dataset::State::Browse)
            LineStepLater([this] {
                if (!m_headerInserting || m_dm.tblMLedger().inEditMode())
                    return;   // still being written
                if (!m_headerInsertDropped)
                    FocusFirstLine();
                m_headerInserting = false;
            });
    });
    // A header saved from its own boxes (Ctrl+End, Return): the keys go
    // back to the line the clerk was on.
    connect(&dm.tblMLedger(), &db::Dataset::stateChanged, this, [this, wasEdit = std::make_shared<bool>(false)] {
        const db::Dataset::State state = m_dm.tblMLedger().state();
        const bool saved = *wasEdit && state == db::Dataset::State::Browse;
        *wasEdit = state == db::Dataset::State::Edit;
        if (saved)
            LineStepLater([this] {
                // (the header area, disabled once saved, may have handed the
                // focus to the next control of the window: not the clerk's
                // choice, so the keys still go back to the lines)
                QWidget *focus = QApplication::focusWidget();
                if (m_dm.tblMLedger().inEditMode() || QApplication::activeModalWidget() ||
                    (focus && (!isAncestorOf(focus) || isLineWidget(focus))))
                    return;
                ReturnToLines(false);
            });
    });
    // the row of a cancelled insert goes away just after the insert ends
    connect(&dm.tblMLedger(), &db::Dataset::rowRemoved, this, [this] {
        if (m_headerLeftInsert)
            m_headerInsertDropped = true;
        m_headerLeftInsert = false;
    });

    // Line entry: a new line goes after the last one and its code is typed
    // at once; a key typed on the grid starts the entry.
    wwDBNavigator33->appendOnInsert = true;
    wwDBNavigator33->beforeAction = [this](TDBNavigator::Button button) {
        if (NavigatorWrites(button) && rights::WriteRefused(m_dm.kind().letter))
            throw db::Abort{};
    };
    wwDBNavigator33->afterAction = [this](TDBNavigator::Button button) {
        if (button == TDBNavigator::Insert)
            EditLineCode(true);
    };
    wwDBGrid2->installEventFilter(this);
    new LineEditorKeysFirst(this, [this](QObject *o) { return o != wwDBGrid2 && isLineWidget(o); });
    m_keyHold = new documents::LineKeyHold(this);
    // A line deleted, or a new one dropped (Esc, a code refused): the next
    // code typed starts a new line after the last one; it never writes over
    // the kept line the grid now stands on. The keys typed meanwhile wait.
    connect(&dm.tblSLedger(), &db::Dataset::rowRemoved, this, [this] {
        // (a line step under way, a kind writing the typed line its own
        // way, says itself where the keys go)
        if (m_keyHold->holding() || m_lineReturnPending || m_stepPartRunning || !m_stepParts.empty())
            return;
        // (a step of its own: a release still due from the step before
        // lets none of these keys go ahead of it)
        LineStepLater([this] {
            db::Dataset &lines = m_dm.tblSLedger();
            const int code = LineCodeColumn();
            const QAbstractItemModel *model = wwDBGrid2->model();
            if (wwDBGrid2->editTriggers() != QAbstractItemView::NoEditTriggers && lines.active() &&
                !lines.inEditMode() && code >= 0 && lines.row() >= 0 && lines.row() < model->rowCount() &&
                !OpenCellEditor(wwDBGrid2, QApplication::focusWidget())) {
                // the closed editor may still hold the focus, or have handed
                // it on within the window: the keys stay on the lines
                if (QWidget *focus = QApplication::focusWidget();
                    !focus || !focus->isVisible() || (focus->window() == window() && !isLineWidget(focus)))
                    wwDBGrid2->setFocus(Qt::OtherFocusReason);
                wwDBGrid2->setCurrentIndex(model->index(lines.row(), code));
                markNextLine();
            }
        });
    });
    // every cell editor the grid opens, whatever the kind's delegate
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        if (to && to != wwDBGrid2 && wwDBGrid2->isAncestorOf(to))
            lineEditorFocused(to);
        keysLeftLines(from, to);
    });
    if (ui::DatasetModel *lines = ui::gridModel(wwDBGrid2))
        lines->isBlankNewRow = [](db::Dataset &ds) { return LineWithoutItem(ds); };

    LDlgTrim = new TLookupDialog(this);
    LDlgTrim->setObjectName("LDlgTrim");
    LDlgTrim->Caption = "Trimming Search Record";
    LDlgTrim->LookupTable = &dm.tblMLedger();
    LDlgTrim->setSelected({"S_REFNO\t15\tRef.No.", "S_DATE\t11\tDoc.Date", "S_REMARK\t30\tRemark",
                           "S_USER\t12\t\"Prepare By\""});
    connect(bbtnTrimLookup, &QToolButton::clicked, this, [this] { bbtnTrimLookupClick(); });
    connect(SelectStore1, &QAction::triggered, this, [this] { SelectStore1Click(); });
    // a new document starts in the Hold folder; the header area is open
    // while the header is being edited
    wwDBNavigator1->beforeAction = [this](TDBNavigator::Button button) {
        if (NavigatorWrites(button) && rights::WriteRefused(m_dm.kind().letter))
            throw db::Abort{};
        if (button == TDBNavigator::Insert && lvStockMainOL->currentRow() != int(Folder::Hold))
            lvStockMainOL->setCurrentRow(int(Folder::Hold));
        if (button == TDBNavigator::Insert) {
            // a new header is being made (inserted, or numbered at once and
            // opened for editing); a refused one leaves nothing to follow
            m_headerInserting = true;
            m_headerInsertDropped = false;
            m_headerOpened = m_dm.tblMLedger().inEditMode();
            QTimer::singleShot(0, this, [this] {
                if (!m_headerOpened)
                    m_headerInserting = false;
            });
        } else if (button == TDBNavigator::Cancel) {
            m_headerInsertDropped = true;
        } else if (button == TDBNavigator::Post) {
            // What a look-up box of the header shows is what is saved: a
            // code typed in it and not yet handed to its field goes first
            // (Ctrl+End leaves the box only after the save), and a code its
            // field refuses (the refusal says why) stops the save.
            db::Table &header = m_dm.tblMLedger();
            for (TLookupComboDg *box : Panel4->findChildren<TLookupComboDg *>()) {
                if (box->DataSource() != &header || box->DataField().isEmpty() || !box->isEnabled())
                    continue;
                box->UpdateRecord();
                const db::Field *field = header.findField(box->DataField());
                if (field && header.inEditMode() && field->asTrimmed() != box->text().trimmed())
                    throw db::Abort{};
            }
        }
    };
    connect(&dm.tblMLedger(), &db::Dataset::stateChanged, this,
            [this] { Panel4->setEnabled(m_dm.tblMLedger().inEditMode()); });

    // FormCreate: the window is closed through its "Close" folder item only;
    // both searches start with the installation's match.
    setCloseCommandEnabled(false);
    LDlgTrim->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;
    // A group holding the kind's read-only right sees the documents only:
    // the header and the lines are only shown (no control or save writes
    // them) and the writing commands refuse with the right's own words.
    if (rights::HeldReadOnlyRight(letter)) {
        for (db::Dataset *shown : {static_cast<db::Dataset *>(&dm.tblMLedger()), static_cast<db::Dataset *>(&dm.tblSLedger())})
            shown->setReadOnly(true);
        wwDBNavigator1->setReadOnly(true);
        wwDBNavigator33->setReadOnly(true);
    }
    wwDBLookupComboDlg11->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;
}

TfrmStkMain::~TfrmStkMain() = default;

QAction *TfrmStkMain::addAction(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut)
{
    return documents::AddNamedAction(menu, name, caption, shortcut);
}

void TfrmStkMain::buildMenus()
{
    Navigator1 = addMergedMenu("&Navigator", "Navigator1");
    const struct {
        const char *name, *caption, *key;
        TDBNavigator::Button button;
    } nav[] = {{"First1", "First", "Ctrl+PgUp", TDBNavigator::First},
               {"Prior1", "Prior", "Ctrl+Up", TDBNavigator::Prior},
               {"Next1", "Next", "Ctrl+Down", TDBNavigator::Next},
               {"Last1", "Last", "Ctrl+PgDown", TDBNavigator::Last},
               {"Insert1", "Insert", "Ctrl+Ins", TDBNavigator::Insert},
               {"Delete1", "Delete", "Ctrl+Del", TDBNavigator::Delete},
               {"Edit1", "Edit", "Ctrl+Return", TDBNavigator::Edit},
               {"Post1", "Post", "Ctrl+End", TDBNavigator::Post},
               {"Cancel1", "Cancel", "Ctrl+N", TDBNavigator::Cancel},
               {"Refresh1", "Refresh", "Ctrl+Home", TDBNavigator::Refresh}};
    for (const auto &n : nav) {
        QAction *a = addAction(Navigator1, n.name, n.caption, n.key);
        const TDBNavigator::Button button = n.button;
        rights::Command(a, {QString(), NavigatorWrites(button)}, this, [this, button] { wwDBNavigator1->BtnClick(button); },
                        m_dm.kind().letter);
    }
    connect(addAction(Navigator1, "Print1", "Print", "Ctrl+P"), &QAction::triggered, bbtnPrint, &QToolButton::click);
    connect(addAction(Navigator1, "Close1", "Close", "Ctrl+X"), &QAction::triggered, this, [this] { close(); });

    View1 = addMergedMenu("&View", "View1");
    const char *views[] = {"In Box", "Hold", "Post", "Trash", "Lock"};
    for (int i = 0; i < 5; ++i)
        connect(addAction(View1, QStringLiteral("View%1").arg(i), views[i], QString()), &QAction::triggered, this,
                [this, i] { lvStockMainOL->setCurrentRow(i); });
    NoListViewing1 = addAction(View1, "NoListViewing1", "No List Viewing", "Shift+Up");
    ListViewing1 = addAction(View1, "ListViewing1", "List Viewing", "Shift+Down");
    connect(NoListViewing1, &QAction::triggered, this, [this] {
        wwDBGrid1->setFixedHeight(0);
        wwDBGrid1->hide();
    });
    connect(ListViewing1, &QAction::triggered, this, [this] {
        wwDBGrid1->setFixedHeight(113);
        wwDBGrid1->show();
    });

    Tools1 = addMergedMenu("&Tools", "Tools1");
    connect(addAction(Tools1, "SaveBookmark1", "Save Bookmark", "Ctrl+S"), &QAction::triggered, this,
            [this] { wwDBNavigator1->BtnClick(TDBNavigator::SaveBookmark); });
    connect(addAction(Tools1, "RestoreBookmark1", "Restore Bookmark", "Ctrl+R"), &QAction::triggered, this,
            [this] { wwDBNavigator1->BtnClick(TDBNavigator::RestoreBookmark); });
    connect(addAction(Tools1, "TrimmingSearchRecord1", "Trimming Search Record", "F1"), &QAction::triggered,
            bbtnTrimLookup, &QToolButton::click);
    LineTools << addAction(Tools1, "RetrieveDocument1", "Retrieve Document", "F3")
              << addAction(Tools1, "RetrieveDetails1", "Retrieve Details", "F4")
              << addAction(Tools1, "ItemDiscountBy1", "Item Discount By %", "F5")
              << addAction(Tools1, "SubtotalDiscountBy1", "Sub Total Discount By %", "F6");
    QAction *import = addAction(Tools1, "ImportDetailsFrom1", "Import Details From...", "F7");
    import->setVisible(false);
    LineTools << import;
    addAction(Tools1, "ExportDetailsTo1", "Export Details To ...", "F8")->setVisible(false);
    SerialNumberEntry1 = addAction(Tools1, "SerialNumberEntry1", "Serial Number Entry", "F9");
    LineTools << SerialNumberEntry1;
    addAction(Tools1, "StockInformation1", "Stock Information", "F11");
    QAction *foc = addAction(Tools1, "FOCItem1", "F.O.C. Item", "F12");
    foc->setVisible(false);
    LineTools << foc;
    addAction(Tools1, "Settlement1", "Settlement", "Ctrl+F12")->setVisible(false);
    ClearAllRecord1 = addAction(Tools1, "ClearAllRecord1", "Clear All Record", "Ctrl+F11");
    rights::Command(ClearAllRecord1, {ClearAllCommandRight, true}, this, [this] { ClearAllRecord1Click(); },
                    m_dm.kind().letter);

    Process1 = addMergedMenu("&Process", "Process1");
    Back1 = addAction(Process1, "Back1", "Back", "Alt+B");
    Update1 = addAction(Process1, "Update1", "Update", "Alt+U");
    Erase1 = addAction(Process1, "Erase1", "Erase", "Alt+E");
    const QString letter = m_dm.kind().letter;
    rights::Command(Back1, {BackCommandRight, true}, this,
                    [this] { if (bbtnHold1->isEnabled() && DocumentChosen()) bbtnHold1Click(); }, letter);
    rights::Command(Update1, {PostCommandRight, true}, this,
                    [this] { if (bbtnPost1->isEnabled() && DocumentChosen()) bbtnPost1Click(); }, letter);
    rights::Command(Erase1, {EraseCommandRight, true}, this,
                    [this] { if (bbtnTrash1->isEnabled() && DocumentChosen()) bbtnTrash1Click(); }, letter);
    ProcessSeparator = Process1->addSeparator();
    Copy2 = addAction(Process1, "Copy2", "Copy Details", "Alt+C");
    Paste2 = addAction(Process1, "Paste2", "Paste Details", "Alt+P");
    Paste2->setEnabled(false);
    ppmCopyPaste = new QMenu(this);
    ppmCopyPaste->setObjectName("ppmCopyPaste");
    Copy1 = addAction(ppmCopyPaste, "Copy1", "Copy", QString());
    Paste1 = addAction(ppmCopyPaste, "Paste1", "Paste", QString());
    for (QAction *copy : {Copy1, Copy2})
        rights::Command(copy, {}, this, [this] { Copy1Click(); }, letter);
    for (QAction *paste : {Paste1, Paste2})
        rights::Command(paste, {QString(), true}, this, [this] { Paste1Click(); }, letter);
    wwDBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wwDBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ppmCopyPaste->popup(wwDBGrid2->viewport()->mapToGlobal(at)); });
    addAction(Process1, "CancelDocument1", "Cancel Document", "Alt+A")->setVisible(false);

    Store1 = addMergedMenu("&Store", "Store1");
    SelectStore1 = addAction(Store1, "SelectStore1", "Select Store", "Ctrl+Alt+S");
}

void TfrmStkMain::FormShow()
{
    // 2. only a main store chooses its issuing store
    const bool mainStore = MAIN_STORE.toUpper() == "Y";
    wwDBLookupComboDlg11->setEnabled(mainStore);
    SelectStore1->setEnabled(mainStore);
    // 3. the Update command's name
    if (!postsStock(STOCK_POST)) {
        bbtnPost1->setText("L&ock");
        Update1->setText("L&ock");
    }
    // 4. serial numbers
    SerialNumberEntry1->setVisible(SERIAL_NUMBER.toUpper() == "T");
    // 5. paste needs lines on the clipboard
    Paste1->setEnabled(documents::Clipboard().filled());
    Paste2->setEnabled(documents::Clipboard().filled());
    // 6. rights
    const TSession &session = CurrentSession();
    const bool back = session.HasAccess("HOLDDC"), update = session.HasAccess("POSTDC"),
               erase = session.HasAccess("CANCDC");
    bbtnHold1->setVisible(back);
    Back1->setVisible(back);
    bbtnPost1->setVisible(update);
    Update1->setVisible(update);
    bbtnTrash1->setVisible(erase);
    Erase1->setVisible(erase);
    ProcessSeparator->setVisible(back || update || erase);
    ClearAllRecord1->setEnabled(session.HasAccess("CLEARL"));
    PreparePdfFolder(documents::PostingSettings::FromProgram().pdfFolder, QDate::currentDate().year());
    wwDBNavigator1->setFocus();
    if (lvStockMainOL->currentRow() < 0 && OpensInHoldFolder())
        lvStockMainOL->setCurrentRow(int(Folder::Hold));
}

bool TfrmStkMain::PreparePdfFolder(const QString &pdfFolder, int year)
{
    const QString folder = documents::DocumentPdfFolder(pdfFolder, year, m_dm.kind().pdfFolder);
    if (folder.isEmpty())
        return true;
    if (QDir().mkpath(folder))
        return true;
    ui::showError("Cannot CREATE " + folder);
    return false;
}

void TfrmStkMain::FormActivate()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TfrmStkMain::FormClose(bool &canClose)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}

void TfrmStkMain::lvStockMainOLSelectItem(int index)
{
    // The chosen document folder shows open; "Close" is an action, not a folder.
    for (int i = 0; i < lvStockMainOL->count(); ++i) {
        const bool open = i == index && i <= int(Folder::Locked);
        lvStockMainOL->item(i)->setData(Qt::UserRole, open ? 1 : 0);
        lvStockMainOL->item(i)->setIcon(FolderIcon(open));
    }
    if (index < 0)
        return;
    if (index == 5) {
        close();
        return;
    }
    m_folder = Folder(index);
    m_dm.SelectFolder(m_folder);
    const FolderCommands commands = CommandsOfFolder(m_folder, STOCK_POST);
    for (QAction *tool : LineTools)
        tool->setEnabled(commands.lineTools);
    bbtnHold1->setEnabled(commands.back);
    bbtnPost1->setEnabled(commands.updateErase);
    bbtnTrash1->setEnabled(commands.updateErase);
    ApplyLineGridEditability();
}

void TfrmStkMain::bbtnTrimLookupClick()
{
    ui::RunGuarded([this] {
        if (!m_dm.tblMLedger().active() || !LDlgTrim->Execute(this))
            return;
        // the header list stands on the chosen document
        m_dm.CurrentId = m_dm.tblMLedger()["S_ID"].asString();
        ApplyLineGridEditability();
    });
}

void TfrmStkMain::wwDBLookupComboDlg11CloseUp(bool modified)
{
    const QString chosen = wwDBLookupComboDlg11->text().trimmed();
    if (!modified || chosen.isEmpty() || chosen == m_dm.Store)
        return;
    ui::RunGuarded([&] {
        m_dm.SelectStore(chosen);
        lvStockMainOLSelectItem(int(m_folder));
    });
    wwDBLookupComboDlg11->edit()->setText(m_dm.Store);
}

int TfrmStkMain::heightForWidth(int width) const
{
    // The least height at a width: the header counts at its least (it
    // scrolls within its own area), the lines at theirs, the top bar and
    // the command bar at the height their wrapped rows take.
    auto *outer = qobject_cast<QBoxLayout *>(layout());
    QLayout *bar = outer && outer->count() > 1 ? outer->itemAt(0)->layout() : nullptr;
    auto *column = outer && outer->count() > 1 ? qobject_cast<QBoxLayout *>(outer->itemAt(1)->layout()) : nullptr;
    if (!bar || !column)
        return MdiChildForm::heightForWidth(width);
    const QMargins m = outer->contentsMargins();
    const QMargins c = column->contentsMargins();
    const int columnWidth = std::max(width - m.left() - m.right() - bar->sizeHint().width() - outer->spacing(),
                                     column->minimumSize().width()) -
                            c.left() - c.right();
    int least = c.top() + c.bottom();
    bool first = true;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        if (item->isEmpty())
            continue;
        least += (first ? 0 : column->spacing()) +
                 (item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->minimumSize().height());
        first = false;
    }
    return std::max(least, bar->minimumSize().height()) + m.top() + m.bottom();
}

int ToggledHeaderHeight(int current, int step)
{
    return current >= 300 ? current - step : current + step;
}

int HeaderToggleStep(int designed, int groups)
{
    const int own = std::clamp(groups, 0, std::max(designed, 0));
    return designed < 300 ? std::max(own, 300 - designed) : std::max(own, designed - 299);
}

void TfrmStkMain::ToggleHeaderHeight()
{
    // The header as first shown holds every group: it counts as the tall
    // one, so the first press gives the groups' room to the lines.
    const bool fixed = Panel4->minimumHeight() == Panel4->maximumHeight();
    const int current = fixed ? Panel4->maximumHeight() : Panel4->height();
    if (m_designedHeaderHeight == 0)
        m_designedHeaderHeight = std::max(current, 1);
    Panel4->setFixedHeight(current >= m_designedHeaderHeight ? 0 : m_designedHeaderHeight);
}

void TfrmStkMain::SaveHeaderOnLeavingPanel()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        db::Table &header = m_dm.tblMLedger();
        if (!from || !Panel4->isAncestorOf(from) || (to && Panel4->isAncestorOf(to)) || !header.inEditMode())
            return;
        if (to && !isAncestorOf(to))
            return;   // a message box or another window: the user comes back
        ui::RunGuarded([&] { header.post(); });
    });
}

void TfrmStkMain::SelectStore1Click()
{
    if (wwDBLookupComboDlg11->isEnabled())
        wwDBLookupComboDlg11->DropDown();
}

void TfrmStkMain::ApplyLineGridEditability()
{
    db::Table &header = m_dm.tblMLedger();
    const bool any = header.active() && !header.isEmpty();
    const bool editable = any && LineGridEditable(m_folder, header["S_ASK_APPROVE"].asTrimmed(),
                                                  header["S_STATUS"].asTrimmed(), STOCK_POST);
    wwDBGrid2->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
    wwDBNavigator33->setEnabled(editable);
    wwDBNavigator33->setReadOnly(!editable);
}

documents::EditState TfrmStkMain::editState() const
{
    return {m_dm.tblMLedger().inEditMode(), m_dm.tblSLedger().inEditMode()};
}

documents::PostingSettings TfrmStkMain::postingSettings()
{
    documents::PostingSettings settings = documents::PostingSettings::FromProgram();
    settings.window = this;
    settings.progress = [this](const QString &line) {
        if (!m_runningLog)
            m_runningLog = new TdlgMemoLog(this);
        m_runningLog->AddLine(line);
    };
    return settings;
}

void TfrmStkMain::closeRunningLog()
{
    if (m_runningLog)
        m_runningLog->close();
}

void TfrmStkMain::bbtnPost1Click()
{
    documents::DocumentPosting(m_dm, postingSettings())
        .Update(m_dm.CurrentId, documents::FolderStatus(m_folder), editState());
    closeRunningLog();
    m_dm.RefreshDatasets();
    ApplyLineGridEditability();
}

void TfrmStkMain::bbtnHold1Click()
{
    documents::DocumentPosting(m_dm, postingSettings()).Back(m_dm.CurrentId, editState());
    closeRunningLog();
    m_dm.RefreshDatasets();
}

void TfrmStkMain::bbtnTrash1Click()
{
    documents::DocumentPosting(m_dm, postingSettings())
        .Erase(m_dm.CurrentId, documents::FolderStatus(m_folder), editState());
    closeRunningLog();
    m_dm.RefreshDatasets();
}

void TfrmStkMain::Copy1Click()
{
    db::Table &lines = m_dm.tblSLedger();
    const QVariant seqNo = lines.active() && !lines.isEmpty() ? lines.fieldByName("S_SEQNO").value() : QVariant();
    wwDBGrid2->setUpdatesEnabled(false);
    ui::RunGuarded([&] { documents::CopyStockLines(m_dm.kind().letter); });
    wwDBGrid2->setUpdatesEnabled(true);
    if (seqNo.isValid())
        lines.locate("S_SEQNO", seqNo);
    Paste1->setEnabled(documents::Clipboard().filled());
    Paste2->setEnabled(documents::Clipboard().filled());
}

void TfrmStkMain::Paste1Click()
{
    const documents::EditState state = editState();
    QString refusal;
    if (state.headerEditing)
        refusal = QStringLiteral("Please Save The Document First");
    else if (state.lineEditing)
        refusal = QStringLiteral("Please Save The Item First");
    else
        refusal = documents::PasteRefusal(m_dm.kind().letter);
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        return;
    }
    wwDBGrid2->setUpdatesEnabled(false);
    ui::RunGuarded([&] { documents::PasteStockLines(m_dm.kind().letter); });
    wwDBGrid2->setUpdatesEnabled(true);
    m_dm.RefreshDatasets();
}

bool TfrmStkMain::DocumentChosen() const
{
    db::Table &header = m_dm.tblMLedger();
    return header.active() && header.state() != db::Dataset::State::Insert && header.row() >= 0 &&
           !header.isEmpty();
}

void TfrmStkMain::RefreshStatusCommands()
{
    m_statusCommands->setEnabled(DocumentChosen());
}

int TfrmStkMain::LineCodeColumn() const
{
    const ui::DatasetModel *model = ui::gridModel(wwDBGrid2);
    if (!model)
        return -1;
    int first = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (wwDBGrid2->isColumnHidden(c))
            continue;
        if (model->column(c).field == "S_PLUCODE")
            return c;
        if (first < 0)
            first = c;
    }
    return first;
}

int TfrmStkMain::LineColumn(const QString &field) const
{
    const ui::DatasetModel *model = ui::gridModel(wwDBGrid2);
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    return -1;
}


void TfrmStkMain::lineEditorFocused(QWidget *focused)
{
    QWidget *editor = CellEditorOf(wwDBGrid2, focused);
    if (!editor)
        return;
    clearNextLine();
    // the Return typed in it is seen before the delegate acts on it
    focused->installEventFilter(this);
    focused->setProperty("lineKeysFirst", QVariant::fromValue<QObject *>(this));
    // a line's description is typed over only where its item allows it
    const QModelIndex cell = wwDBGrid2->currentIndex();
    if (FieldOfCell(cell) != "S_DESC")
        return;
    db::Dataset &lines = m_dm.tblSLedger();
    const db::Field *item = lines.findField("S_PLULINKID");
    const QString plulinkid =
        item && cell.row() >= 0 && cell.row() < lines.knownRowCount()
            ? (cell.row() == lines.row() ? item->asTrimmed() : lines.rowValue(cell.row(), item->index()).toString())
            : QString();
    bool editable = false;
    ui::RunGuarded([&] { editable = m_dm.DescriptionEditable(plulinkid.trimmed()); });
    if (editable)
        return;
    if (QAbstractItemDelegate *delegate = wwDBGrid2->itemDelegateForIndex(cell))
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TfrmStkMain::lineEditorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!m_returnEditor || editor != m_returnEditor)
        return;
    m_returnEditor = nullptr;
    if (hint != QAbstractItemDelegate::SubmitModelCache)
        return;
    // after what the kind does with the value it was given (a kind may
    // write the line a moment later)
    m_lineReturnPending = true;
    LineStepLater([this, field = m_returnField, move = m_pendingMove, was = m_lineAtReturn] {
        lineReturned(field, move, was);
        m_lineReturnPending = false;
    });
}

bool TfrmStkMain::LineCellTakesTyping(const QModelIndex &cell) const
{
    if (!cell.isValid() || wwDBGrid2->isColumnHidden(cell.column()) || !(cell.flags() & Qt::ItemIsEditable))
        return false;
    const QString field = FieldOfCell(cell);
    if (field == "S_DESC") {
        db::Dataset &lines = m_dm.tblSLedger();
        const db::Field *item = lines.findField("S_PLULINKID");
        if (!item || cell.row() < 0 || cell.row() >= lines.knownRowCount())
            return false;
        const QString plulinkid =
            cell.row() == lines.row() ? item->asTrimmed() : lines.rowValue(cell.row(), item->index()).toString();
        bool editable = false;
        ui::RunGuarded([&] { editable = m_dm.DescriptionEditable(plulinkid.trimmed()); });
        if (!editable)
            return false;
    }
    return LineFieldTakesTyping(field);
}

bool TfrmStkMain::LineFieldTakesTyping(const QString &field) const
{
    static const QStringList fromItem{"S_SEQNO", "S_BARCODE", "S_COLOR", "S_SIZE"};
    return !fromItem.contains(field);
}

QModelIndex TfrmStkMain::typingCellBeside(const QModelIndex &from, bool forward) const
{
    const QHeaderView *titles = wwDBGrid2->horizontalHeader();
    const QAbstractItemModel *model = wwDBGrid2->model();
    for (int at = titles->visualIndex(from.column()) + (forward ? 1 : -1); at >= 0 && at < titles->count();
         at += forward ? 1 : -1) {
        const QModelIndex cell = model->index(from.row(), titles->logicalIndex(at));
        if (LineCellTakesTyping(cell))
            return cell;
    }
    return {};
}

bool TfrmStkMain::lineDone(const QString &field)
{
    db::Dataset &lines = m_dm.tblSLedger();
    const QAbstractItemModel *model = wwDBGrid2->model();
    if (lines.inEditMode())
        ui::RunGuarded([&] { lines.post(); });
    if (lines.inEditMode()) {
        // refused: the keys stay on the cell left
        const int column = LineColumn(field);
        if (column >= 0)
            wwDBGrid2->setCurrentIndex(model->index(lines.row(), column));
        return false;
    }
    const int code = LineCodeColumn();
    if (code < 0)
        return false;
    wwDBGrid2->setCurrentIndex(model->index(lines.row(), code));
    markNextLine();
    return true;
}

void TfrmStkMain::lineReturned(const QString &field, LineMove move, const LineAtReturn &was)
{
    db::Dataset &lines = m_dm.tblSLedger();
    if (QApplication::activeModalWidget() || wwDBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers ||
        !lines.active())
        return;
    // the keys stay on the lines (a refreshed grid may have dropped the
    // focus with the editor that had it)
    if (QWidget *focus = QApplication::focusWidget(); !focus || !isLineWidget(focus))
        wwDBGrid2->setFocus(Qt::OtherFocusReason);
    const QAbstractItemModel *model = wwDBGrid2->model();
    if (lines.row() < 0 || lines.row() >= model->rowCount())
        return;   // no line left: the next key typed starts one
    if (LineWithoutItem(lines)) {
        // a code not taken: the keys stay on the code cell
        if (const int code = LineCodeColumn(); code >= 0)
            wwDBGrid2->setCurrentIndex(model->index(lines.row(), code));
        return;
    }
    if (field == "S_PLUCODE" && was.newLine && lines.state() != db::Dataset::State::Insert &&
        model->rowCount() < was.rows) {
        // the new line went away with the code it refused: the next key
        // typed starts a new line again
        lineDone(field);
        return;
    }
    const int column = LineColumn(field);
    if (column < 0)
        return;
    const QModelIndex left = model->index(lines.row(), column);
    QModelIndex next;
    if (move == LineMove::Return && field == "S_PLUCODE") {
        // the line has its item: its quantity is typed next
        const int qty = LineColumn("S_QTY");
        next = qty >= 0 && LineCellTakesTyping(model->index(lines.row(), qty)) ? model->index(lines.row(), qty)
                                                                               : typingCellBeside(left, true);
    } else if (move != LineMove::Return) {
        next = typingCellBeside(left, move == LineMove::Next);
        if (!next.isValid() && move == LineMove::Previous)
            next = left;
    }
    if (next.isValid())
        wwDBGrid2->setCurrentIndex(next);
    else
        lineDone(field);
}

bool TfrmStkMain::isLineWidget(const QObject *object) const
{
    if (!object || !object->isWidgetType())
        return false;
    auto *w = static_cast<const QWidget *>(object);
    return w == wwDBGrid2 || wwDBGrid2->isAncestorOf(w);
}

bool TfrmStkMain::commitCell(QWidget *editor)
{
    const QModelIndex cell = wwDBGrid2->currentIndex();
    QAbstractItemDelegate *delegate = wwDBGrid2->itemDelegateForIndex(cell);
    ui::DatasetModel *model = ui::gridModel(wwDBGrid2);
    if (!delegate || !model)
        return true;
    model->setProperty("editRefused", false);
    const QPointer<QWidget> open(editor);
    emit delegate->commitData(editor);
    if (!model->property("editRefused").toBool() || !open)
        return true;
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->selectAll();
        edit->setFocus(Qt::OtherFocusReason);
    } else {
        editor->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

namespace {
// The number of a line of the grid's rows; 0 when it has none.
int LineNumberAt(db::Dataset &lines, int row)
{
    const db::Field *seqNo = lines.findField("S_SEQNO");
    return seqNo && row >= 0 && row < lines.knownRowCount() ? lines.rowValue(row, seqNo->index()).toInt() : 0;
}
} // namespace

void TfrmStkMain::markNextLine()
{
    m_nextLineAt = wwDBGrid2->currentIndex();
    // by its number too: the kind may read the lines afresh meanwhile
    m_nextLineNumber = LineNumberAt(m_dm.tblSLedger(), m_nextLineAt.row());
}

void TfrmStkMain::clearNextLine()
{
    m_nextLineAt = QPersistentModelIndex();
    m_nextLineNumber = 0;
}

bool TfrmStkMain::atNextLine() const
{
    const QModelIndex at = wwDBGrid2->currentIndex();
    if (m_nextLineAt.isValid() && at == QModelIndex(m_nextLineAt))
        return true;
    return m_nextLineNumber > 0 && at.isValid() && at.column() == LineCodeColumn() &&
           LineNumberAt(m_dm.tblSLedger(), at.row()) == m_nextLineNumber;
}

void TfrmStkMain::CloseLineEditor()
{
    QWidget *editor = CellEditorOf(wwDBGrid2, QApplication::focusWidget());
    if (!editor)
        for (QWidget *child : wwDBGrid2->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && qobject_cast<TLookupComboDg *>(child))
                editor = child;
    if (!editor)
        return;
    if (QAbstractItemDelegate *delegate = wwDBGrid2->itemDelegateForIndex(wwDBGrid2->currentIndex()))
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TfrmStkMain::LineStepLater(std::function<void()> part)
{
    if (m_keyHold && !m_keyHold->holding())
        m_keyHold->hold();
    m_stepParts.push_back(std::move(part));
    QMetaObject::invokeMethod(this, [this] { runLineStepPart(); }, Qt::QueuedConnection);
}

void TfrmStkMain::runLineStepPart()
{
    // (a part that shows a dialog runs to its end in the dialog's own loop,
    // where the next part's call arrives: it waits for this one)
    if (m_stepPartRunning || m_stepParts.empty())
        return;
    const std::function<void()> part = std::move(m_stepParts.front());
    m_stepParts.pop_front();
    {
        m_stepPartRunning = true;
        const auto done = qScopeGuard([this] { m_stepPartRunning = false; });
        part();
    }
    if (!m_stepParts.empty())
        QMetaObject::invokeMethod(this, [this] { runLineStepPart(); }, Qt::QueuedConnection);
    // after what the part left to the event loop
    QTimer::singleShot(0, this, [this] { releaseKeysWhenSettled(); });
}

void TfrmStkMain::releaseKeysWhenSettled()
{
    if (!m_keyHold || (!m_keyHold->holding() && m_keyHold->held() == 0))
        return;
    if (m_lineReturnPending || m_matrixPending || m_stepPartRunning || !m_stepParts.empty())
        return;
    if (QApplication::activeModalWidget()) {
        // a dialog the step opened: the keys wait for it to close
        QTimer::singleShot(30, this, [this] { releaseKeysWhenSettled(); });
        return;
    }
    m_keyHold->release();
}

void TfrmStkMain::ReturnToLines(bool nextLine)
{
    // the keys typed meanwhile go to the line once it is ready again
    const auto settle = qScopeGuard([this] {
        if (!QApplication::activeModalWidget())
            m_matrixPending = false;
        releaseKeysWhenSettled();
    });
    if (!isVisible())
        return;
    // Another window the clerk asked for meanwhile (from the sidebar, the
    // menus) keeps the front and the keys: only a window left without one
    // in front (a dialog over it has just closed) comes back to this one.
    QMdiSubWindow *frame = subWindow();
    QMdiSubWindow *front = frame && frame->mdiArea() ? frame->mdiArea()->activeSubWindow() : nullptr;
    if (front && front != frame)
        return;
    if (!window()->isActiveWindow())
        window()->activateWindow();
    if (frame && frame->mdiArea() && !front)
        frame->mdiArea()->setActiveSubWindow(frame);
    db::Table &header = m_dm.tblMLedger();
    db::Table &lines = m_dm.tblSLedger();
    if (header.active() && !header.isEmpty() && header.state() == db::Dataset::State::Browse && !lines.inEditMode())
        ui::RunGuarded([&] { header.refresh(); });
    if (wwDBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers || !lines.active())
        return;
    if (QWidget *focus = QApplication::focusWidget(); !focus || !isLineWidget(focus)) {
        // the cell the clerk was correcting keeps its editor: the keys go
        // back into it
        QWidget *editor = nullptr;
        for (QWidget *child : wwDBGrid2->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus)
                editor = child;
        if (editor)
            editor->setFocus(Qt::OtherFocusReason);
        else
            wwDBGrid2->setFocus(Qt::OtherFocusReason);
    }
    const int code = LineCodeColumn();
    if (!nextLine || code < 0 || lines.inEditMode())
        return;
    ui::RunGuarded([&] { lines.last(); });
    if (lines.row() < 0 || lines.row() >= wwDBGrid2->model()->rowCount())
        return;
    wwDBGrid2->setCurrentIndex(wwDBGrid2->model()->index(lines.row(), code));
    markNextLine();
}

void TfrmStkMain::keysLeftLines(QWidget *from, QWidget *to)
{
    if (wwDBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers || !isVisible())
        return;
    const bool fromLines = isLineWidget(from), toLines = isLineWidget(to);
    if (toLines) {
        m_linesBeforeDialog = false;
        return;
    }
    QMdiSubWindow *frame = subWindow();
    const bool inFront = !frame || !frame->mdiArea() || frame->mdiArea()->activeSubWindow() == frame;
    if (fromLines && to && to->window() != window()) {
        // a dialog over the window: the keys come back to the line after it
        m_linesBeforeDialog = true;
        return;
    }
    if (to && to->window() != window())
        return;
    // The clerk moves elsewhere by the mouse, or to another window, or to
    // the header: the keys go there. Otherwise (an editor closed under the
    // focus, a dialog gone) they come back to the line.
    const bool clerkMoved = QApplication::mouseButtons() != Qt::NoButton ||
                            (to && (Panel4->isAncestorOf(to) || (isAncestorOf(to) && !fromLines))) ||
                            (to && !isAncestorOf(to) && [&] {
                                for (QWidget *w = to; w; w = w->parentWidget())
                                    if (qobject_cast<ui::MdiChildForm *>(w))
                                        return true;
                                return false;
                            }());
    const bool back = (fromLines || (m_linesBeforeDialog && (!from || from->window() != window()))) && inFront &&
                      !clerkMoved;
    m_linesBeforeDialog = false;
    if (!back)
        return;
    QTimer::singleShot(0, this, [this] {
        if (QApplication::activeModalWidget() || !isVisible())
            return;
        if (QWidget *focus = QApplication::focusWidget(); focus && (isLineWidget(focus) || Panel4->isAncestorOf(focus))) {
            releaseKeysWhenSettled();
            return;
        }
        ReturnToLines(false);
    });
}

bool TfrmStkMain::startLineWithKey(QKeyEvent *key)
{
    db::Dataset &lines = m_dm.tblSLedger();
    wwDBNavigator33->BtnClick(TDBNavigator::Insert);
    if (lines.state() != db::Dataset::State::Insert)
        return true;
    // the new line's code cell is open already: the key is its first
    // character (taking the focus back would close it and drop the key)
    QWidget *editor = QApplication::focusWidget();
    if (editor && editor != wwDBGrid2 && wwDBGrid2->isAncestorOf(editor)) {
        QKeyEvent first(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        ushort(key->count()));
        QApplication::sendEvent(editor, &first);
        return true;
    }
    EditLineCode(false);
    return false;
}

bool TfrmStkMain::EditLineCode(bool openEditor)
{
    db::Dataset &lines = m_dm.tblSLedger();
    const int column = LineCodeColumn();
    if (wwDBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers || !lines.active() || lines.row() < 0 ||
        column < 0)
        return false;
    const QModelIndex cell = wwDBGrid2->model()->index(lines.row(), column);
    wwDBGrid2->setFocus(Qt::OtherFocusReason);
    wwDBGrid2->setCurrentIndex(cell);
    if (openEditor)
        wwDBGrid2->edit(cell);
    return true;
}

void TfrmStkMain::FocusFirstLine()
{
    db::Table &header = m_dm.tblMLedger();
    if (!isVisible() || !header.active() || header.inEditMode() || header.row() < 0 || header.isEmpty())
        return;
    ApplyLineGridEditability();

    if (wwDBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    wwDBGrid2->setFocus(Qt::OtherFocusReason);
    const int column = LineCodeColumn();
    if (column >= 0 && wwDBGrid2->model()->rowCount() > 0)
        wwDBGrid2->setCurrentIndex(wwDBGrid2->model()->index(0, column));
}

bool TfrmStkMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        for (auto [button, action] : {std::pair{bbtnHold1, Back1}, {bbtnPost1, Update1}, {bbtnTrash1, Erase1}})
            if (watched == button)
                action->setEnabled(button->isEnabled());
    if (event->type() == QEvent::FocusOut && watched != wwDBGrid2 && isLineWidget(watched) &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
        // A dialog over the window (a message refusing the value, a list)
        // takes the keys for a while: the cell editor is not left, so that
        // nothing hands its text to the line a second time behind the
        // dialog and the keys come back to it, alive, once it closes.
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && isLineWidget(watched)) {
        // a character typed on the lines is the line's, never a command's
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == lvStockMainOL && enter) {
            // Enter on a folder runs nothing; on "Close" it closes
            if (lvStockMainOL->currentRow() == CloseItem)
                close();
            return false;
        }
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (tab && isLineWidget(watched) && wwDBGrid2->editTriggers() != QAbstractItemView::NoEditTriggers) {
            const LineMove move = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier)
                                      ? LineMove::Previous
                                      : LineMove::Next;
            if (watched == wwDBGrid2) {
                lineReturned(FieldOfCell(wwDBGrid2->currentIndex()), move, {});
                return true;
            }
            // in a cell editor: the cell is left as Return leaves it, then
            // the keys move on
            m_returnMove = move;
            QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(watched, &enterKey);
            m_returnMove = LineMove::Return;
            return true;
        }
        if (watched != wwDBGrid2 && enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            isLineWidget(watched)) {
            // Return in a cell editor: what follows once the kind has taken
            // the value (see lineReturned); the keys typed meanwhile wait
            // for the cell it leaves open
            const QModelIndex cell = wwDBGrid2->currentIndex();
            QWidget *editor = CellEditorOf(wwDBGrid2, watched);
            m_keyHold->hold();
            QTimer::singleShot(0, this, [this] { releaseKeysWhenSettled(); });
            if (auto *box = qobject_cast<TLookupComboDg *>(editor); box && FieldOfCell(cell) == "S_PLUCODE") {
                // a kind that takes colour-size families opens the parent's
                // matrix: it opens and closes before the next keys
                const documents::RegisteredKind *kind = documents::FindKind(m_dm.kind().letter);
                bool parent = false;
                if (kind && kind->kind.matrixRules)
                    ui::RunGuarded([&] { parent = documents::IsMatrixParent(m_dm.app(), box->text().trimmed()); });
                m_matrixPending = parent;
                if (parent)
                    QTimer::singleShot(1500, this, [this] {
                        // a matrix that never opened keeps no keys
                        if (m_matrixPending && !QApplication::activeModalWidget()) {
                            m_matrixPending = false;
                            releaseKeysWhenSettled();
                        }
                    });
            }
            QAbstractItemDelegate *delegate = wwDBGrid2->itemDelegateForIndex(cell);
            m_returnEditor = editor;
            m_returnField = FieldOfCell(cell);
            m_pendingMove = m_returnMove;
            m_lineAtReturn = {m_dm.tblSLedger().state() == db::Dataset::State::Insert &&
                                  m_dm.tblSLedger().row() == cell.row(),
                              wwDBGrid2->model()->rowCount()};
            if (delegate)
                connect(delegate, &QAbstractItemDelegate::closeEditor, this, &TfrmStkMain::lineEditorClosed,
                        Qt::UniqueConnection);
            // the item code's box hands its code over by its kind's rules;
            // any other cell is given to the line here, and a value the
            // line refuses keeps its cell open
            if (m_matrixPending && editor && delegate) {
                // A parent's code: handed to the line once, and its matrix
                // takes the line over. The box closes without its code, so
                // that nothing hands it over again when the matrix takes the
                // focus (a second matrix, a line written empty).
                m_returnEditor = nullptr;
                const QPointer<QWidget> open(editor);
                emit delegate->commitData(editor);
                if (open)
                    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            if (editor && delegate && !qobject_cast<TLookupComboDg *>(editor)) {
                const QPointer<QWidget> open(editor);
                if (!commitCell(editor)) {
                    // the keys typed after the refused value are its correction
                    m_returnEditor = nullptr;
                    releaseKeysWhenSettled();
                    return true;
                }
                // (a value taken may have closed the editor already)
                if (open)
                    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                return true;
            }
            return false;
        }
        if (watched == wwDBGrid2 && key->key() == Qt::Key_Delete && !(key->modifiers() & ~Qt::KeypadModifier) &&
            wwDBNavigator33->isEnabled() && m_dm.tblSLedger().active() && !m_dm.tblSLedger().inEditMode()) {
            // Del on the lines deletes the line the grid stands on, asking
            // first (Ctrl+Del stays the document's)
            wwDBNavigator33->BtnClick(TDBNavigator::Delete);
            return true;
        }
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (watched == wwDBGrid2 && typed && wwDBGrid2->editTriggers() != QAbstractItemView::NoEditTriggers) {
            // typing on the line grid edits the cell chosen; on an empty
            // grid, or after a line ended by Return, it starts a new line,
            // and on a new line without its item yet it types the code first
            wwDBGrid2->setEditTriggers(wwDBGrid2->editTriggers() | QAbstractItemView::AnyKeyPressed);
            db::Dataset &lines = m_dm.tblSLedger();
            const bool nextLine = atNextLine() &&
                                  lines.active() && !lines.inEditMode();
            clearNextLine();
            if (lines.active() && (lines.row() < 0 || nextLine) && wwDBNavigator33->isEnabled()) {
                if (startLineWithKey(key))
                    return true;
            } else if (lines.state() == db::Dataset::State::Insert &&
                       (!wwDBGrid2->currentIndex().isValid() ||
                        (wwDBGrid2->currentIndex().row() == lines.row() && LineWithoutItem(lines)))) {
                EditLineCode(false);
            }
            // the new line may have set the grid's triggers again (a kind
            // re-applies its rule when a line starts): the key still opens
            // the cell, or it would be lost
            if (wwDBGrid2->editTriggers() != QAbstractItemView::NoEditTriggers)
                wwDBGrid2->setEditTriggers(wwDBGrid2->editTriggers() | QAbstractItemView::AnyKeyPressed);
            return false;
        }
    }
    return ui::MdiChildForm::eventFilter(watched, event);
}

namespace documents {

QFormLayout *headerForm(QGroupBox *box, const QString &title)
{
    box->setTitle(title);
    auto *form = new QFormLayout;
    form->setContentsMargins(6, 2, 6, 2);
    // rows close together: the header leaves the line grid its rows on a
    // 1366 x 768 screen
    form->setVerticalSpacing(2);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    box->show();
    return form;
}

TDBEdit *headerField(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption,
                     int chars)
{
    auto *edit = new TDBEdit(box);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    form->addRow(caption, edit);
    return edit;
}

TDBDateEdit *headerDate(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption)
{
    auto *edit = new TDBDateEdit(box);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    edit->setDisplayFormat("dd/MM/yyyy");
    form->addRow(caption, edit);
    return edit;
}

} // namespace documents
