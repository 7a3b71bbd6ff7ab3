#pragma once
// A small document kind for the tests and benchmarks of the ledger and the
// posting engine: the adjustment's row of the kinds' table, whose lines add
// their quantity to the store's balance through the stock ledger. A line can
// be made to fail (failAtLine) and a line can be made to wait (onLine), so
// that tests see what a failure or a killed process leaves.
#include "documents/DocumentKind.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <functional>
#include <stdexcept>

namespace testkind {

class AddQuantityHooks : public documents::DocumentHooks {
public:
    int failAtLine = 0;                       // the line whose movement fails; 0: none
    std::function<void(int seqNo)> onLine;    // called before each line's movement
    bool writeApplication = false;            // also stamps the item in the application database
    QStringList printed;                      // files printPdf was asked for
    std::vector<TdmStkMain *> printedBy;      // the modules it was asked through
    // The adjustment's serial rules by direction (tests of other kinds' rules
    // put theirs here).
    documents::SerialRule serialsIn = documents::SerialRule::AdjustmentIn();
    documents::SerialRule serialsOut = documents::SerialRule::AdjustmentOut();

    std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const override
    {
        return {{"S_SUB_DOCUMENT", "AQ"}};
    }
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (onLine)
            onLine(line.seqNo);
        if (line.seqNo == failAtLine)
            throw std::runtime_error("Line " + std::to_string(line.seqNo) + " cannot be posted");
        const stock::BalanceKey key{context.header.storeFrom, line.plucode, line.linkcode, line.plulinkid};
        stock::AddToBalance(context.stk, key, stock::Counter::Adjust, line.qty,
                            [&] { return context.unitCost(line.plulinkid); });
        if (writeApplication)
            db::exec(context.app, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?",
                     {QDateTime::currentDateTime(), line.plulinkid});
    }
    // The adjustment's rules: by quantity a line needs a quantity, by
    // average cost it moves none.
    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override
    {
        if (header.subDocument == "AC")
            line.qty = 0;
        else if (line.qty == 0)
            return QStringLiteral("0 is not a valid for field 'Quantity'. The allowed range is not 0.");
        return QString();
    }
    QString eraseLinesExtra() const override { return QStringLiteral("S_DUEQTY = 0"); }
    QString backLinesExtra() const override { return QStringLiteral("S_DUEQTY = S_QTY"); }
    documents::SerialRule serialRule(const documents::LedgerHeader &, bool stockIn) const override
    {
        return stockIn ? serialsIn : serialsOut;
    }
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override
    {
        printedBy.push_back(&document);
        printed << file;
        return true;
    }
};

inline documents::DocumentKind Kind(bool coversApplication = false)
{
    documents::DocumentKind kind;
    kind.letter = coversApplication ? "P" : "A";
    kind.caption = coversApplication ? "Purchase Order" : "Stock Adjustment";
    kind.pdfFolder = coversApplication ? "Purchase" : "Adjustment";
    kind.subDocuments = {{"AQ", "Quantity"}, {"AC", "Avg.Cost"}};
    kind.defaultSubDocument = "AQ";
    kind.refusesNonDefaultStore = !coversApplication;
    kind.takesStoreLock = true;
    kind.coversApplication = coversApplication;
    kind.linesCopy = documents::LinesCopy::DateAndStatus;
    return kind;
}

// Registers the kind and gives its hooks.
inline std::shared_ptr<AddQuantityHooks> Register(bool coversApplication = false)
{
    auto hooks = std::make_shared<AddQuantityHooks>();
    documents::RegisterKind(Kind(coversApplication), hooks);
    return hooks;
}

// A store row (system database) and an item (application database).
inline void AddStore(db::Database sys, const QString &store, const QString &defaultFlag = "T")
{
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE, M_DOCUMENT_UPDATE)"
                  " VALUES (?, ?, 'P1', ?, 'F', '')",
             {store, "Store " + store, defaultFlag});
}

inline void AddItem(db::Database app, const QString &plucode, double unitCost)
{
    db::exec(app,
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE)"
             " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, 'NM')",
             {plucode, plucode + "-1", "Item " + plucode, plucode, unitCost, unitCost,
              QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
}

inline documents::LineInput Line(const QString &plucode, double qty, double cost = 0)
{
    return {plucode, "1", plucode + "-1", plucode, qty, cost, 0, QString(), {}};
}

} // namespace testkind
