// Every document window the main window opens, on a held document of three
// lines, at the main window's first size and maximised on a 1366 x 768
// screen: the lines (their first rows among them) and every button of the
// command bar and of the top bar are in view as the window opens, without
// scrolling its frame; the header's boxes keep their least sizes and the
// whole header is reached within its own area.
#include "app/ProgramFeatures.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FormScrollArea.h"
#include "platform/ui/Guard.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/MainLook.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ShirtsDocument.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <set>

namespace {

// 0: the main window's first size, 1: maximised (one ctest entry each).
class DocumentLayout : public ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        setUpClerkOfEveryWindow();
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        BeginSession("U1", "G1");
        testsupport::AddThreeShirts(env.db("POSAPP"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        STOCK_POST = "";
        ProgramTest::TearDown();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A held document of the window's kind with three lines, shown.
    void giveDocument(TfrmStkMain &form)
    {
        ui::RunGuarded([&] { ASSERT_FALSE(testsupport::GiveShirtsDocument(form).isEmpty()); });
        settle();
    }
};

// The part of `w` a user sees without scrolling the window's frame: its
// rectangle (in the frame's viewport) cut by every widget it lies in.
QRect seenPart(const QWidget *w, const QWidget *viewport)
{
    QRect seen(QPoint(0, 0), w->size());
    for (const QWidget *p = w; p && p != viewport; p = p->parentWidget()) {
        seen.translate(p->pos());
        if (p->parentWidget())
            seen &= p->parentWidget()->rect();
    }
    return seen;
}
QRect whole(const QWidget *w, const QWidget *viewport)
{
    return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
}
} // namespace
// (readable rectangles in the failures; this file's own)
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
namespace {
std::string name(const QWidget *w)
{
    return (QString(w->metaObject()->className()) + " " + w->objectName() + " \"" +
            (qobject_cast<const QAbstractButton *>(w) ? qobject_cast<const QAbstractButton *>(w)->text() : QString()) +
            "\"")
        .toStdString();
}

TEST_P(DocumentLayout, LinesAndCommandsInViewAndTheHeaderWhole)
{
    const QMargins frame(4, 28, 4, 4);
    const QSize firstSize = MainWindowFrame(QRect(0, 0, 1366, 768), frame).size().shrunkBy(frame);
    const bool maximised = GetParam() == 1;
    const QSize size = maximised ? QSize(1366, 768) : firstSize;
    const char *sizeName = maximised ? "maximised" : "first size";
    int windows = 0;
    {
        window->resize(size);
        settle();
        std::set<QString> seen;
        for (const FeatureCommand &c : FeatureCommands()) {
            if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) ||
                !seen.insert(c.className).second)
                continue;
            auto *form = qobject_cast<TfrmStkMain *>(window->RunCommand(c.handler));
            if (!form) {
                window->CloseAllForm1Click();
                settle();
                continue;
            }
            SCOPED_TRACE(QString("%1 at the %2").arg(c.handler, sizeName).toStdString());
            ++windows;
            giveDocument(*form);
            auto *scroll = qobject_cast<ui::FormScrollArea *>(form->subWindow()->widget());
            ASSERT_NE(scroll, nullptr);
            const QWidget *viewport = scroll->viewport();
            const QString shown = QString(" (window %1 x %2, its frame's view %3 x %4)")
                                      .arg(QString::number(form->width()), QString::number(form->height()),
                                           QString::number(viewport->width()), QString::number(viewport->height()));

            // the lines whole in view, their first rows among them
            QTableView *grid = form->wwDBGrid2;
            EXPECT_EQ(seenPart(grid, viewport), whole(grid, viewport)) << "the lines" << shown.toStdString();
            ASSERT_EQ(grid->model()->rowCount(), 3);
            for (int r = 0; r < 3; ++r)
                EXPECT_LE(grid->rowViewportPosition(r) + grid->rowHeight(r), grid->viewport()->height())
                    << "line " << r + 1 << shown.toStdString();
            EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize())
                << "fewer than eight lines shown" << shown.toStdString();

            // every button of the command bar and of the top bar
            int buttons = 0;
            for (QWidget *bar : {static_cast<QWidget *>(form->GroupBox4), form->Panel1})
                for (QAbstractButton *b : bar->findChildren<QAbstractButton *>()) {
                    if (!b->isVisibleTo(form))
                        continue;
                    ++buttons;
                    EXPECT_EQ(seenPart(b, viewport), whole(b, viewport)) << name(b) << shown.toStdString();
                }
            EXPECT_GT(buttons, 3);
            for (QWidget *b : {form->bbtnHold1, form->bbtnPost1, form->bbtnTrash1})
                EXPECT_TRUE(b->isVisibleTo(form)) << name(b);

            // the header: every box at its least size at least, inside the
            // header's panel, and the panel whole within its own scroll area
            QWidget *header = form->Panel4;
            ASSERT_NE(header, nullptr);
            EXPECT_GE(header->height(), header->heightForWidth(header->width())) << "the header is cut";
            for (QWidget *w : header->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(form) || w->objectName().startsWith("qt_") || w->parentWidget()->inherits("QAbstractSpinBox") ||
                    !w->parentWidget()->isVisibleTo(form))
                    continue;
                const QSize least = w->minimumSizeHint().boundedTo(w->maximumSize());
                if (least.isValid() && !w->inherits("QScrollBar")) {
                    EXPECT_GE(w->width(), least.width()) << name(w) << " squeezed" << shown.toStdString();
                    EXPECT_GE(w->height(), least.height()) << name(w) << " squeezed" << shown.toStdString();
                }
                const QRect at(w->mapTo(header, QPoint(0, 0)), w->size());
                EXPECT_TRUE(header->rect().contains(at)) << name(w) << " cut by the header" << shown.toStdString();
            }
            // the header being edited: the lowest box that takes the keys is
            // brought into view when given them
            form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
            settle();
            EXPECT_TRUE(form->dm().tblMLedger().inEditMode());
            QWidget *last = nullptr;
            for (QWidget *w : header->findChildren<QWidget *>())
                if (w->isVisibleTo(form) && w->focusPolicy() != Qt::NoFocus && w->isEnabled() &&
                    (!last || w->mapTo(header, QPoint()).y() > last->mapTo(header, QPoint()).y()))
                    last = w;
            if (last) {
                last->setFocus(Qt::TabFocusReason);
                settle();
                EXPECT_EQ(seenPart(last, viewport), whole(last, viewport))
                    << name(last) << " given the keys is out of view" << shown.toStdString();
            }
            EXPECT_NE(last, nullptr) << "no header box takes the keys";
            if (form->dm().tblMLedger().inEditMode())
                ui::RunGuarded([&] { form->dm().tblMLedger().cancel(); });

            window->CloseAllForm1Click();
            settle();
        }
    }
    EXPECT_GE(windows, 11) << "the eleven document windows";
}

INSTANTIATE_TEST_SUITE_P(Size, DocumentLayout, ::testing::Range(0, 2));

} // namespace
