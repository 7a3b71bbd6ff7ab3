#pragma once
// "Retrieve Quotation" and "Retrieve Sales Order": the user picks how much
// of each line of a posted source document (the quotation of a sales order,
// the sales order of a delivery) to take, then the chosen lines are copied
// into the open held document. One dialog; what sets the two apart is a
// RetrievalKind. The dialog owns no data: it works on the open document of
// the target letter and on the source's lines, of which it changes only the
// selected quantity (S_SELQTY), cleared again however the dialog closes.
#include "dm_Sales.h"

#include "platform/ui/ModalDialog.h"

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace sales {

// What sets the two retrievals apart.
struct RetrievalKind {
    QString dialogClass;        // "TdlgQuotation"
    QString caption;            // "Retrieve Quotation"
    QString sourceLetter;       // the posted source's letter
    QString targetLetter;       // the open held document's letter
    QString prefixField;        // the store's document prefix (MAS_STORE)
    bool barcodeColumn = false; // the grid's extra S_BARCODE column
    bool linesOfStore = false;  // source lines only of the source's store
    bool roundQty = false;      // S_QTY the Sel Qty rounded (else as typed)
    bool dueQty = false;        // S_DUEQTY the Sel Qty rounded
    bool sentQtyPackingN = false;   // S_SENTQTY the quantity (cost digits) under packing "N"
    bool taxNeedsNumber = false;    // tax fields only with the header's tax number
    bool onHandCheck = false;       // the stock check before a line is taken
};
const RetrievalKind &QuotationRetrieval();    // quotation into sales order
const RetrievalKind &SalesOrderRetrieval();   // sales order into delivery order

// One line of the source as the dialog shows and copies it.
struct SourceLine {
    int seqNo = 0;
    QString plucode, linkcode, plulinkid, barcode, memo;
    QString description, attribute, size, pack;
    double qty = 0, due = 0, sent = 0, selected = 0, price = 0, discount = 0;
};

// The largest Sel Qty the dialog takes.
constexpr double MaxSelQty = 9999999;

// The retrieval without a window. The target is the open document of the
// kind's target letter; the source is the posted document its header names
// (S_REFNO_CALL in the header's store).
class DocumentRetrieval {
public:
    DocumentRetrieval(const RetrievalKind &kind, TdmSalesDocument &target);
    bool valid() const { return !m_sourceId.isEmpty(); }
    const RetrievalKind &kind() const { return m_kind; }
    TdmSalesDocument &target() const { return m_target; }
    const QString &TargetId() const { return m_targetId; }
    const QString &SourceId() const { return m_sourceId; }
    const QString &SourceRefNo() const { return m_sourceRefNo; }
    const QString &Prefix() const { return m_prefix; }

    // The source's lines in S_SEQNO order.
    std::vector<SourceLine> Lines() const;
    // A typed Sel Qty over the line as the dialog showed it, rounded to the
    // quantity digits; outside 0 to MaxSelQty it is refused (false, nothing
    // stored), and refused (shown) when another user changed the line's
    // selection since it was shown. The source header's S_UPDATE is stamped.
    bool Select(const SourceLine &shown, double typed);
    // Every line with a positive due quantity takes it as its Sel Qty.
    void DueAll();
    // Every Sel Qty of the source back to 0.
    void ClearSelections();

    // OK: the chosen lines copied into the target in one transaction (a
    // refusal of the target leaves none of this pass), then the "Retrieve"
    // log line and the selections cleared, on every path. The number of
    // lines written; 0 when none or refused.
    int Retrieve();

    // The stock check of one line of a delivery (warnings shown); false
    // when the line is refused.
    bool StockAccepted(const SalesHeader &header, const QString &plulinkid, const QString &type, double selQty);

    std::function<void(int position, int maximum)> onProgress;

private:
    const RetrievalKind &m_kind;
    TdmSalesDocument &m_target;
    QString m_targetId, m_sourceId, m_sourceRefNo, m_sourceStore, m_prefix;
};

// Registers "TdlgQuotation" and "TdlgSalesOrder".
void RegisterRetrievalDialogs();

} // namespace sales

class TdlgRetrieve : public ui::ModalDialog {
    Q_OBJECT
public:
    // On the open document of the kind's target letter; valid() is false
    // when there is none or its source is not found.
    TdlgRetrieve(const sales::RetrievalKind &kind, QWidget *parent = nullptr);
    bool valid() const { return m_retrieval && m_retrieval->valid(); }
    sales::DocumentRetrieval &retrieval() { return *m_retrieval; }

    void BitBtn1Click();   // OK
    void BitBtn2Click();   // Cancel
    void BitBtn3Click();   // "Due All"
    // A Sel Qty typed into the grid's row.
    void SelectionTyped(int row);
    // Re-reads the source lines into the grid.
    void Reload();
    const std::vector<sales::SourceLine> &lines() const { return m_lines; }
    int copied() const { return m_copied; }
    int SelColumn() const;

    QLabel *Label1 = nullptr;
    QLineEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    // The bar shown and the grid disabled while a statement runs.
    void busy(bool on);
    const sales::RetrievalKind &m_kind;
    std::unique_ptr<sales::DocumentRetrieval> m_retrieval;
    std::vector<sales::SourceLine> m_lines;
    bool m_filling = false;
    int m_copied = 0;
};
