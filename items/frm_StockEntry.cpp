/*
 * Wires the item window's controls to its entry rules and carries out the commands behind them.
 * InstallEntryRules is the setup: it builds the search object, replaces click handlers and hangs
 * event filters and data-set callbacks on widgets and tables, and these later call the other
 * methods. The shared state is the item table m_dm->tblStock. Its edit or insert state decides
 * whether a search, an automatic code or a field change may go on. Work that can throw runs inside
 * RunGuarded, and where later steps depend on it they test its result first.
 */
#include <QPlainTextEdit>
#include <QApplication>
// The item window's entry rules and searches: fast search, automatic code,
// type-change guards, EAN completion of the codes, linkage lists, caption
// look-ups, tax codes, keys, pictures and the small item windows.
#include "items/ItemEntry.h"
#include "items/dlg_MoreSetting.h"
#include "items/dlg_NewStock.h"
#include "items/dlg_StockBarcode.h"
#include "items/frm_Shelf.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Runs a callback on one event of the watched widgets; the event goes on.
class EventHook : public QObject {
public:
    // The callers here pass the watched widget itself as the parent, so the hook is deleted
    // together with the widget and needs no other owner.
    EventHook(QObject *parent, std::function<bool(QObject *, QEvent *)> hook) : QObject(parent), m_hook(std::move(hook))
    {
    }
    // The callback's result decides what happens next: true stops the event here, false lets it
    // travel on to the widget.
    bool eventFilter(QObject *watched, QEvent *event) override { return m_hook(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> m_hook;
};

// The cast is unchecked, so the event must be a key event; callers test for KeyPress before they
// ask. Key_Return is the main key and Key_Enter the one on the number pad, and both count.
bool isEnter(const QEvent *event)
{
    const auto *k = static_cast<const QKeyEvent *>(event);
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// Makes the handler the only one on the button. A null button is ignored, so a findChild result
// can be passed straight in. The receiver is the connection's context, so the handler is dropped
// when the receiver is destroyed.
void rewire(QPushButton *button, QObject *receiver, std::function<void()> handler)
{
    if (!button)
        return;
    // Null receiver and null slot act as wildcards and remove whatever was connected to clicked.
    // Without this the earlier handler and the new one would both run on one click.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, receiver, std::move(handler));
}

// Walks the whole data set and leaves it on the first row. Two calls on the same data set give
// lists of equal length in the same row order, which lets callers pair codes and descriptions by
// position.
QStringList columnOf(db::Dataset &d, const char *field)
{
    QStringList list;
    for (d.first(); !d.eof(); d.next())
        list << d.fieldByName(field).asString().trimmed();
    d.first();
    return list;
}

} // namespace

// Needs the data module and the window's widgets to exist already: members such as Edit4 and
// TabSheet2 are used unchecked, while widgets fetched by name may be absent and are then skipped.
void TfrmStock::InstallEntryRules()
{
    m_search = std::make_unique<ItemSearch>(*m_dm, DEFAULT_TRIM_SEARCH);
    db::Table &stock = *m_dm->tblStock;

    // the searches
    rewire(ToolButton2, this, [this] { ToolButton2Click(false); });
    // Enter in the search box gets the same one-handler treatment as the buttons; true tells
    // ToolButton2Click to take the text from the box instead of asking for it.
    QObject::disconnect(Edit4, &QLineEdit::returnPressed, nullptr, nullptr);
    connect(Edit4, &QLineEdit::returnPressed, this, [this] { ToolButton2Click(true); });
    // Adds a shortcut action to the window itself. The shortcut context makes the key work while
    // the window or a child widget has the focus, but not while a separate dialog window has it.
    const auto command = [this](const QString &name, const QString &caption, const QKeySequence &key,
                                  std::function<void()> run) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(run));
        QWidget::addAction(a);
    };
    command("acFastSearch", "Fast Search", QKeySequence(Qt::Key_F3), [this] { ToolButton2Click(false); });
    // Ctrl+A in a field being typed in selects its text, as everywhere
    // else; from the prefix box or elsewhere in the window it is Auto Code.
    command("acAutoCode", "Auto Code", QKeySequence("Ctrl+A"), [this] {
        // The prefix box is left out of the line edit test on purpose: with the focus there Ctrl+A
        // falls through to the automatic code instead of selecting the text.
        QWidget *focus = QApplication::focusWidget();
        if (auto *line = qobject_cast<QLineEdit *>(focus); line && line != wwDBEditCd) {
            line->selectAll();
            return;
        }
        if (auto *text = qobject_cast<QPlainTextEdit *>(focus)) {
            text->selectAll();
            return;
        }
        acAutoCodeExecute();
    });
    command("AutoFormatPluCode1", "Auto Format Plu Code", QKeySequence(Qt::Key_F9),
              [this] { AutoFormatPluCode1Click(); });
    command("acFastLoad", "Fast Load F12", QKeySequence(Qt::Key_F12), [this] { acFastLoadExecute(); });
    rewire(btnAutoCode, this, [this] { acAutoCodeExecute(); });

    // the small windows
    rewire(findChild<QPushButton *>("btnBarcode"), this, [this] { OpenStockBarcode(); });
    rewire(findChild<QPushButton *>("btnShelf"), this, [this] { OpenShelfMain(); });
    rewire(findChild<QPushButton *>("btnMore"), this, [this] { OpenMoreSetting(); });
    if (QPushButton *barcode = findChild<QPushButton *>("btnBarcode")) {
        // extra ALU codes of the saved item, beside the extra barcodes
        auto *alu = ui::makeButton(barcode->parentWidget(), "btnAlu", "ALU");
        // The cast is unchecked, so the barcode button's parent must keep a QHBoxLayout as its
        // layout.
        static_cast<QHBoxLayout *>(barcode->parentWidget()->layout())->addWidget(alu);
        connect(alu, &QPushButton::clicked, this, [this] { OpenStockAlu(); });
    }

    // pictures
    rewire(findChild<QPushButton *>("btnLoad"), this, [this] { BitBtn11Click(); });
    rewire(findChild<QPushButton *>("btnClear"), this, [this] { BitBtn6Click(); });
    rewire(findChild<QPushButton *>("btnFastLoad"), this, [this] { acFastLoadExecute(); });
    // The handler already on the table is copied and called first, then the picture is shown.
    // Assigning a new handler without this copy would silently switch off the rule installed
    // before.
    const auto scrolled = stock.afterScroll;
    stock.afterScroll = [this, scrolled](db::Dataset &d) {
        if (scrolled)
            scrolled(d);
        ShowTurnOverPhoto();
    };

    // type changes
    for (TDBCodeCombo *type : {wwDBComboBox1, wwDBComboBox3})
        type->canDropDown = [this] { return wwDBComboBox1DropDown(); };
    // The serial-number rule is connected only for the value T; otherwise a change of type leaves
    // the serial check box and M_SN alone.
    if (m_switches.SERIAL_NUMBER == "T")
        connect(wwDBComboBox1, &QComboBox::currentTextChanged, this, [this] { wwDBComboBox1Change(); });

    // codes completed when their edits are left
    const std::pair<TDBEdit *, QString> codes[] = {{DBEdit1, "P"}, {DBEdit3, "B"}, {DBEdit7, "A"}};
    for (const auto &[edit, kind] : codes) {
        // Plain copies of the pair's parts, because lambdas could not capture structured bindings
        // before C++20. They also stay valid inside the hook after the loop and its array are
        // gone.
        TDBEdit *e = edit;
        const QString k = kind;
        e->installEventFilter(new EventHook(e, [this, e, k](QObject *, QEvent *event) {
            if (event->type() == QEvent::FocusOut)
                CodeEditExit(e, k);
            return false;
        }));
    }

    // linkage lists, rebuilt on each drop-down
    struct Link {
        const char *name;
        int kind;
        bool descriptionFirst;
    };
    // Each kind has two combos, one listed by code and one by description. The kind is also the
    // index into the query array of RefreshLinkageList, so the numbers 1 to 5 must stay in step
    // with its order.
    const Link links[] = {{"wwDBLookupCombo1", 1, false}, {"wwDBLookupCombo6", 1, true},
                          {"wwDBLookupCombo2", 2, false}, {"wwDBLookupCombo8", 2, true},
                          {"wwDBLookupCombo3", 3, false}, {"wwDBLookupCombo9", 3, true},
                          {"wwDBLookupCombo4", 4, false}, {"wwDBLookupCombo10", 4, true},
                          {"wwDBLookupCombo7", 5, false}, {"wwDBLookupCombo11", 5, true}};
    // Any value but F leaves typing on. For F a hook swallows key presses in the combos, except
    // Enter, which goes through.
    const bool linkageTyped = ENABLE_LINKAGE_ENTRY != "F";
    for (const Link &l : links) {
        auto *combo = findChild<TDBCodeCombo *>(l.name);
        if (!combo)
            continue;
        const int kind = l.kind;
        const bool first = l.descriptionFirst;
        combo->onDropDown = [this, combo, kind, first] { RefreshLinkageList(combo, kind, first); };
        if (!linkageTyped)
            combo->installEventFilter(new EventHook(combo, [](QObject *, QEvent *event) {
                return event->type() == QEvent::KeyPress && !isEnter(event);   // chosen from the list only
            }));
    }

    // caption look-ups
    for (const char *caption : {"Brand", "Category", "Group", "Department", "UOM", "Stock SHELF"}) {
        QLabel *label = m_captions.value(caption);
        if (!label)
            continue;
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip("Choose from the list");
        const QString c = caption;
        // A label has no clicked signal, so the release of a mouse button stands in for it. The
        // caption is captured by value, as a QString of its own.
        label->installEventFilter(new EventHook(label, [this, c](QObject *, QEvent *event) {
            if (event->type() == QEvent::MouseButtonRelease)
                Label29Click(c);
            return false;
        }));
    }

    // tax codes
    connect(wwDBLookupCombo22, &QComboBox::activated, this, [this] {
        if (m_dm->tblStock->inEditMode())
            RunGuarded([this] { FillOutputTax(*m_dm, *m_dm->tblStock, wwDBLookupCombo22->code()); });
    });
    connect(wwDBLookupCombo21, &QComboBox::activated, this, [this] {
        if (m_dm->tblStock->inEditMode())
            RunGuarded([this] { FillInputTax(*m_dm, *m_dm->tblStock, wwDBLookupCombo21->code()); });
    });

    // keys: Enter as Tab, the type combos' Enter, the commission kind by mouse only
    const bool enterToTab = ENTER_TO_TAB == "T";
    for (TDBCodeCombo *type : {wwDBComboBox1, wwDBComboBox3})
        type->installEventFilter(new EventHook(type, [this](QObject *, QEvent *event) {
            if (event->type() != QEvent::KeyPress || !isEnter(event))
                return false;
            // With the TabSheet6 page in front and DBEdit4 visible the focus jumps there,
            // otherwise to the next widget. The hook returns true in both cases, so the combo
            // never sees the Enter key.
            QWidget *other = findChild<QWidget *>("DBEdit4");
            if (PageControl3->currentWidget() == TabSheet6 && other && other->isVisible())
                other->setFocus();
            else
                focusNextChild();
            return true;
        }));
    // The hooks go on the line edits found under TabSheet2 at this moment, nested ones included. A
    // line edit added later would not get the Enter-as-Tab behaviour.
    if (enterToTab)
        for (QLineEdit *e : TabSheet2->findChildren<QLineEdit *>())
            e->installEventFilter(new EventHook(e, [this](QObject *, QEvent *event) {
                if (event->type() == QEvent::KeyPress && isEnter(event)) {
                    focusNextChild();
                    return true;
                }
                return false;
            }));
    ComboBox1->installEventFilter(new EventHook(ComboBox1, [](QObject *, QEvent *event) {
        return event->type() == QEvent::KeyPress;
    }));
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        RunGuarded([this] {
            if (!m_dm->tblStock->inEditMode())
                m_dm->tblStock->edit();
        });
    });

    // the column filter follows a choice in any of its lists
    for (QComboBox *list : {DBLookupCombo1, DBLookupCombo2, DBLookupCombo3, DBLookupCombo4, DBLookupCombo5,
                            wwDBLookupCboSupp})
        connect(list, &QComboBox::activated, this, [this] { ApplyColumnFilter(); });

    // the Incoming PO page: the item's purchase-order lines of the default store
    rewire(findChild<QPushButton *>("BtnPO_Filter"), this, [this] { BtnPO_FilterClick(); });
    // The table may be absent, in which case the page stays without lines. Otherwise it is opened
    // first and then narrowed by the same routine that the filter button runs.
    if (m_dm->tblSPurchase)
        RunGuarded([this] {
            m_dm->tblSPurchase->open();
            BtnPO_FilterClick();
        });
    if (wwDBGrid6) {
        // the stock number is a long text field: shown at the width of its usual values
        const ui::DatasetModel *model = ui::gridModel(wwDBGrid6);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == "S_STOCKNO")
                wwDBGrid6->setColumnWidth(c, wwDBGrid6->fontMetrics().horizontalAdvance(QString(14, '0')));
    }

    // the user's linkage restriction, also in the filter list of that linkage
    RunGuarded([this] { m_search->ApplyUserLinkFilter(); });
    // The range test keeps UserLinkType inside the two arrays, whose slot 0 is an unused null. The
    // refill comes after ApplyUserLinkFilter and walks the query as it stands then, so the two
    // steps must keep this order.
    if (UserLinkType >= 1 && UserLinkType <= 4 && !UserLinkSQL.isEmpty()) {
        QComboBox *filters[] = {nullptr, DBLookupCombo1, DBLookupCombo2, DBLookupCombo3, DBLookupCombo4};
        db::Query *lists[] = {nullptr, m_dm->tblBrand, m_dm->tblCategory, m_dm->tblGroup, m_dm->tblDepartment};
        QComboBox *filter = filters[UserLinkType];
        db::Query &list = *lists[UserLinkType];
        filter->clear();
        for (list.first(); !list.eof(); list.next()) {
            // The entry shows code and description but carries the bare code as its data: code A1
            // with description Shoes is shown as "A1  Shoes" and yields A1.
            const QString code = list.fieldByName("M_CODE").asString().trimmed();
            filter->addItem(code + "  " + list.fieldByName("M_DESC").asString().trimmed(), code);
        }
        list.first();
    }
    // The scroll handler only runs when the table moves, so the picture of the record that is
    // current already is shown once here.
    ShowTurnOverPhoto();
}

// ---- searches --------------------------------------------------------------------------

void TfrmStock::ToolButton2Click(bool fromSearchBox)
{
    // A search moves the table to another record, so it is refused while one is being edited. The
    // text comes either from the search box or from an input dialog; an empty text or a cancelled
    // dialog ends the call without a message.
    db::Table &stock = *m_dm->tblStock;
    if (stock.inEditMode()) {
        ui::showError("Please Save The Stock First !");
        return;
    }
    PageControl1->setCurrentWidget(TabSheet2);
    QString text;
    if (fromSearchBox) {
        text = Edit4->text().trimmed();
        if (text.isEmpty())
            return;
    } else {
        const std::optional<QString> answer =
            ui::Dialogs::instance().inputBox(ToolButton2->text(), "Please enter your code", QString());
        if (!answer || answer->trimmed().isEmpty())
            return;
        text = *answer;
    }
    // Stays false when the search throws. The search box is cleared after a hit only, so a text
    // that found nothing remains there to be corrected.
    bool found = false;
    RunGuarded([&] { found = m_search->FastSearch(text); });
    if (found && fromSearchBox)
        Edit4->clear();
}

// ---- automatic code ----------------------------------------------------------------------

void TfrmStock::WriteNewCode(const QString &code)
{
    // TdlgNewStock calls this back with the code it has made. The field is written only during an
    // insert, so the code of an existing item cannot be replaced this way; the edit is refreshed
    // from the field in either case.
    db::Table &stock = *m_dm->tblStock;
    if (stock.state() == db::Dataset::State::Insert)
        stock.fieldByName("M_PLUCODE").setValue(code);
    DBEdit1->RefreshFromField();
}

// Saves the new record and reopens it for editing at once, so that the user can go on filling it
// in. A blank code means there is nothing to keep and the record is cancelled. If post throws,
// edit is not reached and the focus stays where it is.
void TfrmStock::saveAndContinue()
{
    db::Table &stock = *m_dm->tblStock;
    if (DBEdit1->text().trimmed().isEmpty()) {
        RunGuarded([&stock] { stock.cancel(); });
        return;
    }
    if (RunGuarded([&stock] {
            stock.post();
            stock.edit();
        }))
        DBEdit2->setFocus();
}

// Makes a code from the typed prefix without showing a dialog: a TdlgNewStock is filled in and its
// OK handler called directly, which hands the code to WriteNewCode. In the Edit state, or without
// a prefix, nothing happens.
void TfrmStock::acAutoCodeExecute()
{
    db::Table &stock = *m_dm->tblStock;
    const QString prefix = wwDBEditCd->text().trimmed();
    if (prefix.isEmpty() || stock.state() == db::Dataset::State::Edit)
        return;
    // With a required length of 3, ABC goes on while AB is refused by a message that names the 3.
    if (wwDBEditCd->text().size() != m_switches.AUTO_PLUCODE_PREFIX) {
        ui::showError(InvalidPrefixMessage.arg(m_switches.AUTO_PLUCODE_PREFIX));
        return;
    }
    const bool inserted = RunGuarded([&stock] {
        // A record still being inserted is dropped, along with what was typed into it, and a fresh
        // one is appended, so the command can be repeated during an insert. If any of this fails,
        // no code is made.
        if (stock.state() == db::Dataset::State::Insert)
            stock.cancel();
        stock.setIndexFieldNames("M_PLUCODE;M_LINKCODE");
        stock.append();
    });
    if (!inserted)
        return;
    TdlgNewStock dialog(*m_dm, [this](const QString &code) { WriteNewCode(code); }, this);
    dialog.edCode->setText(prefix);
    dialog.edCode->setToolTip("CLOSE#");
    if (!dialog.btnOKClick())
        return;   // refused: the new record stays open
    saveAndContinue();
}

// The counterpart of the automatic code in which the user works in the dialog. The result of exec
// is not consulted: a non-blank code edit afterwards is the sign that the record can be saved.
void TfrmStock::AutoFormatPluCode1Click()
{
    if (m_dm->tblStock->state() != db::Dataset::State::Insert) {
        ui::showError("Please Insert New Stock Record First !");
        return;
    }
    TdlgNewStock dialog(*m_dm, [this](const QString &code) { WriteNewCode(code); }, this);
    dialog.exec();
    if (!DBEdit1->text().trimmed().isEmpty())
        saveAndContinue();
}

// ---- type and codes ----------------------------------------------------------------------

bool TfrmStock::wwDBComboBox1DropDown()
{
    // Starts as false, so a check that throws counts as a refusal.
    bool allowed = false;
    RunGuarded([&] { allowed = TypeChangeAllowed(*m_dm); });
    return allowed;
}

// A type that cannot carry serial numbers disables the check box and forces M_SN to F. The field
// is compared first, so a record that already holds F is not written again.
void TfrmStock::wwDBComboBox1Change()
{
    const bool serials = TypeAllowsSerials(wwDBComboBox1->currentText());
    DBCheckBox5->setEnabled(serials);
    db::Table &stock = *m_dm->tblStock;
    if (!serials && stock.inEditMode() && stock.fieldByName("M_SN").asString() != "F")
        RunGuarded([&stock] { stock.fieldByName("M_SN").setValue("F"); });
}

// Completes a typed code when its edit loses the focus. It stops if UpdateRecord refuses the
// entry. The completed text goes into the edit and, in edit mode and only when different, into the
// field; finally the edit is redrawn from the field.
void TfrmStock::CodeEditExit(TDBEdit *edit, const QString &kind)
{
    if (!edit->UpdateRecord())
        return;
    const QString completed = CompleteTypedCode(m_switches, kind, edit->text());
    if (completed != edit->text())
        edit->setText(completed);
    db::Table &stock = *m_dm->tblStock;
    if (!stock.inEditMode())
        return;
    db::Field &field = stock.fieldByName(edit->dataField());
    if (field.asString() != completed)
        RunGuarded([&] { field.setValue(completed); });
    edit->RefreshFromField();
}

// ---- linkage lists and caption look-ups ----------------------------------------------------

void TfrmStock::RefreshLinkageList(TDBCodeCombo *combo, int kind, bool descriptionFirst)
{
    // Indexed by kind, 1 to 5, with slot 0 unused. The query must be rebuilt before its columns
    // are read. With descriptionFirst the combo shows descriptions, but the value behind each row
    // is still the code at the same position.
    db::Query *lists[] = {nullptr, m_dm->tblBrand, m_dm->tblCategory, m_dm->tblGroup, m_dm->tblDepartment,
                          m_dm->tblMeasurement};
    RunGuarded([&] {
        RebuildLinkageList(*m_dm, kind, descriptionFirst);
        db::Query &list = *lists[kind];
        const QStringList codes = columnOf(list, "M_CODE");
        combo->setItems(codes, descriptionFirst ? columnOf(list, "M_DESC") : codes);
        combo->RefreshFromField();
    });
}

// Lets the user pick a code from the table that belongs to the clicked caption. It does nothing
// without a current item that has a code, or when the caption has no table assigned.
void TfrmStock::Label29Click(const QString &caption)
{
    db::Table &stock = *m_dm->tblStock;
    if (stock.isEmpty() || stock.fieldByName("M_PLUCODE").asString().trimmed().isEmpty())
        return;
    const CaptionLookup target = CaptionLookupOf(caption);
    if (target.table.isEmpty())
        return;
    RunGuarded([&] {
        // the table name comes from the fixed list above, never from input
        db::Query rows(m_dm->CoStockDB, "Select M_Code, M_DESC, M_ODESC From " + target.table);
        rows.setObjectName("tblGroup");
        rows.open();
        TLookupDialog lookup;
        lookup.setObjectName("LookupDlgGroup");
        lookup.Caption = "Trimming Search Record";
        // The dialog only points at the local query, so the query is declared first and outlives
        // it. The chosen code is fetched while both still exist, and the field is written only
        // after a confirmed choice.
        lookup.LookupTable = &rows;
        QVariant code;
        if (lookup.Execute(this) && lookup.GetFieldValue("M_CODE", code))
            stock.fieldByName(target.field).setValue(code);
    });
}

// ---- pictures ------------------------------------------------------------------------------

namespace {

// An empty name, a missing file and a file that cannot be read as a picture all end in the same
// "No picture" text. A good picture is scaled once to the label's present size, keeping its
// proportions; a later resize does not scale it again.
void showPicture(QLabel *image, const QString &file)
{
    QPixmap picture;
    if (!file.isEmpty() && QFileInfo::exists(file))
        picture.load(file);
    if (picture.isNull()) {
        image->setPixmap(QPixmap());
        image->setText("No picture");
        return;
    }
    image->setPixmap(picture.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

void TfrmStock::BitBtn11Click()
{
    db::Table &stock = *m_dm->tblStock;
    if (stock.isEmpty() || stock.fieldByName("M_PLUCODE").asString().trimmed().isEmpty())
        return;
    const QString file = ui::Dialogs::instance().openFile("Picture", m_switches.STOCK_PHOTO_PATH,
                                                          "Pictures (*.jpg *.jpeg *.bmp *.png)");
    if (file.isEmpty())
        return;
    // The size is tested before the record is touched, so a refused file neither starts an edit
    // nor changes the stored name.
    const QString refusal = PictureSizeRefusal(QFileInfo(file).size(), m_switches.PictureSizeLimit());
    if (!refusal.isEmpty()) {
        ui::Dialogs::instance().message(refusal, ui::MsgType::Error, ui::Cancel);
        return;
    }
    if (!RunGuarded([&] {
            if (!stock.inEditMode())
                stock.edit();
            // Only the bare file name is stored. ShowTurnOverPhoto later combines it with
            // STOCK_PHOTO_PATH, so the picture must be in that folder to be found again.
            stock.fieldByName("M_PHOTO_NAME").setValue(QFileInfo(file).fileName());
        }))
        return;
    showPicture(Image10, file);
}

// Empties the stored name only; the picture file on disk is not touched. The label is cleared only
// if the field could be written.
void TfrmStock::BitBtn6Click()
{
    db::Table &stock = *m_dm->tblStock;
    if (stock.isEmpty())
        return;
    if (RunGuarded([&] {
            if (!stock.inEditMode())
                stock.edit();
            stock.fieldByName("M_PHOTO_NAME").setValue(QString());
        }))
        showPicture(Image10, QString());
}

// Assigns the picture named after the item code: code A100 gives A100.jpg. The name is stored
// without looking for the file, so a missing one shows as "No picture".
void TfrmStock::acFastLoadExecute()
{
    db::Table &stock = *m_dm->tblStock;
    if (stock.isEmpty())
        return;
    const QString code = stock.fieldByName("M_PLUCODE").asString().trimmed();
    if (code.isEmpty())
        return;
    if (!RunGuarded([&] {
            if (!stock.inEditMode())
                stock.edit();
            stock.fieldByName("M_PHOTO_NAME").setValue(code + ".jpg");
        }))
        return;
    // a code with folder separators names no picture of the folder
    showPicture(Image10, PictureFile(m_switches.STOCK_PHOTO_PATH, code + ".jpg"));
}

// Runs on each scroll of the table and once at setup. The table's state is tested before the field
// is read, so a closed or empty table simply shows no picture.
void TfrmStock::ShowTurnOverPhoto()
{
    db::Table &stock = *m_dm->tblStock;
    const QString name = stock.active() && !stock.isEmpty() ? stock.fieldByName("M_PHOTO_NAME").asString() : QString();
    showPicture(Image10, name.trimmed().isEmpty() ? QString() : PictureFile(m_switches.STOCK_PHOTO_PATH, name));
}

// ---- incoming purchase orders -------------------------------------------------------------

void TfrmStock::BtnPO_FilterClick()
{
    db::Table *lines = m_dm->tblSPurchase;
    if (!lines)
        return;
    const auto *docDate = findChild<QCheckBox *>("cbDocDate");
    const auto *from = findChild<QLineEdit *>("edPoDateFrom");
    const auto *to = findChild<QLineEdit *>("edPoDateTo");
    const auto *status = findChild<QComboBox *>("cbPoStatus");
    const auto *open = findChild<QCheckBox *>("cbOpenPO");
    // The store and document conditions apply in any case; each further control adds one more
    // condition. A control that is absent from the window adds none, but the date check box
    // requires both date edits to exist.
    QString filter = "S_DOCUMENT=" + db::quoted("P") + " AND S_STORE=" + db::quoted(DEFAULT_STORE);
    if (docDate && docDate->isChecked()) {
        const QDate first = db::parseDate(from->text()), last = db::parseDate(to->text());
        if (!first.isValid() || !last.isValid()) {
            // The message quotes the first date if that one is wrong, otherwise the second.
            // Returning here leaves the filter that was in force unchanged.
            ui::showError("Invalid Date !\r\n" + (first.isValid() ? to->text() : from->text()));
            return;
        }
        // The range runs from midnight of the first day to the last second of the last one, so the
        // same day in both boxes covers that whole day.
        filter += " AND S_DATE>=" + db::quoted(first.toString("dd/MM/yyyy") + " 00:00:00") + " AND S_DATE<=" +
                  db::quoted(last.toString("dd/MM/yyyy") + " 23:59:59");
    }
    static const QHash<QString, QString> letters{{"Hold", "H"}, {"Updated", "P"}, {"Erased", "T"}};
    // A status text that is not in the table, such as an entry for all orders, adds no condition.
    if (status && letters.contains(status->currentText()))
        filter += " AND S_STATUS=" + db::quoted(letters.value(status->currentText()));
    if (open && open->isChecked())
        filter += " AND S_DUEQTY>0";
    RunGuarded([&] {
        // The filter is off while its text is replaced, and switching it on again applies the
        // finished expression.
        lines->setFiltered(false);
        lines->setFilter(filter);
        lines->setFiltered(true);
    });
}

// ---- the small windows -----------------------------------------------------------------------

void TfrmStock::OpenStockBarcode()
{
    // Extra barcodes belong to a saved item, so the window does not open without a record or
    // during an insert. The guard also covers the dialog's constructor.
    if (m_dm->tblStock->isEmpty() || m_dm->tblStock->state() == db::Dataset::State::Insert)
        return;
    RunGuarded([this] {
        TdlgStockBarcode dialog(*m_dm, this);
        dialog.exec();
    });
}

void TfrmStock::OpenStockAlu()
{
    // for the current, saved item
    if (m_dm->tblStock->isEmpty() || m_dm->tblStock->state() == db::Dataset::State::Insert)
        return;
    RunGuarded([this] {
        TdlgStockAlu dialog(*m_dm, this);
        dialog.exec();
    });
}

// Unlike the barcode and ALU windows this one also opens during an insert. The two switches are
// read from the setup file at each opening and count as F when absent.
void TfrmStock::OpenMoreSetting()
{
    if (m_dm->tblStock->isEmpty())
        return;
    RunGuarded([this] {
        const ini::IniFile setup(SetupIni());
        TdlgMoreSetting dialog(*m_dm, setup.readString("POS", "PLU_WITH_PRICE", "F"),
                               setup.readString("POS", "PLU_WITH_WEIGHT", "F"), this);
        dialog.exec();
    });
}

void TfrmStock::OpenShelfMain()
{
    RunGuarded([this] {
        TdlgShelfMain dialog(*m_dm, this);
        dialog.exec();
    });
    // the shelf lists of the record follow the catalogue
    if (auto *code = findChild<TDBCodeCombo *>("wwDBLookupCombo12")) {
        const QStringList codes = columnOf(*m_dm->tblShelf, "M_CODE");
        code->setItems(codes, codes);
        code->RefreshFromField();
        if (auto *desc = findChild<TDBCodeCombo *>("wwDBLookupCombo13")) {
            desc->setItems(codes, columnOf(*m_dm->tblShelf, "M_DESC"));
            desc->RefreshFromField();
        }
    }
}
