/*
 * Builds a modal window for keeping the list of adjustment reasons, over one table that the dialog
 * owns. Grid, edit box and navigator share that table, so its current row decides which text the
 * box shows and changes. The table is opened before the widgets are bound to it, and they are
 * unbound before it is destroyed. Showing and closing the window each write a stock log line.
 */
#include "movements/dlg_ReasonMain.h"

#include "movements/Adjustment.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("Reason Maintenance");
}

TdlgReasonMain::TdlgReasonMain(db::Database app, const QString &user, QWidget *parent)
    : ui::ModalDialog(parent), m_user(user)
{
    setObjectName("dlgReasonMain");
    setWindowTitle(Caption);
    // Opened first because the grid, the edit box and the navigator below are all handed this
    // table.
    m_table = movements::OpenReasonTable(app, user, Caption);

    auto *layout = new QVBoxLayout(this);
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_table, {ui::column("M_DESC", "Description", 60)}, false);
    wwDBGrid1->horizontalHeader()->setSectionsClickable(true);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The clicked section number is turned into a field name through the grid's model, so further
    // columns would sort without a change here.
    connect(wwDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (const ui::DatasetModel *model = ui::gridModel(wwDBGrid1))
            wwDBGrid1TitleButtonClick(model->column(section).field);
    });
    layout->addWidget(wwDBGrid1, 1);

    auto *edit = new QHBoxLayout;
    auto *label = new QLabel("Description", this);
    DBEdit2 = new TDBEdit(this);
    DBEdit2->setObjectName("DBEdit2");
    DBEdit2->setDataField(m_table.get(), "M_DESC");
    DBEdit2->setMaxLength(40);
    label->setBuddy(DBEdit2);
    edit->addWidget(label);
    edit->addWidget(DBEdit2, 1);
    layout->addLayout(edit);

    auto *bottom = new QHBoxLayout;
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", this);
    wwDBNavigator1->setDataSource(m_table.get());
    wwDBNavigator1->button(TDBNavigator::SaveBookmark)->hide();
    wwDBNavigator1->button(TDBNavigator::RestoreBookmark)->hide();
    // Insert and Edit take the user to the text
    wwDBNavigator1->afterAction = [this](TDBNavigator::Button button) {
        if (button == TDBNavigator::Insert || button == TDBNavigator::Edit)
            DBEdit2->setFocus();
    };
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Close");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { accept(); });
    bottom->addWidget(wwDBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    const QMargins m = layout->contentsMargins();
    // Never narrower than 460 plus the margins: a grid of 400 gives 460, one of 520 gives 520.
    setFixedClientSize(std::max(ui::gridFullWidth(wwDBGrid1), 460) + m.left() + m.right(), 420);
    // a reason being typed is saved when the window closes
    unsavedRecords().watch(*m_table, ui::OnClose::Save);
}

// Members are destroyed before the base class deletes the child widgets, so m_table goes while
// grid, navigator and edit box still exist. Detaching them here keeps them from reaching a table
// that is gone.
TdlgReasonMain::~TdlgReasonMain()
{
    wwDBGrid1->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
    DBEdit2->setDataField(nullptr, QString());
}

void TdlgReasonMain::wwDBGrid1TitleButtonClick(const QString &fieldName)
{
    ui::RunGuarded([&] { m_table->setIndexFieldNames(fieldName); });
}

void TdlgReasonMain::FormShow()
{
    TryWriteStockLog("#2  ", m_user, Caption, "Activate", AppPath, QString());
}

void TdlgReasonMain::FormClose(bool &canClose)
{
    // Logged only when the close goes ahead; a refused close leaves the window open and writes
    // nothing.
    if (canClose)
        TryWriteStockLog("#2  ", m_user, Caption, "Close", AppPath, QString());
}

namespace movements {

void OpenReasonMaintenance(db::Database app, const QString &user, QWidget *parent)
{
    // The constructor opens the table, so it has to run inside the guarded call together with
    // exec().
    ui::RunGuarded([&] {
        TdlgReasonMain dialog(app, user, parent);
        dialog.exec();
    });
}

} // namespace movements
