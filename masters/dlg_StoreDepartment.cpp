/*
 * Edits the MAS_STORE_DEPARTMENT rows in a grid and can fill that table through the data module's
 * CopyFromDepartment. The constructor opens one db::Table, and the navigator and the grid are both
 * attached to it, so moving or editing through either acts on the same rows. The copy does not go
 * through that table object, which is why it is refreshed afterwards to show the result.
 */
#include "masters/dlg_StoreDepartment.h"

#include "masters/dm_Store.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TdlgStoreDepartment::TdlgStoreDepartment(TdmStore &data, QWidget *parent) : ui::ModalDialog(parent), m_data(data)
{
    setObjectName("dlgStoreDepartment");
    setWindowTitle("Store Department");
    m_table = std::make_unique<db::Table>(data.sys(), "MAS_STORE_DEPARTMENT");
    m_table->setObjectName("tblStoreDepartment");
    m_table->setIndexFieldNames("M_CODE");
    // Typed codes are stored in upper case, so "ab1" becomes "AB1" and codes typed here cannot
    // differ by case alone.
    m_table->defineField("M_CODE").onSetText = [](db::Field &f, const QString &text) { f.setValue(text.toUpper()); };
    // a duplicate or missing code is shown with the database's text; the row stays
    m_table->open();

    auto *layout = new QVBoxLayout(this);
    navStoreDepartment = new TDBNavigator("navStoreDepartment", this);
    navStoreDepartment->setDataSource(m_table.get());
    layout->addWidget(navStoreDepartment);
    dbgStoreDepartment = ui::makeDataGrid(this, "dbgStoreDepartment", *m_table,
                                          {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 34),
                                           ui::column("M_ODESC", "Other Description", 34)},
                                          true);
    layout->addWidget(dbgStoreDepartment, 1);
    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    lblCopyFromDepartment = ui::makeButton(this, "lblCopyFromDepartment", "Copy From Department");
    // Flat, underlined and with a hand cursor, it looks like a link but keeps a button's clicked
    // signal and keyboard use.
    lblCopyFromDepartment->setFlat(true);
    QFont link = lblCopyFromDepartment->font();
    link.setUnderline(true);
    lblCopyFromDepartment->setFont(link);
    lblCopyFromDepartment->setCursor(Qt::PointingHandCursor);
    btnClose = ui::makeButton(this, "btnClose", "Close");
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCopyFromDepartment);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(lblCopyFromDepartment, &QPushButton::clicked, this, [this] { lblCopyFromDepartmentClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
    // wide enough for every column whole
    const QMargins m = layout->contentsMargins();
    setFixedClientSize(ui::gridFullWidth(dbgStoreDepartment) + m.left() + m.right(), 440);
    // a row being typed is saved as the grid saves it when left
    unsavedRecords().watch(*m_table, ui::OnClose::Save);
}

// The table is a member and is destroyed before the base class deletes the child widgets, so the
// grid and the navigator must let go of it first.
TdlgStoreDepartment::~TdlgStoreDepartment()
{
    dbgStoreDepartment->setModel(nullptr);
    navStoreDepartment->setDataSource(nullptr);
}

void TdlgStoreDepartment::lblCopyFromDepartmentClick()
{
    if (ui::Dialogs::instance().message(CopyFromDepartmentQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) ==
        ui::No)
        return;
    ProgressBar1->setValue(0);
    // A copy that fails part-way says so (the departments copied before the
    // failure stay); only a whole copy is reported as done.
    const bool done = ui::RunGuarded([this] {
        // Lives only inside this lambda, so the run has ended before the refresh and the closing
        // message.
        ui::RunGuard run(this);
        m_data.CopyFromDepartment([this](int n, int total) {
            // The cast avoids integer division: 3 of 8 gives 37.5, shown as 38, where whole
            // numbers would give 0.
            ProgressBar1->setValue(int(std::lround(double(n) / total * 100)));
            ui::pumpUnderRun(this);
        });
    });
    // Runs after a failed copy too, since some departments may already have been added. Its own
    // guard lets the lines below run even if the refresh fails.
    ui::RunGuarded([this] { m_table->refresh(); });
    if (done)
        ui::showInfo(CopyFromDepartmentDone);
    ProgressBar1->setValue(0);
}
