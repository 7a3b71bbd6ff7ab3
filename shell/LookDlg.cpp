/*
 * Lets the user search a lookup dataset in a modal window and keeps the values of the chosen row.
 * RunSearch opens the dataset, settles the columns, shows the window and copies the chosen row. In
 * the window, Enter in the search box reruns a query with a condition added to its saved text,
 * while any other dataset is searched in place with locate. Window and caller work on the same
 * dataset, so a query gets its original text back afterwards and, if it was open before, is
 * reopened and moved to the chosen row.
 */
#include "shell/LookDlg.h"
#include "platform/numbers/Numbers.h"

#include <QHash>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/UserSettings.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_LookupText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// ---- columns, filters and query texts ------------------------------------------------

namespace {

// Splits a comma text: items end at a comma or at a blank outside double
// quotes; a quoted item keeps its blanks ("" inside is one quote).
QStringList splitCommaText(const QString &text)
{
    // Control characters count as blanks too. An empty item between two commas is kept, while a
    // comma at the end adds none: A,,B gives three items, the second empty, and A, gives one.
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    const auto skipBlanks = [&] {
        while (i < n && text.at(i) <= QLatin1Char(' '))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) > QLatin1Char(' ') && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        items << item;
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// A text blob: a text field the engine gives no size.
bool isMemo(const db::Field &field)
{
    // Byte arrays count as well; relocate leaves both kinds out of its search key.
    return field.type() == QMetaType::QByteArray || (field.isString() && field.size() <= 0);
}

} // namespace

QString NormaliseSelectedLine(const QString &line)
{
    // Accepts a real tab or the two characters #9 as separator: M_DESC#940#9"Item Name" becomes
    // M_DESC, 40 and Item Name, joined by tabs. A title with a blank needs the quotes, otherwise
    // its second word becomes an item of its own.
    QString text = line;
    text.replace(QStringLiteral("#9"), QStringLiteral(","));
    text.replace(QLatin1Char('\t'), QLatin1Char(','));
    QStringList items = splitCommaText(text);
    for (QString &item : items)
        item = item.trimmed();
    return items.join(QLatin1Char('\t'));
}

LookupColumn ParseSelectedLine(const QString &line)
{
    // Expects a line that NormaliseSelectedLine has joined with tabs. Items the line lacks are
    // read as empty texts, not as an error.
    const QStringList items = line.split(QLatin1Char('\t'));
    LookupColumn column;
    column.field = items.value(0);
    column.width = numbers::setting("Lookup column width", items.value(1), 0, 0, 10000);
    column.title = items.value(2);
    column.extra = items.value(3);
    return column;
}

namespace {
// The captions the program gives its common fields, for a search window
// opened with no columns of its own: raw names ("M Plucode") are no titles.
QString KnownCaption(const QString &field)
{
    static const QHash<QString, QString> captions = {
        {"M_PLUCODE", "Sku Code"},     {"M_LINKCODE", "Link Code"},   {"M_PLULINKID", "Item Key"},
        {"M_DESC", "Description"},     {"M_ODESC", "Other Desc."},    {"M_SHORTDESC", "Short Desc."},
        {"M_BARCODE", "Barcode"},      {"M_ALU", "ALU"},              {"M_COLOR", "Attribute"},
        {"M_SIZE", "Size"},            {"M_CODE", "Code"},            {"M_BRAND", "Brand"},
        {"M_CATEGORY", "Category"},    {"M_DEPARTMENT", "Department"}, {"M_GROUP", "Group"},
        {"M_SUPPLIER", "Supplier"},    {"M_UNITCOST", "Unit Cost"},   {"M_PRICE", "Price"},
        {"S_PLUCODE", "Sku Code"},     {"S_DESC", "Description"},     {"S_BARCODE", "Barcode"},
        {"S_REFNO", "Ref.No."},        {"S_DATE", "Doc.Date"},        {"S_REMARK", "Remark"},
        {"S_USER", "Prepare By"},      {"S_STATUS", "Status"},        {"S_SUPPLIER", "Supplier"},
        {"S_STORE_FROM", "Store"},     {"S_STORE_TO", "Transfer To"}, {"S_QTY", "Quantity"},
        {"M_TYPE", "Type"},            {"M_STOCKPACK", "UOM"},        {"M_ACTIVE", "Active"},
        {"M_REMARK", "Remark"},        {"M_SHELF", "Shelf"},          {"S_ID", "Document"},
    };
    // An unknown field gives an empty text, which DefaultLookupColumns takes as the sign to build
    // a caption from the name.
    return captions.value(field.toUpper());
}

// Any other field: its name without the table's "M_"/"S_" mark, readable
// ("M_COST_2" reads "Cost 2"), never the raw name.
QString CaptionFromName(const QString &name)
{
    QString text = name;
    // The mark is cut only when something follows it, so the name M_ alone does not become empty.
    if (text.size() > 2 && text.at(1) == QLatin1Char('_') && QStringLiteral("MSms").contains(text.at(0)))
        text = text.mid(2);
    return ProperCase(ReplaceText(text, QStringLiteral("_"), QStringLiteral(" ")));
}
} // namespace

QList<LookupColumn> DefaultLookupColumns(const db::Dataset &dataset)
{
    QList<LookupColumn> columns;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const db::Field &field = dataset.field(i);
        if (!field.visible())
            continue;
        LookupColumn column;
        column.field = field.name();
        // Two characters of room are added and the result is capped: a field of 10 characters gets
        // 12, one of 60 gets 40.
        column.width = std::min(40, ui::fieldDisplayChars(field) + 2);
        // A display label that differs from the field name wins over the table of known captions;
        // a caption made from the name is the last resort.
        const bool labelled = field.displayLabel() != field.name();
        const QString known = labelled ? QString() : KnownCaption(field.name());
        column.title = !known.isEmpty() ? known
                       : labelled       ? ProperCase(ReplaceText(field.displayLabel(), QStringLiteral("_"),
                                                                 QStringLiteral(" ")))
                                        : CaptionFromName(field.name());
        columns << column;
    }
    return columns;
}

LookupCondition LookupFilter(const QString &field, const QString &text, const QString &match)
{
    // The typed text travels as a parameter value, so quotes in it cannot change the statement;
    // the field name is put into the text as it stands. Both sides are in capitals, which makes
    // the match ignore case: M_DESC, tea and B give UPPER(M_DESC) STARTING WITH the parameter,
    // with the value TEA. Any match other than E or B searches inside the text.
    const QString m = match.toUpper();
    const QString column = "UPPER(" + field + ")";
    const QString param = ":" + LookupSearchParam;
    // STARTING WITH and CONTAINING take no wildcards: what is typed is searched for
    if (m == QLatin1String("E"))
        return {column + " = " + param, text.toUpper()};
    if (m == QLatin1String("B"))
        return {column + " STARTING WITH " + param, text.toUpper()};
    return {column + " CONTAINING " + param, text.toUpper()};
}

QString LookupQueryText(const QString &keptSql, const QString &filter, const QString &orderField)
{
    // The kept text must not end in an Order by of its own, since one is appended in both
    // branches.
    const int p = int(keptSql.toUpper().indexOf(QLatin1String("WHERE")));
    if (p < 0) {
        QString sql = keptSql;
        if (!filter.trimmed().isEmpty())
            sql += " Where " + filter;
        return sql + " Order by " + orderField;
    }
    // The new condition goes in front of the kept ones, and p + 5 skips the word WHERE itself:
    // "... where A=1" with the filter F reads "... Where F and A=1 Order by ...". With an empty
    // filter the kept conditions stand alone.
    QString sql = keptSql.left(p) + " " + " Where " + filter;
    if (!filter.isEmpty())
        sql += " and ";
    return sql + keptSql.mid(p + 5) + " " + " Order by " + orderField;
}

int LookupColumnPixels(const QTableView *grid, int characters)
{
    // With an average character width of 7 pixels, a column of 10 characters becomes 74 pixels
    // wide.
    return characters * grid->fontMetrics().averageCharWidth() + 4;
}

QSize LookupClientSize(const QList<int> &columnPixels, int indicatorPixels, const QSize &screen)
{
    // Columns of 100 and 200 pixels with an indicator of 12 give 13 + 101 + 201 + 38 = 353 wide
    // and 212 high. A screen of 1024 by 768 limits the result to 1008 by 752.
    int width = indicatorPixels + 1;
    for (int w : columnPixels)
        width += w + 1;
    width += 38;
    width = std::min(width, screen.width() - 16);
    const int height = std::min(int(std::lround(width * 0.6)), screen.height() - 16);
    return {width, height};
}

// ---- the properties and the run ---------------------------------------------------------

void TLookupProperties::setSelected(const QStringList &lines)
{
    // Lines are normalised on the way in, so RunSearch can hand them straight to
    // ParseSelectedLine.
    m_selected.clear();
    for (const QString &line : lines)
        m_selected << NormaliseSelectedLine(line);
}

bool TLookupProperties::GetFieldValue(const QString &fieldName, QVariant &value) const
{
    // Names are stored in capitals, hence the conversion. When the field is unknown or no row has
    // been chosen yet, value is left untouched. A cancelled search leaves the values of the
    // previous choice in place.
    const int i = int(m_fieldNames.indexOf(fieldName.toUpper()));
    if (i < 0 || i >= m_values.size())
        return false;
    value = m_values.at(i);
    return true;
}

void TLookupProperties::storeChosenRow(const db::Dataset &dataset)
{
    // Must run while the dataset still stands on the chosen row. The values are kept here because
    // RunSearch closes a query right after the window.
    m_fieldNames.clear();
    m_values.clear();
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        m_fieldNames << dataset.field(i).name().toUpper();
        m_values << dataset.field(i).asVariant();
    }
}

void TLookupProperties::relocate(db::Dataset &dataset) const
{
    // Builds a key from as many fields of the chosen row as can be compared, since no single field
    // is known to identify it. Names and values are appended together, so their positions match in
    // the locate call.
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        QVariant value = m_values.value(i);
        const db::Field *field = dataset.findField(m_fieldNames.at(i));
        if (value.isNull() || !value.isValid() || !field || !field->isData() || isMemo(*field))
            continue;
        // CHAR values come back padded; the partial compare wants the text itself
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            if (text.isEmpty())
                continue;
            value = text;
        }
        names << field->name();
        values << value;
    }
    // With no usable field there is nothing to look for, and the row stays where the reopening
    // left it.
    if (names.isEmpty())
        return;
    dataset.locate(names.join(QLatin1Char(';')), values, db::CaseInsensitive | db::PartialKey);
}

bool TLookupProperties::RunSearch(QWidget *parent)
{
    // LookupTable must be set: it is dereferenced here without a test, and both DropDown and
    // Execute check it before they call.
    db::Dataset &dataset = *LookupTable;
    const bool wasOpen = dataset.active();
    if (!wasOpen)
        dataset.open();
    // An empty dataset is reported before any window appears and counts as nothing chosen.
    if (dataset.isEmpty()) {
        ui::showInfo(QStringLiteral("No Record Found !"));
        return false;
    }
    auto *query = qobject_cast<db::Query *>(&dataset);
    // Taken before the window exists, because searches and the OnInitDialog callback can replace
    // the text.
    const QString keptSql = query ? query->sql() : QString();

    QList<LookupColumn> columns;
    if (!m_selected.isEmpty()) {
        for (const QString &line : m_selected)
            columns << ParseSelectedLine(line);
    } else {
        columns = DefaultLookupColumns(dataset);
    }

    bool chosen = false;
    {
        // The block destroys the window, and with it the grid model over the dataset, before the
        // query below is closed and given another text.
        TfrmLookupDlg window(*this, columns, parent);
        chosen = window.exec() == QDialog::Accepted;
        // The filtered rows are still open here, so the current row is the one the user chose.
        if (chosen)
            storeChosenRow(dataset);
    }

    if (query) {
        query->close();
        query->setSql(keptSql);
        // A query that was closed before the search stays closed; the chosen values can still be
        // read through GetFieldValue.
        if (wasOpen) {
            query->open();
            if (chosen)
                relocate(*query);
        }
    }
    return chosen;
}

TLookupDialog::TLookupDialog(QObject *parent) : QObject(parent) {}

bool TLookupDialog::Execute(QWidget *parent)
{
    // RunSearch relies on the table being set, so a missing one is reported here.
    if (!LookupTable) {
        ui::showError(QStringLiteral("No lookup table specified !"));
        return false;
    }
    return RunSearch(parent);
}

// ---- the search window -----------------------------------------------------------------

TfrmLookupDlg::TfrmLookupDlg(TLookupProperties &owner, const QList<LookupColumn> &columns, QWidget *parent)
    : ui::ModalDialog(parent), m_owner(owner), m_dataset(owner.LookupTable),
      m_query(qobject_cast<db::Query *>(owner.LookupTable))
{
    setObjectName(QStringLiteral("frmLookupDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(183, 338);
    setWindowTitle(QStringLiteral("Trimming Search Record"));
    // only the columns whose field the dataset has can be shown or searched
    for (const LookupColumn &c : columns)
        if (m_dataset->findField(c.field))
            m_columns << c;
    // Comes after the columns are filtered, as the grid is built from them, and before the
    // settings below, which need the controls.
    buildWindow();

    if (!owner.Caption.isEmpty())
        setWindowTitle(owner.Caption);
    m_match = owner.DefaultMatch.toUpper();
    if (m_match == QLatin1String("E"))
        rbExact->setChecked(true);
    else if (m_match == QLatin1String("B"))
        rbBegin->setChecked(true);
    else {
        // An empty or unknown default falls back to partial match, so m_match holds E, B or P from
        // here on.
        m_match = QStringLiteral("P");
        rbPartial->setChecked(true);
    }
    m_focus = owner.DefaultFocus;
    cxCheckBoxFocus->setChecked(m_focus);
    btnUser1->setText(owner.UserButton1Caption);
    btnUser2->setText(owner.UserButton2Caption);
    btnUser1->setVisible(!owner.UserButton1Caption.isEmpty());
    btnUser2->setVisible(!owner.UserButton2Caption.isEmpty());
    // Each search is built on this text and not on the last one run, so conditions do not pile up.
    if (m_query)
        m_savedSql = m_query->sql();

    // The user sees the title; the field name travels as item data, which selectSearchColumn
    // reads.
    for (const LookupColumn &c : m_columns)
        cboSearchBy->addItem(c.title, c.field);
}

TfrmLookupDlg::~TfrmLookupDlg() = default;

void TfrmLookupDlg::buildWindow()
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    lblSearch = ui::makeLabel(this, QStringLiteral("lblSearch"), QStringLiteral("&Search Characters"));
    edtSearchChr = ui::makeEdit(this, QStringLiteral("edtSearchChr"));
    lblSearch->setBuddy(edtSearchChr);
    cxCheckBoxFocus = ui::makeCheckBox(this, QStringLiteral("cxCheckBoxFocus"), QStringLiteral("Focus Search Characters"));
    top->addWidget(lblSearch);
    top->addWidget(edtSearchChr, 1);
    top->addWidget(cxCheckBoxFocus);
    layout->addLayout(top);

    grdLookup = ui::make<QTableView>(this, QStringLiteral("grdLookup"));
    grdLookup->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLookup->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLookup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLookup->setShowGrid(true);
    grdLookup->horizontalHeader()->setSectionsMovable(true);
    // The narrow strip left of the rows takes part in the window width worked out in fitToColumns.
    grdLookup->verticalHeader()->setFixedWidth(12);
    grdLookup->verticalHeader()->setDefaultSectionSize(grdLookup->fontMetrics().height() + 4);
    // odd rows that are not highlighted take the tooltip background
    grdLookup->setAlternatingRowColors(true);
    QPalette palette = grdLookup->palette();
    palette.setColor(QPalette::AlternateBase, palette.color(QPalette::ToolTipBase));
    grdLookup->setPalette(palette);
    std::vector<ui::GridColumn> gridColumns;
    for (const LookupColumn &c : m_columns) {
        ui::GridColumn g;
        g.field = c.field;
        g.caption = c.title;
        g.width = LookupColumnPixels(grdLookup, c.width);
        g.editor = ui::EditorKind::ReadOnly;
        gridColumns.push_back(g);
    }
    m_model = new ui::DatasetModel(*m_dataset, std::move(gridColumns), this);
    m_model->attach(grdLookup);
    layout->addWidget(grdLookup, 1);

    auto *bottom = new QHBoxLayout;
    auto *searchBy = ui::makeLabel(this, QStringLiteral("lblSearchBy"), QStringLiteral("Search B&y"));
    cboSearchBy = ui::make<QComboBox>(this, QStringLiteral("cboSearchBy"));
    searchBy->setBuddy(cboSearchBy);
    rbPartial = ui::make<QRadioButton>(this, QStringLiteral("rbPartial"));
    rbPartial->setText(QStringLiteral("&Partial Match"));
    rbBegin = ui::make<QRadioButton>(this, QStringLiteral("rbBegin"));
    rbBegin->setText(QStringLiteral("&Begin Match"));
    rbExact = ui::make<QRadioButton>(this, QStringLiteral("rbExact"));
    rbExact->setText(QStringLiteral("&Exact Match"));
    bottom->addWidget(searchBy);
    bottom->addWidget(cboSearchBy, 1);
    bottom->addWidget(rbPartial);
    bottom->addWidget(rbBegin);
    bottom->addWidget(rbExact);
    layout->addLayout(bottom);

    btnOK = ui::makeButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));
    btnUser1 = ui::makeButton(this, QStringLiteral("btnUser1"), QString());
    btnUser2 = ui::makeButton(this, QStringLiteral("btnUser2"), QString());
    // Enter belongs to the search box and the grid, never to a default button
    for (QPushButton *b : {btnOK, btnCancel, btnUser1, btnUser2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // a hidden first user button leaves its place to the second
    layout->addLayout(ui::buttonRow({btnUser1, btnUser2, btnOK, btnCancel}));

    connect(btnOK, &QPushButton::clicked, this, &TfrmLookupDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLookupDlg::btnCancelClick);
    connect(btnUser1, &QPushButton::clicked, this, [this] {
        if (m_owner.OnUserButton1Click)
            m_owner.OnUserButton1Click(*this);
    });
    connect(btnUser2, &QPushButton::clicked, this, [this] {
        if (m_owner.OnUserButton2Click)
            m_owner.OnUserButton2Click(*this);
    });
    // Qt emits activated and clicked for the user's actions but not for setCurrentIndex or
    // setChecked, so preparing the controls in code starts no search.
    connect(cboSearchBy, &QComboBox::activated, this, [this] { cboSearchByChange(); });
    for (QRadioButton *rb : {rbPartial, rbBegin, rbExact})
        connect(rb, &QRadioButton::clicked, this, &TfrmLookupDlg::rbMatchClick);
    connect(cxCheckBoxFocus, &QCheckBox::clicked, this, &TfrmLookupDlg::cxCheckBoxFocusClick);
    // This mark decides what Enter does in a query's search box: search for a changed text, or
    // accept the row for an unchanged one.
    connect(edtSearchChr, &QLineEdit::textEdited, this, [this] { m_textChanged = true; });
    connect(grdLookup, &QTableView::doubleClicked, this, &TfrmLookupDlg::btnOKClick);
    // The filters let the window handle Enter, Down and Page Down before the edit or the grid sees
    // them.
    edtSearchChr->installEventFilter(this);
    grdLookup->installEventFilter(this);
}

QString TfrmLookupDlg::columnTitle(const QString &field) const
{
    for (const LookupColumn &c : m_columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return c.title;
    return field;
}

void TfrmLookupDlg::fitToColumns()
{
    QList<int> widths;
    for (int i = 0; i < m_model->columnCount(); ++i)
        widths << grdLookup->columnWidth(i);
    // Stands in when Qt reports no primary screen.
    QSize screen(1024, 768);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry().size();
    setMaximumSize(screen.width() - 16, screen.height() - 16);
    const QSize client = LookupClientSize(widths, grdLookup->verticalHeader()->width(), screen);
    // The minimum size wins over the computed one: 353 by 212 becomes 353 by 338.
    resize(client.expandedTo(minimumSize()));
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmLookupDlg::FormShow()
{
    // The default column, the focus and the callback below belong to the first showing; a later
    // one keeps what the user has set.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fitToColumns();
    // The callback may give the query another text, so the base for later searches is read again
    // after it.
    if (m_owner.OnInitDialog) {
        m_owner.OnInitDialog(*this);
        if (m_query)
            m_savedSql = m_query->sql();
    }
    // The first column is used when no default is given or its field is not among the columns.
    int index = 0;
    const QString wanted = m_owner.DefaultFieldSearch.toUpper();
    for (int i = 0; i < cboSearchBy->count(); ++i)
        if (!wanted.isEmpty() && cboSearchBy->itemData(i).toString().toUpper() == wanted)
            index = i;
    // No rerun is needed, as RunSearch has already opened the dataset.
    selectSearchColumn(index, false);
    if (cxCheckBoxFocus->isChecked())
        edtSearchChr->setFocus();
    else
        grdLookup->setFocus();
}

void TfrmLookupDlg::selectSearchColumn(int index, bool rerun)
{
    // Also covers a list without entries, where index 0 is out of range and the search field stays
    // unset.
    if (index < 0 || index >= cboSearchBy->count())
        return;
    cboSearchBy->setCurrentIndex(index);
    m_searchField = cboSearchBy->itemData(index).toString();
    m_searchFieldUpper = m_searchField.toUpper();
    if (rerun && m_query)
        runQuery();
    // the search column goes to the front of the grid
    for (int i = 0; i < m_model->columnCount(); ++i) {
        if (m_model->column(i).field.compare(m_searchField, Qt::CaseInsensitive) == 0) {
            QHeaderView *header = grdLookup->horizontalHeader();
            // i is the model's column number, while moveSection wants positions on screen. Moving
            // the third column to the front shifts the first two right and leaves the model's
            // numbering alone.
            header->moveSection(header->visualIndex(i), 0);
            break;
        }
    }
}

void TfrmLookupDlg::cboSearchByChange()
{
    // The rerun orders the rows by the new column; m_filter still holds the condition of the last
    // search until Enter builds another.
    selectSearchColumn(cboSearchBy->currentIndex(), true);
    // The same text means a new search in another column, so the next Enter must not accept the
    // row.
    m_textChanged = true;
    edtSearchChr->setFocus();
}

void TfrmLookupDlg::runQuery()
{
    const QString previous = m_query->sql();
    // The old value is read before the text is replaced, so that a refused search can be undone
    // with text and value together.
    const db::Param *searched = m_query->findParam(LookupSearchParam);
    const QVariant previousValue = searched ? searched->value() : QVariant();
    try {
        m_query->close();
        m_query->setSql(LookupQueryText(m_savedSql, m_filter, m_searchField));
        // The parameter occurs in the text only when there is a filter, so it is set only then.
        if (!m_filter.isEmpty())
            m_query->paramByName(LookupSearchParam).setValue(m_filterValue);
        m_query->open();
    } catch (const db::DbError &) {
        // the database refused the condition: keep the rows shown before
        try {
            m_query->close();
            m_query->setSql(previous);
            // The earlier text may come from a search as well and then needs its value before it
            // is opened; without a search there is no such parameter.
            if (db::Param *p = m_query->findParam(LookupSearchParam))
                p->setValue(previousValue);
            m_query->open();
        } catch (const db::DbError &) {
        }
    }
}

void TfrmLookupDlg::locateInTable()
{
    const QString text = edtSearchChr->text();
    db::Field *field = m_dataset->findField(m_searchField);
    if (!field)
        return;
    bool found = false;
    try {
        // The match buttons play no part here: a dataset that is no query is searched without
        // regard to case and by partial key. The typed text is first turned into a value of the
        // field's type.
        found = m_dataset->locate(field->name(), TextToFieldValue(*field, text),
                                  db::CaseInsensitive | db::PartialKey);
    } catch (const db::DatasetError &) {
        found = false;   // a text that is no value of the column matches nothing
    }
    if (!found)
        ui::showInfo(columnTitle(m_searchField) + " " + text + " Not Found !");
}

bool TfrmLookupDlg::edtSearchChrKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // A true result tells eventFilter to stop the key, so the edit does not see it.
    if (key == Qt::Key_PageDown || key == Qt::Key_Down) {
        grdLookup->setFocus();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Ctrl+Enter accepts the current row without searching, whatever the box holds.
    if (modifiers & Qt::ControlModifier) {
        btnOKClick();
        return true;
    }
    const QString text = edtSearchChr->text();
    // a text the column cannot hold matches nothing and the engine refuses
    // it: said at once, naming the box, the rows shown stay
    if (const db::Field *field = m_dataset->findField(m_searchField);
        field && field->isString() && field->size() > 0 && text.size() > field->size()) {
        ui::showError(QStringLiteral("The text in \"Search Characters\" is too long: %1 holds at most %2 characters.")
                          .arg(columnTitle(m_searchField))
                          .arg(field->size()));
        return true;
    }
    if (m_query) {
        // An empty box drops the condition and brings back the rows of the saved text. This branch
        // ignores m_textChanged, so Enter in an empty box does not accept a row.
        if (text.isEmpty()) {
            m_filter.clear();
            m_filterValue.clear();
        } else {
            const LookupCondition condition = LookupFilter(m_searchField, text, m_match);
            m_filter = condition.sql;
            m_filterValue = condition.value;
            // Typing tea and pressing Enter searches and clears the mark; a second Enter finds it
            // cleared and accepts the row.
            if (!m_textChanged) {
                // the same text again: the user wants the row the search found
                btnOKClick();
                return true;
            }
            m_textChanged = false;
        }
        runQuery();
        return true;
    }
    // Without a query, Enter moves to the matching row but does not accept it; that takes
    // Ctrl+Enter, the OK button, or Enter or a double click in the grid.
    if (!text.isEmpty())
        locateInTable();
    return true;
}

void TfrmLookupDlg::btnOKClick()
{
    // With no open rows there is nothing to choose, so OK ends like Cancel and RunSearch stores no
    // row.
    if (m_dataset->active() && !m_dataset->isEmpty())
        done(QDialog::Accepted);
    else
        done(QDialog::Rejected);
}

void TfrmLookupDlg::btnCancelClick()
{
    done(QDialog::Rejected);
}

void TfrmLookupDlg::rbMatchClick()
{
    // Clicks count only while the window is on screen, so the match set up in the constructor
    // stays until then.
    if (!isVisible())
        return;
    m_match = rbExact->isChecked() ? QStringLiteral("E") : rbBegin->isChecked() ? QStringLiteral("B") : QStringLiteral("P");
    // The same text can find other rows under another match, so the next Enter searches again.
    m_textChanged = true;
    edtSearchChr->setFocus();
}

void TfrmLookupDlg::cxCheckBoxFocusClick()
{
    if (!isVisible())
        return;
    // The choice does not change the current search; it is kept for saveSettings, and the mark
    // makes the next Enter search again.
    m_focus = cxCheckBoxFocus->isChecked();
    m_textChanged = true;
    edtSearchChr->setFocus();
}

void TfrmLookupDlg::FormClose(bool &canClose)
{
    // The callback can clear canClose to refuse the closing, and then the settings are not saved
    // either.
    if (m_owner.OnCloseDialog)
        m_owner.OnCloseDialog(*this, canClose);
    if (canClose)
        saveSettings();
}

void TfrmLookupDlg::saveSettings()
{
    // The order is match, search field in capitals, focus choice, for example B,M_DESC,True.
    // Whatever reads the setting depends on this order.
    const QString value = m_match + "," + m_searchFieldUpper + "," + (m_focus ? "True" : "False");
    if (m_owner.RegistryWrite)
        os::UserSettings::writeString(m_owner.RegistryPath + "\\Lookup", m_owner.RegistryID, value);
    if (m_owner.SetupIniWrite) {
        QString path = os::nativePath(m_owner.SetupIniPath);
        // A relative path is taken from the program's folder and not from the current directory.
        if (QDir::isRelativePath(path))
            path = os::joinPath(AppPath, path);
        try {
            ini::IniFile(path).writeString(QStringLiteral("Lookup"), m_owner.SetupIniID, value);
        } catch (const std::exception &e) {
            // A failed write ends in a warning, so it does not keep the window from closing.
            ui::showWarning(QString::fromUtf8(e.what()));
        }
    }
}

bool TfrmLookupDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys that edtSearchChrKeyDown does not use fall through to the edit as ordinary typing.
        if (watched == edtSearchChr && edtSearchChrKeyDown(key->key(), key->modifiers()))
            return true;
        // Enter in the grid accepts the highlighted row, as a double click does.
        if (watched == grdLookup && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            btnOKClick();
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}
