/*
 * Shows how far a running release has come: start names the order and opens the window, step moves
 * the gauge and finish hides it. The first two pump events, because the posting that calls them is
 * still busy and the window would otherwise not repaint.
 */
#include "dlg_UpdDueQTY.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

TdlgUpdDueQTY::TdlgUpdDueQTY(QWidget *parent) : QDialog(parent)
{
    setObjectName("dlgUpdDueQTY");
    setWindowTitle(receiving::UpdateDueCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // closing it would not stop the release it shows
    ui::markAsRunDisplay(this);
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    auto *inner = new QVBoxLayout(panel);
    Label1 = new QLabel(panel);
    Label1->setObjectName("Label1");
    Gauge1 = new QProgressBar(panel);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    inner->addWidget(Label1);
    inner->addWidget(Gauge1);
    layout->addWidget(panel);
    setFixedSize(360, 110);
    // FormCreate: the label starts empty
    Label1->clear();
}

void TdlgUpdDueQTY::start(const QString &orderId, int)
{
    Label1->setText(orderId);
    Gauge1->setValue(0);
    show();
    ui::pumpUnderRun(this);
}

void TdlgUpdDueQTY::step(int done, int lines)
{
    // Rounded to the nearest percent: 1 of 3 lines gives 33, 2 of 3 gives 67. With no lines the
    // gauge goes straight to 100 instead of dividing by zero.
    Gauge1->setValue(lines > 0 ? int(std::lround(double(done) / lines * 100)) : 100);
    ui::pumpUnderRun(this);
}

void TdlgUpdDueQTY::finish()
{
    hide();   // still inside the posting's run, which refuses a close
}
