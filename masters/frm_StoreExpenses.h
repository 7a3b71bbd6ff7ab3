#pragma once
// The store expenses (summary chart): the filtered stores, each with the
// chosen year's monthly expense rows beneath it and their computed total,
// net profit and net profit on sales; the names and net-profit factors of the
// nine expenses; the import of monthly rows; the export of the grid.
#include "masters/dm_StoreExpenses.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/TreeGrid.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

class TfrmStoreExpenses : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmStoreExpenses(QWidget *parent = nullptr);
    ~TfrmStoreExpenses() override;

    TdmStoreExpenses &data() { return *m_data; }

    // ---- top panel ----
    QToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QToolButton *btnNew = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnCancel = nullptr,
                *btnSave = nullptr;
    QToolButton *btnCopy = nullptr, *btnPaste = nullptr, *btnPrint = nullptr;
    QToolButton *btnSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    QToolButton *btnClose = nullptr;
    // ---- pages ----
    QTabWidget *PageControl1 = nullptr;   // "Browse", "Job"
    QTreeView *dbgExpenses = nullptr;
    ui::TreeGridModel *tvExpenses = nullptr;
    QWidget *TabJob = nullptr;
    QPlainTextEdit *memData = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QLineEdit *edtFile = nullptr;
    QToolButton *btnOpenFile = nullptr;
    QPushButton *btnImport = nullptr;     // ">>"
    // ---- right-hand panel ----
    QTabWidget *PageControl2 = nullptr;   // "Properties", "Settings"
    QCheckBox *cbStore = nullptr;
    QComboBox *cbStoreFrom = nullptr, *cbStoreTo = nullptr;
    QCheckBox *cbRegion = nullptr;
    QComboBox *cbRegionCode = nullptr;
    QCheckBox *cbType = nullptr;
    QComboBox *cbTypeCode = nullptr;
    QComboBox *cbYear = nullptr;          // "Selct Year"
    QPushButton *btnFilter = nullptr;     // "Filter >"
    QPushButton *btnExcel = nullptr;      // "Grid -> Excel Out"
    QWidget *TabSettings = nullptr;
    QLineEdit *edtExpenses[9] = {};
    QLineEdit *edtFactor[9] = {};
    QLineEdit *edtSalesFactor = nullptr;
    QPushButton *btnSaveSettings = nullptr;

    // ---- handlers ----
    void btnFilterClick();
    void btnSearchClick();
    void btnSaveSettingsClick();
    void btnOpenFileClick();
    void btnImportClick();
    void btnExcelClick();
    void Move(int kind);   // 0 first, 1 prior, 2 next, 3 last
    // The captions of the expense columns from the name edits; an empty name hides its column.
    void NameColumns();
    // The factors typed count at once.
    void FactorsChanged();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;

private:
    // the settings' keys and the boxes that show them
    QList<QPair<QString, QLineEdit *>> settingBoxes() const;
    void BuildTree();
    void SelectStore(int row);
    void WriteLog(const QString &action);

    std::unique_ptr<TdmStoreExpenses> m_data;
    QHash<QString, QString> m_settingsRead;   // the settings as the boxes were filled with them
};
