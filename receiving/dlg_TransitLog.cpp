/*
 * Builds the filter controls and the grid in code, then runs the query from the constructor, so
 * the window opens with today's entries already asked for, with no user or type chosen.
 * BitBtn1Click serves both that first fill and the OK button: it reads the filters, replaces
 * m_rows with what TransitLog returns and copies the rows into the grid as text.
 */
#include "dlg_TransitLog.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace receiving;

TdlgTransitLog::TdlgTransitLog(db::Database stk, db::Database app, QWidget *parent)
    : ui::ModalDialog(parent), m_stk(stk)
{
    setObjectName("dlgTransitLog");
    setWindowTitle("Receiving Transit Log");
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QGridLayout;
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker2 = new QDateEdit(QDate::currentDate(), this);
    DateTimePicker2->setObjectName("DateTimePicker2");
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    cbUser = new QComboBox(this);
    cbUser->setObjectName("cbUser");
    // The blank first entry carries an empty code, so the user filter can be left open. The other
    // entries show code, description and group but carry the bare code as data, which is what
    // BitBtn1Click passes on.
    cbUser->addItem(QString(), QString());
    for (const db::Row &u : db::rows(app, "SELECT M_CODE, M_DESC, M_USERGROUP FROM MAS_USER ORDER BY M_CODE, M_DESC"))
        cbUser->addItem(u.at(0).toString() + "  " + u.at(1).toString() + "  (" + u.at(2).toString() + ")",
                        u.at(0).toString());
    cbUser->setMinimumContentsLength(28);
    cbType = new QComboBox(this);
    cbType->setObjectName("cbType");
    // These texts are themselves the filter values: BitBtn1Click passes the current text, not an
    // index, so rewording an entry changes what TransitLog is asked for.
    cbType->addItems({QString(), SendTransitAction, ReverseTransitAction});
    cbType->setMinimumContentsLength(18);
    auto *dates = new QHBoxLayout;
    dates->addWidget(DateTimePicker1);
    dates->addWidget(new QLabel("to", this));
    dates->addWidget(DateTimePicker2);
    dates->addStretch();
    filters->addWidget(new QLabel("Transit Date", this), 0, 0);
    filters->addLayout(dates, 0, 1);
    filters->addWidget(new QLabel("Transit By", this), 1, 0);
    filters->addWidget(cbUser, 1, 1);
    filters->addWidget(new QLabel("Transit Type", this), 2, 0);
    filters->addWidget(cbType, 2, 1);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("dialog-cancel", QStyle::SP_DialogCancelButton));
    auto *top = new QHBoxLayout;
    top->addLayout(filters);
    top->addStretch(1);
    top->addWidget(BitBtn1, 0, Qt::AlignBottom);
    top->addWidget(BitBtn2, 0, Qt::AlignBottom);
    layout->addLayout(top);

    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    const QStringList titles = {"Transit Date", "By User", "Transit Type", "ID", "Store", "Supplier", "Ref. No.",
                                "Doc. Date", "Supp. Inv#", "Qty", "Total", "Remark"};
    wwDBGrid1->setColumnCount(int(titles.size()));
    wwDBGrid1->setHorizontalHeaderLabels(titles);
    const int ch = fontMetrics().averageCharWidth();
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(wwDBGrid1, 1);

    // OK refills the grid and leaves the window open; only Cancel is wired to reject.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    // At least 1100 pixels wide: with characters 6 pixels wide 190 * 6 + 60 gives 1200, with 5
    // pixels the result of 1010 gives way to 1100.
    resize(std::max(190 * ch + 60, 1100), 480);
    // Comes last because it reads the filter controls and fills the grid, which must exist by
    // then.
    BitBtn1Click();
}

void TdlgTransitLog::BitBtn1Click()
{
    // m_rows is assigned only once TransitLog has returned, and the early return skips the refill,
    // so after a database error rows() and the grid both keep the previous result.
    try {
        m_rows = TransitLog(m_stk, DateTimePicker1->date(), DateTimePicker2->date(), cbUser->currentData().toString(),
                            cbType->currentText());
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    // the dialog's own date pictures; the program's date format stays
    wwDBGrid1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const TransitLogRow &row = m_rows[size_t(r)];
        // The order must match the titles set in the constructor. A total of 1234.5 becomes
        // "1,234.50"; a quantity is shown without decimals.
        const QStringList cells = {row.when.toString("dd/MM/yyyy hh:mm:ss"),
                                   row.user,
                                   row.action,
                                   row.id,
                                   row.store,
                                   row.supplier,
                                   row.refNo,
                                   row.docDate.toString("dd/MM/yyyy"),
                                   row.invoiceNo,
                                   db::formatFloat("#,##0", row.qty),
                                   db::formatFloat("#,##0.00", row.total),
                                   row.remark};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // 9 and 10 are the positions of Qty and Total; a column inserted before them must move
            // these numbers too.
            if (c == 9 || c == 10)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // fills do not pile up.
            wwDBGrid1->setItem(r, c, item);
        }
    }
    // columns as wide as their titles and values
    for (int c = 0; c < wwDBGrid1->columnCount(); ++c) {
        wwDBGrid1->resizeColumnToContents(c);
        wwDBGrid1->setColumnWidth(c, wwDBGrid1->columnWidth(c) + 8);
    }
}
