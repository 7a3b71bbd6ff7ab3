#pragma once
// Stock Setup: the options of the stock side kept in Setup.ini, Register.ini
// and PdaPalm.ini: costing and posting, serial-number and day defaults, the
// handheld folders, the options of every document kind, month-end and
// year-end closing, the handheld cradle's serial port and the FTP account.
// Every key is read when the dialog is made and written back by OK, which
// also reloads the program-wide settings that follow them.
#include "SetupKeys.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QMap>
#include <QString>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TSideBar;

// The dialog's database side: the store, user and period-closing tables it
// opens (the approver keys it carries name users).
class TdmStockSetup {
public:
    // Opens CoStockSetupSysDB, CoStockSetupAppDB and CoStockSetupStkDB and
    // reads MAS_STORE, MAS_USER and STK_PERIOD_CLOSE; throws db::DbError.
    TdmStockSetup();
    ~TdmStockSetup();
    TdmStockSetup(const TdmStockSetup &) = delete;
    TdmStockSetup &operator=(const TdmStockSetup &) = delete;

private:
    db::Database m_sys, m_app, m_stk;
};

class TdlgStockSetup : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgStockSetup();
    ~TdlgStockSetup() override;

    SetupKeys &keys() { return *m_keys; }

    TSideBar *PanelLinks = nullptr;   // "Stock Setup" ... "FTP Send/Receive"
    QStackedWidget *PageControl1 = nullptr;
    QListWidget *lstDocuments = nullptr;    // "All Documents" ... "Stock TAKE"
    QTabWidget *PageDocuments = nullptr;    // one tab per document kind
    QLineEdit *edtDestinationDir = nullptr; // "Import Details From Path :"
    QPushButton *bbtnOK = nullptr;
    QPushButton *bbtnCancel = nullptr;

    enum Page { PageStock, PageDocumentation, PageClosing, PageZebex, PageFtp };
    void LinkClick(int page);
    // A click in the document list shows the tab of the selected entry.
    void lstDocumentsClick();
    // "Outstanding Document && Sales List" governs "Continue Closing".
    void OutstandingClick();
    // Unticking a box unticks and disables the boxes indented under it;
    // ticking it enables them.
    void DependantsClick(const QString &key);

    void bbtnOKClick();
    // Writes every key and reloads the program-wide settings; false when an
    // error stopped it (keys written before the error stay written).
    bool bbtnApplyClick();
    void bbtnCancelClick();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    QWidget *buildStockPage();
    QWidget *buildDocumentationPage();
    QWidget *buildClosingPage();
    QWidget *buildZebexPage();
    QWidget *buildFtpPage();
    void carryApprovers();
    void loadDependants();
    QString pdaTarget();
    void apply();

    std::unique_ptr<SetupKeys> m_keys;
    QString m_shownDestinationDir;   // the import folder as the dialog opened
    std::unique_ptr<TdmStockSetup> m_data;
    QMap<QString, QStringList> m_dependants;   // upper box -> boxes indented under it
    QWidget *m_activeWindow = nullptr;
};

extern TdlgStockSetup *dlgStockSetup;
