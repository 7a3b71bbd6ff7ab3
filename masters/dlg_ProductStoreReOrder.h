#pragma once
// The three windows of the per-store order levels: the level window of an
// item (`TdlgProductStoreReOrder`), the store-group update
// (`TdlgStoreReordPdox`) and the bulk import from a workbook
// (`TdlgPluBulk_IMPORT`). The last two work on the level window's current item.
#include "masters/dm_StoreReOrder.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/ModalDialog.h"

#include <QAbstractTableModel>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

class TdlgProductStoreReOrder : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgProductStoreReOrder(QWidget *parent = nullptr);
    ~TdlgProductStoreReOrder() override;

    TdmStoreReOrder &data() { return *m_data; }

    QLineEdit *edtSearch = nullptr;
    QToolButton *btnSearch = nullptr;
    QTableView *wwDBGrid1 = nullptr;         // the items
    TDBNavigator *navStock = nullptr;
    QToolButton *lblRecord = nullptr;        // "Record": the levels page
    QToolButton *lblActived = nullptr;       // "Actived": the balance rows page
    QStackedWidget *pages = nullptr;
    QTableView *wwDBGrid2 = nullptr;         // the item's level rows
    TDBNavigator *navLevels = nullptr;
    QLabel *lblLevelCount = nullptr;
    QLabel *lblLastChange = nullptr;         // "Last change:"
    QPushButton *btnRestructure = nullptr;   // "RE-STRTUCTURE"
    QPushButton *btnBulkImport = nullptr;    // "+BULK IMPORT"
    QPushButton *btnSetZero = nullptr;       // "[ ALL ] Set Zero", hidden
    QTableView *wwDBGrid3 = nullptr;         // the item's balance rows
    QLabel *lblBalanceCount = nullptr;
    QPushButton *btnReCheck = nullptr;       // "Re-Check"
    QPushButton *btnClose = nullptr;

    void btnSearchClick();
    void ShowPage(int page);                 // 0 levels, 1 balance rows
    void btnSetZeroClick();
    void btnRestructureClick();
    void btnReCheckClick(bool byUser = true);
    void btnBulkImportClick();
    void ShowCounts();

private:
    std::unique_ptr<TdmStoreReOrder> m_data;
};

// The work rows of the store-group dialog in a grid: the group, the four
// levels to write (typed), and the last entered levels with their user and
// date (read-only).
class StoreGroupWorkModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StoreGroupWorkModel(TStoreGroupWork &work, QObject *parent = nullptr);
    void reload();
    const std::vector<GroupLevels> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    TStoreGroupWork &m_work;
    std::vector<GroupLevels> m_rows;
};

class TdlgStoreReordPdox : public ui::ModalDialog {
    Q_OBJECT
public:
    // Throws std::runtime_error ("Cannot create " + folder) when the work
    // folder cannot be made; the dialog is then not created.
    TdlgStoreReordPdox(TdmStoreReOrder &levels, QWidget *parent = nullptr);
    ~TdlgStoreReordPdox() override;

    TStoreGroupWork &work() { return *m_work; }
    StoreGroupWorkModel &model() { return *m_model; }

    QLabel *lblItem = nullptr;            // code and description
    QLineEdit *edtItemKey = nullptr;      // hidden
    QComboBox *cbDepartment = nullptr;    // store departments, starts empty
    QPushButton *btnLoadHistory = nullptr;
    QTableView *dbgWork = nullptr;
    QPushButton *btnDeleteRow = nullptr;
    QPlainTextEdit *memProgress = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnCancel = nullptr;

    QString Department() const;
    void btnLoadHistoryClick();
    // Writes the levels to every store; byUser shows the closing message.
    void btnUpdateClick(bool byUser = true);
    void btnDeleteRowClick();

private:
    TdmStoreReOrder &m_levels;
    std::unique_ptr<TStoreGroupWork> m_work;
    StoreGroupWorkModel *m_model = nullptr;
};

class TdlgPluBulk_IMPORT : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgPluBulk_IMPORT(TdmStoreReOrder &levels, QWidget *parent = nullptr);

    QStackedWidget *pages = nullptr;      // the import, the sample
    QLineEdit *edtFile = nullptr;
    QToolButton *btnFile = nullptr;       // "..."
    QPushButton *btnSample = nullptr;     // "SAMPLE"
    QPushButton *btnRead = nullptr;       // "Read comma-separated values"
    QPlainTextEdit *memRead = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QLabel *lblProgress = nullptr;
    QLabel *lblLines = nullptr;
    QCheckBox *cbReCheck = nullptr;       // "RE-Check ACTIVE stock"
    QPushButton *btnRestructure = nullptr;   // "RE-STRUCTURE >>"
    QPushButton *btnClose = nullptr;

    const BulkWorkbook &workbook() const { return m_book; }

    void btnFileClick();
    void btnSampleClick();
    void btnReadClick();
    void btnRestructureClick();

private:
    TdmStoreReOrder &m_levels;
    BulkWorkbook m_book;
};
