/*
 * Declares the window, its handlers and the state they share. The controls are public members that
 * start as null and are created by the constructor, while the row list, tax mode and rates are
 * private and can be read from outside only where a getter exists.
 */
#pragma once
// "Price Profit | Recalculation": lists one price level's rows with their
// cost, the price on both sides of tax and the stored figures; "START"
// rewrites profit, mark-up and mark-down of every listed row.
#include "platform/ui/ModalDialog.h"
#include "pricetools/PriceProfitCalc.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;
class TfrmStock;

class TdlgPriceProfitCalc : public ui::ModalDialog {
    Q_OBJECT
public:
    // The form is kept by reference, so it must outlive this dialog; searches, START and Goto all
    // go through it.
    TdlgPriceProfitCalc(TfrmStock &form, QWidget *parent = nullptr);

    // ---- handlers ----
    void cbFilterClick();
    void bbtnSearchClick();
    void bbtnStartClick();
    void bbtnLogClick();
    void bbtnGotoClick();

    int taxMode() const { return m_taxMode; }
    bool profitInclTax() const { return m_profitInclTax; }
    const std::vector<profitcalc::Row> &rows() const { return m_rows; }

    QComboBox *cboLevel = nullptr;
    QCheckBox *cbFilter = nullptr;
    QWidget *pnlRange = nullptr;
    QCheckBox *cbBrand = nullptr, *cbCategory = nullptr, *cbDepartment = nullptr, *cbGroup = nullptr;
    QComboBox *cboBrandFrom = nullptr, *cboBrandTo = nullptr, *cboCategoryFrom = nullptr, *cboCategoryTo = nullptr;
    QComboBox *cboDepartmentFrom = nullptr, *cboDepartmentTo = nullptr, *cboGroupFrom = nullptr, *cboGroupTo = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QLabel *lblCount = nullptr, *lblTaxBar = nullptr;
    QPushButton *bbtnSearch = nullptr, *bbtnStart = nullptr, *bbtnLog = nullptr, *bbtnGoto = nullptr, *bbtnClose = nullptr;

private:
    void showRows();
    void showTaxBar();
    TfrmStock &m_form;
    // Stays 0 when the tax mode could not be read.
    int m_taxMode = 0;
    bool m_profitInclTax = false;
    QHash<QString, double> m_rates;
    // Held in grid order, one entry for each grid row.
    std::vector<profitcalc::Row> m_rows;
};
