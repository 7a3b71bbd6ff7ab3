// Every window of the main window's commands, opened as a clerk opens it
// inside the main window at its first size (1022 x 720) and maximised on a
// 1366 x 768 screen with the navigation bar: no command button, field or
// total is cut by a parent too small for it (what does not fit the frame is
// reached by its scroll bars), a dialog fits the screen, and a document's
// line grid shows at least 8 lines maximised.
//
// With REACH_SHOTS naming a folder, the pictures of every window at both
// sizes are saved there for a person to look at.
#include "app/ProgramFeatures.h"
#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/StockListing.h"
#include "items/frm_Stock.h"
#include "items/Register.h"
#include "masters/Register.h"
#include "movements/MovementKinds.h"
#include "movements/frm_Movement.h"
#include "period/dlg_StkClosing.h"
#include "period/dlg_StkUpdate.h"
#include "platform/db/Sql.h"
#include "platform/ui/MdiHost.h"
#include "pricetools/Register.h"
#include "promotions/frm_Promotion.h"
#include "promotions/frm_Voucher.h"
#include "purchasing/PurchaseKind.h"
#include "purchasing/frm_Purchase.h"
#include "receiving/ReceivingKind.h"
#include "receiving/frm_Receiving.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_ApiIntgr_Pull.h"
#include "sales/dlg_Lazada.h"
#include "sales/dlg_UpdatePriceQuantityParser.h"
#include "sales/frm_SalesDocument.h"
#include "security/Register.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Register.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "stocktake/HandheldRegistration.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_Preparation.h"
#include "stocktake/dm_StockTake.h"
#include "stocktake/frm_StockTake.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/ProgramFixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

QString nameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = w->metaObject()->className();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        name += " \"" + b->text() + "\"";
    return name;
}

// The first parent (up to `top`) whose rectangle does not hold the whole of
// `w`; a scroll area's viewport ends the walk: it scrolls to what it holds
// (a document's header scrolls within its own area).
QString cutBy(const QWidget *w, const QWidget *top)
{
    for (const QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(a->parentWidget());
            scroll && scroll->viewport() == a)
            break;
        const QRect inParent(w->mapTo(a, QPoint(0, 0)), w->size());
        if (!a->rect().contains(inParent))
            return nameOf(a);
        if (a == top)
            break;
    }
    return QString();
}

// What of `top` a clerk cannot reach: buttons and fields cut by their
// parents, buttons squeezed below their least width.
QStringList unreachable(const QWidget *top)
{
    QStringList faults;
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        const bool button = qobject_cast<const QAbstractButton *>(w);
        const bool field = qobject_cast<const QLineEdit *>(w);
        if ((!button && !field) || !w->isVisibleTo(top) || w->size().isEmpty())
            continue;
        // the editors inside item views and the parts of composite controls
        // are placed by their owners
        bool inner = false;
        for (const QWidget *a = w->parentWidget(); a && a != top && !inner; a = a->parentWidget())
            inner = qobject_cast<const QAbstractItemView *>(a) || qobject_cast<const QAbstractSpinBox *>(a) ||
                    a->inherits("QComboBox") || a->inherits("TLookupComboDg");
        if (inner)
            continue;
        if (const QString by = cutBy(w, top); !by.isEmpty())
            faults << nameOf(w) + " cut by " + by;
        else if (button && w->width() < std::min({w->minimumSizeHint().width(), w->maximumWidth(), 60}) - 2)
            faults << nameOf(w) + " squeezed to " + QString::number(w->width()) + " px";
    }
    return faults;
}

// What of a dialog does not fit a 1366 x 768 screen (under the main
// window's title bar) or cannot be reached.
QStringList dialogFaults(QWidget *dialog, const QString &name)
{
    QStringList faults;
    const QSize frame = dialog->frameGeometry().size().expandedTo(dialog->size());
    if (frame.width() > 1366 || frame.height() > 738)
        faults << name + ": " + QString::number(frame.width()) + " x " + QString::number(frame.height());
    for (const QString &f : unreachable(dialog))
        faults << name + ": " + f;
    return faults;
}

void saveShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("REACH_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w->grab().save(folder + "/" + name + ".png");
}

// The lines of the grid a clerk sees without scrolling the window's frame:
// the part of its viewport inside the frame's scroll area.
int visibleRows(const QTableView *grid)
{
    const int row = grid->verticalHeader()->defaultSectionSize();
    if (row <= 0)
        return 0;
    QRect shown = grid->viewport()->rect();
    for (const QWidget *a = grid->viewport()->parentWidget(); a; a = a->parentWidget())
        if (const auto *scroll = qobject_cast<const QScrollArea *>(a)) {
            const QRect view = scroll->viewport()->rect();
            shown = QRect(grid->viewport()->mapTo(scroll->viewport(), QPoint()), shown.size()).intersected(view);
            break;
        }
    return shown.height() / row;
}

class EveryWindow : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();

        setUpClerkOfEveryWindow();
    }
    void TearDown() override
    {
        STOCK_POST = "";
        MAIN_STORE = "";
        ProgramTest::TearDown();
    }

    // The main window as a clerk meets it: at its first size, or maximised
    // on the screen (what the screen leaves under a title bar).
    void sizeMain(bool maximised)
    {
        window->resize(maximised ? QSize(1366, 738) : QSize(1022, 720));
        window->show();
        settle();
    }

    void shoot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("REACH_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        settle();
        window->grab().save(folder + "/" + name + ".png");
    }
};

} // namespace

TEST_F(EveryWindow, EveryCommandFieldAndTotalIsWithinReachAtBothSizes)
{
    QStringList faults;
    int opened = 0;
    for (const FeatureCommand &c : FeatureCommands()) {
        if (!*c.className || (c.kind != OpenKind::Single && c.kind != OpenKind::New) || !FindFeature(c.className))
            continue;
        const QString name = QString(c.className);
        sizeMain(false);
        env.dialogs().clear();
        QWidget *opened_ = window->RunCommand(c.handler);
        auto *form = qobject_cast<ui::MdiChildForm *>(opened_);
        if (!form) {
            // a window of its own (a dialog shown without waiting): it fits the screen
            if (opened_) {
                settle();
                saveShot(opened_, name);
                faults << dialogFaults(opened_, name);
                opened_->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                faults << name + ": did not open (" + env.dialogs().texts().join(" | ") + ")";
            }
            continue;
        }
        ++opened;
        for (bool maximised : {false, true}) {
            sizeMain(maximised);
            if (maximised)
                form->subWindow()->showMaximized();
            settle();
            const QString size = maximised ? "maximised" : "normal";
            shoot(name + "_" + size);
            QMdiSubWindow *frame = form->subWindow();
            const QRect area = window->mdi()->area()->viewport()->rect();
            if (!area.contains(frame->geometry().topLeft()) || frame->width() > area.width() + 1)
                faults << name + " " + size + ": frame beyond the area";
            for (const QString &f : unreachable(form))
                faults << name + " " + size + ": " + f;
            // the window never pushes the navigation bar aside (the customer
            // window hides it while it is shown)
            if (const QWidget *nav = window->findChild<QWidget *>("dxMainMenu");
                nav && nav->isVisible() && nav->width() < 150)
                faults << name + " " + size + ": navigation bar squeezed to " + QString::number(nav->width()) + " px";
            if (form->size().width() < form->minimumSizeHint().width() ||
                form->size().height() < form->minimumSizeHint().height())
                faults << name + " " + size + ": window squeezed below its least size";
            if (auto *grid = form->findChild<QTableView *>("wwDBGrid2"); maximised && grid && grid->isVisibleTo(form) &&
                                                                        visibleRows(grid) < 8)
                faults << name + " maximised: line grid shows " + QString::number(visibleRows(grid)) + " rows";
        }
        form->subWindow()->showNormal();
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(opened, 30);
    EXPECT_EQ(faults, QStringList()) << faults.join("\n").toStdString();
}

// The dialogs the commands open fit a 1366 x 768 screen whole.
TEST_F(EveryWindow, EveryDialogOfTheCommandsFitsTheScreen)
{
    QStringList faults;
    // a factory that runs its dialog itself is answered by closing it
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            modal->reject();
    });
    closer.start(300);
    for (const FeatureCommand &c : FeatureCommands()) {
        if (!*c.className || (c.kind != OpenKind::Modal && c.kind != OpenKind::ModalOnce) || !FindFeature(c.className))
            continue;
        const QString name = QString(c.className);
        env.dialogs().clear();
        QWidget *dialog = FindFeature(c.className)();
        if (!dialog)
            continue;
        dialog->show();
        settle();
        saveShot(dialog, name);
        faults << dialogFaults(dialog, name);
        dialog->hide();
        delete dialog;
    }
    EXPECT_EQ(faults, QStringList());
}

// The item window's tools open their dialogs modally: each fits the screen
// and has every command within reach.
TEST_F(EveryWindow, TheItemWindowsToolDialogsFitTheScreen)
{
    sizeMain(true);
    auto *items = qobject_cast<TfrmStock *>(window->RunCommand("biStockClick"));
    ASSERT_NE(items, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    QStringList faults, seen;
    QString tool;
    QTimer catcher;
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        const QString name = tool + (modal->objectName().isEmpty() ? QString() : "_" + modal->objectName());
        if (!seen.contains(name)) {
            seen << name;
            settle();
            saveShot(modal, name);
            faults << dialogFaults(modal, name);
        }
        modal->reject();
    });
    catcher.start(200);
    for (const QString &name : {StockFilterWindowName, PricePresetName, PriceFromAvgCostName, PriceProfitCalcName,
                                CopyPriceRangeName, StockTaxableName, FastTrackingName, StockTurnEnqName,
                                AvgCostLogName, StockEnqName, PivotTableName, StockFilter2Name, StockChangeDocName,
                                QStringLiteral("TdlgExelUtil"), QStringLiteral("TdlgCheckBarcode")}) {
        tool = name;
        env.dialogs().clear();
        RunItemTool(name, *items);
        settle();
    }
    catcher.stop();
    EXPECT_GE(seen.size(), 8) << seen.join(", ").toStdString();
    EXPECT_EQ(faults, QStringList());
}

// The dialogs the windows open from their own commands, as a clerk opens
// them: the voucher ranges, the item's price and cost change log and its
// listing, the stock turnover enquiry, the stock take's print and history,
// and the month end's outstanding list. Each fits the screen with every
// command within reach.
TEST_F(EveryWindow, TheWindowsOwnDialogsFitTheScreen)
{
    AddItemP1(env, 5);
    sizeMain(true);
    QStringList faults, seen;
    QString step;
    // every modal dialog met is pictured and checked once, then closed; the
    // change log prints its listing first
    QTimer catcher;
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        const QString name = step + "_" + modal->metaObject()->className();
        if (!seen.contains(name)) {
            seen << name;
            settle();
            saveShot(modal, name);
            faults << dialogFaults(modal, name);
            if (auto *print = modal->findChild<QPushButton *>("BitBtnPrint"); print && step == "ItemChangeLog") {
                QTimer::singleShot(0, print, &QPushButton::click);
                return;
            }
        }
        modal->reject();
    });
    catcher.start(200);
    const auto run = [&](const QString &name, const std::function<void()> &open) {
        step = name;
        env.dialogs().clear();
        const int before = seen.size();
        open();
        settle();
        if (seen.size() == before)
            faults << name + ": nothing opened (" + env.dialogs().texts().join(" | ") + ")";
    };

    auto *vouchers = qobject_cast<TfrmVoucher *>(window->RunCommand("biVoucherClick"));
    ASSERT_NE(vouchers, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    run("VoucherAddRange", [&] { vouchers->AddbyRange1Click(); });
    run("VoucherRangeCopy", [&] { vouchers->CopybyRange1Click(); });
    run("VoucherUpdate", [&] { vouchers->VoucherUpdate1Click(); });
    vouchers->close();

    auto *items = qobject_cast<TfrmStock *>(window->RunCommand("biStockClick"));
    ASSERT_NE(items, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    items->dm().tblStock->refresh();
    items->dm().tblStock->first();
    run("ItemChangeLog", [&] { items->cxButton2Click(); });
    // the stock turnover enquiry is a window of its own, shown beside the item window
    RunItemTool(StockTurnEnqName, *items);
    settle();
    QWidget *turnover = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("TdlgStockTurnEnq"))
            turnover = w;
    if (turnover) {
        saveShot(turnover, "StockTurnEnq");
        faults << dialogFaults(turnover, "StockTurnEnq");
        turnover->close();
    } else {
        faults << "StockTurnEnq: nothing opened";
    }
    items->close();

    auto *take = dynamic_cast<TfrmStockTake *>(window->RunCommand("biStockTakeClick"));
    ASSERT_NE(take, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    TdmStockTake &dm = take->dmStockTake();
    const QString id = dm.NewDocument();
    ASSERT_TRUE(dm.AddLines(id, "H", {{"P1", "1", "P1-1", "BP1", 3, 0, 0, QString(), {}}}))
        << env.dialogs().texts().join(" | ").toStdString();
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    run("StockTakePrint", [&] { take->QuickPrint1Click(); });
    run("StockTakeHistory", [&] { take->StockInformation1Click(); });
    catcher.stop();

    // the month end's list of what is still outstanding
    const std::vector<period::OutstandingRow> documents{{"S01", "P", 3}, {"S02", "D", 1}};
    const std::vector<period::OutstandingRow> receipts{{"S01", "15/03/2026", 12}};
    TdlgStkMthError outstanding(documents, receipts, false, "31/03/2026", window.get());
    outstanding.show();
    settle();
    saveShot(&outstanding, "MonthEndOutstanding");
    faults << dialogFaults(&outstanding, "MonthEndOutstanding");

    EXPECT_EQ(faults, QStringList());
}
