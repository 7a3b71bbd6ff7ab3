/*
 * Runs a small entry dialog through its layout, its handling of Enter, its closing and its fixed
 * size. The dialogs are shown with open(), which returns at once, so a test can send keys and
 * clicks and look at the outcome in between. The dialog records each showing and the result seen
 * at each close request, which lets the tests tell a refused close from one never asked for.
 */
#include "platform/ui/Layout.h"
#include "platform/ui/ModalDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A small entry dialog: code, name, quantity, a note and OK / Cancel.
class EntryDialog : public ui::ModalDialog {
public:
    EntryDialog()
    {
        setWindowTitle("Entry");
        auto *grid = new QGridLayout;
        edCode = ui::addLabelledEdit(grid, "&Code :", "edCode", 6);
        edName = ui::addLabelledEdit(grid, "&Name :", "edName");
        seQty = ui::make<QSpinBox>(nullptr, "seQty");
        ui::addFieldRow(grid, {"&Qty :", seQty, "lbQty"});
        mmNote = ui::make<QPlainTextEdit>(nullptr, "mmNote");
        ui::addFieldRow(grid, {"Note :", mmNote});
        auto *box = new QVBoxLayout(this);
        // Joining the dialog's own layout makes the grid's controls children of the dialog, so
        // findChild() can reach them.
        box->addLayout(grid);
        box->addLayout(ui::buttonRow({makeOkButton(), makeCancelButton()}));
    }
    QLineEdit *edCode;
    QLineEdit *edName;
    QSpinBox *seQty;
    QPlainTextEdit *mmNote;
    int shows = 0;
    // Gets one entry per close request, refused ones included.
    QList<int> closeResults;

protected:
    void FormShow() override { ++shows; }
    void FormClose(bool &canClose) override
    {
        closeResults << result();
        // OK needs a code; Cancel always closes.
        if (result() == QDialog::Accepted && edCode->text().isEmpty())
            canClose = false;
    }
};

// sendEvent() delivers directly, so the effect is there on return. The press may close the dialog,
// but it lives on the test's stack, so the target is still valid for the release.
void pressEnter(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A widget gets the keyboard focus only in an active window, so the window is activated first and
// the events are then let through.
void focusIn(QWidget *w)
{
    w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

TEST(ModalDialogTest, LayoutHelpersNameControlsAndLabelThem)
{
    EntryDialog dlg;
    EXPECT_EQ(dlg.findChild<QLineEdit *>("edCode"), dlg.edCode);
    EXPECT_EQ(dlg.edCode->maxLength(), 6);
    EXPECT_NE(dlg.findChild<QPushButton *>("btnOK"), nullptr);
    EXPECT_NE(dlg.findChild<QPushButton *>("btnCancel"), nullptr);
    auto *label = dlg.findChild<QLabel *>("lbQty");
    ASSERT_NE(label, nullptr);
    // The buddy is the control that the label's mnemonic, here Alt+Q, moves to.
    EXPECT_EQ(label->buddy(), dlg.seQty);
}

TEST(ModalDialogTest, EnterMovesToTheNextControlWhenSwitchedOn)
{
    EntryDialog dlg;
    dlg.setEnterAsTab(true);
    dlg.open();
    focusIn(dlg.edCode);
    ASSERT_TRUE(dlg.edCode->hasFocus());

    pressEnter(dlg.edCode);
    EXPECT_TRUE(dlg.edName->hasFocus());
    pressEnter(dlg.edName);
    EXPECT_TRUE(dlg.seQty->hasFocus());
    pressEnter(dlg.seQty);
    EXPECT_TRUE(dlg.mmNote->hasFocus());
    // A memo keeps Enter as a line break.
    pressEnter(dlg.mmNote);
    EXPECT_TRUE(dlg.mmNote->hasFocus());
    EXPECT_EQ(dlg.mmNote->toPlainText(), "\n");
    // Enter never pressed the default OK button meanwhile.
    EXPECT_TRUE(dlg.isVisible());
    // Visibility alone would not prove it: with an empty code FormClose refuses OK, and the dialog
    // would stay up even if OK had been pressed.
    EXPECT_TRUE(dlg.closeResults.isEmpty());
}

TEST(ModalDialogTest, EnterPressesTheDefaultButtonWhenSwitchedOff)
{
    EntryDialog dlg;
    EXPECT_FALSE(dlg.enterAsTab());
    dlg.open();
    focusIn(dlg.edCode);
    // Without a code FormClose would refuse the OK that Enter presses.
    dlg.edCode->setText("A1");
    pressEnter(dlg.edCode);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(ModalDialogTest, CloseHandlerSeesTheResultAndCanRefuse)
{
    EntryDialog dlg;
    dlg.open();
    EXPECT_EQ(dlg.shows, 1);

    dlg.findChild<QPushButton *>("btnOK")->click();
    EXPECT_TRUE(dlg.isVisible());   // no code yet
    EXPECT_EQ(dlg.result(), QDialog::Rejected);   // a refused close leaves no result

    dlg.edCode->setText("A1");
    dlg.findChild<QPushButton *>("btnOK")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Shown again, then cancelled with the title-bar close: Cancel's result.
    dlg.open();
    EXPECT_EQ(dlg.shows, 2);
    // An empty code blocks only OK, so this close must succeed without one.
    dlg.edCode->clear();
    EXPECT_TRUE(dlg.close());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The three entries are the refused OK, the accepted OK and the title-bar close.
    EXPECT_EQ(dlg.closeResults, (QList<int>{QDialog::Accepted, QDialog::Accepted, QDialog::Rejected}));
}

TEST(ModalDialogTest, FixedClientSize)
{
    EntryDialog dlg;
    dlg.setFixedClientSize(360, 219);
    dlg.open();
    EXPECT_EQ(dlg.size(), QSize(360, 219));
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
}

} // namespace
