#pragma once
// "File List": the one dialog through which a document window obtains a
// handheld data file to import, listing the handheld folder in one of the
// file formats, or first producing a file (Zebex download, Z9000 transfer).
#include "stocktake/HandheldIni.h"

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <functional>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace ini {
class IniFile;
}

namespace stocktake {

// The kind being chosen, held at program level from one entry to the next:
// the scanner and export dialogs read it while the chooser is open.
struct PdaKindState {
    QString PdaPrefix;
    QString PdaTextMask;
    QString PdaDataMask;
    QString PdaExtension;
    QString PdaKind;        // the document letter
    QString HandheldFolder; // PdaPalm.ini [<target>] DESTINATION_DIR
};
PdaKindState &CurrentPdaKind();

// The dialogs of the other ways in, which other parts of the program install;
// while one is missing its button says "Not available yet".
struct HandheldAcquisition {
    // Transfer-out export files copied into the handheld folder ("IMPORT" mode, mask "*.#TO").
    std::function<void(QWidget *parent)> importTransferOut;
    // The Z9000 wizard: prefix, text folder, template file, upper-case extension, shelf "T"/"F".
    std::function<void(QWidget *parent, const QString &prefix, const QString &textFolder,
                       const QString &templateFile, const QString &extension, const QString &shelf)>
        z9000Wizard;
    // The CINO scanner dialog.
    std::function<void(QWidget *parent)> cinoScanner;
};
HandheldAcquisition &HandheldAcquisitionDialogs();

// The program the "Convert To" button opens from the program folder.
extern const QString ConversionProgramName;

class TdlgPdaPalmFileList : public ui::ModalDialog {
public:
    enum Format { PdaPalm = 0, InternalNote = 1, DT930 = 2, Zebex = 3, Z9000 = 4, Pattern = 5 };

    explicit TdlgPdaPalmFileList(QWidget *parent = nullptr);
    ~TdlgPdaPalmFileList() override;

    // The kinds' entries: set the kind state and the list's mask.
    void SetStockTake(const QString &prefix);
    void SetPurchase(const QString &prefix);
    void SetReceiving(const QString &prefix);
    void SetReturn(const QString &prefix);
    void SetSupplierReturn(const QString &prefix);
    void SetTransferOut(const QString &prefix);
    void SetSalesOrder(const QString &prefix);
    void SetDelivery(const QString &store, const QString &customer);
    // The entry of a document letter; false for an unknown letter.
    bool SetKind(const QString &letter, const QString &prefix);

    // Written by OK: the list's folder and the bare file name.
    QString PdaFolder;
    QString PdaFileName;

    QGroupBox *rgFileFormat = nullptr;
    QButtonGroup *FormatGroup = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *cxButton2 = nullptr;  // Cino Scanner
    QPushButton *BitBtn5 = nullptr;    // Z Download
    QPushButton *BitBtn6 = nullptr;    // Z Delete
    QPushButton *BitBtn3 = nullptr;    // Import From
    QPushButton *BitBtn4 = nullptr;    // Convert To
    QPushButton *BitBtn1 = nullptr;    // OK
    QPushButton *BitBtn2 = nullptr;    // Cancel
    QPushButton *BitBtn9 = nullptr;    // Z9000 Data
    QPushButton *BitBtn10 = nullptr;   // Z9000 +SHELF

    int format() const;
    void selectFormat(int index);      // as a click on the item
    QString listMask() const { return m_mask; }
    QString listFolder() const { return m_folder; }
    QStringList listedFiles() const;
    // Selects a listed file by name; false when it is not listed.
    bool selectFile(const QString &name);
    void RefreshList();

    void BitBtn1Click();               // OK
    void BitBtn3Click();               // Import From
    void BitBtn4Click();               // Convert To
    void BitBtn5Click(bool download);  // Z Download (true) / Z Delete (false)
    void BitBtn9Click(bool shelf);     // Z9000 Data (false) / Z9000 +SHELF (true)
    void cxButton2Click();             // Cino Scanner

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void build();
    void rgFileFormatClick(int index);
    void setKindState(const QString &letter, const QString &prefix);
    void showStatus();
    bool checkTemplate();
    void makeProgramFolder(const QString &sub);

    QString m_mask;
    QString m_folder;
    QString m_pattern;
    ZebexLine m_zebex;
    std::unique_ptr<ini::IniFile> m_setup; // held until the dialog closes
    bool m_closedLogged = false;
};

// The dialog in use, nullptr while none is open.
extern TdlgPdaPalmFileList *dlgPdaPalmFileList;

// The document windows' way in: lists the kind's files starting with prefix
// (for a delivery order the caller's choice of customer or store code) and
// returns true when one was chosen with OK, folder and file then naming it.
bool ChooseHandheldFile(const QString &letter, const QString &prefix, QWidget *parent, QString &folder,
                        QString &file);

} // namespace stocktake
