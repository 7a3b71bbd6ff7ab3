#pragma once
// The money side of the sales documents: line tax at entry and on save, the
// header totals from one aggregate statement, and the calculated fields of
// headers and lines. Rules without a database are free functions here.
#include "SalesKinds.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <map>
#include <utility>
#include <vector>

namespace sales {

// The header fields the line rules read.
struct SalesHeader {
    QString id;
    QString storeFrom;
    QString subDocument;
    QString status;
    QString settle;
    QString customer;
    QString refNo;
    QDate date;
    QString inclGst;      // "T": line totals include output tax
    QString gstNo;        // tax registration number (D)
    QString currency;
    double foreign = 0;
    double local = 0;
    bool inclusive() const { return inclGst == "T"; }
    bool hasTaxNumber() const { return !gstNo.trimmed().isEmpty(); }
    bool isReturn() const { return subDocument.trimmed().toUpper() == "DR"; }
    static SalesHeader Read(db::Database stk, const QString &id);
};

// One line's figures.
struct SalesLine {
    int seqNo = 0;
    QString plucode, linkcode, plulinkid, barcode;
    double qty = 0, price = 0, discount = 0, total = 0, cost = 0, costTotal = 0;
    double sentQty = 0, dueQty = 0, foc = 0;
    QString supplier, reason;
    int seqNoCall = 0;
    QString gstCodeO, gstTransO, gstTypeO, gstCodeI, gstTransI, gstTypeI;
    double gstPcnO = 0, gstAmtO = 0, gstTaxO = 0, gstPrice = 0, gstPcnI = 0, gstAmtI = 0, gstTaxI = 0;
    QString currency;
    double foreign = 0, local = 0, localCost = 0, localCostDisc = 0, localCostTotal = 0;
    // The columns this line writes (the currency ones only for a delivery).
    std::vector<std::pair<QString, QVariant>> values(const SalesDifferences &d) const;
    // locked: read WITH LOCK, for a write in the caller's transaction that
    // computes from it
    static SalesLine Read(db::Database stk, const QString &id, int seqNo, bool locked = false);
};

// Active tax codes by symbol (M_TAX_SYSTEM '1'), output and input: rate and group.
struct TaxCodes {
    struct Code {
        double rate = 0;
        QString group;
    };
    std::map<QString, Code> output, input;
    static TaxCodes Read(db::Database app);
};

// The four or six tax codes of an item or a customer.
struct TaxSource {
    QString codeO, transO, typeO, codeI, transI, typeI;
};

// Line tax when the item is entered.
void TaxOnEntry(const SalesDifferences &d, bool showGst, const SalesHeader &header, const TaxSource &item,
                const TaxSource &customer, const TaxCodes &taxes, SalesLine &line);
// Line tax when the line is saved.
void TaxOnSave(const SalesDifferences &d, bool showGst, const SalesHeader &header, const TaxCodes &taxes,
               SalesLine &line);
// The currency fields of a delivery line on save (panel visible, header local rate not 0).
void CurrencyOnSave(const SalesHeader &header, SalesLine &line);

// The statement of the line sums and the sixteen tax sums of one document
// (parameter S_ID): columns 0-8 the sums, then S_GST_AMT_S_O ... S_GST_TAX_O_I.
QString SumTotalSql();
// The sixteen tax sum columns in order.
QStringList TaxSumColumns();
// Re-totals the header from its lines (one aggregate statement).
void UpdateSalesTotals(const SalesDifferences &d, double taxRate, db::Database stk, const QString &id);

// ---- calculated fields ----------------------------------------------------------------
struct HeaderFigures {
    double netTotal = 0, totalDisc = 0, costNetTotal = 0, deposit = 0;
    double gstAmtO = 0;   // the sum of the four groups
    QString settle, status;
};
double HeaderProfit(const SalesDifferences &d, const HeaderFigures &h);
double HeaderPercentage(const HeaderFigures &h);
double NetBalance(const HeaderFigures &h);
QString PackStatus(const QString &settle);
QString StatusText(const QString &status);
// S's NetBalance as displayed under the amount picture.
QString NetBalanceText(double value, const QString &amtPicture);
QString GroupDesc(const QString &group);

struct LineFigures {
    double netUnitPrice = 0, itemDisc = 0, percentage = 0, priceExclGst = 0, profit = 0;
};
LineFigures LineCalc(const SalesDifferences &d, const SalesHeader &header, const SalesLine &line,
                     bool showOtherCostReceive);

} // namespace sales
