#pragma once
// "Attribute & Size Input": the quantities (or, for an average-cost
// adjustment, the unit costs) of every child of an attribute-and-size item
// typed into one matrix, attributes down and sizes across; OK turns each
// qualifying cell into a line of the document.
#include "AttrSizeMatrix.h"

#include "platform/ui/ModalDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TdmStkMain;

class TdlgAttrSizeInput : public ui::ModalDialog {
    Q_OBJECT
public:
    // The document's module and document, and the parent code typed into
    // its line.
    TdlgAttrSizeInput(TdmStkMain &dm, const QString &id, const QString &parentCode, QWidget *parent = nullptr);
    ~TdlgAttrSizeInput() override;

    // Opens the matrix of the parent for the document (a layout without an
    // attribute or a size is refused with a message). True when lines were
    // written.
    static bool Show(TdmStkMain &dm, const QString &id, const QString &parentCode, QWidget *parent = nullptr);

    const documents::MatrixLayout &layout() const { return m_layout; }
    bool costMode() const { return m_rules->costMode(m_header); }
    // Every data cell back to zero in the mode's picture.
    void BitBtn3Click();   // Clear
    // Writes the lines of the qualifying cells in one go and closes; an
    // error keeps the dialog open with nothing written.
    void BitBtn1Click();   // OK
    // Drops the document's pending line and closes.
    void BitBtn2Click();   // Cancel
    // The text of a cell (column j, row i, from 1).
    QString cellText(int column, int row) const;
    void setCellText(int column, int row, const QString &text);

    QTableWidget *StringGrid1 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;

private:
    QString picture() const;
    TdmStkMain &m_dm;
    QString m_id;
    documents::LedgerHeader m_header;
    const documents::MatrixRuleSet *m_rules = nullptr;
    documents::MatrixLayout m_layout;
};
