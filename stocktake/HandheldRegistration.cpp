/*
 * Connects the handheld dialogs and posting rules to the rest of the program, which reaches them
 * through registered objects, callbacks and document letters. RegisterHandheldDialogs fills three
 * registries: the file service used by documents, the acquisition dialogs, and one posting branch
 * per letter. It has to run before any of these is looked up. The dialogs are created on the stack
 * for each call, so no dialog state carries over from one use to the next.
 */
#include "HandheldRegistration.h"

#include "dlg_CinoScan.h"
#include "dlg_ExportPdaFormat.h"
#include "dlg_Z9000FileList.h"
#include "HandheldPostingDelivery.h"
#include "HandheldPostingPurchase.h"
#include "HandheldPostingReceiving.h"
#include "HandheldPostingReturn.h"
#include "HandheldPostingSalesOrder.h"
#include "HandheldPostingTransfer.h"
#include "dlg_PdaPalm.h"
#include "dlg_PdaPalmFileList.h"

#include "documents/DocumentKind.h"
#include "documents/OpenDocuments.h"
#include "documents/dm_StkMain.h"
#include "platform/ui/Dialogs.h"

using namespace handheld;

// ---- registration -----------------------------------------------------------

namespace {
// Stateless adapter: each call opens its own dialog or forwards to the stocktake function, so a
// single shared instance is enough.
class StockTakeHandheldFiles : public documents::HandheldFiles {
public:
    bool ChooseFile(const QString &letter, const QString &prefix, QWidget *parent, QString &folder,
                    QString &file) override
    {
        return stocktake::ChooseHandheldFile(letter, prefix, parent, folder, file);
    }
    void Validate(const QString &letter, const QString &folder, const QString &file, bool showGst,
                  QWidget *parent) override
    {
        TdlgPdaPalm dialog(parent);
        dialog.ValidateAndShow(letter, folder, file, showGst);
    }
    // Returns false for letters other than "O" and "D" and when no such document is open. True
    // means the export dialog was shown, not that lines were written.
    bool ExportLines(const QString &letter, const QString &mode, const QString &fileName, const QString &documentId,
                     QWidget *parent) override
    {
        if (letter != QLatin1String("O") && letter != QLatin1String("D"))
            return false;
        TdmStkMain *doc = documents::OpenDocumentOf(letter);
        if (!doc)
            return false;
        stocktake::TdlgExportPdaFormat dialog(parent);
        // The dialog must receive the open document's two databases before it is shown, since the
        // export works on that document.
        dialog.SetDocument(doc->app(), doc->stk());
        if (letter == QLatin1String("O"))
            dialog.ShowTransferOut(mode, fileName, documentId);
        else
            dialog.ShowDelivery(mode, fileName, documentId);
        return true;
    }
};
} // namespace

namespace stocktake {
void RegisterHandheldDialogs()
{
    documents::RegisterHandheldFiles(std::make_shared<StockTakeHandheldFiles>());
    // Unlike ExportLines, the import is started without giving the dialog a document; the mode and
    // the "*.#TO" pattern are its only input.
    HandheldAcquisitionDialogs().importTransferOut = [](QWidget *parent) {
        TdlgExportPdaFormat dialog(parent);
        dialog.ShowTransferOut(QStringLiteral("IMPORT"), QStringLiteral("*.#TO"));
    };
    HandheldAcquisitionDialogs().cinoScanner = [](QWidget *parent) {
        TdlgCINOSCAN dialog(parent);
        dialog.exec();
    };
    HandheldAcquisitionDialogs().z9000Wizard = [](QWidget *parent, const QString &prefix, const QString &textFolder,
                                                  const QString &templateFile, const QString &extension,
                                                  const QString &shelf) {
        TdlgZ9000FileList dialog(parent);
        dialog.ShowFiles(prefix, textFolder, templateFile, extension, shelf);
    };
    // The letters are the same eight that ValidationEntries lists, so a new document kind needs an
    // entry in both places. "E" and "N" share one branch type, told apart by the letter passed to
    // it.
    RegisterPostingBranch("T", StockTakeBranch());
    RegisterPostingBranch("O", TransferOutBranch());
    RegisterPostingBranch("E", ReturnBranch("E"));
    RegisterPostingBranch("N", ReturnBranch("N"));
    RegisterPostingBranch("S", SalesOrderBranch());
    RegisterPostingBranch("R", ReceivingBranch());
    RegisterPostingBranch("D", DeliveryBranch());
    RegisterPostingBranch("P", PurchaseBranch());
}
} // namespace stocktake
