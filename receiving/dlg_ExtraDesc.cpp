/*
 * Shows the remark texts stored under one code in an editable grid, with a navigator for moving
 * and posting. Prepare sets the code and reopens the table filtered on it, ShowCode then runs the
 * dialog modally, and a row added meanwhile takes the same code from m_code. Grid and navigator
 * both work on the one table, m_table, which the dialog owns.
 */
#include "dlg_ExtraDesc.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TdlgExtraDesc::TdlgExtraDesc(db::Database app, QWidget *parent)
    : ui::ModalDialog(parent), m_table(std::make_unique<db::Table>(app, "MAS_REASON"))
{
    setObjectName("dlgExtraDesc");
    setWindowTitle("Extra");
    m_table->setIndexFieldNames("M_CODE;M_DESC");
    db::Field &desc = m_table->defineField("M_DESC");
    desc.setRequired(true);
    desc.setDisplayLabel("Description");
    // The code is required but hidden: the user cannot fill it in the grid, so a new row can be
    // posted only because onNewRecord sets it.
    db::Field &code = m_table->defineField("M_CODE");
    code.setRequired(true);
    code.setDisplayLabel("Code");
    code.setVisible(false);
    // a new text belongs to the code being kept
    m_table->onNewRecord = [this](db::Dataset &ds) { ds["M_CODE"].setValue(m_code); };

    auto *layout = new QVBoxLayout(this);
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_table, {ui::column("M_DESC", "Description", 52)}, true);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(wwDBGrid1, 1);

    auto *bar = new QHBoxLayout;
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", this);
    wwDBNavigator1->setDataSource(m_table.get());
    btnPriorTen = wwDBNavigator1->addCustomButton("wwDBNavigator1PriorPage", "Back ten records",
                                                  style()->standardIcon(QStyle::SP_MediaSeekBackward));
    btnNextTen = wwDBNavigator1->addCustomButton("wwDBNavigator1NextPage", "Forward ten records",
                                                 style()->standardIcon(QStyle::SP_MediaSeekForward));
    btnClose = wwDBNavigator1->addCustomButton("wwDBNavigator1Close", "Close",
                                               style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(btnPriorTen, &QToolButton::clicked, this, [this] { moveBy(-10); });
    connect(btnNextTen, &QToolButton::clicked, this, [this] { moveBy(10); });
    connect(btnClose, &QToolButton::clicked, this, [this] { accept(); });
    bar->addWidget(wwDBNavigator1);
    bar->addStretch(1);
    layout->addLayout(bar);
    // The width is that of the grid but at least 520, plus 24: a grid 480 wide gives 544, one 600
    // wide gives 624.
    resize(std::max(ui::gridFullWidth(wwDBGrid1), 520) + 24, 400);
    // a text being typed is saved when the window closes
    unsavedRecords().watch(*m_table, ui::OnClose::Save);
}

// The widgets are children of the dialog and die in the QWidget base destructor, after the member
// m_table is gone, so they must let go of it here.
TdlgExtraDesc::~TdlgExtraDesc()
{
    wwDBGrid1->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
}

void TdlgExtraDesc::Prepare(const QString &code)
{
    // Set before the table opens, since onNewRecord reads m_code and not the filter.
    m_code = code;
    m_table->close();
    m_table->setFilter("M_CODE=" + db::quoted(code));
    m_table->setFiltered(true);
    m_table->open();
}

void TdlgExtraDesc::ShowCode(const QString &code)
{
    Prepare(code);
    exec();
}

void TdlgExtraDesc::moveBy(int rows)
{
    ui::RunGuarded([&] {
        // An edit in progress is settled before the row changes; should that throw, the move is
        // not made.
        m_table->checkBrowseMode();
        m_table->setRow(m_table->row() + rows);
    });
}
