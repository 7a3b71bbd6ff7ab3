#pragma once
// "Excel In / Container DESC Validation": the rows of a container workbook
// checked against the posted purchase-order lines of the note's store
// before CONTAINER IN imports them. The rows live in a work table of the
// user's own (SQLite, one file per program user for this dialog, in the
// user's work folder), made when the dialog opens and removed when it
// closes. PROCEED keeps the import rows; CANCEL empties them, so nothing is
// imported.
#include "dm_Receiving.h"

#include "documents/ExcelDoc.h"
#include "platform/db/LocalDb.h"
#include "platform/db/MemoryDataset.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace receiving {

extern const QString ItemInvoiceErrorText;   // "Item/PURCH.INVC"
extern const QString SelQtyErrorText;        // "SEL.QTY"

struct ContainerRow {
    qint64 id = 0;
    bool checked = false;
    QString plucode;
    double selQty = 0;
    QString purchInvc, containerDesc;
    double poQty = 0, dueQty = 0, sentQty = 0;
    QString errorMsg;
};

// The work table of one user.
class ContainerWorkTable {
public:
    // The user's work folder (created when missing; std::runtime_error
    // "Cannot create " + folder when it cannot be) and the user's file in it.
    static QString DefaultFolder();
    static QString FileOf(const QString &folder, const QString &userCode);
    // A new, empty table in the file (a file left behind is replaced).
    explicit ContainerWorkTable(const QString &file);
    // Closes and removes the file.
    ~ContainerWorkTable();
    ContainerWorkTable(const ContainerWorkTable &) = delete;
    ContainerWorkTable &operator=(const ContainerWorkTable &) = delete;

    // Every row after the first (the heading), when not blank: the item
    // code, the selected quantity (a whole number; otherwise an error naming
    // the row and column, and nothing is kept),
    // the invoice and the container description.
    void Load(const std::vector<documents::ImportRow> &rows);
    // Checks every row against the posted purchase-order lines of the store
    // that carry an invoice number; the rows with an error.
    int Validate(db::Database stk, const QString &store);
    std::vector<ContainerRow> Rows();
    const QString &path() const { return m_file; }

private:
    QString m_file;
    std::unique_ptr<db::LocalDatabase> m_db;
};

} // namespace receiving

class TdlgExcelContainerDESC : public ui::ModalDialog {
    Q_OBJECT
public:
    // workFolder: where the user's work file goes, the user's work folder
    // when empty; userCode: whose file it is, the logged-in user's when empty.
    TdlgExcelContainerDESC(TdmReceiving &dm, const QString &receivingId, QWidget *parent = nullptr,
                           const QString &workFolder = QString(), const QString &userCode = QString());
    ~TdlgExcelContainerDESC() override;

    // Fills the work table from the rows and shows the dialog modally.
    int LoadLines(const std::vector<documents::ImportRow> &rows);
    // The same without showing (tests, pictures).
    void PrepareLines(const std::vector<documents::ImportRow> &rows);

    void BitBtn1Click();   // VALIDATE
    void BitBtn2Click();   // PROCEED
    void BitBtn3Click();   // CANCEL
    void CheckBox1Click();

    receiving::ContainerWorkTable &workTable() { return *m_work; }
    db::MemoryDataset &rows() { return *m_rows; }

    QLabel *Label1 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;

private:
    void showRows();
    TdmReceiving &m_dm;
    QString m_receivingId;
    std::unique_ptr<receiving::ContainerWorkTable> m_work;
    std::unique_ptr<db::MemoryDataset> m_rows;
};
