#include "HandheldRegistration.h"

#include "dlg_PdaPalm.h"
#include "dlg_PdaPalmFileList.h"
#include "HandheldPostingDelivery.h"
#include "HandheldPostingPurchase.h"
#include "HandheldPostingReceiving.h"

#include "documents/DocumentKind.h"
#include "platform/ui/Dialogs.h"

using namespace handheld;

// ---- registration -----------------------------------------------------------

namespace {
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
};
} // namespace

namespace stocktake {
void RegisterHandheldDialogs()
{
    documents::RegisterHandheldFiles(std::make_shared<StockTakeHandheldFiles>());
    RegisterPostingBranch("T", StockTakeBranch());
    RegisterPostingBranch("R", ReceivingBranch());
    RegisterPostingBranch("D", DeliveryBranch());
    RegisterPostingBranch("P", PurchaseBranch());
}
} // namespace stocktake
