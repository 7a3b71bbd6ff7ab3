#pragma once
// The user-group window: the groups on the master-file pattern, the buttons
// that open the access-rights editor on its three areas, and the price levels
// a group's users may use. It differs from the pattern in its own rule for
// changing groups (the administrator's group may always), the discount column,
// the Cancel log line, editing that shows the Record tab, and a delete that
// takes the group's rights and price levels along in one transaction.
#include "dlg_FileAccess.h"
#include "dm_UserGroup.h"
#include "platform/ui/ModalDialog.h"
#include "shell/frm_MasterFile.h"

#include <memory>

class QPushButton;
class QTableView;

const MasterFileDef &UserGroupDef();

class TfrmUserGroup : public TfrmMasterFile {
    Q_OBJECT
public:
    TfrmUserGroup();
    ~TfrmUserGroup() override;

    // ---- components ----
    db::Table &tblUserGroup() const { return tblMaster(); }                   // MAS_USERGROUP by M_CODE
    TdmUserGroup &data() { return *m_data; }
    db::Table &tblUserGroupAccess() { return m_data->tblUserGroupAccess(); }  // the editor writes here
    db::Query &qryusr() { return m_data->qryusr(); }                          // the editor reads here
    db::Table &tblUserPriceLevel() { return m_data->tblUserPriceLevel(); }    // detail by M_USER
    db::Table &tblPriceLevel() { return m_data->tblPriceLevel(); }            // MAS_PRICELEVEL
    db::Database CoUserGroupDB() const { return masterConnection(); }
    db::Database CoUserGroupStk() const { return stockConnection(); }
    db::Database CoUserGroupMAS() const;
    TDBEdit *DBEdit4 = nullptr;              // M_DISCOUNT
    QWidget *pnlRights = nullptr;            // the four buttons
    QPushButton *btnSystem = nullptr;        // "Dravlin System"
    QPushButton *btnReporting = nullptr;     // "Dravlin Reporting"
    QPushButton *btnPos = nullptr;           // "MIRT System"
    QPushButton *btnPriceLevel = nullptr;    // "Price Level >>"

    // ---- handlers ----
    void btnSystemClick() { RightsClick(AccessArea::System); }
    void btnPosClick() { RightsClick(AccessArea::Pos); }
    void btnReportingClick() { RightsClick(AccessArea::Reporting); }
    void btnPriceLevelClick();

protected:
    void NewRecord() override;
    void AfterDelete() override;
    std::vector<db::Database> DependentConnections() const override;
    void DeleteDependents(const QString &code) override;
    TdlgMasterDoc *CreateListing() override;
    void RefreshRecord() override;

private:
    void buildRecordTab();
    void RightsClick(AccessArea area);
    // A group being edited or inserted is saved first; false when there is
    // no saved group to work on.
    bool PostPending();

    std::unique_ptr<TdmUserGroup> m_data;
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

private:
    std::unique_ptr<db::Table> m_table;
};

class TdlgUserGroupDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgUserGroupDoc(db::Dataset *dataset, QWidget *parent = nullptr);
};
