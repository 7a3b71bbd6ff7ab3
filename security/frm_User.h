#pragma once
// The user window: users on the master-file pattern with their passwords and
// card IDs (always stored encoded), group, time window, personal details,
// commission settings, item links, stores and photo; and the dialogs that
// belong to it: the user links, the salesperson commission schemas, and the
// listing choice with its two listings.
//
// It differs from the pattern in its own rule for changing users (the
// administrator's group may always), its pages (Record, User Store) and
// columns, a Page menu whose Browse entry works, editing that shows the Record
// page, Enter moving on like Tab on the Record page when ENTER_TO_TAB is "T",
// and a delete that takes the user's links along.
#include "dm_User.h"
#include "platform/ui/ModalDialog.h"
#include "shell/frm_MasterFile.h"

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
namespace ui {
class EnterToTab;
}

const MasterFileDef &UserDef();
// The columns of the user listings: CODE, DESCRIPTION, OTHER DESCRIPTION, TEL, EMAIL.
std::vector<report::Column> UserListingColumns();

class TfrmUser : public TfrmMasterFile {
    Q_OBJECT
public:
    TfrmUser();
    ~TfrmUser() override;

    // ---- components ----
    db::Table &tblUser() const { return tblMaster(); }                // MAS_USER by M_CODE
    TdmUser &data() { return *m_data; }
    db::Table &tblUserLink() { return m_data->tblUserLink(); }        // detail by M_USER
    db::Table &tblUserStore() { return m_data->tblUserStore(); }      // detail by M_USERCODE
    db::Table &tblLink() { return m_data->tblLink(); }                // the link master, read-only
    db::Database CoUserDB() const { return masterConnection(); }
    db::Database CoUserUserGroupDB() const;
    db::Database CoUserStk() const { return stockConnection(); }

    QWidget *TabSheet3 = nullptr;        // "User Store"
    QList<TDBEdit *> detailEdits;        // the other text fields
    TDBEdit *edtTimeFrom = nullptr;
    TDBEdit *edtTimeTo = nullptr;
    TDBEdit *edtBirthday = nullptr;
    TDBEdit *edtCommission = nullptr;
    TDBCodeCombo *cbSex = nullptr;
    TDBCodeCombo *cbDrawer = nullptr;
    TDBCodeCombo *cbActive = nullptr;
    TDBCodeCombo *cbGroupCode = nullptr;     // code, description, other description
    TDBCodeCombo *cbGroupDesc = nullptr;     // description, other description, code
    QLineEdit *edtPassword = nullptr;
    QToolButton *btnPassword = nullptr;
    QToolButton *btnShowPassword = nullptr;
    QLineEdit *edtCardID = nullptr;
    QToolButton *btnCardID = nullptr;
    QPushButton *btnPhoto = nullptr;         // "Photo >>"
    QPushButton *btnMore = nullptr;          // "More >>"
    QWidget *pnlPhoto = nullptr;
    QLabel *imgPhoto = nullptr;
    QPushButton *btnLoadPhoto = nullptr;
    QPushButton *btnClearPhoto = nullptr;
    QWidget *pnlMore = nullptr;
    TDBCodeCombo *cbLink = nullptr;          // "Link to"
    QPushButton *btnLink = nullptr;          // "Link >>"
    TDBCodeCombo *cbCommType = nullptr;      // "Commission Group"
    TDBCodeCombo *cbSchema = nullptr;
    QPushButton *lblSchemaLink = nullptr;    // "Schema Link >>"
    QTableView *dbgUserStore = nullptr;
    TDBNavigator *navUserStore = nullptr;
    ui::EnterToTab *enterToTab = nullptr;    // on the Record page, on when ENTER_TO_TAB is "T"

    bool advancedPassword() const { return m_advanced; }
    int userFileSizeKb() const { return m_fileSizeKb; }

    // The Enter Password dialog's Prompt; tests replace it.
    using PromptFunction = std::function<QString(const QString &purpose, const QString &stored, bool strict)>;
    static inline PromptFunction EnterPasswordPrompt;

    // ---- handlers ----
    void btnPasswordClick();
    void btnCardIDClick();
    void btnPhotoClick();
    void btnMoreClick();
    void btnLoadPhotoClick();
    void btnClearPhotoClick();
    void btnLinkClick();
    void lblSchemaLinkClick();
    void cbCommTypeExit();
    void cbLinkChange();
    void bbtnPrintClick() override;
    // The link type can change only while the user has no link rows.
    void UpdateLinkTypeEnabled();
    // Shows the schema picker when the commission type is "S".
    void UpdateSchemaVisible();
    void RefreshRecord() override;

protected:
    void NewRecord() override;
    void BeforePost() override;
    void AfterPost() override;
    void AfterDelete() override;
    std::vector<db::Database> DependentConnections() const override;
    void DeleteDependents(const QString &code) override;

private:
    void defineFields();
    void buildRecordTab();
    void buildStoreTab();
    void PasswordTyped(QLineEdit *edit, const QString &field, int width, const QString &purpose);
    void SetByButton(const QString &purpose, const QString &field, bool strict);
    void FillGroupPickers(TdmUser::GroupOrder order);
    bool hasRecord() const;

    bool m_advanced = false;
    int m_fileSizeKb = 0;
    std::unique_ptr<TdmUser> m_data;
};

extern TfrmUser *frmUser;

class TDLDlgUserLink : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TDLDlgUserLink(TfrmUser &window, QWidget *parent = nullptr);

    QListWidget *SrcList = nullptr;    // "Source List"
    QListWidget *DstList = nullptr;    // "Destination List"
    QToolButton *IncludeBtn = nullptr;     // ">"
    QToolButton *IncAllBtn = nullptr;      // ">>"
    QToolButton *ExcludeBtn = nullptr;     // "<"
    QToolButton *ExAllBtn = nullptr;       // "<<"
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    void OKBtnClick();
    void SetButtons();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void MoveSelected(QListWidget *from, QListWidget *to);
    void MoveAll(QListWidget *from, QListWidget *to);
    TfrmUser &m_window;
    QStringList m_read;   // the links as the dialog read them
};

class TdlgSpCommissionSchema : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgSpCommissionSchema(db::Database connection, QWidget *parent = nullptr);
    ~TdlgSpCommissionSchema() override;

    TdmSpCommissionSchema &data() { return m_data; }
    db::Table &tblSchema() { return m_data.tblSchema(); }
    db::Table &tblSchemaLink() { return m_data.tblSchemaLink(); }
    QTableView *dbgSchema = nullptr;
    QTableView *dbgSchemaLink = nullptr;
    TDBNavigator *navSchema = nullptr;
    TDBNavigator *navSchemaLink = nullptr;
    QToolButton *btnClose = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    TdmSpCommissionSchema m_data;
};

class TdlgUserFilter : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgUserFilter(TfrmUser &window, QWidget *parent = nullptr);
    QRadioButton *rbUser = nullptr;        // "User Listing"
    QRadioButton *rbUserGroup = nullptr;   // "User Listing By Group"
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    void OKBtnClick();

protected:
    void FormClose(bool &canClose) override;

private:
    TfrmUser &m_window;
};

// The users with, under each, the stores assigned to them.
class TdlgUserDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgUserDoc(TfrmUser &window, QWidget *parent = nullptr);
    ~TdlgUserDoc() override;

    // The default layout: the user columns, and the user's stores below each user.
    static report::Template StoreLayout();
    // The detail the report prints the stores from.
    db::Query &UserStores() { return *m_stores; }

protected:
    report::Template Layout() const override { return StoreLayout(); }
    void PrepareReport(report::Report &report) override;

private:
    std::unique_ptr<db::Query> m_stores;
    // the report walks the users: the window does not follow each row
    db::DisableHandlers m_scrollOff;
};

// The groups one by one, each with its users: the report runs over the
// window's group query and breaks on the group code; the user table is
// ordered by group while the listing is open.
class TdlgUserDocG : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgUserDocG(TfrmUser &window, QWidget *parent = nullptr);
    ~TdlgUserDocG() override;

    static report::Template GroupLayout();

protected:
    report::Template Layout() const override { return GroupLayout(); }
    void PrepareReport(report::Report &report) override;

private:
    db::Table &m_users;
    QString m_order;
    // the report walks the users: neither the window nor its grid follows
    std::unique_ptr<db::DisableControls> m_usersOff;
    db::DisableHandlers m_scrollOff;
};
