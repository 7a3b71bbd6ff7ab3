#pragma once
// "integration_DOC | UpdatePriceQuantityParser": the quantity push of a
// posted transfer into the marketplace store that received it, opened from
// the transfer-out window's Updated folder. The work lives in
// MarketplacePush; this dialog shows its rows and runs its commands.
#include "MarketplacePush.h"

#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sales {

extern const QString PushCaption;   // "integration_DOC | UpdatePriceQuantityParser"

class TdlgUpdatePriceQuantityParser : public ui::ModalDialog {
    Q_OBJECT
public:
    // folder: the work folder; empty: the user's under the program folder.
    TdlgUpdatePriceQuantityParser(db::Database sys, db::Database app, db::Database stk, QWidget *parent = nullptr,
                                  const QString &workFolder = QString());
    ~TdlgUpdatePriceQuantityParser() override;

    // Fills the work table with the transfer's lines and the store's
    // credentials (without showing the dialog).
    void LoadTransfer(const QString &store, const QString &transferId, int sign);
    // LoadTransfer, then the dialog modally.
    static void ShowTransfer(const QString &store, const QString &transferId, int sign);

    void btnDownloadClick();
    void btnUploadClick();
    void btnCloseClick();
    void Label1Click();   // Re-Send

    QString StoreCode;
    QString ApiUrl;

    QLabel *lblStore = nullptr;
    QLineEdit *edtEmail = nullptr, *edtPassword = nullptr, *edtApiKey = nullptr;
    QLineEdit *edtDownload = nullptr, *edtHttpGet = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *btnDownload = nullptr, *btnUpload = nullptr, *btnClose = nullptr, *Label1 = nullptr;

    MarketplacePush &push() { return *m_push; }
    // Shows the work rows again (after each command).
    void RefreshGrid();

protected:
    void FormClose(bool &canClose) override;

private:
    MarketplaceClient client() const;
    db::Database m_sys, m_app, m_stk;
    std::unique_ptr<MarketplacePush> m_push;
    QString m_workFolder;
};

// Registers the dialog as the transfer-out window's marketplace push.
void RegisterMarketplacePushDialog();

} // namespace sales
