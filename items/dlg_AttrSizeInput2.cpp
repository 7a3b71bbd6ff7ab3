/*
 * Fills a parent item's attribute x size grid and turns its cell texts into package components or
 * offer lines. The constructor reads the layout once, sizes the grid and m_shadow, then resets the
 * cells; from there the cell texts are the working state until OK. Edits pass from the delegate to
 * CellEdited, which in offer mode marks a text that differs from the one loaded for the price
 * level. OK reads the texts back, finds the child at each position with locateChild and hands over
 * the collected lines in one call. Positions count from 1 here, but from 0 in Qt's table and
 * m_shadow.
 */
#include "items/dlg_AttrSizeInput2.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "items/PackageRules.h"
#include "items/PwpRules.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A line's place in the memo is its grid position: the first line is row or column 1, matched
// against M_CS_ROW or M_CS_COL. So blank lines in the middle are kept, and only those at the end
// are dropped.
QStringList memoLines(const QVariant &memo)
{
    // "\r\n" has to come first in the pattern, or each such line end would split twice and leave
    // an empty line between two entries, shifting every later position.
    QStringList lines = memo.toString().split(QRegularExpression("\r\n|\n|\r"));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

bool hasSuffix(const QString &text)
{
    return text.endsWith(ChangedSuffix);
}

// The in-cell editor: the number without separators or the " >>" mark;
// leaving it with Enter hands the value to the dialog, Esc drops it.
class CellAmountDelegate : public QStyledItemDelegate {
public:
    // The dialog is also the delegate's QObject parent, so it outlives the delegate and m_dialog
    // stays valid.
    CellAmountDelegate(TdlgAttrSizeInput2 *dialog, int decimals)
        : QStyledItemDelegate(dialog), m_dialog(dialog), m_decimals(decimals)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return ui::makeNumberEdit(parent, "CEdtCellAmt", 0, 999999999, m_decimals);
    }
    // The casts here and in setModelData rely on createEditor returning a QLineEdit; another kind
    // of editor there needs changes in both.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QString text = index.data().toString();
        if (hasSuffix(text))
            text.chop(ChangedSuffix.size());
        static_cast<QLineEdit *>(editor)->setText(text.remove(','));
        static_cast<QLineEdit *>(editor)->selectAll();
    }
    // Leaves the model untouched and passes the value to CellEdited, which formats it, marks it
    // and stores the text. The model index counts from 0, hence the + 1 on both.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        m_dialog->CellEdited(index.row() + 1, index.column() + 1,
                             AttrSizeCellValue(static_cast<QLineEdit *>(editor)->text()));
    }

private:
    TdlgAttrSizeInput2 *m_dialog;
    int m_decimals;
};
} // namespace

AttrSizeLayout ReadAttrSizeLayout(db::Database app, const QString &itemCode)
{
    AttrSizeLayout layout;
    const auto row = db::rows(app, "SELECT M_ROW, M_COLUMN FROM MAS_STOCK_CS WHERE M_PLUCODE = ?", {itemCode});
    if (row.empty())
        return layout;
    layout.attributes = memoLines(row.front().value(0));
    layout.sizes = memoLines(row.front().value(1));
    return layout;
}

// Works on displayed text, as the grid keeps no separate numbers: "1,250.00 >>" loses its mark,
// then its comma, and gives 1250. The trim comes first because a trailing blank would hide the
// mark from hasSuffix. Text that cannot be read as a number within the bounds counts as 0, which
// writePackage treats as "not a component".
double AttrSizeCellValue(const QString &cellText)
{
    QString text = cellText.trimmed();
    if (hasSuffix(text))
        text.chop(ChangedSuffix.size());
    text.remove(',');
    bool ok = false;
    const double value = numbers::read(text, &ok, bounds::Quantity());
    return ok ? value : 0;
}

void ReplacePackageComponents(db::Database app, const ItemKey &package, const QString &itemCode,
                              const std::vector<AttrSizeLine> &lines)
{
    // The delete and the inserts share this transaction, so an error in any insert also keeps the
    // earlier components. With no lines, only the delete takes effect and the item's components
    // are gone from the package.
    db::Transaction tx(app);
    // by the package's key: children of a parent share their item code, and
    // one package child's components are not its siblings'
    db::exec(app, "DELETE FROM MAS_STOCK_HM WHERE M_PLULINKID = ? AND M_HMPLUCODE = ?",
             {package.plulinkid, itemCode});
    for (const AttrSizeLine &line : lines)
        db::exec(app,
                 "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                 "M_HMPLULINKID, M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {package.plucode, package.linkcode, package.plulinkid, itemCode, line.linkcode, line.plulinkid,
                  line.value});
    tx.commit();
}

// ---- the dialog ------------------------------------------------------------------------

TdlgAttrSizeInput2::TdlgAttrSizeInput2(db::Database app, const QString &mode, const QString &itemCode,
                                       QWidget *parent)
    : ui::ModalDialog(parent), Mode(mode), ItemCode(itemCode), m_app(app)
{
    setObjectName("dlgAttrSizeInput2");
    setWindowTitle("Attribute & Size Input");
    m_layout = ReadAttrSizeLayout(app, itemCode);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(ui::makeLabel(this, "Label2", "Price Level"));
    wwDBLookupCombo1 = ui::make<QComboBox>(this, "wwDBLookupCombo1");
    // The blank first entry has no data, so currentData() gives an empty string; that is how the
    // other methods recognise "no level chosen".
    wwDBLookupCombo1->addItem(QString());
    for (const auto &row : db::rows(app, "SELECT M_CODE, M_DESC FROM MAS_PRICELEVEL ORDER BY M_CODE"))
        wwDBLookupCombo1->addItem(row.value(0).toString().trimmed() + "  " + row.value(1).toString().trimmed(),
                                  row.value(0).toString().trimmed());
    wwDBLookupCombo1->setMinimumContentsLength(24);
    // Qt sends `activated` only for a choice made by the user, so filling the list above loads no
    // prices.
    connect(wwDBLookupCombo1, &QComboBox::activated, this, [this] { wwDBLookupCombo1CloseUp(); });
    top->addWidget(wwDBLookupCombo1);
    top->addSpacing(16);
    top->addWidget(ui::makeLabel(this, "Label3", "Max Quantity"));
    SpinEdit1 = ui::make<QSpinBox>(this, "SpinEdit1");
    SpinEdit1->setRange(1, 9999999);
    SpinEdit1->setValue(1);
    top->addWidget(SpinEdit1);
    top->addStretch(1);
    v->addLayout(top);
    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->hide();
    v->addWidget(ProgressBar1);

    StringGrid1 = ui::make<QTableWidget>(this, "StringGrid1");
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(60);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // picture() depends on Mode, which the initialiser list has already set, so the editor's
    // decimals match the cell format for the dialog's whole life.
    StringGrid1->setItemDelegate(new CellAmountDelegate(this, PictureDecimals(picture())));
    // Remembers the current cell for "Copy To All". Qt reports -1 when there is no current cell;
    // ignoring that keeps the last real position.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && column >= 0) {
            InputGridRow = row + 1;
            InputGridCol = column + 1;
        }
    });
    v->addWidget(StringGrid1, 1);

    Label1 = ui::makeLabel(this, "Label1", QString());
    Label1->hide();
    v->addWidget(Label1);
    ProgressBar2 = ui::make<QProgressBar>(this, "ProgressBar2");
    ProgressBar2->hide();
    v->addWidget(ProgressBar2);

    auto *buttons = new QHBoxLayout;
    BitBtn3 = ui::makeButton(this, "BitBtn3", "&Reset All");
    Button1 = ui::makeButton(this, "Button1", "Copy To &All");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "&OK");
    BitBtn2 = makeCancelButton("BitBtn2", "&Cancel");
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    // Keeps Qt from choosing OK as the automatic default button, so that Enter, which also ends a
    // cell edit, is not taken as a press of OK.
    BitBtn1->setAutoDefault(false);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);

    // The order matters: ShowLayout sets the row and column counts, and BitBtn3Click then fills
    // the cells that exist.
    ShowLayout();
    BitBtn3Click();
    // One default 60-pixel column per size, one more for the row headers and 60 for margins, but
    // at least 560: 5 sizes give 420 and so 560, while 10 sizes give 720.
    resize(std::max(560, 60 * (int(m_layout.sizes.size()) + 1) + 60), 360);
}

QString TdlgAttrSizeInput2::picture() const
{
    return Mode == "PKG" ? QTY_PICTURE : AMT_PICTURE;
}

// Loading, resetting and editing all format through here, so equal values give equal texts; the
// comparison in CellEdited depends on that.
QString TdlgAttrSizeInput2::format(double value) const
{
    return db::formatFloat(picture(), value);
}

void TdlgAttrSizeInput2::ShowLayout()
{
    StringGrid1->setRowCount(int(m_layout.attributes.size()));
    StringGrid1->setColumnCount(int(m_layout.sizes.size()));
    StringGrid1->setVerticalHeaderLabels(m_layout.attributes);
    StringGrid1->setHorizontalHeaderLabels(m_layout.sizes);
    m_shadow.assign(size_t(m_layout.attributes.size()), std::vector<QString>(size_t(m_layout.sizes.size())));
}

// A position without an item gives an empty string, which Button1Click takes as nothing to copy.
QString TdlgAttrSizeInput2::cell(int r, int c) const
{
    const QTableWidgetItem *item = StringGrid1->item(r - 1, c - 1);
    return item ? item->text() : QString();
}

// Creates the item on first use; the table then owns it. Text should be changed through here,
// because the edit flag is worked out again from each new text.
void TdlgAttrSizeInput2::setCell(int r, int c, const QString &text)
{
    QTableWidgetItem *item = StringGrid1->item(r - 1, c - 1);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGrid1->setItem(r - 1, c - 1, item);
    }
    item->setText(text);
    // "Nil" cells can be selected but not edited
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (text != NilCell)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
}

void TdlgAttrSizeInput2::fitColumns()
{
    // every cell readable, the " >>" mark included; never below the default width
    StringGrid1->resizeColumnsToContents();
    for (int c = 0; c < StringGrid1->columnCount(); ++c)
        StringGrid1->setColumnWidth(c, std::max(60, StringGrid1->columnWidth(c) + 6));
}

// Resets the texts and leaves m_shadow alone, so a later edit in offer mode is still compared with
// the prices last loaded.
void TdlgAttrSizeInput2::BitBtn3Click()
{
    for (int c = 1; c <= m_layout.sizes.size(); ++c)
        for (int r = 1; r <= m_layout.attributes.size(); ++r)
            setCell(r, c, format(0));
    fitColumns();
    const bool package = Mode == "PKG";
    // The two labels have no member of their own and are looked up by the object names given in
    // the constructor; a rename must be made in both places.
    for (QWidget *w : std::initializer_list<QWidget *>{wwDBLookupCombo1, SpinEdit1, findChild<QLabel *>("Label2"),
                                                      findChild<QLabel *>("Label3")})
        w->setVisible(!package);
    ProgressBar1->hide();
    // in offer mode the grid waits for a price level
    StringGrid1->setVisible(package || !wwDBLookupCombo1->currentData().toString().isEmpty());
    // While the constructor runs, the dialog is not yet shown and isVisible() is false, so focus
    // moves only on a later reset.
    if (StringGrid1->isVisible())
        StringGrid1->setFocus();
}

QString TdlgAttrSizeInput2::childCondition() const
{
    return Mode == "PKG" ? QString() : QStringLiteral(" AND M_CS_ROW >= 0 AND M_CS_COL >= 0");
}

// Children carry the parent's M_PLUCODE, so only the grid position tells them apart. When no row
// matches, the two outputs are left untouched and must not be used.
bool TdlgAttrSizeInput2::locateChild(int r, int c, QString *linkcode, QString *plulinkid) const
{
    const auto found = db::rows(m_app,
                                "SELECT M_LINKCODE, M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? "
                                "AND M_CS_COL = ?" + childCondition(),
                                {ItemCode, r, c});
    if (found.empty())
        return false;
    *linkcode = found.front().value(0).toString();
    *plulinkid = found.front().value(1).toString();
    return true;
}

// Overwrites every cell, so marked edits made for the previous level are dropped. Choosing the
// blank entry returns early and leaves the grid as it was.
void TdlgAttrSizeInput2::wwDBLookupCombo1CloseUp()
{
    const QString level = wwDBLookupCombo1->currentData().toString();
    if (level.isEmpty())
        return;
    const int attributes = int(m_layout.attributes.size()), sizes = int(m_layout.sizes.size());
    ProgressBar1->setMaximum(attributes * sizes);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // every child's single-unit price at the level, read at once
    std::map<std::pair<int, int>, double> prices;
    for (const auto &row : db::rows(m_app,
                                    "SELECT s.M_CS_ROW, s.M_CS_COL, p.M_PRICE FROM MAS_STOCK s "
                                    "JOIN MAS_STOCK_PRICE p ON p.M_PLULINKID = s.M_PLULINKID "
                                    "WHERE s.M_PLUCODE = ? AND s.M_CS_ROW > 0 AND s.M_CS_COL > 0 "
                                    "AND p.M_LEVEL = ? AND p.M_QTY = 1 AND p.M_OFQTY = 1",
                                    {ItemCode, level}))
        prices.emplace(std::make_pair(row.value(0).toInt(), row.value(1).toInt()), row.value(2).toDouble());
    for (int c = 1; c <= sizes; ++c)
        for (int r = 1; r <= attributes; ++r) {
            ProgressBar1->setValue(ProgressBar1->value() + 1);
            // A child without a single-unit price at this level becomes "Nil", which locks the
            // cell against typing and copying.
            const auto it = prices.find({r, c});
            const QString text = it == prices.end() ? NilCell : format(it->second);
            setCell(r, c, text);
            // The shadow holds the formatted text, not the number, and has no mark; CellEdited
            // compares against exactly this.
            m_shadow[size_t(r - 1)][size_t(c - 1)] = text;
        }
    ProgressBar1->hide();
    fitColumns();
    StringGrid1->show();
    StringGrid1->setFocus();
}

// The new text replaces the old one, mark included. If the loaded text is "12.50", typing 11 gives
// "11.00 >>", and typing 12.5 afterwards gives "12.50" again, unmarked, so writeOffer passes over
// it.
void TdlgAttrSizeInput2::CellEdited(int r, int c, double value)
{
    if (cell(r, c) == NilCell)
        return;
    QString text = format(value);
    if (Mode != "PKG" && text != m_shadow[size_t(r - 1)][size_t(c - 1)])
        text += ChangedSuffix;
    setCell(r, c, text);
    fitColumns();
}

// The text is copied together with its mark, so copies of a changed price also count as changed
// when writeOffer looks for marks. "Nil" is neither copied nor overwritten.
void TdlgAttrSizeInput2::Button1Click()
{
    const QString text = cell(InputGridRow, InputGridCol);
    if (text.isEmpty() || text == NilCell)
        return;
    for (int c = 1; c <= m_layout.sizes.size(); ++c)
        for (int r = 1; r <= m_layout.attributes.size(); ++r)
            if (cell(r, c) != NilCell)
                setCell(r, c, text);
    fitColumns();
}

void TdlgAttrSizeInput2::reportMissing(int r, int c) const
{
    ui::Dialogs::instance().message("Sku Code Not Found !\r\nAttribute : " + m_layout.attributes.value(r - 1) +
                                        "\r\n" + "Size : " + m_layout.sizes.value(c - 1),
                                    ui::MsgType::Error, ui::Ok);
}

// A writer that returns false keeps the dialog open with its cells intact. `written` runs before
// accept(), so the caller's lists are refreshed while the dialog still exists.
bool TdlgAttrSizeInput2::BitBtn1Click()
{
    const bool done = Mode == "PKG" ? writePackage() : writeOffer();
    if (!done)
        return false;
    if (written)
        written();
    accept();
    return true;
}

bool TdlgAttrSizeInput2::writeOffer()
{
    const QString level = wwDBLookupCombo1->currentData().toString();
    if (level.isEmpty()) {
        ui::Dialogs::instance().message(NoPriceLevelMessage, ui::MsgType::Error, ui::Ok);
        return false;
    }
    Label1->setText("... Writing ...");
    Label1->show();
    std::vector<PwpLine> lines;
    QStringList logged;
    for (int c = 1; c <= m_layout.sizes.size(); ++c)
        for (int r = 1; r <= m_layout.attributes.size(); ++r) {
            const QString text = cell(r, c);
            // The mark alone decides: a cell still showing its loaded price adds no line, whatever
            // its value.
            if (!hasSuffix(text))
                continue;
            QString linkcode, plulinkid;
            if (!locateChild(r, c, &linkcode, &plulinkid)) {
                reportMissing(r, c);
                // A position without a child is reported and left out; the remaining cells are
                // still collected.
                continue;
            }
            lines.push_back({linkcode, plulinkid, AttrSizeCellValue(text)});
            logged << ItemCode + " " + m_layout.attributes.value(r - 1) + " " + m_layout.sizes.value(c - 1);
        }
    ReplaceOfferLines(m_app, offerCode, ItemCode, level, SpinEdit1->value(), lines);
    // Logging waits until the lines have been stored, so an error in ReplaceOfferLines leaves no
    // entries for lines that were not written.
    for (const QString &text : logged)
        TryWriteActivityLog("#3  ", user, logCaption, "Post", AppPath, text);
    Label1->hide();
    Label1->clear();
    return true;
}

bool TdlgAttrSizeInput2::writePackage()
{
    Label1->setText("... Writing ...");
    Label1->show();
    std::vector<AttrSizeLine> lines;
    for (int c = 1; c <= m_layout.sizes.size(); ++c)
        for (int r = 1; r <= m_layout.attributes.size(); ++r) {
            const double qty = AttrSizeCellValue(cell(r, c));
            // Zero, which also stands for unreadable text, adds no line. As the earlier rows are
            // replaced as a whole, setting a child to 0 is how it is taken out of the package.
            if (!(qty > 0))
                continue;
            QString linkcode, plulinkid;
            if (!locateChild(r, c, &linkcode, &plulinkid)) {
                reportMissing(r, c);
                continue;
            }
            lines.push_back({linkcode, plulinkid, qty});
        }
    // `package` is used only by the direct replacement; with rules set, they receive just the item
    // code and the lines.
    if (packageRules)
        packageRules->WriteGridComponents(ItemCode, lines);
    else
        ReplacePackageComponents(m_app, package, ItemCode, lines);
    Label1->hide();
    Label1->clear();
    return true;
}

// ---- the hooks ---------------------------------------------------------------------------

void ShowAttrSizeForPackage(db::Database app, const ItemKey &package, const QString &itemCode, QWidget *parent,
                            std::function<void()> written)
{
    // The constructor does not read the package or the callback, so both can be set afterwards,
    // but before the user can press OK.
    auto *dlg = new TdlgAttrSizeInput2(app, "PKG", itemCode, parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->package = package;
    dlg->written = std::move(written);
    dlg->show();
}

void ShowAttrSizeForPackage(PackageRules &rules, db::Database app, const ItemKey &package, const QString &itemCode,
                            QWidget *parent, std::function<void()> written)
{
    auto *dlg = new TdlgAttrSizeInput2(app, "PKG", itemCode, parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->package = package;
    // Only a pointer is kept, and the dialog is not modal, so the rules object has to outlive it.
    dlg->packageRules = &rules;
    dlg->written = std::move(written);
    dlg->show();
}

void ShowAttrSizeForOffer(PwpRules &rules, const QString &itemCode, QWidget *parent)
{
    auto *dlg = new TdlgAttrSizeInput2(rules.tblPAmt->connection(), "PWPAMT", itemCode, parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The offer code is taken when the dialog opens; moving tblPAmt to another record meanwhile
    // does not change which offer is written.
    dlg->offerCode = rules.tblPAmt->fieldByName("M_CODE").asString();
    dlg->user = rules.user;
    dlg->logCaption = rules.caption;
    // The callback holds `rules` by reference and runs on OK, so the rules must still exist then.
    dlg->written = [&rules] { rules.tblPAmtStk->refresh(); };
    dlg->show();
}
