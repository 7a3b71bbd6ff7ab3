#pragma once
// The transfer tools on a document window: the commands the stock transfer
// adds to the base window's menus and their handlers, which read the
// window's state (what is being edited, the folder, the current line, the
// destination box) and call the tools. The transfer window creates one with
// itself as parent and gives it the texts of its destination, store and
// reference boxes.
#include "TransferTools.h"

#include <QObject>
#include <functional>

class QAction;
class TfrmStkMain;

namespace movements {

class TransferWindowTools : public QObject {
public:
    // Adds "Clone Data - Copy" and "Clone Data - Paste" to the grid's pop-up
    // menu, shows "FOC Stock" (F12) and "Export Details To ..." (F8) in the
    // Tools menu and adds "integration_DOC" > "UpdatePriceQuantityParser".
    TransferWindowTools(TfrmStkMain &form, TransferEntry &entry);

    // The window's boxes; empty functions read the header.
    std::function<QString()> destinationText, storeText, refNoText;

    void CloneCopy1Click();
    void ClonePaste1Click();
    void FOCItem1Click();
    void BitBtn1Click();   // "Excel In"
    void ExportToPDAPalmFormat1Click();
    void UpdatePriceQuantityParser1Click();

    const CloneBuffer &cloneBuffer() const { return m_buffer; }
    QAction *CloneCopy1 = nullptr, *ClonePaste1 = nullptr, *FOCItem1 = nullptr, *ExportToPDAPalmFormat1 = nullptr,
            *UpdatePriceQuantityParser1 = nullptr;

private:
    ToolState state() const;
    void refresh();
    TfrmStkMain &m_form;
    TransferEntry &m_entry;
    CloneBuffer m_buffer;
};

} // namespace movements
