#pragma once
// "Update Due Quantity": the small window a receiving posting shows while
// it releases what is still due on a purchase order taken by one receipt
// only: the order's key and a gauge of the lines done.
#include "ReceivingPosting.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class TdlgUpdDueQTY : public QDialog, public receiving::DueReleaseView {
public:
    explicit TdlgUpdDueQTY(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *Gauge1 = nullptr;

    void start(const QString &orderId, int lines) override;
    void step(int done, int lines) override;
    void finish() override;
};
