// Pictures of the promotion window (BX and QD pages with lines) inside the
// main window on a 1366 x 768 screen with the navigation bar shown, as
// opened and maximised, and of its item picker over the main window, for a
// person to look at; written to $SHOTS_FOLDER, else /tmp/shots/main-window
// (named Promotion*). Not part of the test suite (it checks nothing).
#include "../PromotionFixture.h"
#include "promotions/dlg_PluSelected.h"
#include "promotions/frm_Promotion.h"
#include "tests/support/MainWindowPictures.h"

#include <QDir>
#include <QTreeWidget>

using namespace promotions;

namespace {

class Shots : public PromotionTest {};

} // namespace

TEST_F(Shots, WindowAndPicker)
{
    grant({"CHGMAS", "DELMAS"});
    addStore("S001", "RETAIL");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('RETAIL', 'Retail')");
    db::exec(app, "INSERT INTO MAS_CATEGORY (M_CODE, M_DESC) VALUES ('FOOD', 'Food')");
    std::vector<PickedItem> pick;
    for (int i = 1; i <= 12; ++i) {
        const QString c = QString("ITEM%1").arg(i, 3, 10, QChar('0'));
        addItem(c, "880" + c);
        addPrice(c, "RETAIL", 10 + i);
        pick.push_back(picked(c, "880" + c));
    }
    const Header bx = header("BX", "B00001", "Buy 2 get 1");
    AddLines(app, bx, pick, Now());
    AddFreeItems(app, bx, {pick[0], pick[1]}, Now());
    Activate(app, "BX", "B00001", Now());
    const Header qd = header("QD", "D00001", "Bulk discount");
    AddLines(app, qd, pick, Now());
    AddQtyRow(app, qd, Now());

    auto *frm = new TfrmPromotion;
    testsupport::shootInMainWindow(*window, *window->mdi(), frm, testsupport::mainWindowShot("Promotion-BX"));
    frm->btnBarClick();
    frm->tvModuleClick(frm->tvModule->topLevelItem(0)->child(3));
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("Promotion-QD-Bar_InMainWindow_Maximised.png"));
    frm->btnBarClick();
    frm->page(3).subPages->setCurrentIndex(1);
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("Promotion-QD-Store_InMainWindow_Maximised.png"));
    frm->subWindow()->showNormal();
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("Promotion-QD-Store_InMainWindow.png"));

    TdlgPluSelected picker(app);
    picker.Prepare(LinePickSql);
    picker.btnTickAllClick();
    testsupport::saveDialogOverMainWindow(*window, &picker, testsupport::mainWindowShot("Promotion-Picker.png"));
    picker.close();
    frm->close();
    testsupport::settleEvents();
}
