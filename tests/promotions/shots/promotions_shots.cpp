// Pictures of the promotion window (BX and QD pages with lines) and of its
// item picker at 1366 x 768, for a person to look at; written to
// /tmp/shots/48. Not part of the test suite (it checks nothing).
#include "../PromotionFixture.h"
#include "promotions/dlg_PluSelected.h"
#include "promotions/frm_Promotion.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QTreeWidget>

using namespace promotions;

namespace {

const QString Folder = "/tmp/shots/48";

class Shots : public PromotionTest {};

} // namespace

TEST_F(Shots, WindowAndPicker)
{
    QDir().mkpath(Folder);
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

    auto frm = std::make_unique<TfrmPromotion>();
    testsupport::saveWindowPicture(frm.get(), Folder + "/promotion-bx.png");
    frm->btnBarClick();
    frm->tvModuleClick(frm->tvModule->topLevelItem(0)->child(3));
    testsupport::saveWindowPicture(frm.get(), Folder + "/promotion-qd-bar.png");
    frm->btnBarClick();
    frm->page(3).subPages->setCurrentIndex(1);
    testsupport::saveWindowPicture(frm.get(), Folder + "/promotion-qd-store.png");
    frm.reset();

    TdlgPluSelected picker(app);
    picker.Prepare(LinePickSql);
    picker.btnTickAllClick();
    testsupport::saveDialogPicture(&picker, Folder + "/picker.png");
}
