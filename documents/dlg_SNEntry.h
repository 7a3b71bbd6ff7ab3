#pragma once
// "Serial Number Entry": the serials of one line of a held document, one
// per unit (per unit of each serial-tracked component of a package), typed
// or numbered automatically, checked by the line's kind and saved together
// on OK. Postings ask the same dialog, without showing it, whether a line's
// saved serials are complete and valid.
#include "SerialEntry.h"
#include "dm_StkMain.h"

#include "platform/ui/ModalDialog.h"

#include <memory>

class QPushButton;
class QTableView;
class SerialBufferModel;

class TdlgSNEntry : public ui::ModalDialog {
    Q_OBJECT
public:
    // The open document of the line; stockIn "N" selects the outgoing rules
    // of a kind that has both (an adjustment line of negative quantity).
    explicit TdlgSNEntry(TdmStkMain &dm, const QString &stockIn = QStringLiteral("Y"), QWidget *parent = nullptr);
    ~TdlgSNEntry() override;

    // Loads the line. Asked by the document's Update button (its name is
    // "bbtnPost1") it is posting mode: nothing is shown and the result is the
    // verdict; otherwise the dialog is shown and the result is whether every
    // unit had a serial when it was loaded.
    bool Load(QObject *sender, const QString &docId, const QString &itemType, int lineQty, const QString &itemKey,
              int lineSeqNo);
    // Fills the dialog for the line without showing it.
    bool Prepare(const QString &docId, const QString &itemType, int lineQty, const QString &itemKey, int lineSeqNo);

    documents::SerialEntry &entry() { return *m_entry; }
    QString StockIn;

    QTableView *wwDBGrid1 = nullptr;
    QPushButton *BitBtn4 = nullptr;   // Auto S/N
    QPushButton *BitBtn3 = nullptr;   // Check S/N
    QPushButton *BitBtn1 = nullptr;   // OK
    QPushButton *BitBtn2 = nullptr;   // Close

    void BitBtn4Click();
    void BitBtn3Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void wwDBGrid1TitleButtonClick(int column);
    // The columns shown for the loaded line.
    QStringList VisibleColumns() const;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void applyLayout();
    void makeEntry(const QString &docId);
    TdmStkMain &m_dm;
    std::unique_ptr<documents::SerialEntry> m_entry;
    SerialBufferModel *m_model = nullptr;
};
