#pragma once
// "FTP Receive": fetches the stores' exchange archives from the FTP server,
// unpacks them and imports each exchange file as a held stock take. The
// transfer runs on a thread of its own while the log page fills; the
// imports run here, one transaction per file.
#include "stocktake/ExchangeDialog.h"
#include "stocktake/StoreExchange.h"

#include "platform/db/Connection.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class TdlgFTPRecv : public TExchangeDialog {
public:
    TdlgFTPRecv(db::Database stk, db::Database app, const QString &userCode, QWidget *parent = nullptr);

    QStackedWidget *pages = nullptr;
    QPlainTextEdit *Memo_Ftp = nullptr;
    QListWidget *ListBox_FileList = nullptr;
    QPushButton *bbtnRecv = nullptr, *bbtnDataIn = nullptr, *bbtnLog = nullptr, *bbtnClose = nullptr;

    bool Prepare(const QString &letter, const QString &store);
    void ShowReceive(const QString &letter, const QString &store);

    void bbtnRecvClick();
    void bbtnDataInClick();
    void bbtnLogClick();
    // Imports the exchange files waiting in the receive folder (steps of
    // both buttons after the transfer).
    void ImportWaiting();

    int timeoutSeconds = 30;

private:
    db::Database m_stk, m_app;
    QString m_userCode;
};
