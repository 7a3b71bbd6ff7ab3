/*
 * Checks the file maintenance form alone, then inside the main window, and finally its navigator
 * bar on a real table. Buttons and menu items are triggered as a user would, and the results are
 * read from button states, the list of opened forms, the caption box and the log. Inside the main
 * window, events must be processed after each show or close before the caption box is read. The
 * navigator test needs no form, only a sorted table and the bar connected to it.
 */
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/MdiHost.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/LookDlg.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QImage>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {

// Replaces the print step with a counter, so a test can tell that a menu item or button ended in
// bbtnPrintClick without printing anything.
class CountingForm : public TfrmFileMain {
public:
    explicit CountingForm(const QString &caption) : TfrmFileMain(caption) {}
    void bbtnPrintClick() override { ++prints; }
    int prints = 0;
};

// Joins the log files at any depth; one that cannot be opened adds nothing. The order of the files
// is not fixed, so callers only search for single lines.
QString logText(const TestEnv &env)
{
    QString text;
    QDirIterator it(env.appPath(), {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace

TEST(FileMain, NavigatorButtonsAndMenuShortcuts)
{
    TestEnv env(false);
    CountingForm form("File Maintenance");
    // Each entry is an object name and its tooltip, in the order in which the buttons stand in the
    // row.
    const QStringList expected = {
        "DBNavigator1First|Move to first record", "DBNavigator1Prior|Move to prior record",
        "DBNavigator1Next|Move to next record", "DBNavigator1Last|Move to last record",
        "DBNavigator1Insert|Insert new record", "DBNavigator1Delete|Delete current record",
        "DBNavigator1Edit|Edit current record", "DBNavigator1Post|Post changes of current record",
        "DBNavigator1Cancel|Cancel changes made to current record",
        "DBNavigator1Refresh|Refresh the contents of the dataset",
        "DBNavigator1SaveBookmark|Bookmark current record", "DBNavigator1RestoreBookmark|Go back to saved bookmark",
        "bbtnTrimLookup|Trimming Search Record", "bbtnCopy|Copy", "bbtnPaste|Paste", "bbtnPrint|Print"};
    QStringList shown;
    QLayout *row = form.DBNavigator1->layout();
    for (int i = 0; i < row->count(); ++i) {
        auto *b = qobject_cast<QToolButton *>(row->itemAt(i)->widget());
        // A spacer or another kind of widget in the row would give null here and end the test.
        ASSERT_NE(b, nullptr);
        shown << b->objectName() + "|" + b->toolTip();
        // The first twelve buttons belong to the navigator, and with no dataset connected they
        // must all be disabled.
        if (i < TDBNavigator::ButtonCount) {
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        }
    }
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(form.bbtnTrimLookup->isEnabled());
    EXPECT_FALSE(form.bbtnPaste->isEnabled());
    EXPECT_TRUE(form.bbtnCopy->isEnabled());
    EXPECT_TRUE(form.bbtnPrint->isEnabled());
    EXPECT_EQ(form.bbtnClose->toolTip(), "Close");
    EXPECT_EQ(form.PageControl1->tabText(0), "Browse");
    EXPECT_FALSE(form.closeCommandEnabled());

    // Edit2 edits the record, while Edit1 switches to the edit page. The empty key sequence states
    // that ReportDesigner1 has no shortcut.
    const struct {
        const char *item;
        QKeySequence keys;
    } shortcuts[] = {
        {"First1", Qt::CTRL | Qt::Key_PageUp}, {"Prior1", Qt::CTRL | Qt::Key_Up},
        {"Next1", Qt::CTRL | Qt::Key_Down}, {"Last1", Qt::CTRL | Qt::Key_PageDown},
        {"Insert1", Qt::CTRL | Qt::Key_Insert}, {"Delete1", Qt::CTRL | Qt::Key_Delete},
        {"Edit2", Qt::CTRL | Qt::Key_Return}, {"Post1", Qt::CTRL | Qt::Key_End},
        {"Cancel1", Qt::CTRL | Qt::Key_N}, {"Refresh1", Qt::CTRL | Qt::Key_Home},
        {"Print1", Qt::CTRL | Qt::Key_P}, {"Close1", Qt::CTRL | Qt::Key_X},
        {"SaveBookmark1", Qt::CTRL | Qt::Key_S}, {"RestoreBookmark1", Qt::CTRL | Qt::Key_R},
        {"TrimmingSearchRecord1", Qt::CTRL | Qt::Key_F}, {"CopyRecord1", Qt::CTRL | Qt::Key_O},
        {"PasteRecord1", Qt::CTRL | Qt::Key_E}, {"ReportDesigner1", QKeySequence()},
        {"Browse1", Qt::CTRL | Qt::Key_1}, {"Edit1", Qt::CTRL | Qt::Key_2},
    };
    for (const auto &s : shortcuts) {
        QAction *a = form.menuItem(s.item);
        ASSERT_NE(a, nullptr) << s.item;
        EXPECT_EQ(a->shortcut(), s.keys) << s.item;
    }
    QStringList menus;
    for (QMenu *m : form.mergedMenus())
        menus << m->title();
    EXPECT_EQ(menus, (QStringList{"&Navigator", "&Tools", "&Page"}));

    // Copy turns Paste on; the hidden Report Designer item prints
    form.menuItem("CopyRecord1")->trigger();
    EXPECT_TRUE(form.bbtnPaste->isEnabled());
    EXPECT_FALSE(form.menuItem("ReportDesigner1")->isVisible());
    form.menuItem("ReportDesigner1")->trigger();
    form.menuItem("Print1")->trigger();
    // One print came from ReportDesigner1 and one from Print1.
    EXPECT_EQ(form.prints, 2);
}

TEST(FileMain, FormOpenedListFollowsTheWindows)
{
    TestEnv env(false);
    AppPath = env.appPath();
    // Set before the forms are built, because they take over the default match when they are
    // constructed.
    DEFAULT_TRIMING_SEARCH_RECORD = "E";
    LogSettings logs;
    logs.POSE_LOG = true;
    SetLogSettings(logs);
    {
        TfrmSystem main;
        main.UserCode = "ANN";
        main.show();
        // The main window has to exist first: the forms enter their captions in its list on
        // construction, before they are shown.
        auto *a = new CountingForm("Store Group");
        auto *b = new CountingForm("Store Region");
        EXPECT_EQ(a->LDlgTrim->DefaultMatch, "E");
        EXPECT_EQ(main.FormOpened(), (QStringList{"Store Group", "Store Region"}));
        // Both forms are held by plain pointers, and with this attribute they delete themselves
        // when closed. Do not use a pointer after its form has been closed and the events
        // processed.
        a->setAttribute(Qt::WA_DeleteOnClose);
        b->setAttribute(Qt::WA_DeleteOnClose);
        main.mdi()->show(a);
        main.mdi()->show(b);
        QApplication::processEvents();
        auto *combo = main.findChild<QComboBox *>("wwDBComboBox1");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText(), "Store Region");
        // the box is blue while a window is shown in it
        const QImage box = combo->grab().toImage();
        int blue = 0;
        for (int x = 0; x < box.width(); ++x)
            for (int y = 0; y < box.height(); ++y)
                blue += box.pixelColor(x, y) == QColor(Qt::blue);
        // More than half of the pixels is enough, as the text and the frame of the box have other
        // colours.
        EXPECT_GT(blue, box.width() * box.height() / 2);
        EXPECT_TRUE(b->subWindow()->isMaximized());
        EXPECT_TRUE(a->bbtnTrimLookup->isEnabled());
        // The window is already open, so this only brings it to the front, and the caption must
        // follow.
        main.mdi()->show(a);
        QApplication::processEvents();
        EXPECT_EQ(combo->currentText(), "Store Group");

        // Ctrl+X closes through bbtnClose: only its own entry goes, and the
        // window the area activates next shows its caption
        a->menuItem("Close1")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(main.FormOpened(), QStringList{"Store Region"});
        EXPECT_EQ(combo->currentText(), "Store Region");
        b->bbtnClose->click();
        QApplication::processEvents();
        EXPECT_TRUE(main.FormOpened().isEmpty());
        EXPECT_EQ(combo->currentText(), "");
    }
    const QString log = logText(env);
    for (const char *caption : {"Store Group", "Store Region"}) {
        // In the brackets, the dots after ANN match any three characters, while the escaped dot
        // matches the run of real dots that follows the caption.
        EXPECT_TRUE(log.contains(QRegularExpression(QString("\\[ANN...\\] %1\\.+ : \\{Activate  \\} # ").arg(caption))))
            << caption;
        EXPECT_TRUE(log.contains(QRegularExpression(QString("\\[ANN...\\] %1\\.+ : \\{Close     \\} # ").arg(caption))))
            << caption;
    }
    // The log switches are set outside the environment object, so they are put back by hand for
    // the next test.
    SetLogSettings(LogSettings());
}

TEST(FileMain, NavigatorFollowsTheDataset)
{
    TestEnv env;
    for (const char *code : {"A", "B", "C"})
        db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUP (M_CODE) VALUES (?)", {QString(code)});
    db::Table table(env.db("POSSYS"), "MAS_USERGROUP");
    // Gives the rows the order A, B, C, on which the checks for first and last row depend.
    table.setIndexFieldNames("M_CODE");
    table.open();
    TDBNavigator nav("DBNavigator1");
    nav.setDataSource(&table);
    using N = TDBNavigator;
    // Writes one digit per button in enum order, so a whole bar state can be compared as a single
    // text.
    auto enabled = [&] {
        QString s;
        for (int i = 0; i < N::ButtonCount; ++i)
            s += nav.button(N::Button(i))->isEnabled() ? '1' : '0';
        return s;
    };
    //                     F P N L I D E P C R S G
    EXPECT_EQ(enabled(), "001111100110");   // at the first row
    nav.BtnClick(N::Last);
    EXPECT_EQ(table["M_CODE"].asString(), "C");
    // On the last row, First and Prior are on and Next and Last off. The final digit is 0 because
    // no bookmark has been saved yet.
    EXPECT_EQ(enabled(), "110011100110");
    nav.BtnClick(N::SaveBookmark);
    // Moves away first, so that the return to C can only come from the bookmark.
    nav.BtnClick(N::First);
    nav.BtnClick(N::RestoreBookmark);
    EXPECT_EQ(table["M_CODE"].asString(), "C");
    nav.BtnClick(N::Edit);
    // While a record is edited, only Insert, Post and Cancel remain enabled.
    EXPECT_EQ(enabled(), "000010011000");
    // The edit is ended before the bar becomes read-only, so the next state shows a browsing
    // table.
    nav.BtnClick(N::Cancel);
    nav.setReadOnly(true);
    // The row is still C, hence First and Prior only. The five changing buttons are off, and the
    // last digit is now 1 because a bookmark exists.
    EXPECT_EQ(enabled(), "110000000111");
}
