// How a document window shares its height between the header and the lines:
// the lines keep their least height, the header takes the rest up to its
// whole height and scrolls within its own area below that, never squeezing
// its boxes; a folded header ("Grid Size") gives the lines all its room.
#include "documents/HeaderOverLines.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget top;
    QWidget *panel = new QWidget;
    QList<QLineEdit *> boxes;
    documents::HeaderScrollArea *header = nullptr;
    QTableView *lines = new QTableView(&top);

    Window()
    {
        auto *rows = new QVBoxLayout(panel);
        for (int i = 0; i < 12; ++i)
            rows->addWidget(boxes.emplace_back(new QLineEdit(panel)));
        header = new documents::HeaderScrollArea(panel, &top);
        lines->setMinimumHeight(150);
        new QVBoxLayout(&top);
        top.layout()->setContentsMargins(0, 0, 0, 0);
        static_cast<QVBoxLayout *>(top.layout())->addLayout(new documents::HeaderOverLines(header, lines), 1);
        top.resize(600, 900);
        top.show();
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    int whole() const { return panel->sizeHint().height(); }
};

TEST(HeaderOverLines, TheLinesKeepTheirLeastAndTheHeaderScrollsUnsqueezed)
{
    Window w;
    const int whole = w.whole();
    const int least = w.header->leastHeight(w.header->width());
    ASSERT_GT(whole, least) << "the fixture's header must be taller than its least";
    const struct {
        const char *what;
        int height;          // the window's height
        int header;          // the header's height expected; -1: what the lines leave
        bool linesWhole;     // the window has room for the lines' least height
    } cases[] = {
        {"room for all: the header whole, the lines the rest", whole + 400, whole, true},
        {"short: the lines at their least, the header the rest", whole + 60, -1, true},
        // (below the sum of the two least heights the window's frame scrolls)
        {"shorter still: the header at its least", least + 100, least, false},
    };
    for (const auto &c : cases) {
        w.top.resize(600, c.height);
        w.settle();
        const int spacing = w.top.layout()->itemAt(0)->layout()->spacing();
        const int expected = c.header >= 0 ? c.header : c.height - spacing - w.lines->minimumHeight();
        EXPECT_EQ(w.header->height(), expected) << c.what;
        if (c.linesWhole)
            EXPECT_GE(w.lines->height(), w.lines->minimumHeight()) << c.what;
        if (c.header == whole)
            EXPECT_EQ(w.lines->height(), c.height - whole - spacing) << c.what;
        // the boxes keep their sizes; the header scrolls when cut
        EXPECT_GE(w.panel->height(), whole) << c.what;
        for (QLineEdit *box : w.boxes)
            EXPECT_GE(box->height(), box->minimumSizeHint().height()) << c.what;
        EXPECT_EQ(w.header->verticalScrollBar()->maximum() > 0, w.header->height() < whole) << c.what;
    }

    // a box given the keys is brought whole into view
    w.top.resize(600, whole + 60);
    w.top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.top));
    w.boxes.last()->setFocus(Qt::TabFocusReason);
    w.settle();
    const QRect at(w.boxes.last()->mapTo(w.header->viewport(), QPoint()), w.boxes.last()->size());
    EXPECT_TRUE(w.header->viewport()->rect().contains(at));

    // the header folded away, then given a fixed height taller than the room
    w.top.resize(600, whole + 400);
    w.panel->setFixedHeight(0);
    w.settle();
    EXPECT_EQ(w.header->height(), 0);
    EXPECT_EQ(w.lines->height(), w.top.height());
    w.panel->setFixedHeight(2 * whole);
    w.settle();
    EXPECT_EQ(w.panel->height(), 2 * whole);
    EXPECT_GE(w.lines->height(), w.lines->minimumHeight());
    EXPECT_LT(w.header->height(), 2 * whole);
    EXPECT_GT(w.header->verticalScrollBar()->maximum(), 0);
}

} // namespace
