#pragma once
// `TdlgStockChange`, "Stock->Price/Cost Log": the last cost change of the
// current item, the last change of each of its price rows, and the three
// memos of its price and cost log, which users whose group holds DELCPL may
// clear (the buttons work only with CHGMAS as well).
#include "platform/db/Query.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDBMemo;
class TdmStock;

class TdlgStockChange : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStockChange(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStockChange() override;

    db::Query &qryCost() { return *m_cost; }
    db::Query &qryPrice() { return *m_price; }
    db::Query &qryCostLog() { return *m_costLog; }

    // ---- handlers ----
    void BitBtn1Click();   // "Cost Chged"
    void BitBtn2Click();   // "Selling Price Chged"
    void BitBtn3Click();   // "Offer Price Chged"
    void BitBtn5Click();   // "Delete": the memo shown
    void BitBtn6Click();   // "Delete All"
    void BitBtnPrintClick();

    // ---- controls ----
    QLabel *lbAttribute = nullptr, *lbSize = nullptr, *Label11 = nullptr;
    QLineEdit *edAttribute = nullptr, *edSize = nullptr, *edUserName = nullptr;
    QTableView *dbgStockPrice2 = nullptr;
    TDBMemo *DBMemo1 = nullptr, *DBMemo2 = nullptr, *DBMemo3 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn5 = nullptr,
                *BitBtn6 = nullptr, *BitBtnPrint = nullptr, *BitBtn4 = nullptr;

protected:
    void FormShow() override;

private:
    void toggleMemo(TDBMemo *memo);
    void clearLog(bool all);
    void reopen();

    TdmStock &m_dm;
    QString m_key;
    std::unique_ptr<db::Query> m_cost, m_price, m_costLog, m_user;
};

// The dialog while it is open, else nullptr.
extern TdlgStockChange *dlgStockChange;
