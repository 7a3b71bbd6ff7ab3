#pragma once
// The user window: users on the master-file pattern with their passwords and
// card IDs (always stored encoded), group, time window, personal details,
// commission settings, item links, stores and photo; and the dialogs that
// belong to it: the user links, the salesperson commission schemas, and the
// listing choice with its two listings.
#include "SecurityMaster.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <QComboBox>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class TCopyRec;

// A drop-down on a field of the current record that stores codes while it
// shows words ("M" shown as "Male").
class TDBCodeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDBCodeCombo(QWidget *parent = nullptr);
    void setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes,
                      const QStringList &words);
    void setItems(const QStringList &codes, const QStringList &words);
    // Chooses the entry of a code as the user would: the record is put into
    // edit and the field set.
    void choose(const QString &code);
    QString code() const;
    void RefreshFromField();

    // Runs when the list drops down.
    std::function<void()> onDropDown;

    void showPopup() override;

private:
    db::Dataset *m_dataset = nullptr;
    QString m_field;
    QStringList m_codes;
    bool m_refreshing = false;
};

class TfrmUser : public TfrmFileMain {
    Q_OBJECT
public:
    TfrmUser();
    ~TfrmUser() override;

    // ---- components ----
    db::Table &tblUser() { return *m_user; }              // MAS_USER by M_CODE
    db::Query &tblUserGroup() { return *m_groups; }       // the group pickers' rows
    db::Query &qrySchema() { return *m_schemas; }
    db::Table &tblRate() { return *m_rate; }
    db::Table &tblUserLink() { return *m_links; }         // detail by M_USER
    db::Table &tblUserStore() { return *m_stores; }       // detail by M_USERCODE
    db::Query &qryStore() { return *m_storeList; }
    db::Table &tblLink() { return *m_linkMaster; }        // the link master, read-only
    db::Query &qryQry() { return *m_qry; }
    db::Database CoUserDB() const;
    db::Database CoUserUserGroupDB() const;
    db::Database CoUserStk() const;

    QTableView *dbgUser = nullptr;
    QWidget *TabSheet2 = nullptr;        // "Record"
    QWidget *TabSheet3 = nullptr;        // "User Store"
    TDBEdit *DBEdit1 = nullptr;          // M_CODE
    TDBEdit *DBEdit2 = nullptr;          // M_DESC
    TDBEdit *DBEdit3 = nullptr;          // M_ODESC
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

    bool readOnly() const { return m_readOnly; }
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
    void Browse1Click() override;
    void Edit1Click() override;
    void TitleClick(const QString &field);
    // The link type can change only while the user has no link rows.
    void UpdateLinkTypeEnabled();
    // Shows the schema picker when the commission type is "S".
    void UpdateSchemaVisible();
    void RefreshRecord() override;

private:
    void buildBrowseTab();
    void buildRecordTab();
    void buildStoreTab();
    void PasswordTyped(QLineEdit *edit, const QString &field, int width, const QString &purpose);
    void SetByButton(const QString &purpose, const QString &field, bool strict);
    void RerunGroups(const QString &order);
    bool UserHasLinks();

    void tblUserBeforeInsert();
    void tblUserNewRecord();
    void tblUserBeforePost();
    void tblUserAfterPost();
    void tblUserAfterCancel();
    void tblUserBeforeDelete();
    void tblUserAfterDelete();

    bool m_readOnly = false;
    bool m_advanced = false;
    int m_fileSizeKb = 0;
    std::unique_ptr<db::Table> m_user, m_rate, m_links, m_stores, m_linkMaster;
    std::unique_ptr<db::Query> m_groups, m_schemas, m_storeList, m_qry, m_lookup;
    TCascadeDelete m_deleting;   // the user's links go with the user
};

extern TfrmUser *frmUser;

// Texts of the user window.
inline const QString PasswordNotFound = QStringLiteral("Posting Denied!\n\rPassword not found.");
inline const QString UserGroupNotFound = QStringLiteral("Posting Denied!\n\rUser group not found.");

// The table of a link type (1 Brand ... 4 Department), empty for others.
QString LinkMasterTable(int linkType);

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
};

class TdlgSpCommissionSchema : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgSpCommissionSchema(db::Database connection, QWidget *parent = nullptr);
    ~TdlgSpCommissionSchema() override;

    db::Table &tblSchema() { return *m_schema; }
    db::Table &tblSchemaLink() { return *m_link; }
    QTableView *dbgSchema = nullptr;
    QTableView *dbgSchemaLink = nullptr;
    TDBNavigator *navSchema = nullptr;
    TDBNavigator *navSchemaLink = nullptr;
    QToolButton *btnClose = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    std::unique_ptr<db::Table> m_schema, m_link;
};

// The number of a new sales band of a schema: from the sequence, so that two
// users adding bands at once never get the same number, and always above the
// schema's highest band.
int NextSchemaBandId(db::Database connection, const QString &schemaCode);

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

class TdlgUserDoc : public TdlgSecurityListing {
    Q_OBJECT
public:
    explicit TdlgUserDoc(db::Dataset *dataset, QWidget *parent = nullptr);
};

// The users group by group: the user table ordered by group while it is open.
class TdlgUserDocG : public TdlgSecurityListing {
    Q_OBJECT
public:
    explicit TdlgUserDocG(db::Table &users, QWidget *parent = nullptr);
    ~TdlgUserDocG() override;

private:
    db::Table &m_users;
    QString m_order;
};
