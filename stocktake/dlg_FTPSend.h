#pragma once
// "FTP Send": a store's posted stock takes, each ticked one written into an
// exchange file, packed into one archive and uploaded to the FTP server.
// The transfer runs on a thread of its own while the log page fills.
#include "stocktake/ExchangeDialog.h"
#include "stocktake/StoreExchange.h"

#include "platform/db/Connection.h"

#include <QDate>

class QDateEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

class TdlgFTPSend : public TExchangeDialog {
public:
    explicit TdlgFTPSend(db::Database stk, QWidget *parent = nullptr);

    QString StoreCode;

    QStackedWidget *pages = nullptr;
    QWidget *pageList = nullptr;
    QTreeWidget *ListViewFtpSend = nullptr;
    QListWidget *ListBoxDir = nullptr;
    QPushButton *bbtnSend = nullptr, *bbtnLog = nullptr, *bbtnExtra = nullptr, *bbtnClose = nullptr,
                *btnTick = nullptr, *btnUntick = nullptr, *bbtnSearch = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;

    // Sets the kind and store and fills the list; false (after the message)
    // when the window cannot start. ShowSend also shows the window modally.
    bool Prepare(const QString &letter, const QString &store);
    void ShowSend(const QString &letter, const QString &store);

    // The list: posted documents of the store and kind; notSentOnly adds
    // S_TOARSYS = 'F'.
    void FillList(const QDate &from, const QDate &to, bool notSentOnly);
    // Writes one exchange file; false after a message when it failed.
    bool WriteDocumentFile(const QString &sid);

    void bbtnSendClick();
    void bbtnSearchClick();
    void bbtnLogClick();
    void bbtnExtraClick();
    void Tick(bool ticked);
    // The S_IDs of the ticked rows, in list order.
    QStringList Ticked() const;
    bool sending() const { return m_busy; }

    // Seconds the FTP client waits for the server (tests shorten it).
    int timeoutSeconds = 30;

private:
    db::Database m_stk;
};
