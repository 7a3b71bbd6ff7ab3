#pragma once
// The master-file maintenance pattern: a window over one MAS_ table keyed by
// a short upper-case code (M_CODE) with a description (M_DESC) and a second-
// language description (M_ODESC), and its listing dialog. Every master of the
// program (store groups, regions, terminal classes, user groups, users, ...)
// is built on it.
//
// A master is a MasterFileDef (its table, connections, stamp code, browse
// columns, listing texts and the few differences masters have from the
// model) given to TfrmMasterFile and TdlgMasterDoc. A master with rules of
// its own derives from them: it adds pages and edits, overrides the table's
// events it differs in (calling the base first), names the rows of other
// tables its records take along when deleted, and may set its own rule for
// when the window is writable (SetReadOnly).
//
// Rules kept by every such window:
//   - CHGMAS: without it the table is read-only for the window's life (no
//     insert, edit, delete; a paste fails with the read-only error), unless
//     the window's own rule says otherwise;
//   - DELMAS: without it a delete is refused with "Delete Denied !" and
//     nothing is logged;
//   - M_CODE is writable only while a record is being inserted;
//   - a duplicate code on save shows "Found !\r\nCode already exist." and
//     leaves the record in insert (or edit) with the typed values;
//   - after each saved insert or change the MAS_DATE_UPDATE row of the
//     master's stamp code is written (never on delete or cancel), then the
//     "#3  " Post line with the record's code is logged;
//   - a record is deleted together with its dependent rows in one
//     transaction; the "#3  " Delete line is written once the delete holds.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "platform/ui/DatasetModel.h"
#include "shell/dlg_Report.h"
#include "shell/frm_FileMain.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QTableView;

struct MasterListingDef {
    QString section;        // Report.ini section and document type: "Store Group"
    QString templateFile;   // in the LISTING folder: "Store Type.rtm"
    QString title;          // title of the default layout: "Store Group Listing"
    // Columns of the default layout; empty: CODE, DESCRIPTION, OTHER DESCRIPTION.
    std::vector<report::Column> columns = {};
};

struct MasterFileDef {
    MasterFileDef(QString caption, QString word, QString table, QString alias, QString connection,
                  QString stockConnection, QString stampCode)
        : caption(std::move(caption)), word(std::move(word)), table(std::move(table)), alias(std::move(alias)),
          connection(std::move(connection)), stockConnection(std::move(stockConnection)),
          stampCode(std::move(stampCode))
    {
    }

    QString caption;          // "Store Group"
    QString word;             // names the components: tblStoreGroup, dsStoreGroup, dbgStoreGroup
    QString table;            // "MAS_STORETYPE"
    QString alias;            // logical database of the table: "POSSYS"
    QString connection;       // the window's own connection: "CoStoreTypeDB"
    QString stockConnection;  // its connection to the stock database: "CoStoreTypeStk"
    QString stampCode;        // MAS_DATE_UPDATE.M_FILE and access code: "STORET"
    QStringList sortFields = {};   // grid titles that reorder the table
    MasterListingDef listing = {};
    // Columns of the Browse grid, widths in characters; empty: Code,
    // Description and Other Description.
    std::vector<ui::GridColumn> columns = {};
    // Differences some masters have from the model:
    bool logCancel = false;         // Cancel logs "#3  " Cancel with the code then current
    bool editShowsRecord = false;   // editing a record shows the Record tab
    // The key the window orders by, searches, copies into the log lines and
    // names in its stamp's log: M_CODE, or another field of a master without
    // a code (money notes are keyed by their description).
    QString keyField = QStringLiteral("M_CODE");
    bool keyFixed = true;           // the key is writable only while a record is inserted
    // Records are typed in the Browse grid (its columns' editors say which
    // fields), which is the only page: no Record tab. Inserting makes the
    // grid's first column current.
    bool editInGrid = false;
    QString descField2 = QStringLiteral("M_ODESC");  // the second-language description
    QString logField = {};          // the text of the Post and Delete log lines; empty: the key
    // The connections are the access data module's shared ones, which stay
    // open when the window closes.
    bool sharedConnections = false;
    // The window asks for no rights of its own (CHGMAS, DELMAS): whoever may
    // open it may change and delete its records.
    bool masterRights = true;
    // (an empty stampCode: the master has no change stamp to write)
};

// The texts the pattern shows.
inline const QString DuplicateCodeMessage = QStringLiteral("Found !\r\nCode already exist.");
inline const QString DeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");

// The stamp could not be written after the record was saved.
QString StampFailedMessage(const QString &stampCode, const QString &reason);

// A number typed into a field is stored at the decimals `digits` keeps and
// shown with displayFormat; one with more decimals is refused, never rounded.
// `digits` is one of the program's digit settings (RatRoundDigits ...), read
// each time a number is typed, so a reloaded setting applies at once. Text
// that is not a number is refused with the conversion error and the field
// keeps its value; an empty text clears the field when allowEmpty, else it is
// refused as well.
void SetRoundedField(db::Field &field, const int &digits, const QString &displayFormat, const QString &editFormat,
                     bool allowEmpty);
// A typed rate (a discount or commission percentage) is stored at the rate
// digits and shown with the rate picture.
void SetRateField(db::Field &field);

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
    db::Database masterConnection() const;                // def().connection
    db::Database stockConnection() const;                 // def().stockConnection
    QTableView *dbgMaster = nullptr;                      // "dbg" + word, on the Browse tab
    QWidget *TabSheet2 = nullptr;                         // "Record" (none when editInGrid)
    TDBEdit *DBEdit1 = nullptr;                           // M_CODE
    TDBEdit *DBEdit2 = nullptr;                           // M_DESC
    TDBEdit *DBEdit3 = nullptr;                           // M_ODESC
    // The listing dialog while it is open (modal), else nullptr.
    TdlgMasterDoc *dlgDoc() const { return m_doc; }

    // ---- handlers ----
    void bbtnPrintClick() override;
    void Browse1Click() override;        // shows the Browse tab
    void Edit1Click() override;          // shows the Record tab
    // A click on a grid title: reorders the table by the field when it is
    // one of the sortable fields.
    void TitleClick(const QString &field);
    // The trimming search locates the picked row's key.
    void bbtnTrimLookupClick() override;

protected:
    // ---- the table's events (an override calls the base first) ----
    virtual void BeforeInsert();
    virtual void NewRecord() {}
    virtual void AfterInsert();
    virtual void BeforeEdit();
    virtual void StateChange();
    virtual void BeforePost() {}
    virtual void AfterPost();
    virtual void AfterCancel();
    virtual void BeforeDelete();
    virtual void AfterDelete();
    virtual db::ErrorAction PostError(const db::DbError &error);

    // Rows of other tables that go with a deleted record: the connections
    // they live on, and the statements that delete them. They run in the
    // same transaction as the record's own delete, so either all go or none.
    virtual std::vector<db::Database> DependentConnections() const { return {}; }
    virtual void DeleteDependents(const QString &code) {}

    // The listing of this master (the base makes a TdlgMasterDoc of def()).
    virtual TdlgMasterDoc *CreateListing();

    // Opens a further connection of the window; it is closed with the window.
    db::Database OpenConnection(const QString &name, const QString &alias);
    // The window's rule for changing records: a read-only window offers no
    // insert, edit or delete, and its edits on the master table take no typing.
    void SetReadOnly(bool readOnly);
    // Adds a page after the Record tab.
    QWidget *AddPage(const QString &name, const QString &caption);
    // An edit of a field of the master table on one of the window's pages,
    // read-only while the window is.
    TDBEdit *AddEdit(QWidget *page, const QString &name, const QString &field, bool upperCase = false);
    // Writes the master's change stamp; a stamp that cannot be written is
    // shown (the record itself is saved) and gives false.
    bool WriteStamp();

    // The current record's text in the log lines (def().logField, else the key).
    QString LogText() const;
    // Re-reads the Record tab's edits (after M_CODE changed its read-only flag).
    void RefreshRecord() override;
    void showRecordTab();

    QHBoxLayout *recordRow = nullptr;    // the Record tab: columns side by side
    QGridLayout *recordGrid = nullptr;   // its first column: caption / control rows

    // The grid of a window edited in its grid: Enter moves to the next
    // column, Insert adds a record.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBrowseTab();
    void buildRecordTab();
    void refuseWhenReadOnly() const;

    // The window's connections, closed when the window goes (also when its
    // creation failed part-way); declared first so that it goes last.
    struct Connections {
        QStringList names;
        ~Connections();
    } m_connections;
    MasterFileDef m_def;
    bool m_readOnly = false;
    std::unique_ptr<db::Table> m_table;
    std::unique_ptr<db::Query> m_lookup;
    QPointer<TdlgMasterDoc> m_doc;
    std::unique_ptr<db::Transaction> m_deleting;   // the delete in progress with its dependent rows
    QString m_deletingCode;
};

// The listing of a pattern master: the master window's table in its order,
// through the default layout (title, company line, the listing's columns,
// footer with date, user line and page of pages).
class TdlgMasterDoc : public TdlgReport {
    Q_OBJECT
public:
    TdlgMasterDoc(const MasterListingDef &listing, db::Dataset *dataset, QWidget *parent = nullptr);

    // The default layout of a listing.
    static report::Template DefaultLayout(const MasterListingDef &listing);

protected:
    // The layout written when neither the LISTING folder nor the program's
    // shipped templates hold the template (the base: DefaultLayout).
    virtual report::Template Layout() const;
    // Installs the shipped template, or writes Layout().
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    const MasterListingDef &listing() const { return m_listing; }

private:
    MasterListingDef m_listing;
};
