#pragma once
// The delivery's tools that change the output tax and the currency values
// of a held document's lines: the recalculation of every line ("="), the
// correction of one line's tax-inclusive total, unit prices made exclusive
// of tax, the move of standard-rated lines to "ES", the move of one output
// code to another, the lines' currency values ("=" beside the currency) and
// the two tax codes chosen for a line. Each command writes in one
// transaction with the document's status test and its packing state checked
// inside it, and re-totals the header once at the end. The refusal rules
// are functions of what the window shows, so tests call them alone.
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace sales {

class TdmSalesDocument;

extern const QString UnitPriceExclDoneText;   // "Unit Price to Excl.TAX [DONE]."
extern const QString SrToRsDoneText;          // "Test"

// What the checks of the tools read of the header.
struct TaxToolHeader {
    bool found = false;
    QString refNo, customer, status, settle;
    double netTotal = 0, deposit = 0, local = 0, foreign = 0;
    QString currency;
    static TaxToolHeader Read(db::Database stk, const QString &id);
};

// The refusal of a command that needs a saved header: no reference number,
// no customer (in the window's box), no item on the current line, or a held
// document being packed ("R") or packed ("L"). Empty when it may run.
QString SavedHeaderRefusal(const TaxToolHeader &header, const QString &customerBox, const QString &lineItem);
// The refusal of a command that needs the Hold folder: no reference number,
// no item on the current line, the header or a line being edited. Empty
// when it may run (the folder itself is the window's to test).
QString HoldFolderRefusal(const QString &refNo, const QString &lineItem, bool headerEditing, bool lineEditing);
// The lines may be edited: held, or locked while stock posts, and not in packing.
bool DeliveryLinesEditable(const QString &status, const QString &settle, const QString &stockPost);

// "=" beside "Incl VAT/GST": every line saved again by the line rules (its
// tax from the header's "Incl VAT/GST", its currency values), the totals
// once. False when refused.
bool RecalculateDeliveryTaxes(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus);

// "VAT/GST Total": the line's tax-inclusive total set to newTotal; the
// difference ("#0.00") goes into the tax, not into the price. False when
// refused or when the line is gone.
bool CorrectGstTotal(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, int seqNo,
                     double newTotal);

// The factor of "Unit Price to Excl.TAX": 1 + the rate of the active code
// TAX1 / 100, or 1 without one.
double TaxOneFactor(db::Database app);
// Every line without an output tax percentage gets its price divided by
// the factor (amount digits) and is saved by the line rules.
bool UnitPriceToExclTax(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, double factor);

// "VAT/GST -> SR to RS": the standard-rated lines become "ES" at no tax,
// their price divided by 1.06 and rounded by the database, each saved again.
// Only while the lines may be edited (DeliveryLinesEditable); otherwise
// nothing happens and false is returned.
bool SrToRs(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, const QString &stockPost);

// The answer of the VAT/GST adjust chooser: "T"/"F", the divisor, the old
// symbol and the new one. Nothing when it is empty or the divisor is no
// positive number.
struct GstAdjustChoice {
    bool divide = false;
    QString divisor;   // as typed, "1.06"
    QString from, to;
    static std::optional<GstAdjustChoice> Parse(const QString &answer);
};
// The new code's rate as the adjust uses it: a whole number, halves to the
// even neighbour; 0 when the code is unknown.
int AdjustRate(double rate);
// "VAT/GST -> Adjust": with divide, the prices of the old code's lines
// divided by the divisor (and their totals from the new price); then every
// such line moves to the new code with its rate and group and is saved.
// One transaction: a document in packing refuses all of it ("Access Denied !").
bool AdjustGst(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, const GstAdjustChoice &choice,
               bool inclusive);

// "=" beside the currency: the header's currency and rates written into
// every line with the local cost, discount and total, in one transaction
// with the header's currency total. Nothing when the header's S_LOCAL is 0.
bool RecalculateCurrency(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus);
// The rates of a currency (M_LOCAL, M_FOREIGN), nothing for an unknown code.
std::optional<std::pair<double, double>> CurrencyRates(db::Database app, const QString &code);

// The input tax code chosen for a line: its transaction and group, emptied
// for a code that is not an active input code.
bool ChooseInputTaxCode(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &code);

} // namespace sales
