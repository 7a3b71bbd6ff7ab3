/*
 * Lets the user create, view and edit the children of one parent item as a matrix of attributes by
 * sizes, with their prices below. TfrmStock_CS reads the parent through ColourSizeMatrix, puts its
 * access rights on the data module's child and price tables, and builds the Setup, Matrix and
 * Linear pages. BitBtn26Click fills CSMatrixModel with one chosen field for the whole matrix. An
 * edit runs from MatrixDelegate through the model's write callback to WriteCell, which writes the
 * child and reads the cell back. The layout must be set before the cells are filled, and the
 * destructor has to detach the views from tables that outlive the window.
 */
#include "shell/NumberBounds.h"
#include "items/frm_Stock_CS.h"
#include "platform/numbers/Numbers.h"

#include "items/ItemCommands.h"

#include "items/ChildRules.h"
#include "items/ColourSize.h"
#include "items/ItemSwitches.h"
#include "items/dlg_AttrSizeInput2.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "items/frm_Stock_PWP.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Turns null by itself when the window is deleted on closing, which is how ShowStockColourSize
// knows that it must build a new one.
QPointer<TfrmStock_CS> frmStock_CS;

const QColor Purple(128, 0, 128), Fuchsia(255, 0, 255), GreyText(85, 85, 85), Light3D(227, 227, 227);

// Only T, after trimming, is Yes; a null, a blank or any other value reads as No.
QString yesNo(const QVariant &flag)
{
    return flag.toString().trimmed() == "T" ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The matrix cell editors: a number box per picture, a Yes/No list, a text box.
class MatrixDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps the model because the kind of editor depends on the choice shown at that
    // moment, not on the cell. One delegate therefore serves all the choices.
    explicit MatrixDelegate(CSMatrixModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const MatrixChoice &choice = MatrixChoices().at(size_t(m_model->choice()));
        if (choice.kind == MatrixChoice::YesNo) {
            auto *box = new QComboBox(parent);
            box->setObjectName("cbYesNo");
            box->addItems({"Yes", "No"});
            // closing the list is the end of the edit
            connect(box, &QComboBox::activated, box, [this, box] {
                // createEditor is const while the two signals are not, hence the cast. Commit must
                // come before close, because closing the editor destroys the box that holds the
                // value.
                auto *self = const_cast<MatrixDelegate *>(this);
                emit self->commitData(box);
                emit self->closeEditor(box);
            });
            // The view places the editor only after this method has returned. The zero timer waits
            // for that, so the list opens at the cell; with the box as context nothing runs if the
            // editor is gone by then.
            QTimer::singleShot(0, box, [box] { box->showPopup(); });
            return box;
        }
        auto *edit = new QLineEdit(parent);
        edit->setAlignment(choice.kind == MatrixChoice::Text ? Qt::AlignLeft : Qt::AlignRight);
        switch (choice.kind) {
        case MatrixChoice::Cost:
            edit->setObjectName("CedtCellAmt");
            // The validator only guides the typing. The range that counts is tested in
            // setModelData when the editor is left.
            edit->setValidator(number(edit, CosDecimals));
            break;
        case MatrixChoice::Qty:
            edit->setObjectName("CedtCellQty");
            edit->setValidator(number(edit, QtyDecimals));
            break;
        case MatrixChoice::Rate:
            edit->setObjectName("CedtCellRat");
            edit->setValidator(number(edit, RatDecimals));
            break;
        case MatrixChoice::Whole:
            edit->setObjectName("CedtCellPoint");
            // Whole numbers use the integer validator, and nine digits still fit a 32-bit int.
            edit->setValidator(new QIntValidator(-999999999, 999999999, edit));
            break;
        default:
            edit->setObjectName("edtCell");
            edit->setMaxLength(40);
            break;
        }
        return edit;
    }
    // Loads the cell text as it is displayed. Figures lose their thousands commas first, so
    // 1,250.00 becomes 1250.00. In the list anything but Yes selects No.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentIndex(text == "Yes" ? 0 : 1);
            return;
        }
        auto *edit = static_cast<QLineEdit *>(editor);
        const MatrixChoice &choice = MatrixChoices().at(size_t(m_model->choice()));
        edit->setText(choice.kind == MatrixChoice::Text ? text : QString(text).remove(','));
        edit->selectAll();
    }
    // Hands the edited value to the model's setData, which leads to WriteCell. The list gives the
    // stored letters T and F, text goes as typed, and figures go as a double only after they have
    // passed parsing and the range check.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, box->currentIndex() == 0 ? "T" : "F", Qt::EditRole);
            return;
        }
        const MatrixChoice &choice = MatrixChoices().at(size_t(m_model->choice()));
        const QString text = static_cast<QLineEdit *>(editor)->text();
        if (choice.kind == MatrixChoice::Text)
            model->setData(index, text, Qt::EditRole);
        else
        {
            // a figure through the one conversion; a refused one leaves the cell as it was
            const QString typed = text.trimmed().isEmpty() ? QStringLiteral("0") : text;
            const numbers::Allowed allowed = choice.kind == MatrixChoice::Cost   ? bounds::Cost()
                                             : choice.kind == MatrixChoice::Qty  ? bounds::Quantity()
                                             : choice.kind == MatrixChoice::Rate ? bounds::Percent()
                                             : choice.kind == MatrixChoice::Whole
                                                 ? numbers::Allowed{0, 0, numbers::LargestQuantity}
                                                 : bounds::Price();
            const std::optional<double> value = numbers::parse(typed);
            // The range is checked only if parsing gave a value; text that is no number gets its
            // own fault. Both cases then reach the same refusal message, which names the choice's
            // caption.
            const numbers::Fault fault = value ? numbers::check(*value, allowed) : numbers::Fault::NotANumber;
            if (fault != numbers::Fault::None)
                ui::showError(numbers::refusal(fault, typed, choice.caption, allowed));
            else
                model->setData(index, *value, Qt::EditRole);
        }
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Leaves a rim of one pixel around the editor, so that the cell's edges stay visible.
        editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
    }

private:
    // The validator belongs to the editor passed as parent and is deleted with it.
    static QValidator *number(QObject *parent, int decimals)
    {
        return ui::numberValidator(parent, -999999999, 999999999, decimals);
    }
    CSMatrixModel *m_model;
};

// Keeps the first columns of a grid in view while the others scroll: a second
// view of the same rows, laid over the grid's left edge, sharing its
// selection, editors and vertical scrolling.
class FrozenColumns : public QObject {
public:
    // Copies the grid's model, delegates, triggers and styles as they are now, so it must be made
    // after the grid is fully set up; a delegate set on the grid later would not reach the
    // overlay. It is a child of the grid and goes with it.
    explicit FrozenColumns(QTableView *grid) : QObject(grid), m_grid(grid)
    {
        setObjectName("frozenColumns");
        m_view = new QTableView(grid);
        m_view->setObjectName(grid->objectName() + "Frozen");
        m_view->setModel(grid->model());
        // Must follow setModel, which gives the view a selection model of its own. Sharing the
        // grid's one keeps current cell and selection the same in both views.
        m_view->setSelectionModel(grid->selectionModel());
        m_view->setItemDelegate(grid->itemDelegate());
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (QAbstractItemDelegate *d = grid->itemDelegateForColumn(c))
                m_view->setItemDelegateForColumn(c, d);
        m_view->setEditTriggers(grid->editTriggers());
        m_view->setSelectionBehavior(grid->selectionBehavior());
        m_view->setAlternatingRowColors(grid->alternatingRowColors());
        m_view->setStyleSheet(grid->styleSheet());
        m_view->horizontalHeader()->setStyleSheet(grid->horizontalHeader()->styleSheet());
        m_view->verticalHeader()->hide();
        m_view->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setFrameShape(QFrame::NoFrame);
        // The two scroll bars drive each other. This does not loop, because a scroll bar reports a
        // change only when its value really differs.
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { place(); });
        // The viewport is watched because the overlay's height follows it.
        grid->viewport()->installEventFilter(this);
        m_view->hide();
    }
    // Shows the first count columns in the overlay and hides the rest: 2 keeps columns 0 and 1.
    // Zero hides the overlay, and the grid looks as it did before.
    void setCount(int count)
    {
        m_count = count;
        for (int c = 0; c < m_grid->model()->columnCount(); ++c)
            m_view->setColumnHidden(c, c >= count);
        m_view->setVisible(count > 0);
        place();
    }

protected:
    // Only observes. The base class returns false, so the grid still gets its resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        if (m_count <= 0)
            return;
        int width = 0;
        // The second test is needed because a user may lock more columns than the grid has.
        for (int c = 0; c < m_count && c < m_grid->model()->columnCount(); ++c) {
            m_view->setColumnWidth(c, m_grid->columnWidth(c));
            width += m_grid->columnWidth(c);
        }
        // The overlay starts right of the row header and covers the column header as well as the
        // rows. With columns of 80 and 120 pixels it is 200 wide.
        m_view->setGeometry(m_grid->verticalHeader()->width() + m_grid->frameWidth(), m_grid->frameWidth(), width,
                            m_grid->viewport()->height() + m_grid->horizontalHeader()->height());
        // The vertical position is copied again at the end, since the change of size can alter the
        // overlay's scroll range.
        m_view->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    }

    QTableView *m_grid;
    QTableView *m_view = nullptr;
    int m_count = 0;
};
} // namespace

// ---- choices -----------------------------------------------------------------------------

const std::vector<MatrixChoice> &MatrixChoices()
{
    using K = MatrixChoice;
    // The position in this table is the number of the radio button and the choice number of the
    // model, so the order matters. CSMatrixModel::flags counts on the two entries without a field
    // being 0 and 1. The last two columns name the setup switch that disables a choice and the
    // message shown then.
    static const std::vector<MatrixChoice> choices{
        {"Attr && Size", "", K::Names, "", ""},
        {"Coordinate", "", K::Coordinate, "", ""},
        {"Unit Cost", "M_UNITCOST", K::Cost, "", ""},
        {"Order Cost", "M_ORDERCOST", K::Cost, "", ""},
        {"Barcode", "M_BARCODE", K::Text, "", ""},
        {"ALU", "M_ALU", K::Text, "", ""},
        {"Reorder Level", "M_ORDQTY", K::Qty, "DISABLE_REORDER_LEVEL", "Reorder Level Was Disable !"},
        {"Normal Order", "M_NORMLEVEL", K::Qty, "DISABLE_NORMAL_ORDER", "Normal Order Was Disable !"},
        {"Min Level", "M_MINLEVEL", K::Qty, "DISABLE_MIN_LEVEL", "Min Level Was Disable !"},
        {"Max Level", "M_MAXLEVEL", K::Qty, "DISABLE_MAX_LEVEL", "Max Level Was Disable !"},
        {"Commission %", "M_COMMISSION", K::Rate, "DISABLE_COMMISSION", "Commission % Was Disable !"},
        {"# Receipt Print", "M_NO_RECEIPT", K::Whole, "DISABLE_RCPT_PRINT", "# Receipt Print Was Disable !"},
        {"Qty Per Receipt", "M_QTY_PER_RCPT", K::Whole, "DISABLE_QTY_PER_RCPT", "Qty Per Receipt Was Disable !"},
        {"Discountable", "M_DISCOUNT", K::YesNo, "", ""},
        {"Active", "M_ACTIVE", K::YesNo, "", ""},
        {"Prompt SP", "M_SALESPERSON", K::YesNo, "", ""},
        {"Below Cost", "M_BELOWCOST", K::YesNo, "", ""},
        {"Point Given", "M_POINT_COLLECT", K::Whole, "DISABLE_POINT_GIVEN", "Point Given Was Disable !"},
        {"Point Redeem", "M_POINT", K::Whole, "DISABLE_POINT_REDEEM", "Point Redeem Was Disable !"},
    };
    return choices;
}

// Gives the text in which a stored value is shown. A null field reads as zero in the number kinds
// and as No in the flags. Names and coordinates are not made here; BitBtn26Click builds them
// itself.
QString MatrixCellText(const MatrixChoice &choice, const QVariant &value)
{
    switch (choice.kind) {
    case MatrixChoice::Cost:
        return db::formatFloat(COS_PICTURE, value.toDouble());
    case MatrixChoice::Qty:
        return db::formatFloat(QTY_PICTURE, value.toDouble());
    case MatrixChoice::Rate:
        return db::formatFloat(RAT_PICTURE, value.toDouble());
    case MatrixChoice::Whole:
        return db::formatFloat("0", value.toDouble());
    case MatrixChoice::YesNo:
        return yesNo(value);
    default:
        return value.toString().trimmed();
    }
}

// ---- colours -----------------------------------------------------------------------------

ColourCellDelegate::ColourCellDelegate(QColor text, QColor background, QObject *parent, QColor oddBackground)
    : QStyledItemDelegate(parent), m_text(text), m_background(background), m_odd(oddBackground)
{
}

void ColourCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the option first, otherwise it would overwrite the colours set
    // below.
    QStyledItemDelegate::initStyleOption(option, index);
    // A selected cell keeps the usual highlight, so the selection stays visible on the coloured
    // background.
    if (option->state & QStyle::State_Selected)
        return;
    option->palette.setColor(QPalette::Text, m_text);
    // Rows count from 0, so the second, fourth and so on get the odd colour. Without a valid odd
    // colour all rows share the plain background.
    option->backgroundBrush = (m_odd.isValid() && index.row() % 2 == 1) ? m_odd : m_background;
}

// ---- the matrix model --------------------------------------------------------------------

void CSMatrixModel::setLayout(const QStringList &attributes, const QStringList &sizes)
{
    // Sizes the text store to one entry per cell, all blank: 3 attributes by 4 sizes give 12. The
    // choice is not changed, but the cells must be filled again with setTexts.
    beginResetModel();
    m_attributes = attributes;
    m_sizes = sizes;
    m_texts.assign(size_t(attributes.size() * sizes.size()), QString());
    endResetModel();
}

void CSMatrixModel::setTexts(std::vector<QString> texts)
{
    m_texts = std::move(texts);
    // Forces the list to the size of the layout: missing entries become empty and surplus ones are
    // cut.
    m_texts.resize(size_t(m_attributes.size() * m_sizes.size()));
    // An empty matrix has no first or last cell to report, so no change is announced for it.
    if (rowCount() && columnCount())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Rows and columns count from 1 here, and the store runs down each column in turn. With 3
// attributes, row 2 of column 3 is entry 2 * 3 + 1 = 7. A number below 1 or an entry past the end
// of the store gives an empty text.
QString CSMatrixModel::text(int r, int c) const
{
    const size_t i = size_t((c - 1) * m_attributes.size() + (r - 1));
    return r >= 1 && c >= 1 && i < m_texts.size() ? m_texts[i] : QString();
}

// Unlike text this has no range check, so the cell must lie within the layout. Only that one cell
// is announced as changed.
void CSMatrixModel::setText(int r, int c, const QString &text)
{
    m_texts[size_t((c - 1) * m_attributes.size() + (r - 1))] = text;
    emit dataChanged(index(r - 1, c - 1), index(r - 1, c - 1));
}

// Announces nothing to the views; BitBtn26Click calls setTexts right after it, which redraws the
// cells.
void CSMatrixModel::setEditable(bool editable)
{
    m_editable = editable;
}

int CSMatrixModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : int(m_attributes.size());
}

int CSMatrixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sizes.size());
}

QVariant CSMatrixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString t = text(index.row() + 1, index.column() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and editing share one text; the delegate takes out the commas itself when it
        // loads the editor.
        return t;
    case Qt::TextAlignmentRole: {
        // The alignment depends on the choice as a whole, so BitBtn26Click sets the new choice
        // before the new texts.
        const auto kind = MatrixChoices().at(size_t(m_choice)).kind;
        const bool number = kind == MatrixChoice::Cost || kind == MatrixChoice::Qty || kind == MatrixChoice::Rate ||
                            kind == MatrixChoice::Whole;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        return t == NilCell ? QVariant(QColor(Qt::gray)) : QVariant();
    default:
        return {};
    }
}

QVariant CSMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // QStringList::value gives an empty text for a section past the end instead of failing.
    return orientation == Qt::Horizontal ? m_sizes.value(section) : m_attributes.value(section);
}

Qt::ItemFlags CSMatrixModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // a child that does not exist can be neither selected nor edited
    if (text(index.row() + 1, index.column() + 1) == NilCell)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Choices 0 and 1 are the names and the coordinates, which are built from the layout and have
    // no field to write to.
    if (m_editable && m_choice >= 2)
        f |= Qt::ItemIsEditable;
    return f;
}

// Turns the index into row and column counted from 1 and passes the value on. It does not store
// anything itself: the callback is expected to put the new text in with setText. Without a
// callback the model is read only.
bool CSMatrixModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !write)
        return false;
    return write(index.row() + 1, index.column() + 1, value);
}

// ---- the window --------------------------------------------------------------------------

TfrmStock_CS::TfrmStock_CS(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    // The steps below depend on their order: the parent is read before its code is used as a
    // parameter, the refusals are on the tables before they open, and the tables are open before
    // the pages that show them are built.
    setObjectName("frmStock_CS");
    setWindowTitle("Stock - Attribute & Size");
    {
        // The block limits the life of the setup file object to the reading of the switches. A
        // switch is on only for T, in either case and with blanks ignored; an absent key counts as
        // F.
        const ini::IniFile setup(SetupIni());
        m_display = ReadDisplaySwitches(setup);
        // The keys come from the table of choices, so a new choice with a switch is read without a
        // change here.
        for (const MatrixChoice &c : MatrixChoices())
            if (!c.disabledBy.isEmpty())
                m_display[c.disabledBy] = setup.readString("GENERAL", c.disabledBy, "F").trimmed().toUpper() == "T";
        for (const char *key : {"DISABLE_QTY", "DISABLE_PROFIT", "DISABLE_DATE_OFFER", "DISABLE_TIME_OFFER"})
            m_display[key] = setup.readString("GENERAL", key, "F").trimmed().toUpper() == "T";
    }
    m_canChange = UserHasAccess("CHGMAS");
    const bool canPrice = UserHasAccess("CHGPRI");

    m_matrix = std::make_unique<ColourSizeMatrix>(dm);
    m_matrix->caption = windowTitle();
    ColourSizeWindowCaption = windowTitle();
    ReadParentFields();
    tblStock3 = dm.tblStock3;
    tblStockPrice3 = dm.tblStockPrice3;
    // rights: a refusal comes before the rules bound already, for as long as
    // this window is open
    m_refuseChildren = std::make_shared<bool>(!m_canChange);
    m_refusePrices = std::make_shared<bool>(!canPrice);
    const auto refuse = [](std::function<void(db::Dataset &)> &event, std::shared_ptr<bool> refused) {
        // Each handler keeps the one it replaces and calls it after its own test. When the right
        // is missing, the abort stops the action before the earlier rule is reached.
        event = [old = event, refused](db::Dataset &d) {
            if (*refused)
                throw db::Abort();
            if (old)
                old(d);
        };
    };
    refuse(tblStock3->beforeEdit, m_refuseChildren);
    refuse(tblStock3->beforeDelete, m_refuseChildren);
    for (auto *event : {&tblStockPrice3->beforeInsert, &tblStockPrice3->beforeEdit, &tblStockPrice3->beforeDelete})
        refuse(*event, m_refusePrices);
    // The field is added only while the table is closed and does not have it yet, because the
    // table belongs to the data module and keeps the field from one opening of the window to the
    // next.
    if (!tblStockPrice3->active() && !tblStockPrice3->findField("LK_LEVEL_DESC"))
        tblStockPrice3->addLookupField("LK_LEVEL_DESC", QMetaType::QString, dm.tblPriceLevel, "M_LEVEL", "M_CODE",
                                       "M_DESC");
    tblColorSize = new db::Query(dm.CoStockDB, "SELECT * FROM MAS_COLORSIZE ORDER BY M_CODE", this);
    tblColorSize->setObjectName("tblColorSize");
    tblStockCS = new db::Query(dm.CoStockDB, "SELECT * FROM MAS_STOCK_CS WHERE M_PLUCODE = :CODE", this);
    tblStockCS->setObjectName("tblStockCS");
    // ParentCode was filled by ReadParentFields above; the query needs it before it is opened.
    tblStockCS->paramByName("CODE").setValue(ParentCode);
    tblColorSize->open();
    tblStockCS->open();
    m_matrix->OpenChildren();
    for (const char *f : {"M_PRICE", "M_PROFIT", "M_DISCAMT", "M_DISCPRICE"})
        tblStockPrice3->fieldByName(f).setDisplayFormat(AMT_PICTURE);
    for (const char *f : {"M_MARKUP", "M_MARKDOWN", "M_DISCPERC"})
        tblStockPrice3->fieldByName(f).setDisplayFormat(RAT_PICTURE);
    for (const char *f : {"M_DATEFROM", "M_DATETO"})
        tblStockPrice3->fieldByName(f).setDisplayFormat("dd/mm/yyyy");
    for (const char *f : {"M_TIMEFROM", "M_TIMETO"})
        tblStockPrice3->fieldByName(f).setDisplayFormat("hh:nn");
    for (const char *f : {"M_UNITCOST", "M_ORDERCOST"})
        tblStock3->fieldByName(f).setDisplayFormat(COS_PICTURE);

    auto *main = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Splitter1");
    TabControl1 = ui::make<QTabWidget>(split, "TabControl1");
    auto *setupPage = new QWidget;
    auto *matrixPage = new QWidget;
    auto *linearPage = new QWidget;
    TabControl1->addTab(setupPage, "Setup");
    TabControl1->addTab(matrixPage, "Matrix");
    TabControl1->addTab(linearPage, "Linear");
    buildSetup(setupPage);
    buildMatrix(matrixPage);
    buildLinear(linearPage);
    split->addWidget(TabControl1);
    pnlPrice = new QWidget(split);
    pnlPrice->setObjectName("pnlPrice");
    buildPrices(pnlPrice);
    split->addWidget(pnlPrice);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    main->addWidget(split, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Close");
    connect(BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
    bottom->addWidget(BitBtn1);
    main->addLayout(bottom);
    // The matrix is filled afresh each time its page comes to the front, so that changes made to
    // the children on the Linear page show up in it. Page 1 is the Matrix page.
    connect(TabControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            BitBtn26Click();
    });
    BitBtn17->setEnabled(m_canChange);
    unsavedRecords().watch(*tblStock3, ui::OnClose::Ask);
    unsavedRecords().watch(*tblStockPrice3, ui::OnClose::Ask);
    resize(1100, 700);
}

TfrmStock_CS::~TfrmStock_CS()
{
    // The child widgets live on until the base destructor runs, after this body. They are cut off
    // from their tables first, so that none of them reads a table while it is being closed.
    for (QTableView *g : {wwDBGrid4, wwDBGrid5, wwDBGrid1, dbgStockPrice3})
        g->setModel(nullptr);
    wwDBNavigator10->setDataSource(nullptr);
    wwDBNavigator12->setDataSource(nullptr);
    *m_refuseChildren = false;
    *m_refusePrices = false;
    ColourSizeWindowCaption.clear();
    // Guarded because an exception must not leave a destructor.
    ui::RunGuarded([this] { m_matrix->CloseChildren(); });
    tblStockCS->close();
    tblColorSize->close();
}

// A key that was not read from the setup file counts as off.
bool TfrmStock_CS::switchOn(const QString &key) const
{
    return m_display.value(key, false);
}

// Takes a fresh copy of the parent's fields. It is called again after the children have been
// created or a line added, since both can change the parent. ParentCS is trimmed because showFaces
// tests it for being empty.
void TfrmStock_CS::ReadParentFields()
{
    const coloursize::ParentSnapshot &parent = m_matrix->ReadParentFields();
    ParentCode = parent.text("M_PLUCODE");
    ParentLink = parent.text("M_LINKCODE");
    ParentCS = parent.text("M_CS").trimmed();
}

// Builds two panels side by side, one to choose a master and create children, the other to show
// the layout of an item that has them. showFaces makes just one of them visible.
void TfrmStock_CS::buildSetup(QWidget *page)
{
    auto *h = new QHBoxLayout(page);
    Panel12 = new QWidget(page);
    Panel12->setObjectName("Panel12");
    auto *g = new QGridLayout(Panel12);
    wwDBGrid4 = ui::makeDataGrid(Panel12, "wwDBGrid4", *tblColorSize,
                                 {ui::column("M_CODE", "Code", 8), ui::column("M_DESC", "Description", 22)});
    wwDBGrid4->setItemDelegate(new ColourCellDelegate(Qt::white, Purple, wwDBGrid4, Fuchsia));
    g->addWidget(wwDBGrid4, 0, 0, 3, 1);
    g->addWidget(ui::makeLabel(Panel12, "Label1", "Attribute > 999 X 10 Char's"), 0, 1);
    g->addWidget(ui::makeLabel(Panel12, "Label2", "Size > 999 X 10 Char's"), 0, 2);
    mmRow = ui::make<QPlainTextEdit>(Panel12, "mmRow");
    mmColumn = ui::make<QPlainTextEdit>(Panel12, "mmColumn");
    g->addWidget(mmRow, 1, 1);
    g->addWidget(mmColumn, 1, 2);
    // The filter tidies the lists when the user leaves them; see eventFilter.
    mmRow->installEventFilter(this);
    mmColumn->installEventFilter(this);
    BitBtn17 = ui::makeButton(Panel12, "BitBtn17", "Create");
    BitBtn17->setToolTip("Create Colour && Size");
    connect(BitBtn17, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn17Click(); }); });
    g->addWidget(BitBtn17, 2, 1, Qt::AlignLeft);
    Gauge1 = ui::make<QProgressBar>(Panel12, "Gauge1");
    Gauge1->setValue(0);
    g->addWidget(Gauge1, 2, 2);
    // Copies the lists of the current master into the two editable boxes. It runs on each data
    // change of the master table, so moving to another master replaces what was typed. A closed or
    // empty table leaves the boxes as they are.
    const auto masterMoved = [this](db::Dataset &d, db::Field *) {
        if (!d.active() || d.isEmpty())
            return;
        mmRow->setPlainText(d["M_ROW"].asString());
        mmColumn->setPlainText(d["M_COLUMN"].asString());
    };
    tblColorSize->onDataChange = masterMoved;
    masterMoved(*tblColorSize, nullptr);   // the first master is current already
    h->addWidget(Panel12);

    Panel18 = new QWidget(page);
    Panel18->setObjectName("Panel18");
    auto *g2 = new QGridLayout(Panel18);
    wwDBGrid5 = ui::makeDataGrid(Panel18, "wwDBGrid5", *tblStockCS,
                                 {ui::column("M_CS", "Code", 8), ui::column("M_DESC", "Description", 22)});
    wwDBGrid5->setItemDelegate(new ColourCellDelegate(Qt::white, Purple, wwDBGrid5, Fuchsia));
    g2->addWidget(wwDBGrid5, 0, 0, 2, 1);
    g2->addWidget(ui::makeLabel(Panel18, "Label3", "Attribute"), 0, 1);
    g2->addWidget(ui::makeLabel(Panel18, "Label4", "Size"), 0, 2);
    mmRowLayout = ui::make<QPlainTextEdit>(Panel18, "mmRowLayout");
    mmColLayout = ui::make<QPlainTextEdit>(Panel18, "mmColLayout");
    // The layout of an existing matrix grows only through New Attribute and New Size on the Matrix
    // page, so these boxes cannot be typed in.
    mmRowLayout->setReadOnly(true);
    mmColLayout->setReadOnly(true);
    g2->addWidget(mmRowLayout, 1, 1);
    g2->addWidget(mmColLayout, 1, 2);
    h->addWidget(Panel18);
}

// Sets up the grid with its model and delegate, the context menu, the two size sliders and the
// radio buttons for the choices. The cells stay empty until ShowItemLayout and BitBtn26Click have
// run.
void TfrmStock_CS::buildMatrix(QWidget *page)
{
    auto *h = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    StringGrid1 = ui::make<QTableView>(page, "StringGrid1");
    matrix = new CSMatrixModel(StringGrid1);
    StringGrid1->setModel(matrix);
    StringGrid1->setItemDelegate(new MatrixDelegate(matrix, StringGrid1));
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    for (QHeaderView *hv : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        // The sliders go down to 1 pixel, which the style's usual minimum could prevent. The Fixed
        // mode stops dragging, so the sliders alone decide the sizes.
        hv->setMinimumSectionSize(1);
        hv->setSectionResizeMode(QHeaderView::Fixed);
    }
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(60);
    matrix->write = [this](int r, int c, const QVariant &v) { return WriteCell(r, c, v); };
    // Connected after setModel, which replaces the selection model. As the current cell moves,
    // StringGrid1SelectCell looks up its child, with positions counted from 1.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    StringGrid1SelectCell(current.column() + 1, current.row() + 1);
            });
    // Enter in the grid opens the editor as a double click does
    StringGrid1->installEventFilter(this);
    PopupMenu1 = new QMenu(StringGrid1);
    QAction *reset = PopupMenu1->addAction("Default Matrix Size");
    reset->setToolTip("Reset Row And Column Size To  Default");
    connect(reset, &QAction::triggered, this, [this] { DefaultMatrixSize1Click(); });
    connect(PopupMenu1->addAction("New Attribute"), &QAction::triggered, this, [this] { pmiAddRowClick(true); });
    connect(PopupMenu1->addAction("New Size"), &QAction::triggered, this, [this] { pmiAddRowClick(false); });
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(p)); });
    left->addWidget(StringGrid1, 1);
    ProgressBar1 = ui::make<QProgressBar>(page, "ProgressBar1");
    ProgressBar1->hide();
    left->addWidget(ProgressBar1);
    auto *bars = new QHBoxLayout;
    const auto bar = [&](const QString &name, int max, int start, const QString &hint) {
        auto *s = ui::make<QSlider>(page, name);
        s->setOrientation(Qt::Horizontal);
        s->setRange(1, max);
        // The start value is set before the signal is connected. Otherwise the first slider would
        // run TrackBar1Change while TrackBar2 does not exist yet.
        s->setValue(start);
        s->setToolTip(hint);
        connect(s, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
        bars->addWidget(ui::makeLabel(page, name + "Label", hint));
        bars->addWidget(s, 1);
        return s;
    };
    // The start values 20 and 60 equal the section sizes set above and those in
    // DefaultMatrixSize1Click; change them together.
    TrackBar1 = bar("TrackBar1", 100, 20, "Adjust Row Size");
    TrackBar2 = bar("TrackBar2", 200, 60, "Adjust Column Size");
    left->addLayout(bars);
    h->addLayout(left, 1);

    RadioGroup1 = new QGroupBox("Matrix", page);
    RadioGroup1->setObjectName("RadioGroup1");
    auto *grid = new QGridLayout(RadioGroup1);
    choices = new QButtonGroup(RadioGroup1);
    // Rounds up to split the buttons over two columns: 19 choices give 10, so 0 to 9 stand in the
    // first column and 10 to 18 in the second.
    const int half = int(MatrixChoices().size() + 1) / 2;
    for (int i = 0; i < int(MatrixChoices().size()); ++i) {
        QString caption = MatrixChoices()[size_t(i)].caption;
        auto *b = new QRadioButton(caption.replace("&&", "&&"), RadioGroup1);
        b->setObjectName(QString("RadioGroup1_%1").arg(i));
        choices->addButton(b, i);
        grid->addWidget(b, i % half, i / half);
    }
    choices->button(0)->setChecked(true);
    // idClicked comes from clicks only. BitBtn26Click can therefore set the former button back
    // with setChecked without being called again.
    connect(choices, &QButtonGroup::idClicked, this, [this] { BitBtn26Click(); });
    h->addWidget(RadioGroup1, 0, Qt::AlignTop);
}

// Lists the same children one per row, edited directly in tblStock3. Columns whose setup switch
// disables them are left out altogether.
void TfrmStock_CS::buildLinear(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    wwDBNavigator10 = new TDBNavigator("wwDBNavigator10", page);
    wwDBNavigator10->setDataSource(tblStock3);
    // Children come from Create or from a new attribute or size. A single row added or removed
    // here would not fit the matrix, so these two buttons are hidden.
    for (TDBNavigator::Button b : {TDBNavigator::Insert, TDBNavigator::Delete})
        wwDBNavigator10->button(b)->hide();
    wwDBNavigator10->setReadOnly(!m_canChange);
    bar->addWidget(wwDBNavigator10);
    std::vector<ui::GridColumn> cols{
        ui::column("M_DESC", "Description", 24), ui::column("M_COLOR", "Attribute", 10, ui::EditorKind::ReadOnly),
        ui::column("M_SIZE", "Size", 10, ui::EditorKind::ReadOnly), ui::column("M_UNITCOST", "Unit Cost", 10),
        ui::column("M_ORDERCOST", "Order Cost", 10)};
    const struct {
        const char *field, *caption, *key;
    } switched[] = {{"M_ORDQTY", "Reorder Level", "DISABLE_REORDER_LEVEL"},
                    {"M_NORMLEVEL", "Normal Order", "DISABLE_NORMAL_ORDER"},
                    {"M_MINLEVEL", "Min Level", "DISABLE_MIN_LEVEL"},
                    {"M_MAXLEVEL", "Max Level", "DISABLE_MAX_LEVEL"},
                    {"M_COMMISSION", "Commission %", "DISABLE_COMMISSION"},
                    {"M_NO_RECEIPT", "# Receipt", "DISABLE_RCPT_PRINT"},
                    {"M_QTY_PER_RCPT", "Qty Per Rcpt", "DISABLE_QTY_PER_RCPT"}};
    for (const auto &s : switched)
        if (!switchOn(s.key))
            cols.push_back(ui::column(s.field, s.caption, 9));
    for (const auto &[field, caption] : std::initializer_list<std::pair<const char *, const char *>>{
             {"M_DISCOUNT", "Discountable"}, {"M_ACTIVE", "Active"}, {"M_SALESPERSON", "Prompt SP"},
             {"M_BELOWCOST", "Below Cost"}})
        cols.push_back(ui::column(field, caption, 6, ui::EditorKind::CheckBox));
    if (!switchOn("DISABLE_POINT_GIVEN"))
        cols.push_back(ui::column("M_POINT_COLLECT", "Point Given", 8));
    if (!switchOn("DISABLE_POINT_REDEEM"))
        cols.push_back(ui::column("M_POINT", "Point Redeem", 8));
    cols.push_back(ui::column("M_BARCODE", "Barcode", 16));
    cols.push_back(ui::column("M_ALU", "ALU", 16));
    wwDBGrid1 = ui::makeDataGrid(page, "wwDBGrid1", *tblStock3, cols, m_canChange);
    // The two grey columns are found by field name, so a different column order needs no change
    // here.
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[size_t(i)].field == "M_COLOR" || cols[size_t(i)].field == "M_SIZE")
            wwDBGrid1->setItemDelegateForColumn(i, new ColourCellDelegate(GreyText, Light3D, wwDBGrid1));
    auto *lockOff = ui::makeButton(page, "BitBtn29", "Un Lock Column");
    auto *lockOn = ui::makeButton(page, "BitBtn4", "Lock Column");
    edtLockStock = ui::make<QLineEdit>(page, "edtLockStock");
    // One digit is enough because LockColumn keeps the count between 0 and 9. The box is read
    // only: the two buttons beside it change the number.
    edtLockStock->setInputMask("9");
    edtLockStock->setText("0");
    edtLockStock->setReadOnly(true);
    edtLockStock->setFixedWidth(28);
    connect(lockOff, &QPushButton::clicked, this, [this] { LockColumn(wwDBGrid1, edtLockStock, -1); });
    connect(lockOn, &QPushButton::clicked, this, [this] { LockColumn(wwDBGrid1, edtLockStock, 1); });
    bar->addWidget(lockOff);
    bar->addWidget(edtLockStock);
    bar->addWidget(lockOn);
    bar->addStretch(1);
    v->addLayout(bar);
    v->addWidget(wwDBGrid1, 1);
}

// Builds the price grid below the pages. The setup switches decide which groups of columns exist,
// and the CHGPRI right decides whether the grid and its navigator can change anything.
void TfrmStock_CS::buildPrices(QWidget *host)
{
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    wwDBNavigator12 = new TDBNavigator("wwDBNavigator12", host);
    wwDBNavigator12->setDataSource(tblStockPrice3);
    wwDBNavigator12->setReadOnly(!UserHasAccess("CHGPRI"));
    bar->addWidget(wwDBNavigator12);
    auto *lockOff = ui::makeButton(host, "BitBtn20", "Un Lock Column");
    auto *lockOn = ui::makeButton(host, "BitBtn19", "Lock Column");
    edtLockPrice = ui::make<QLineEdit>(host, "edtLockPrice");
    edtLockPrice->setInputMask("9");
    edtLockPrice->setText("0");
    edtLockPrice->setReadOnly(true);
    edtLockPrice->setFixedWidth(28);
    bar->addWidget(lockOff);
    bar->addWidget(edtLockPrice);
    bar->addWidget(lockOn);
    bar->addStretch(1);
    v->addLayout(bar);

    ui::GridColumn level = ui::column("M_LEVEL", "Price Level", 8, ui::EditorKind::DropDown);
    for (const auto &row : db::rows(m_dm.CoStockDB, "SELECT M_CODE FROM MAS_PRICELEVEL ORDER BY M_CODE"))
        level.codes << row.value(0).toString().trimmed();
    // The drop-down shows the codes themselves; the description stands in the looked-up column
    // next to it.
    level.words = level.codes;
    std::vector<ui::GridColumn> cols{level, ui::column("LK_LEVEL_DESC", "Description", 16, ui::EditorKind::ReadOnly)};
    const bool noQty = switchOn("DISABLE_QTY"), noProfit = switchOn("DISABLE_PROFIT"),
               noDate = switchOn("DISABLE_DATE_OFFER"), noTime = switchOn("DISABLE_TIME_OFFER");
    if (!noQty) {
        cols.push_back(ui::column("M_QTY", "Quantity", 8));
        cols.push_back(ui::column("M_OFQTY", "Of Quantity", 8));
    }
    cols.push_back(ui::column("M_PRICE", "Selling Price", 11));
    if (!noProfit) {
        cols.push_back(ui::column("M_PROFIT", "Profit Amt", 10));
        cols.push_back(ui::column("M_MARKUP", "Mark Up %", 9));
        cols.push_back(ui::column("M_MARKDOWN", "Mark Dw %", 9));
    }
    // The discount columns serve both kinds of offer, so they go only when date offers and time
    // offers are both off. With just one of them off they stay.
    if (!(noDate && noTime)) {
        cols.push_back(ui::column("M_DISCPERC", "Discount %", 9));
        cols.push_back(ui::column("M_DISCAMT", "Discount Amt", 10));
        cols.push_back(ui::column("M_DISCPRICE", "Discount Price", 11));
    }
    if (!noDate) {
        cols.push_back(ui::column("M_DATEACTIVE", "Date Active", 6, ui::EditorKind::CheckBox));
        cols.push_back(ui::column("M_DATEFROM", "Date From", 11));
        cols.push_back(ui::column("M_DATETO", "Date To", 11));
    }
    if (!noTime) {
        cols.push_back(ui::column("M_TIMEACTIVE", "Time Active", 6, ui::EditorKind::CheckBox));
        cols.push_back(ui::column("M_TIMEFROM", "Time From", 8));
        cols.push_back(ui::column("M_TIMETO", "Time To", 8));
    }
    if (!noQty) {
        ui::GridColumn mix = ui::column("M_MIX_MATCH", "Mix & Match", 16, ui::EditorKind::DropDown);
        // Codes and words are paired by position: R is shown as "Every Required Qty" and N as
        // "None". Both lists must keep the same length and order.
        mix.codes = QStringList{"R", "O", "C", "N"};
        mix.words = QStringList{"Every Required Qty", "Once Only", "Continuously", "None"};
        cols.push_back(mix);
    }
    dbgStockPrice3 = ui::makeDataGrid(host, "dbgStockPrice3", *tblStockPrice3, cols, UserHasAccess("CHGPRI"));
    // Column 1 is the level description, which stands second whatever the switches say.
    dbgStockPrice3->setItemDelegateForColumn(1, new ColourCellDelegate(GreyText, Light3D, dbgStockPrice3));
    connect(lockOff, &QPushButton::clicked, this, [this] { LockColumn(dbgStockPrice3, edtLockPrice, -1); });
    connect(lockOn, &QPushButton::clicked, this, [this] { LockColumn(dbgStockPrice3, edtLockPrice, 1); });
    v->addWidget(dbgStockPrice3, 1);
}

// The user code is left blank when there is no system form to take it from.
void TfrmStock_CS::log(const QString &action)
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), action, AppPath,
                        QString());
}

void TfrmStock_CS::FormShow()
{
    log("Activate");
    ActiveItemWindow = "Stock_CS";
    TabControl1->setCurrentIndex(0);
    // The parent is read again before showFaces, which decides by its matrix code what to show.
    ReadParentFields();
    showFaces();
    pnlPrice->setVisible(UserHasAccess("STKPRI"));
}

// A blank ParentCS means that no children have been created yet: the panel for creating them is
// shown and the price navigator is off. Otherwise the layout is set first and then filled, because
// the fill takes its size from the layout.
void TfrmStock_CS::showFaces()
{
    const bool created = !ParentCS.isEmpty();
    Panel12->setVisible(!created);
    Panel18->setVisible(created);
    wwDBNavigator12->setEnabled(created);
    if (created) {
        ShowItemLayout();
        BitBtn26Click();
    }
}

// Setting the layout blanks the cells, so both callers run BitBtn26Click straight afterwards.
void TfrmStock_CS::ShowItemLayout()
{
    const QStringList attributes = m_matrix->Attributes(), sizes = m_matrix->Sizes();
    mmRowLayout->setPlainText(attributes.join("\n"));
    mmColLayout->setPlainText(sizes.join("\n"));
    matrix->setLayout(attributes, sizes);
}

// Creates the children from the two lists typed or taken over from the current master. If Create
// declines, the window stays as it is; otherwise it switches to the layout side through showFaces.
void TfrmStock_CS::BitBtn17Click()
{
    if (tblColorSize->isEmpty())
        return;
    m_matrix->progress = [this](int k, int total) {
        // At least 1, because a progress bar whose minimum and maximum are both 0 shows a busy
        // animation instead of a share.
        Gauge1->setMaximum(std::max(1, total));
        Gauge1->setValue(k);
    };
    const bool made =
        m_matrix->Create((*tblColorSize)["M_CODE"].asTrimmed(), mmRow->toPlainText(), mmColumn->toPlainText());
    m_matrix->progress = nullptr;
    Gauge1->setValue(0);
    if (!made)
        return;
    // Creating has given the parent its matrix code, which showFaces needs to see, so the parent
    // is read again first.
    ReadParentFields();
    tblStockCS->paramByName("CODE").setValue(ParentCode);
    // A new parameter value takes effect only when the query runs again, hence the close and open.
    tblStockCS->close();
    tblStockCS->open();
    tblStock3->refresh();
    showFaces();
}

// The item window shows the parent's own tables, so both are refreshed to pick up what was changed
// here. The active window name goes back to the item window.
void TfrmStock_CS::FormClose(bool &)
{
    ui::RunGuarded([this] {
        m_dm.tblStock->refresh();
        m_dm.tblStockPrice->refresh();
    });
    log("Close");
    ActiveItemWindow = "Stock";
}

void TfrmStock_CS::BitBtn26Click()
{
    if (m_filling)
        return;
    // checkedId is -1 when no button is checked; that case falls back to the first choice.
    const int choice = std::max(0, choices->checkedId());
    const MatrixChoice &c = MatrixChoices().at(size_t(choice));
    if (!c.disabledBy.isEmpty() && switchOn(c.disabledBy)) {
        ui::Dialogs::instance().message(c.message, ui::MsgType::Information, ui::Ok);
        // The click has already moved the mark to the disabled choice, so it is put back on the
        // one still shown in the grid.
        choices->button(LastMatrixChoice)->setChecked(true);
        return;
    }
    const QStringList &attributes = matrix->attributes();
    const QStringList &sizes = matrix->sizes();
    const int rows = int(attributes.size()), cols = int(sizes.size());
    ProgressBar1->setMaximum(std::max(1, rows * cols));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // Starts with empty texts for the whole matrix. If the guarded part below fails, the cells it
    // had not reached stay empty.
    std::vector<QString> texts(size_t(rows * cols));
    ui::RunGuarded([&] {
        // every child's field at once, by link code
        QHash<QString, QVariant> values;
        // Names and coordinates have no field. The link code is selected a second time in its
        // place, so the statement stays valid for each choice.
        const QString field = c.field.isEmpty() ? QStringLiteral("M_LINKCODE") : c.field;
        for (const auto &row : db::rows(m_dm.CoStockDB,
                                        "SELECT M_LINKCODE, " + field +
                                            " FROM MAS_STOCK WHERE M_REMARK = ? AND M_PLUCODE = ?",
                                        {ParentCode, ParentCode}))
            values.insert(row.value(0).toString().trimmed(), row.value(1));
        for (int col = 1; col <= cols; ++col)
            for (int r = 1; r <= rows; ++r) {
                ProgressBar1->setValue(ProgressBar1->value() + 1);
                // Same order as in CSMatrixModel::text, down each column in turn: with 3
                // attributes, column 2 row 1 is entry 3.
                QString &t = texts[size_t((col - 1) * rows + (r - 1))];
                if (c.kind == MatrixChoice::Names) {
                    t = QString::asprintf("%s,%s", qPrintable(attributes[r - 1]), qPrintable(sizes[col - 1]));
                    continue;
                }
                if (c.kind == MatrixChoice::Coordinate) {
                    // The column comes first: the cell in column 4 and row 2 reads "4,2".
                    t = QString::asprintf("%d,%d", col, r);
                    continue;
                }
                const auto it = values.constFind(m_matrix->ChildLinkCode(col, r).trimmed());
                // A missing child gives the nil text, which the model makes grey and unselectable.
                // A child that exists but has a null in the field is formatted like any other, so
                // a number reads as zero.
                t = it == values.constEnd() ? NilCell : MatrixCellText(c, *it);
            }
    });
    // Choice and edit right are set before the texts, because setTexts makes the view redraw and
    // it then asks for both.
    matrix->setChoice(choice);
    matrix->setEditable(m_canChange);
    matrix->setTexts(std::move(texts));
    ProgressBar1->hide();
    LastMatrixChoice = choice;
}

// Takes the column first and then the row, the reverse of the model's methods. It remembers the
// position and moves the child table to the child of that cell.
void TfrmStock_CS::StringGrid1SelectCell(int c, int r)
{
    LastMatrixCol = c;
    LastMatrixRow = r;
    ui::RunGuarded([&] { m_matrix->LocateChild(c, r); });
}

// The model's write callback. It refuses choices without a field and users without the right to
// change items. The result stays false if the write throws, so the view learns that nothing was
// stored.
bool TfrmStock_CS::WriteCell(int r, int c, const QVariant &value)
{
    const MatrixChoice &choice = MatrixChoices().at(size_t(matrix->choice()));
    if (choice.field.isEmpty() || !m_canChange)
        return false;
    bool written = false;
    ui::RunGuarded([&] {
        written = m_matrix->WriteChildField(c, r, choice.field, value);
        // the cell shows what the child holds now (a refused change is gone)
        if (m_matrix->LocateChild(c, r))
            matrix->setText(r, c, MatrixCellText(choice, (*tblStock3)[choice.field].value()));
    });
    return written;
}

// Applies both sliders whichever one moved; setting the other size again changes nothing.
void TfrmStock_CS::TrackBar1Change()
{
    StringGrid1->verticalHeader()->setDefaultSectionSize(TrackBar1->value());
    StringGrid1->horizontalHeader()->setDefaultSectionSize(TrackBar2->value());
}

void TfrmStock_CS::DefaultMatrixSize1Click()
{
    TrackBar1->setValue(20);
    TrackBar2->setValue(60);
    // A slider that already stands at its default sends no signal, so the sizes are applied
    // directly as well.
    TrackBar1Change();
    RadioGroup1->setFocus();
}

// Adds one attribute or one size to the existing matrix. Whether a line can be added is asked
// before the dialog opens, so the user does not type for nothing. After success the parent, the
// layout and the cells are renewed in this order, because each step uses the one before.
void TfrmStock_CS::pmiAddRowClick(bool attribute)
{
    if (!m_matrix->CanAddLine())
        return;
    TdlgCSModify dlg(attribute ? "ADD ATTRIBUTE" : "ADD SIZE", this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    ui::RunGuarded([&] {
        if (!m_matrix->AddLine(attribute ? ColourSizeMatrix::Axis::Attribute : ColourSizeMatrix::Axis::Size,
                               dlg.text()))
            return;
        ReadParentFields();
        ShowItemLayout();
        BitBtn26Click();
    });
}

// The count box holds the state itself, as there is no separate counter. Any grid other than
// wwDBGrid1 is taken to be the price grid.
int TfrmStock_CS::lockedColumns(QTableView *grid) const
{
    return int(numbers::readWhole((grid == wwDBGrid1 ? edtLockStock : edtLockPrice)->text(), nullptr, 0, 9));
}

void TfrmStock_CS::LockColumn(QTableView *grid, QLineEdit *count, int step)
{
    // Clamped at both ends: unlocking at 0 stays at 0, and locking at 9 stays at 9.
    const int n = std::clamp(int(numbers::readWhole(count->text(), nullptr, 0, 9)) + step, 0, 9);
    count->setText(QString::number(n));
    // The overlay is made at the first use and found again by its object name later. The cast is
    // unchecked, so no other direct child of the grid may carry this name.
    auto *frozen = static_cast<FrozenColumns *>(grid->findChild<QObject *>("frozenColumns", Qt::FindDirectChildrenOnly));
    if (!frozen)
        frozen = new FrozenColumns(grid);
    frozen->setCount(n);
}

// Handles two things: tidying the attribute and size lists when the focus leaves one of them, and
// Enter in the matrix. Everything else goes to the base class.
bool TfrmStock_CS::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == mmRow || watched == mmColumn) && event->type() == QEvent::FocusOut) {
        // leaving a list cleans both: long names cut (with the warning), blank lines dropped
        for (QPlainTextEdit *memo : {mmRow, mmColumn}) {
            const QString text = memo->toPlainText();
            const QString cut = coloursize::CutLongLines(text);
            // The text is set only if it changed, since setPlainText moves the cursor to the start
            // and clears the undo history.
            if (cut != text)
                memo->setPlainText(cut);
        }
        for (QPlainTextEdit *memo : {mmRow, mmColumn}) {
            const QString text = memo->toPlainText();
            const QString kept = coloursize::DropBlankLines(text);
            if (kept != text)
                memo->setPlainText(kept);
        }
    }
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const QModelIndex current = StringGrid1->currentIndex();
            if (current.isValid() && (matrix->flags(current) & Qt::ItemIsEditable))
                StringGrid1->edit(current);
            // Enter is swallowed even on a cell that cannot be edited, so it has no other effect
            // in the grid.
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}

// ---- the modification dialog ---------------------------------------------------------------

TdlgCSModify::TdlgCSModify(const QString &status, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgCSModify");
    setWindowTitle("Attribute & Size Modification");
    auto *v = new QVBoxLayout(this);
    auto *lblStatus = ui::makeLabel(this, "lblStatus", status);
    QFont f = lblStatus->font();
    f.setBold(true);
    lblStatus->setFont(f);
    v->addWidget(lblStatus);
    Edit1 = ui::make<QLineEdit>(this, "Edit1");
    // The same limit of 10 characters that the Setup page names for its lists.
    Edit1->setMaxLength(10);
    v->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeOkButton("BitBtn1", "&OK"));
    buttons->addWidget(makeCancelButton("BitBtn2", "&Cancel"));
    v->addLayout(buttons);
}

// May be empty if the user confirmed without typing; AddLine gets it as it is.
QString TdlgCSModify::text() const
{
    return Edit1->text().trimmed();
}

// Keeps to one window. While it is open a further call only brings it to the front, and the
// arguments of that call are not used. Once closed it deletes itself, and the next call builds a
// new one for the parent then current.
void ShowStockColourSize(TdmStock &dm, QWidget *parent)
{
    if (!frmStock_CS) {
        frmStock_CS = new TfrmStock_CS(dm, parent);
        frmStock_CS->setAttribute(Qt::WA_DeleteOnClose);
    }
    frmStock_CS->show();
    frmStock_CS->raise();
}

// Registers the two tools under their names and leaves the button arguments unused. The form is
// handed in when a tool runs, so nothing of a particular item window is kept.
void WireColourSizeTools(TfrmStock &, QPushButton *, QPushButton *)
{
    // the item window's commands check their preconditions (a child has
    // become its parent by then) and run these
    RegisterItemTool(AttributeSizeWindowName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            // The matrix is built from the saved parent, so a record still being edited opens
            // nothing here. The tool below shows a message in the same case.
            if (form.dm().tblStock->inEditMode())
                return;
            ShowStockColourSize(form.dm(), &form);
        });
    });
    RegisterItemTool(PurchaseWithPurchaseName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            if (form.dm().tblStock->inEditMode()) {
                ui::showError("Please Save The Stock First !");
                return;
            }
            ShowPurchaseWithPurchase(form.dm().CoStockDB, &form);
        });
    });
}
