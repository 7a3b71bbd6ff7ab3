#pragma once
// "Export To / Import From": a transfer out's or a delivery order's lines
// written as a handheld data file for the receiving store (export), and such
// files copied from the import folder into the handheld folder (import).
#include "platform/db/Sql.h"
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ini {
class IniFile;
}

namespace stocktake {

// One record of an export, in line order.
struct PdaExportRecord {
    QString code;
    double quantity = 0;
    QString descrip;
    double cost = 0;
    double price = 0;
};

// The records of the document's lines: kind "O" (transfer out) the item key
// and the item's description; kind "R" (delivery order, received at the
// store) the barcode, or the SKU code when the barcode is blank, the header
// remark, the local cost and the price.
std::vector<PdaExportRecord> PdaExportRecords(db::Database app, db::Database stk, const QString &kind,
                                              const QString &documentId);

// Whether a name given for an export stays inside the export folder: no
// folder separator and no "..".
bool IsPlainFileName(const QString &name);

class TdlgExportPdaFormat : public ui::ModalDialog {
public:
    explicit TdlgExportPdaFormat(QWidget *parent = nullptr);
    ~TdlgExportPdaFormat() override;

    // Set the state and show the dialog modally. In "EXPORT" mode fileName is
    // the file to write and documentId the open document whose lines are
    // written; in any other mode fileName is the mask of the files to copy.
    void ShowTransferOut(const QString &mode, const QString &fileName, const QString &documentId = QString());
    void ShowDelivery(const QString &mode, const QString &fileName, const QString &documentId = QString());
    // The same without showing (what the Show entries do before exec).
    void Prepare(const QString &kind, const QString &mode, const QString &fileName, const QString &documentId);

    QString ExportMode;
    QString ExportFileName;
    QString ExportKind;   // "O" transfer out, "R" delivery order
    QString DocumentId;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *DirectoryEdit1 = nullptr; // template folder / copy-to folder
    QLineEdit *DirectoryEdit2 = nullptr; // export folder / import folder
    QPushButton *btnFolder = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Cancel

    // The databases of the document whose lines an export writes.
    void SetDocument(db::Database app, db::Database stk);

    QString listMask() const { return m_mask; }
    QStringList listedFiles() const;
    void BitBtn1Click();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void DirectoryEdit2Change();
    void RefreshList();
    QString secondFolder() const;
    void dropTrailingSeparator();
    bool exportMode() const;
    void importFiles();
    void exportFile();
    // Copies source over target after the overwrite question when the target exists.
    void copyAsked(const QString &source, const QString &target);

    QString m_mask;
    std::unique_ptr<ini::IniFile> m_ini; // PdaPalm.ini, held while the dialog is open
    bool m_closedLogged = false;
    db::Database m_app, m_stk;
};

// The dialog in use, nullptr while none is open.
extern TdlgExportPdaFormat *dlgExportPdaFormat;

// "File Exists !" question for the target's full name.
QString OverwriteQuestion(const QString &fullName);

} // namespace stocktake
