#pragma once
// What the two store-exchange windows share: the server and folder settings
// read at start with the exchange folders made, the settings and log pages,
// the transfer run on a thread of its own while the log fills; while a
// transfer runs they stay open, and when they close the log page goes into
// the day's log file of the transfer's kind in one write.
#include "stocktake/StoreExchange.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QCloseEvent;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;

class TExchangeDialog : public QDialog {
public:
    QString DocumentKind;

    QWidget *pageSettings = nullptr, *pageLog = nullptr;
    QLineEdit *edtFtpServer = nullptr, *edtFtpUser = nullptr, *edtFtpPwd = nullptr, *edtFtpFolder = nullptr;
    QCheckBox *cbPassive = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QLabel *LabelMsg = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // A line on the log page, time first.
    void AddLog(const QString &text);

protected:
    // dayLogKind names the day logs' folder ("FTP_SEND", "FTP_RECV")
    TExchangeDialog(const QString &dayLogKind, QWidget *parent);

    // The settings page: server, user, password, folder and passive mode;
    // the window adds its own rows to the form returned.
    QFormLayout *makeSettingsPage();
    // The log page with MemoLog.
    QWidget *makeLogPage();
    // LabelMsg and StatusBar1, for the window to place.
    void makeMessageBars();
    // The settings read into the settings page and the template folder on
    // the status bar; the exchange folders made, the window's own kind
    // first. A failure is kept for Start.
    void loadSettings();
    // Shows the failure of loadSettings and returns false; otherwise takes
    // the document kind (the stock take's in the title).
    bool Start(const QString &letter);

    // Runs work on a thread of its own while this waits with messages let
    // through; each line work logs reaches show here, in order, while the
    // window lives.
    using LogSink = std::function<void(const QString &)>;
    void runTransfer(const std::function<void(const LogSink &log)> &work, const LogSink &show);

    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

    stocktake::ExchangeSettings m_settings;
    bool m_busy = false;   // a transfer runs

private:
    QString m_dayLogKind;
    QString m_startError;
};
