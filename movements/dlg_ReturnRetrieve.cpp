/*
 * Lets the user walk the lines of a return and attach to each one a receiving document found by
 * search. The current ledger line is copied into m_line, which fills the strip at the top and
 * supplies the item and store for the search. The search result is kept in m_rows and shown in the
 * grid row for row, and OK saves the row at the grid's current index against m_line. Moving to
 * another line therefore has to refill the strip first and search second.
 */
#include "dlg_ReturnRetrieve.h"

#include "dm_Movements.h"

#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace movements;

namespace {

// A link-like button of the dialog's top and bottom rows.
QPushButton *linkButton(QWidget *parent, const QString &name, const QString &caption)
{
    // Stays a real push button under the link styling, so the constructor can connect its clicked
    // signal like that of the other buttons.
    QPushButton *b = ui::makeButton(parent, name, caption);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { color: navy; text-decoration: underline; padding: 2px 6px; }");
    return b;
}

// A display-only field at least chars average characters wide. It takes no focus, so tabbing
// passes over it.
QLineEdit *stripEdit(QWidget *parent, const QString &name, int chars)
{
    QLineEdit *e = ui::makeEdit(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * chars);
    return e;
}

} // namespace

TdlgReceivingPlu::TdlgReceivingPlu(TdmMovement &dm, db::Database trading, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_trading(trading)
{
    setObjectName("dlgReceivingPlu");
    setWindowTitle("Receiving - Item");
    auto *layout = new QVBoxLayout(this);

    LabelPrior = linkButton(this, "LabelPrior", "<< Prior");
    LabelNext = linkButton(this, "LabelNext", "Next >>");
    auto *top = new QHBoxLayout;
    top->addWidget(LabelPrior);
    top->addStretch();
    top->addWidget(LabelNext);
    layout->addLayout(top);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel("SkuDesc:", this));
    SkuCode = stripEdit(this, "edtSkuCode", 15);
    SkuDesc = stripEdit(this, "edtSkuDesc", 32);
    SeqNo = stripEdit(this, "edtSeqNo", 5);
    DocKey = stripEdit(this, "edtDocKey", 30);
    SeqNo->setMaximumWidth(SeqNo->minimumWidth() + 12);
    strip->addWidget(SkuCode);
    strip->addWidget(SkuDesc, 1);
    strip->addWidget(SeqNo);
    strip->addWidget(DocKey);
    layout->addLayout(strip);

    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    const QStringList titles = {"Doc", "Reference No", "Doc.Date", "Sku Code", "Description", "Quantity", "Total",
                                "INVOICE"};
    const QList<int> widths = {4, 15, 18, 15, 30, 10, 10, 20};
    wwDBGrid1->setColumnCount(int(titles.size()));
    wwDBGrid1->setHorizontalHeaderLabels(titles);
    const int ch = fontMetrics().averageCharWidth();
    // Widths are counted in characters and scaled by the font, plus 12 pixels of padding: at 7
    // pixels a character, the 15 of "Sku Code" become 117.
    for (int c = 0; c < widths.size(); ++c)
        wwDBGrid1->setColumnWidth(c, widths[c] * ch + 12);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(wwDBGrid1, 1);

    auto *filters = new QGridLayout;
    cbReceivedFrom = new QComboBox(this);
    cbReceivedFrom->setObjectName("cbReceivedFrom");
    // The first character of each entry is the document letter that letter() reads, so a new entry
    // must begin with its own letter.
    cbReceivedFrom->addItems({"B - Internal Billing", "D - Delivery Order"});
    // The range opens on the last 30 days up to today: on 31 March it runs from 1 March to 31
    // March.
    dtpFrom = new QDateEdit(QDate::currentDate().addDays(-30), this);
    dtpFrom->setObjectName("dtpFrom");
    dtpTo = new QDateEdit(QDate::currentDate(), this);
    dtpTo->setObjectName("dtpTo");
    for (QDateEdit *d : {dtpFrom, dtpTo}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    filters->addWidget(new QLabel("Received Item From:", this), 0, 0);
    filters->addWidget(cbReceivedFrom, 0, 1, 1, 3);
    filters->addWidget(new QLabel("Doc.Date:", this), 1, 0);
    filters->addWidget(dtpFrom, 1, 1);
    filters->addWidget(new QLabel("to", this), 1, 2);
    filters->addWidget(dtpTo, 1, 3);
    Label3 = linkButton(this, "Label3", "Search");
    filters->addWidget(Label3, 1, 4);
    lblCount = ui::makeLabel(this, "lblCount", RecordCountPrefix + "0");
    filters->addWidget(lblCount, 1, 5);
    filters->setColumnStretch(6, 1);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Close");
    BitBtn2->setIcon(ui::themeIcon("window-close", QStyle::SP_DialogCloseButton));
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(filters, 1);
    bottom->addWidget(BitBtn1, 0, Qt::AlignBottom);
    bottom->addWidget(BitBtn2, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // carries the E-Faktor choice; never shown
    cbEFaktorNum = ui::makeCheckBox(this, "cbEFaktorNum", "Apply E-Faktor Num.");
    cbEFaktorNum->hide();

    connect(LabelPrior, &QPushButton::clicked, this, [this] { LabelPriorClick(false); });
    connect(LabelNext, &QPushButton::clicked, this, [this] { LabelPriorClick(true); });
    connect(Label3, &QPushButton::clicked, this, [this] { Label3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    // Connected before the stored setting is applied below, so ticking the box there already runs
    // the handler.
    connect(cbEFaktorNum, &QCheckBox::toggled, this, [this] { cbEFaktorNumClick(); });

    resize(150 * ch + 60, 460);
    // The strip comes first because it sets m_line, from which the search takes its item and
    // document. Both need the widgets above to exist.
    fillStrip();
    Label3Click();
    const bool eFaktor = ReadEFaktorSetting();
    cbEFaktorNum->setChecked(eFaktor);
    // toggled fires only on a change, so clearing a box that is already clear would not reach the
    // handler; hence the direct call.
    if (!eFaktor)
        cbEFaktorNumClick();   // the opening writes the choice as it stands
}

QString TdlgReceivingPlu::letter() const
{
    // "D - Delivery Order" gives "D". The same letter goes to the search and to the save.
    return cbReceivedFrom->currentText().left(1);
}

// Takes a fresh copy of the current ledger line into m_line, which the search and OK then work
// from. A sequence number of 0 is shown as blank.
void TdlgReceivingPlu::fillStrip()
{
    m_line = CurrentReturnLine(m_dm);
    SkuCode->setText(m_line.plucode);
    SkuDesc->setText(ItemDescription(m_dm.app(), m_line.plucode));
    SeqNo->setText(m_line.seqNo ? QString::number(m_line.seqNo) : QString());
    DocKey->setText(m_line.id);
}

void TdlgReceivingPlu::Label3Click()
{
    ReceiveSearch search;
    search.letter = letter();
    search.from = dtpFrom->date();
    search.to = dtpTo->date();
    search.plucode = m_line.plucode;
    // The store is not on the line itself; it comes from the header of the document the line
    // belongs to.
    search.store = m_dm.Header(m_line.id).storeFrom;
    try {
        // m_rows is replaced only when the search succeeds. After an error the early return leaves
        // rows, grid and count as they were, still matching each other.
        m_rows = SearchReceiveNotes(m_trading, m_dm.app(), search);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    wwDBGrid1->setRowCount(int(m_rows.size()));
    // Grid row r must stay m_rows[r], because OK uses the grid's row number as an index. Sorting
    // the grid alone would make it save a different note from the one selected.
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const ReceiveRow &row = m_rows[size_t(r)];
        const QStringList cells = {row.document,
                                   row.refNo,
                                   row.date.toString("dd/MM/yyyy hh:mm"),
                                   row.plucode,
                                   row.description,
                                   QString::number(row.qty),
                                   QString::number(row.total, 'f', 2),
                                   row.invoiceNo};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 5 and 6 are Quantity and Total, aligned right as numbers; they have to
            // follow any change in the order of titles.
            if (c == 5 || c == 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid takes ownership of the item and deletes the one it replaces, so repeated
            // searches need no clean-up.
            wwDBGrid1->setItem(r, c, item);
        }
    }
    // Selecting the first hit lets OK work without a click in the grid.
    if (!m_rows.empty())
        wwDBGrid1->selectRow(0);
    lblCount->setText(RecordCountPrefix + QString::number(m_rows.size()));
}

// Moves the cursor of the data module's own ledger table, so whatever else follows that table
// moves too. The strip and the search are then redone with the chosen dates and document kind
// unchanged, even when the cursor was already at either end.
void TdlgReceivingPlu::LabelPriorClick(bool forward)
{
    db::Table &lines = m_dm.tblSLedger();
    if (lines.active() && !lines.isEmpty()) {
        if (forward)
            lines.next();   // stays on the last line
        else
            lines.prior();  // stays on the first line
    }
    fillStrip();
    Label3Click();
}

void TdlgReceivingPlu::BitBtn1Click()
{
    const int r = wwDBGrid1->currentRow();
    // Does nothing without a result, a current row (currentRow() is -1 when there is none) or a
    // return line to save to.
    if (m_rows.empty() || r < 0 || r >= int(m_rows.size()) || m_line.id.isEmpty())
        return;
    bool saved = false;
    try {
        saved = SaveReceiveNote(m_dm, m_line, m_rows[size_t(r)], letter(), cbEFaktorNum->isChecked());
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    db::Table &lines = m_dm.tblSLedger();
    // The number is kept so that, after the refresh has reread the table, the cursor can be put
    // back on the line just worked on; Prior and Next go on from there.
    const int seqNo = m_line.seqNo;
    lines.refresh();
    lines.locate("S_SEQNO", seqNo);
    // When the save returns false, the table has still been refreshed but no message is shown
    // here.
    if (saved)
        ui::showInfo(ReceivingSavedText);
}

void TdlgReceivingPlu::cbEFaktorNumClick()
{
    // Stored at every change of the box, while OK passes the box's current state to the save
    // directly.
    WriteEFaktorSetting(cbEFaktorNum->isChecked());
}
