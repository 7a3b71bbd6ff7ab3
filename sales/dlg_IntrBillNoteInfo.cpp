/*
 * Lists a store's held documents with their packing state in a read-only grid. ShowList stores the
 * document letter and the store and calls fill; the >> button takes the chosen packing state from
 * the combo and calls fill again. fill reads the rows through PackingList and writes them as text
 * cells coloured by PackingColour. The filter lives in m_kind, m_store and m_settle, so these must
 * be set before fill runs.
 */
#include "dlg_IntrBillNoteInfo.h"

#include "SalesMoney.h"

#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

// The ledger comes from stk and the customer names from app, so the two are matched in memory by
// trimmed code instead of by a join. The names are read in full on each call.
std::vector<PackingListRow> PackingList(db::Database stk, db::Database app, const QString &letter,
                                        const QString &store, const QString &settle)
{
    QString sql = QStringLiteral("SELECT S_REFNO, S_DATE, S_CUSTOMER, S_REMARK, S_QTY, S_TOTAL, S_STATUS, S_USER,"
                                 " S_UPDATE, S_SETTLE FROM STK_MLEDGER WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?"
                                 " AND S_STATUS = 'H'");
    // The values stand in the order of the question marks: store, letter, then the packing state
    // if its condition is added. A new condition needs its value at the same place in this list.
    QVariantList values{store, letter};
    if (!settle.isEmpty()) {
        sql += QStringLiteral(" AND S_SETTLE = ?");
        values << settle;
    }
    sql += QStringLiteral(" ORDER BY S_REFNO");
    std::map<QString, QString> names;
    for (const db::Row &r : db::rows(app, "SELECT M_CODE, M_DESC FROM MAS_CUSTOMER"))
        names[r.at(0).toString().trimmed()] = r.at(1).toString().trimmed();
    std::vector<PackingListRow> rows;
    for (const db::Row &r : db::rows(stk, sql, values)) {
        PackingListRow row;
        row.refNo = r.at(0).toString().trimmed();
        row.date = r.at(1).toDate().toString("dd/MM/yyyy");
        row.customer = r.at(2).toString().trimmed();
        // A customer missing from MAS_CUSTOMER gets an empty description, because operator[] adds
        // an empty entry instead of failing.
        row.customerDesc = names[row.customer];
        row.remark = r.at(3).toString().trimmed();
        row.qty = r.at(4).toDouble();
        row.total = r.at(5).toDouble();
        row.status = StatusText(r.at(6).toString());
        row.user = r.at(7).toString().trimmed();
        row.lastUpdate = r.at(8).toDateTime().toString("dd/MM/yyyy hh:mm:ss");
        row.settle = r.at(9).toString().trimmed();
        row.packStatus = PackStatus(row.settle);
        rows.push_back(row);
    }
    return rows;
}

QColor PackingColour(const QString &settle)
{
    if (settle == "R")
        return QColor(Qt::blue);
    if (settle == "L")
        return QColor(Qt::red);
    if (settle == "C")
        return QColor(Qt::gray);
    // fill tests this with isValid and then leaves the cell's foreground unset.
    return QColor();
}

} // namespace sales

TdlgIntrBillNoteInfo::TdlgIntrBillNoteInfo(db::Database stk, db::Database app, QWidget *parent)
    : ui::ModalDialog(parent), m_stk(stk), m_app(app)
{
    setObjectName("dlgIntrBillNoteInfo");
    setWindowTitle("Packing status info");
    PageControl1 = new QTabWidget(this);
    auto *page = new QWidget;
    wwDBGrid2 = new QTableWidget(page);
    wwDBGrid2->setObjectName("wwDBGrid2");
    wwDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid2->setColumnCount(11);
    // These labels and the cells list in fill share one order. A column added or moved here must
    // change there too, along with the column count and the right-aligned columns 5 and 6.
    wwDBGrid2->setHorizontalHeaderLabels({"Ref. No.", "Doc. Date", "Customer", "Customer Desc.", "Remark",
                                          "Total Quantity", "Total Price", "Status", "PackStatus", "User",
                                          "Last Update"});
    wwDBGrid2->verticalHeader()->hide();
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(wwDBGrid2);
    PageControl1->addTab(page, "Delivery Order");

    wwDBComboBox1 = new QComboBox(this);
    wwDBComboBox1->setObjectName("wwDBComboBox1");
    // The empty code behind <ALL> makes PackingList leave out the S_SETTLE condition. <NEW> asks
    // for the code N, so it does not bring up rows whose state is blank.
    for (const auto &[text, code] : std::vector<std::pair<QString, QString>>{
             {"<ALL>", ""}, {"<NEW>", "N"}, {"Ready", "R"}, {"Packing", "L"}, {"Completed", "C"}})
        wwDBComboBox1->addItem(text, code);
    wwDBComboBox2 = new QComboBox(this);
    wwDBComboBox2->setObjectName("wwDBComboBox2");
    wwDBComboBox2->addItem("HOLD");
    // Fixed on HOLD because the query itself asks for status H; fill does not read this combo.
    wwDBComboBox2->setEnabled(false);
    SBtnRename = new QPushButton(">>", this);
    SBtnRename->setObjectName("SBtnRename");
    cxButton2 = new QPushButton("Close", this);
    cxButton2->setObjectName("cxButton2");
    connect(SBtnRename, &QPushButton::clicked, this, &TdlgIntrBillNoteInfo::SBtnRenameClick);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Document Status", this));
    top->addWidget(wwDBComboBox2);
    top->addSpacing(20);
    top->addWidget(new QLabel("Pack Status", this));
    top->addWidget(wwDBComboBox1);
    top->addWidget(SBtnRename);
    top->addStretch();
    top->addWidget(cxButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1);
    resize(1100, 560);
}

void TdlgIntrBillNoteInfo::ShowList(const QString &kind, const QString &storeCode, bool show)
{
    m_kind = kind;
    m_store = storeCode.trimmed();
    // Each call starts from all packing states, whatever state an earlier >> had set.
    m_settle.clear();
    fill();
    if (show)
        exec();
}

void TdlgIntrBillNoteInfo::SBtnRenameClick()
{
    m_settle = wwDBComboBox1->currentData().toString();
    fill();
}

void TdlgIntrBillNoteInfo::fill()
{
    const auto rows = sales::PackingList(m_stk, m_app, m_kind, m_store, m_settle);
    wwDBGrid2->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::PackingListRow &r = rows[size_t(i)];
        const QStringList cells{r.refNo, r.date, r.customer, r.customerDesc, r.remark,
                                db::formatFloat(QTY_PICTURE, r.qty), db::formatFloat(AMT_PICTURE, r.total), r.status,
                                r.packStatus, r.user, r.lastUpdate};
        const QColor colour = sales::PackingColour(r.settle);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 5 || c == 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (colour.isValid())
                item->setForeground(colour);
            // The table takes ownership of the item and deletes the one it replaces, so filling
            // again does not leak.
            wwDBGrid2->setItem(i, c, item);
        }
    }
    wwDBGrid2->resizeColumnsToContents();
}
