// The reason window: only the adjustment list, new reasons join it, titles
// order the list, and its opening and closing are logged.
#include "MovementFixture.h"

#include "movements/dlg_ReasonMain.h"
#include "platform/ui/DBControls.h"
#include "tests/support/WindowPictures.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>

TEST_F(MovementTest, ReasonWindowListsAndEditsTheAdjustmentReasons)
{
    // Stolen goes in before Broken, so the expected order cannot come from insertion, and the
    // RETURN row must stay out of the grid throughout.
    for (const auto &[list, text] : {std::pair<QString, QString>{"ADJUST", "Stolen"}, {"ADJUST", "Broken"},
                                     {"RETURN", "Faulty"}})
        db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES (?, ?)", {list, text});
    AppPath = env.appPath();
    TdlgReasonMain dialog(app(), "U1");
    EXPECT_EQ(dialog.windowTitle(), "Reason Maintenance");
    const auto shown = [&] {
        QStringList texts;
        QAbstractItemModel *model = dialog.wwDBGrid1->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, 0).data().toString();
        return texts;
    };
    EXPECT_EQ(shown(), (QStringList{"Broken", "Stolen"}));
    EXPECT_EQ(dialog.wwDBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Description");
    dialog.tblReason().append();
    // M_CODE is not set here; the query below shows that the window's table fills in ADJUST
    // itself, without which the new reason would drop out of the list.
    dialog.tblReason()["M_DESC"].setValue("Expired");
    dialog.tblReason().post();
    EXPECT_EQ(db::scalar(app(), "SELECT M_CODE FROM MAS_REASON WHERE M_DESC = 'Expired'").toString(), "ADJUST");
    dialog.wwDBGrid1TitleButtonClick("M_DESC");
    EXPECT_EQ(shown(), (QStringList{"Broken", "Expired", "Stolen"}));
    dialog.show();
    testsupport::settleEvents();
    dialog.BitBtn2->click();
    // The close is checked after pending events have run, so that both the visibility and the log
    // entries are settled. Close has to be the last action, so nothing may be logged after it.
    testsupport::settleEvents();
    EXPECT_FALSE(dialog.isVisible());
    const QStringList actions = logActions();
    EXPECT_TRUE(actions.contains("Activate"));
    EXPECT_EQ(actions.last(), "Close");
}
