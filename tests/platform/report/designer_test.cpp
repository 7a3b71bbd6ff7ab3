// The designer driven by its methods and by the mouse on its page view, the
// saved file reloaded and printed; and the preview window.
#include "ReportTestUtil.h"

#include "platform/report/Designer.h"
#include "platform/report/Engine.h"
#include "platform/report/Report.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace report;

namespace {

// Builds a new template on each call, so a test can edit one and compare it with another. Tests
// count on the element names defaultListing gives and on there being no summary band.
Template listing()
{
    return defaultListing("Store Group Listing", {{"M_CODE", "CODE", 30, QString(), Align::Left},
                                                  {"M_DESC", "DESCRIPTION", 70, QString(), Align::Left}});
}

// Sends a press at `from`, moves in steps and releases at `to` (scene mm).
void drag(QGraphicsView *view, QPointF from, QPointF to)
{
    // A graphics view takes its mouse events through the viewport, so they are sent there and not
    // to the view.
    QWidget *vp = view->viewport();
    auto send = [&](QEvent::Type type, QPointF scene, Qt::MouseButtons buttons) {
        // mapFromScene rounds to whole pixels, which is why positions after a drag are compared
        // with a tolerance.
        const QPointF local = view->mapFromScene(scene);
        // As in Qt's own events, a move names no button as its cause and reports the held one only
        // in `buttons`; a release no longer lists the button let go.
        QMouseEvent e(type, local, vp->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The fifth step lands exactly on `to`, so a drag of 20 mm moves by 4 mm at a time. With
    // `from` equal to `to` the whole sequence is a plain click.
    for (int i = 1; i <= 5; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / 5.0, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Finds the scene position of a point inside a named element. The graphics items are not asked for
// a name; instead the element is selected by name and the item that then reports itself selected
// is taken. The element stays selected afterwards, and an unknown name gives (0, 0). The loop
// holds item pointers across selectElement, so selecting must not rebuild the scene.
QPointF sceneOf(Designer &d, const QString &name, QPointF offsetInElement)
{
    for (QGraphicsItem *it : d.view()->scene()->items())
        if (it->parentItem() && it->flags() & QGraphicsItem::ItemIsMovable) {
            d.selectElement(name);
            if (it->isSelected())
                return it->mapToScene(offsetInElement);
        }
    return {};
}

// The LISTING folder is not created here, so saving a template to path() has to make it. env
// supplies the scripted answers to message boxes.
class DesignerTest : public ::testing::Test {
protected:
    QString path() const { return dir.path() + "/LISTING/Store Type 1.rtm"; }
    testsupport::TestEnv env{false};
    QTemporaryDir dir;
};

TEST_F(DesignerTest, ChangesMadeInTheDesignerAreSavedAndPrinted)
{
    saveTemplate(listing(), path());
    Designer d(loadTemplate(path()), path(), {"M_CODE", "M_DESC", "M_ODESC"});
    d.show();

    ASSERT_TRUE(d.selectElement("ppLblTitle"));
    d.setText("Store Type Listing (Branches)");
    // Moves by name while the title is still selected; the font and alignment calls further down
    // act on the selection and need the selectElement before them.
    ASSERT_TRUE(d.moveElement("ppLblCol2", 60, 2.5));
    ASSERT_TRUE(d.selectElement("ppLblCol1"));
    d.setFont(Font{"DejaVu Serif", 11, true, false, true});
    d.setAlign(Align::Right);
    EXPECT_FALSE(d.selectElement("ppNothing"));
    EXPECT_TRUE(d.modified());
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.modified());

    const Template back = loadTemplate(path());
    EXPECT_EQ(back.findElement("ppLblTitle")->text, "Store Type Listing (Branches)");
    EXPECT_DOUBLE_EQ(back.findElement("ppLblCol2")->x, 60);
    EXPECT_DOUBLE_EQ(back.findElement("ppLblCol2")->y, 2.5);
    EXPECT_EQ(back.findElement("ppLblCol1")->font, (Font{"DejaVu Serif", 11, true, false, true}));
    EXPECT_EQ(back.findElement("ppLblCol1")->align, Align::Right);
    // Everything not touched is kept as it was.
    Template expected = listing();
    // The same edits are made on a fresh listing, so comparing the full text form also catches a
    // change to an element nobody touched.
    expected.findElement("ppLblTitle")->text = "Store Type Listing (Branches)";
    expected.findElement("ppLblCol2")->x = 60;
    expected.findElement("ppLblCol2")->y = 2.5;
    expected.findElement("ppLblCol1")->font = Font{"DejaVu Serif", 11, true, false, true};
    expected.findElement("ppLblCol1")->align = Align::Right;
    EXPECT_EQ(templateToText(back).toStdString(), templateToText(expected).toStdString());

    Report r(back, nullptr);
    r.renderPdf(dir.path() + "/changed.pdf");
    const QString text = reporttest::pdfText(dir.path() + "/changed.pdf");
    EXPECT_TRUE(text.contains("Store Type Listing (Branches)"));
    EXPECT_FALSE(text.contains("Store Group Listing"));
    // The items are read after renderPdf, which has laid out the pages by then.
    const auto &items = r.engine().page(0).items;
    const auto col2 = std::find_if(items.begin(), items.end(), [](const Item &i) { return i.element->name == "ppLblCol2"; });
    ASSERT_NE(col2, items.end());
    // An element's x counts from its band, while the item's rectangle counts from the page: 19.05
    // + 60 = 79.05.
    EXPECT_NEAR(col2->rect.left(), 19.05 + 60, 0.001);
}

TEST_F(DesignerTest, MouseDragsMoveAndResizeElements)
{
    Designer d(listing(), path(), {});
    d.resize(1200, 900);
    d.show();
    // Lets the resize and show take effect first, since the drags turn scene positions into pixels
    // of the laid out view.
    QApplication::processEvents();
    const Element before = [&] { d.selectElement("ppLblName"); return d.selectedElement(); }();

    // Drag the company label 20 mm right and 1 mm down by its middle.
    const QPointF grab = sceneOf(d, "ppLblName", {before.width / 2, before.height / 2});
    // sceneOf left the label selected; clearing that makes the check after the drag prove that the
    // press itself selects.
    d.view()->scene()->clearSelection();
    drag(d.view(), grab, grab + QPointF(20, 1));
    ASSERT_EQ(d.selectedName(), "ppLblName");   // a click selects
    Element moved = d.selectedElement();
    EXPECT_NEAR(moved.x, before.x + 20, 0.3);
    EXPECT_NEAR(moved.y, before.y + 1, 0.3);
    // Compared exactly, because a move must not touch the size, even by rounding.
    EXPECT_DOUBLE_EQ(moved.width, before.width);

    // Drag its bottom-right handle: the size changes, the place does not.
    const QPointF corner = sceneOf(d, "ppLblName", {moved.width, moved.height});
    // sceneOf has just selected the label again, and the drag starts at its corner, not its
    // middle, so it resizes instead of moving.
    drag(d.view(), corner, corner + QPointF(-30, 4));
    const Element resized = d.selectedElement();
    EXPECT_NEAR(resized.width, moved.width - 30, 0.3);
    EXPECT_NEAR(resized.height, moved.height + 4, 0.3);
    EXPECT_DOUBLE_EQ(resized.x, moved.x);
    EXPECT_DOUBLE_EQ(resized.y, moved.y);

    // The property panel follows the selection.
    auto *width = d.findChild<QDoubleSpinBox *>("spnWidth");
    ASSERT_TRUE(width);
    EXPECT_NEAR(width->value(), resized.width, 0.01);
    // setValue emits the same change signal as typing, so the element follows without any mouse or
    // key event.
    width->setValue(50);   // and edits it
    EXPECT_DOUBLE_EQ(d.selectedElement().width, 50);
}

TEST_F(DesignerTest, AddRenameAndDeleteElements)
{
    Designer d(listing(), path(), {"M_CODE", "M_BARCODE"});
    // No band is given for the barcode below; with a detail element selected it ends up in the
    // detail band, as checked later.
    ASSERT_TRUE(d.selectElement("ppDBText1"));
    const QString bar = d.addElement(ElementKind::Barcode);
    EXPECT_EQ(bar, "ppBarCode1");
    EXPECT_EQ(d.selectedName(), bar);
    // Works on the selection, which addElement has moved to the new barcode.
    d.setField("M_BARCODE");
    // A refused rename leaves the element selected, so the next line can try another name on it.
    EXPECT_FALSE(d.renameSelected("ppDBText2"));   // taken
    EXPECT_TRUE(d.renameSelected("ppBarItem"));
    const QString sum = d.addElement(ElementKind::Field, BandKind::Summary, 10, 1);   // the listing has no summary band
    d.setField("M_CODE");
    ASSERT_TRUE(d.selectElement("ppLblUser"));
    EXPECT_TRUE(d.deleteSelected());
    EXPECT_EQ(d.selectedName(), QString());

    const Template t = d.currentTemplate();
    const Element *b = t.findElement("ppBarItem");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, ElementKind::Barcode);
    EXPECT_EQ(b->field, "M_BARCODE");
    Template copy = t;
    const Band *detail = copy.band(BandKind::Detail);
    EXPECT_TRUE(std::any_of(detail->elements.begin(), detail->elements.end(), [](const Element &e) { return e.name == "ppBarItem"; }));
    EXPECT_GE(detail->height, b->y + b->height);   // the band grew to hold it
    const Band *summary = copy.band(BandKind::Summary);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->elements.size(), 1u);
    EXPECT_EQ(summary->elements[0].name, sum);
    // The summary sits after the detail band, before the page footer.
    auto index = [&](BandKind k) {
        // Gives the band's position in the template, counted from 0.
        return std::find_if(t.bands.begin(), t.bands.end(), [&](const Band &x) { return x.kind == k; }) - t.bands.begin();
    };
    EXPECT_LT(index(BandKind::Detail), index(BandKind::Summary));
    EXPECT_LT(index(BandKind::Summary), index(BandKind::PageFooter));
    EXPECT_EQ(t.findElement("ppLblUser"), nullptr);
}

TEST_F(DesignerTest, ClosingWithChangesAsksToSave)
{
    saveTemplate(listing(), path());
    {
        Designer d(loadTemplate(path()), path(), {});
        d.selectElement("ppLblTitle");
        d.setText("Kept");
        // The answer is queued before reject(), because the question is asked and answered inside
        // that call.
        env.dialogs().answer(ui::Yes);
        d.reject();
        EXPECT_EQ(env.dialogs().last(), "Save the changes to the report template?");
    }
    EXPECT_EQ(loadTemplate(path()).findElement("ppLblTitle")->text, "Kept");
    {
        // Loads the file the first designer saved, so "Kept" is the text that answering No must
        // leave in place.
        Designer d(loadTemplate(path()), path(), {});
        d.selectElement("ppLblTitle");
        d.setText("Dropped");
        env.dialogs().answer(ui::No);
        d.reject();
    }
    EXPECT_EQ(loadTemplate(path()).findElement("ppLblTitle")->text, "Kept");
}

TEST_F(DesignerTest, ShowsChangedOnlyAfterAChange)
{
    saveTemplate(listing(), path());
    bool seen = false;
    // Has to be set up before designTemplate, which blocks until the dialog closes; the callback
    // runs from a timer inside that wait. A failed ASSERT leaves only the callback, and onModal
    // then closes the dialog. `seen` shows that the callback ran at all.
    reporttest::onModal<Designer>([&](Designer *d) {
        seen = true;
        QApplication::processEvents();
        auto *status = d->findChild<QLabel *>("lblStatus");
        ASSERT_TRUE(status);
        EXPECT_TRUE(d->isMaximized());
        // The whole width of the page is in view, from its left edge.
        const QRect page = d->view()->mapFromScene(d->view()->sceneRect()).boundingRect();
        EXPECT_LE(page.width(), d->view()->viewport()->width());
        EXPECT_GE(page.left(), 0);
        EXPECT_FALSE(d->modified());
        EXPECT_EQ(status->text(), "");

        // Choosing elements, by code and by a click, and leaving a panel
        // field untouched change nothing.
        ASSERT_TRUE(d->selectElement("ppLblTitle"));
        // A point inside ppLblName, despite the variable's name. Dragging from it to itself is a
        // click.
        const QPointF title = sceneOf(*d, "ppLblName", {5, 2});
        drag(d->view(), title, title);
        EXPECT_EQ(d->selectedName(), "ppLblName");
        // Emitted with the text unchanged, as when the user tabs through the field; that must not
        // count as an edit.
        emit d->findChild<QLineEdit *>("edtName")->editingFinished();
        EXPECT_FALSE(d->modified());
        EXPECT_EQ(status->text(), "");

        // A move with the keys is a change.
        d->view()->setFocus();
        // The key goes to the dialog itself and moves the element selected by the click above.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(d, &right);
        EXPECT_TRUE(d->modified());
        EXPECT_EQ(status->text(), "Changed");
        // Queued for the question that comes when onModal rejects the dialog, still open after
        // this callback.
        env.dialogs().answer(ui::No);
    });
    EXPECT_FALSE(designTemplate(path(), nullptr, {}));
    EXPECT_TRUE(seen);
    // Exactly one question: the real change asked once, and the steps before it asked nothing.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Save the changes to the report template?"});
    EXPECT_EQ(loadTemplate(path()), listing());
}

TEST_F(DesignerTest, DesignTemplateOnAMissingFileStartsFromAnEmptyPage)
{
    const QString file = dir.path() + "/FORM/New Form.rtm";
    // Fires once the dialog's own event loop is running, so it must be queued before
    // designTemplate starts to block.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<Designer *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // The new label becomes the selection, which setText then fills in. save() comes before
        // accept() so that the file exists when the dialog returns.
        d->addElement(ElementKind::Label, BandKind::Title, 5, 2);
        d->setText("NEW FORM");
        d->save();
        d->accept();
    });
    EXPECT_TRUE(designTemplate(file, nullptr, {}));
    const Template t = loadTemplate(file);
    // The name of a new template comes from the file name without folder and extension.
    EXPECT_EQ(t.name, "New Form");
    ASSERT_TRUE(t.findElement("ppLabel1"));
    EXPECT_EQ(t.findElement("ppLabel1")->text, "NEW FORM");
}

} // namespace

// The designer's page shows a template's picture as the layout reads it:
// only a regular file is opened. A picture naming a FIFO (or a device) is
// never opened, so painting the page cannot wait on it.
TEST_F(DesignerTest, APictureNamingAFifoIsNeverOpened)
{
    // Opening a FIFO for reading normally blocks until a writer arrives, so a designer that opened
    // this one could hang while painting.
    const QString fifo = dir.path() + "/logo.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Template t = listing();
    Band &detail = *t.band(BandKind::Detail);
    Element picture;
    picture.kind = ElementKind::Image;
    picture.name = "ppImgLogo";
    picture.file = fifo;
    picture.x = 120, picture.y = 0, picture.width = 20, picture.height = 5;
    // The picture must be in the band before saving, since the designer gets the template from the
    // file.
    detail.elements.push_back(picture);
    saveTemplate(t, path());

    // a writer that finds a reader holding the FIFO open says so, and lets it
    // go on (an end of file) so that the test itself never waits
    std::atomic<bool> done{false}, opened{false};
    std::thread writer([&] {
        while (!done) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it, so
            // a valid descriptor proves that a reader had it open.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    {
        Designer d(loadTemplate(path()), path(), {"M_CODE", "M_DESC"});
        d.show();
        QImage page(800, 1100, QImage::Format_ARGB32);
        QPainter painter(&page);
        // Draws the scene into an image directly, so the picture is painted even if the window
        // system never exposes the window.
        d.view()->scene()->render(&painter);
        QApplication::processEvents();
    }
    // Set after the designer is destroyed, so its whole life is watched. The join comes before
    // `opened` is checked, and a thread still joinable at its destruction would end the program.
    done = true;
    writer.join();
    EXPECT_FALSE(opened) << "the designer opened the FIFO named by the picture";
}
