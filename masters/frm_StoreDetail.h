#pragma once
// The store details: the head office's property file of its shops. A
// dashboard grid of all records whose layout users save, load, share and
// export; the record pages (general, characteristics, rental, landlords,
// agreement documents); "Set -> Open", which turns a planned shop into a
// store; and the listing with each record's landlords.
#include "masters/dm_StoreDetail.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/MdiChildForm.h"
#include "shell/dlg_Report.h"
#include "shell/dm_GridLayout.h"

#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;
class TCopyRec;
namespace ui {
class TreeGridModel;
}

class TdlgStoreDetailDoc : public TdlgReport {
    Q_OBJECT
public:
    TdlgStoreDetailDoc(db::Dataset *details, QWidget *parent = nullptr);
    ~TdlgStoreDetailDoc() override;

    static report::Template DefaultLayout();

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;

private:
    std::unique_ptr<db::Table> m_landlords;   // every record's landlords, for the listing
};

class TfrmStoreDetail : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmStoreDetail(QWidget *parent = nullptr);
    ~TfrmStoreDetail() override;

    TdmStoreDetail &data() { return *m_data; }
    db::Table &tblStoreDetail() { return m_data->tblStoreDetail(); }
    static QString GridId() { return QStringLiteral("frmStoreDetail.1"); }
    // The layout work files: "og1"/"op1" the built-in layout, "sg1"/"sp1" the selected one.
    QString LayoutFile(const QString &extension) const;

    // ---- top bar ----
    TDBNavigator *DBNavigator1 = nullptr;
    QToolButton *bbtnCopy = nullptr, *bbtnPaste = nullptr, *bbtnPrint = nullptr, *bbtnClose = nullptr;
    QToolButton *bbtnSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    QLabel *lblFolder = nullptr;           // "<" attachment folder ">"
    // ---- pages ----
    QTabWidget *PageControl1 = nullptr;    // "Store Detail - Dashboard", "Record"
    QWidget *TabDashboard = nullptr, *TabRecord = nullptr;
    QTableView *dbgDashboard = nullptr;
    // The dashboard grouped by one column: the groups with their records,
    // shown instead of the flat grid while a group column is chosen.
    QComboBox *cbGroupBy = nullptr;        // "Group By :" (none, or a column)
    QTreeView *tvGrouped = nullptr;
    ui::TreeGridModel *tvGroupedModel = nullptr;
    QWidget *pnlFilter = nullptr;          // the column filter row
    QList<QLineEdit *> filterEdits;
    QPushButton *btnGridExport = nullptr, *btnGoRecord = nullptr, *btnFilter = nullptr;
    QMenu *mnuHeader = nullptr;            // the dashboard's column-header menu
    QAction *actAutoWidth = nullptr, *actColumnFilter = nullptr, *actFullExpand = nullptr,
            *actFullCollapse = nullptr, *actRevert = nullptr, *actLoad = nullptr, *actSave = nullptr,
            *actManager = nullptr, *actExport = nullptr;
    QTabWidget *PageControl2 = nullptr;    // the record's pages
    QWidget *TabGeneral = nullptr, *TabCharacteristic = nullptr, *TabRental = nullptr, *TabLandlord = nullptr,
            *TabAttach = nullptr;
    QPushButton *btnSetOpen = nullptr;     // "Set -> Open"
    TDBEdit *edtStore = nullptr;           // "Store Code"
    QList<QWidget *> rentalControls;       // "Rental" and "Total Rental", labels and edits
    TDBCodeCombo *cbRegion = nullptr, *cbArea = nullptr, *cbPremises = nullptr;
    QToolButton *btnRegionSet = nullptr, *btnAreaSet = nullptr, *btnPremisesSet = nullptr;
    TDBCodeCombo *cbCounter = nullptr, *cbComputer = nullptr, *cbRetailFloor = nullptr;
    QTableView *dbgLandlord = nullptr;
    TDBNavigator *navLandlord = nullptr;
    QTableView *dbgAttach = nullptr;
    QPushButton *btnAttach = nullptr, *btnAttachDelete = nullptr, *btnAttachOpen = nullptr;
    QLabel *lblCreate = nullptr, *lblChange = nullptr, *lblUser = nullptr;
    TCopyRec *CopyRec = nullptr;

    // ---- handlers ----
    void InsertClick();                    // a new record, saved at once
    void bbtnCopyClick();
    void bbtnPasteClick();
    void bbtnPrintClick();
    void bbtnSearchClick();
    void btnGoRecordClick();
    void btnSetOpenClick();
    void btnAttachClick();
    void btnAttachDeleteClick();
    void btnAttachOpenClick();
    void CodeTableClick(const QString &table);
    void AutoWidthClick();
    void ColumnFilterClick();
    void RevertToOriginalClick();
    void LoadGridLayoutClick();
    void SaveGridLayoutClick();
    void GridManagerClick();
    void GridExportClick();
    void TitleClick(int column);
    // Groups the dashboard by a field (empty: no groups) and shows it.
    void GroupBy(const QString &field);
    QString groupField() const { return m_groupField; }
    void FullExpandClick();
    void FullCollapseClick();

    // The grid's layout and settings as the two layout texts, and back.
    GridLayoutTexts CurrentLayout() const;
    void ApplyLayout(const GridLayoutTexts &texts);
    const QString &LayoutName() const { return m_layoutName; }

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;

private:
    void buildTopBar();
    void buildDashboard();
    void buildRecordPages();
    QWidget *buildGeneral();
    QWidget *buildCharacteristic();
    QWidget *buildRental();
    QWidget *buildLandlords();
    QWidget *buildAttachments();
    TDBEdit *edit(QWidget *page, const QString &name, const QString &field, int width = 0);
    TDBDateEdit *date(QWidget *page, const QString &name, const QString &field);
    TDBCodeCombo *combo(QWidget *page, const QString &name, const QString &field, const QStringList &codes,
                        const QStringList &words);
    void fillLookup(TDBCodeCombo *combo, db::Query &query, const QString &field);
    void ShowRecordPage();
    void ShowFooter();
    void ApplyFilter();
    void StartLayouts();
    // Creates the layout folder; false (with the message shown) when it cannot.
    bool PrepareLayoutFolder();
    void RemoveLayoutFiles() const;
    void WriteLog(const QString &action);

    std::unique_ptr<TdmStoreDetail> m_data;
    std::unique_ptr<TdmGridLayout> m_layouts;
    GridLayoutTexts m_builtIn;
    QString m_layoutName;
    bool m_autoWidth = false;
    QString m_groupField;
    void rebuildGroups();
    bool m_filtering = false;
    bool m_designer = false;   // SDEGRD: the layout commands
    QList<QWidget *> m_editors;
};
