#pragma once
// The user-group window: the groups on the master-file pattern, the buttons
// that open the access-rights editor on its three areas, and the price levels
// a group's users may use. Deleting a group deletes its rights and price
// levels with it, all in one transaction.
#include "SecurityMaster.h"
#include "dlg_FileAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <QPointer>
#include <memory>

class QPushButton;
class QTableView;
class TCopyRec;

class TfrmUserGroup : public TfrmFileMain {
    Q_OBJECT
public:
    TfrmUserGroup();
    ~TfrmUserGroup() override;

    // ---- components ----
    db::Table &tblUserGroup() { return *m_group; }               // MAS_USERGROUP by M_CODE
    db::Table &tblUserGroupAccess() { return *m_access; }        // the editor writes here
    db::Query &qryusr() { return *m_qryusr; }                    // the editor reads here
    db::Table &tblUserPriceLevel() { return *m_priceLevel; }     // detail by M_USER
    db::Table &tblPriceLevel() { return *m_levels; }             // MAS_PRICELEVEL
    db::Query &qryDeletePL() { return *m_qryDeletePL; }
    db::Database CoUserGroupDB() const;
    db::Database CoUserGroupStk() const;
    db::Database CoUserGroupMAS() const;
    QTableView *dbgUserGroup = nullptr;
    QWidget *TabSheet2 = nullptr;            // "Record"
    TDBEdit *DBEdit1 = nullptr;              // M_CODE
    TDBEdit *DBEdit2 = nullptr;              // M_DESC
    TDBEdit *DBEdit3 = nullptr;              // M_ODESC
    TDBEdit *DBEdit4 = nullptr;              // M_DISCOUNT
    QWidget *pnlRights = nullptr;            // the four buttons
    QPushButton *btnSystem = nullptr;        // "Dravlin System"
    QPushButton *btnReporting = nullptr;     // "Dravlin Reporting"
    QPushButton *btnPos = nullptr;           // "MIRT System"
    QPushButton *btnPriceLevel = nullptr;    // "Price Level >>"

    bool readOnly() const { return m_readOnly; }

    // ---- handlers ----
    void btnSystemClick() { RightsClick(AccessArea::System); }
    void btnPosClick() { RightsClick(AccessArea::Pos); }
    void btnReportingClick() { RightsClick(AccessArea::Reporting); }
    void btnPriceLevelClick();
    void bbtnPrintClick() override;
    void Edit1Click() override;
    void TitleClick(const QString &field);

private:
    void buildBrowseTab();
    void buildRecordTab();
    void RightsClick(AccessArea area);
    void PostPending();
    void RefreshRecord() override;
    void showRecordTab();

    void tblUserGroupBeforeInsert();
    void tblUserGroupAfterPost();
    void tblUserGroupAfterCancel();
    void tblUserGroupBeforeDelete();
    void tblUserGroupAfterDelete();

    bool m_readOnly = false;
    std::unique_ptr<db::Table> m_group, m_access, m_priceLevel, m_levels;
    std::unique_ptr<db::Query> m_qryusr, m_qryDeletePL, m_lookup;
    TCascadeDelete m_deleting;   // the group's rights and price levels go with it
};

extern TfrmUserGroup *frmUserGroup;

// The price levels of one group.
class TdlgUserPriceLevel : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgUserPriceLevel(TfrmUserGroup &window, QWidget *parent = nullptr);
    ~TdlgUserPriceLevel() override;

    db::Table &tblUserPriceLevel() { return *m_table; }
    QTableView *dbgPriceLevel = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QPushButton *btnClose = nullptr;

    void btnCloseClick();

protected:
    void FormClose(bool &canClose) override;

private:
    std::unique_ptr<db::Table> m_table;
};

// "Post Denied!" texts of the price-level dialog.
inline const QString PriceLevelDuplicated = QStringLiteral("Post Denied!\n\r\n\rRecord Duplicated.");
inline const QString PriceLevelMissing = QStringLiteral("Post Denied!\n\r\n\rRecord Missing.");

class TdlgUserGroupDoc : public TdlgSecurityListing {
    Q_OBJECT
public:
    explicit TdlgUserGroupDoc(db::Dataset *dataset, QWidget *parent = nullptr);
};
