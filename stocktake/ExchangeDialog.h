#pragma once
// What the two store-exchange windows share: while a transfer runs they stay
// open, and when they close the log page goes into the day's log file of the
// transfer's kind in one write.
#include <QDialog>
#include <QString>

class QCloseEvent;
class QPlainTextEdit;

class TExchangeDialog : public QDialog {
public:
    QPlainTextEdit *MemoLog = nullptr;

protected:
    // dayLogKind names the day logs' folder ("FTP_SEND", "FTP_RECV")
    TExchangeDialog(const QString &dayLogKind, QWidget *parent);

    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

    bool m_busy = false;   // a transfer runs

private:
    QString m_dayLogKind;
};
