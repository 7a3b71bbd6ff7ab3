#pragma once
// The master-file maintenance pattern: a window over one MAS_ table keyed by
// a short upper-case code (M_CODE) with a description (M_DESC) and a second-
// language description (M_ODESC), and its listing dialog.
//
// A master built on the pattern is a MasterFileDef (its table, connections,
// stamp code, listing texts) given to TfrmMasterFile and TdlgMasterDoc; a
// master with differences of its own derives from them and overrides the
// handler concerned.
//
// Rules kept by every such window:
//   - CHGMAS: without it the table is read-only for the window's life (no
//     insert, edit, delete; a paste fails with the read-only error);
//   - DELMAS: without it a delete is refused with "Delete Denied !" and
//     nothing is logged;
//   - M_CODE is writable only while a record is being inserted;
//   - a duplicate code on save shows "Found !\r\nCode already exist." and
//     leaves the record in insert (or edit) with the typed values;
//   - after each saved insert or change the MAS_DATE_UPDATE row of the
//     master's stamp code is written (never on delete or cancel), then the
//     "#3  " Post line with the record's code is logged; a delete logs
//     "#3  " Delete.
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "shell/dlg_Report.h"
#include "shell/frm_FileMain.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QGridLayout;
class QLabel;
class QTableView;
class TCopyRec;
namespace ui {
class DatasetModel;
}

struct MasterListingDef {
    QString section;        // Report.ini section and document type: "Store Group"
    QString templateFile;   // in the LISTING folder: "Store Type.rtm"
    QString title;          // title of the default layout: "Store Group Listing"
};

struct MasterFileDef {
    QString caption;          // "Store Group"
    QString word;             // names the components: tblStoreGroup, dsStoreGroup, dbgStoreGroup
    QString table;            // "MAS_STORETYPE"
    QString alias;            // logical database of the table: "POSSYS"
    QString connection;       // the window's own connection: "CoStoreTypeDB"
    QString stockConnection;  // its connection to the stock database: "CoStoreTypeStk"
    QString stampCode;        // MAS_DATE_UPDATE.M_FILE and access code: "STORET"
    QStringList sortFields;   // grid titles that reorder the table
    MasterListingDef listing;
};

// The texts the pattern shows.
inline const QString DuplicateCodeMessage = QStringLiteral("Found !\r\nCode already exist.");
inline const QString DeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");

// The stamp could not be written after the record was saved.
QString StampFailedMessage(const QString &stampCode, const QString &reason);

class TdlgMasterDoc;

class TfrmMasterFile : public TfrmFileMain {
    Q_OBJECT
public:
    explicit TfrmMasterFile(const MasterFileDef &def, QWidget *parent = nullptr);
    ~TfrmMasterFile() override;

    const MasterFileDef &def() const { return m_def; }
    bool readOnly() const { return m_readOnly; }

    // ---- components ----
    db::Table &tblMaster() const { return *m_table; }     // "tbl" + word, ordered by M_CODE
    db::Query &qryMaster() const { return *m_lookup; }    // the trimming search's rows
    QTableView *dbgMaster = nullptr;                      // "dbg" + word, on the Browse tab
    QWidget *TabSheet2 = nullptr;                         // "Record"
    TDBEdit *DBEdit1 = nullptr;                           // M_CODE
    TDBEdit *DBEdit2 = nullptr;                           // M_DESC
    TDBEdit *DBEdit3 = nullptr;                           // M_ODESC
    // The listing dialog while it is open (modal), else nullptr.
    TdlgMasterDoc *dlgDoc() const { return m_doc; }

    // ---- handlers ----
    void bbtnPrintClick() override;
    void Edit1Click() override;          // shows the Record tab
    // A click on a grid title: reorders the table by the field when it is
    // one of the sortable fields.
    void TitleClick(const QString &field);

protected:
    // ---- the table's events ----
    virtual void BeforeInsert();
    virtual void BeforeEdit();
    virtual void StateChange();
    virtual void AfterCancel();
    virtual void AfterPost();
    virtual void BeforeDelete();
    virtual db::ErrorAction PostError(const db::DbError &error);

    // The listing of this master (the base makes a TdlgMasterDoc of def()).
    virtual TdlgMasterDoc *CreateListing();

    // Re-reads the Record tab's edits (after M_CODE changed its read-only flag).
    void RefreshRecord() override;
    void showRecordTab();

    QGridLayout *recordGrid = nullptr;   // the Record tab's layout

private:
    void buildBrowseTab();
    void buildRecordTab();
    void refuseWhenReadOnly() const;

    MasterFileDef m_def;
    bool m_readOnly = false;
    std::unique_ptr<db::Table> m_table;
    std::unique_ptr<db::Query> m_lookup;
    ui::DatasetModel *m_model = nullptr;
    QPointer<TdlgMasterDoc> m_doc;
};

// The listing of a pattern master: the master window's table in its order,
// through the default layout (title, company line, CODE / DESCRIPTION /
// OTHER DESCRIPTION, footer with date, user line and page of pages).
class TdlgMasterDoc : public TdlgReport {
    Q_OBJECT
public:
    TdlgMasterDoc(const MasterListingDef &listing, db::Dataset *dataset, QWidget *parent = nullptr);

    // The default layout of the listing.
    static report::Template DefaultLayout(const MasterListingDef &listing);

protected:
    // Installs the shipped template, or writes the default layout.
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;

private:
    MasterListingDef m_listing;
};
