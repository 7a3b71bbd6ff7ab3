/*
 * Fills a checkable list once, while the dialog is built, and from then on keeps its state in the
 * list widget alone: the tick buttons write the check marks through one helper, and the two query
 * methods read them back. The connection is not kept, so a changed setting shows only in a newly
 * built dialog. The main program reaches the window through a registered factory.
 */
#include "dlg_ApiIntgr_Pull.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/dm_MMGroupAccess.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const QString PullQuestionText = QStringLiteral("Are you sure to Start [ PULL ] ?");

TdlgApiIntgr_Pull::TdlgApiIntgr_Pull(db::Database app, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgApiIntgr_Pull");
    setWindowTitle("Api Integration - Pull");
    auto *layout = new QVBoxLayout(this);
    CheckListBox1 = ui::make<QListWidget>(this, "CheckListBox1");
    layout->addWidget(CheckListBox1, 1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Tick");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Un-Tick");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Pull");
    BitBtn4 = makeCancelButton("BitBtn4", "Close");
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn4}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    resize(420, 360);

    // the kinds offered, read through bound values; a failed read keeps what was listed
    try {
        // Bound or not, the underscore in a LIKE pattern stands for one arbitrary character, so
        // "MasXItem" would match as well as "Mas_Item". No order is asked for, so rows appear as
        // the database returns them.
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ?"
                                         " AND M_KEYNAME LIKE ?",
                                         {QStringLiteral("API_INTEGRATION"), QStringLiteral("Mas_%")}))
            CheckListBox1->addItem(r.at(0).toString().trimmed());
    } catch (const db::DbError &e) {
        // The error ends here, so the dialog still opens and can be closed.
        ui::showError(QString::fromUtf8(e.what()));
    }
    // Must follow the filling, since it reaches only items already in the list.
    tickAll(true);
}

void TdlgApiIntgr_Pull::tickAll(bool ticked)
{
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem *item = CheckListBox1->item(i);
        // Adding the flag to the existing ones keeps the item selectable and enabled.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TdlgApiIntgr_Pull::BitBtn1Click()
{
    tickAll(true);
}

void TdlgApiIntgr_Pull::BitBtn2Click()
{
    tickAll(false);
}

void TdlgApiIntgr_Pull::BitBtn3Click()
{
    // the answer is not used: nothing is fetched here
    ui::Dialogs::instance().message(PullQuestionText, ui::MsgType::Information, ui::No | ui::Ok);
}

QStringList TdlgApiIntgr_Pull::Items() const
{
    QStringList items;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        items << CheckListBox1->item(i)->text();
    return items;
}

QStringList TdlgApiIntgr_Pull::Ticked() const
{
    QStringList items;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            items << CheckListBox1->item(i)->text();
    return items;
}

void RegisterIntegrationPull()
{
    RegisterFeature("TdlgApiIntgr_Pull", [] {
        // Stays null if construction fails inside the guard, so the factory never returns an unset
        // pointer.
        QWidget *window = nullptr;
        ui::RunGuarded([&] { window = new TdlgApiIntgr_Pull(SharedApplicationConnection()); });
        return window;
    });
}
