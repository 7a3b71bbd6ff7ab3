#pragma once
// The outside loyalty programme's files: one of sales (TX) and one of
// refunds (RX) per export, fixed-width records (H header, P receipt, D line,
// T trailer) with a running record number, lines ending CR LF.
//
// The records are built by pure functions from typed fields, so that each
// position and width is tested by itself; the export reads the enquiry's
// receipts, payments and lines once, groups them by receipt key, and finds
// the bonus campaigns in an index held in memory.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace promotions {

// ---- fields and records -------------------------------------------------------------------------

// Text field: trimmed, left-aligned, blank-filled on the right, cut to width.
QString BlText(const QString &text, int width);
// Number field: zero-filled whole number; a larger one takes more digits.
QString BlNumber(qlonglong value, int width);
// |amount| x 100 as a whole number.
qlonglong BlCents(double amount);
// |quantity|, a quantity strictly between -1 and 1 other than 0 counting 1.
qlonglong BlQuantity(double quantity);
// From the receipt's first payment: "c" cash, "v"/"m" cards by their
// master code, "o" otherwise (no payment row included: pass empty codes).
QChar BlPaymentLetter(const QString &payByCode, const QString &masCode);

QString BlHeaderRecord(int fileSeqNo, const QDate &today, const QString &source);

struct BlReceiptFields {
    int recordNo = 0;
    QString source, store, memberCode;
    QString transCode;        // "0    " sales, "2    " refunds
    QString counter;
    qlonglong receiptNo = 0;
    double gross = 0;
    qlonglong basePoints = 0, bonusPoints = 0;
    QDateTime dateTime;
    QChar paymentLetter = 'o';
};
QString BlReceiptRecord(const BlReceiptFields &f);

struct BlLineFields {
    int recordNo = 0, receiptRecordNo = 0;
    QString pluNo, group;
    double quantity = 0;
    qlonglong basePoints = 0, bonusPoints = 0;
    double netPrice = 0;
};
QString BlLineRecord(const BlLineFields &f);

QString BlTrailerRecord(int recordNo, qlonglong basePoints, qlonglong bonusPoints, qlonglong grossCents);

// ---- points -----------------------------------------------------------------------------------

struct BlCampaign {
    QString store, itemKey;   // empty: every store, every item
    QDateTime from, to;
    QString active;
    double xPoints = 1, minSpend = 0;
};

// The campaigns in the table's order, found by store and item key.
class BlCampaignIndex {
public:
    BlCampaignIndex() = default;
    explicit BlCampaignIndex(const std::vector<BlCampaign> &campaigns);
    // Bonus points of a line: the four tiers (store and item, item, store,
    // everything) in order; the first that yields points other than 0 decides.
    qlonglong bonus(const QString &store, const QString &itemKey, const QDate &closeDate, double netSales,
                    double rawPoints) const;

private:
    QHash<QString, std::vector<BlCampaign>> m_byKey;
};

// |M_BL_POINT x ratio| + a millionth, to the nearest whole number.
qlonglong BlBasePoints(double rawPoints);

// ---- the export -------------------------------------------------------------------------------

// The receipts an enquiry lists, with their payments and lines.
struct BlReceipt {
    QString store, counter;
    int transNo = 0;
    qlonglong receiptNo = 0;
    QDateTime dateTime, closeDate;
    double netSales = 0, roundAdj = 0, gross = 0;
    QString memberType, memberCode, memberName, refundOf, cashier, customer;
};
struct BlPayment {
    QString store, counter;
    int transNo = 0, seqNo = 0;
    QDateTime dateTime, closeDate;
    QString payByCode, masCode, payByDesc;
    double paid = 0;
};
struct BlLine {
    QString store, counter;
    int transNo = 0, seqNo = 0;
    QString pluNo, itemKey, group, shortDesc;
    double quantity = 0, netPrice = 0;
    QDateTime closeDate;
};
struct BlEnquiry {
    std::vector<BlReceipt> receipts;
    std::vector<BlPayment> payments;
    std::vector<BlLine> lines;
};
// Receipts of the period (store and counter when not empty) attached to the
// programme or refunding a receipt, of status "NS".
BlEnquiry ReadBlEnquiry(db::Database stk, const QDate &from, const QDate &thru, const QString &store,
                        const QString &counter);

std::vector<BlCampaign> ReadBlCampaigns(db::Database app);

struct BlItemRate {
    double point = 0, amount = 0;
};
// The point rates of the lines' items, read by key in batches.
QHash<QString, BlItemRate> ReadBlItemRates(db::Database app, const std::vector<BlLine> &lines);

// A line whose item gives no rate stops the export.
class BlExportStopped : public std::runtime_error {
public:
    explicit BlExportStopped(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A refunded receipt and its lines, as the refund pass needs them.
struct BlRefunded {
    bool found = false;
    BlReceipt receipt;
    std::vector<BlLine> lines;
};
using BlRefundLookup = std::function<BlRefunded(const QString &store, const QString &counter, int transNo)>;
BlRefundLookup DatabaseRefundLookup(db::Database stk);

struct BlFiles {
    QString sales, refunds;   // paths of the two files (the refund file may have been deleted)
    int salesReceipts = 0, refundReceipts = 0;
};

// Writes both files into `folder`; throws BlExportStopped (no file of that
// pass written) or std::runtime_error (a file that cannot be written).
BlFiles WriteBlFiles(const BlEnquiry &enquiry, const QHash<QString, BlItemRate> &rates,
                     const BlCampaignIndex &campaigns, const BlRefundLookup &refunded, const QString &folder,
                     int fileSeqNo, const QString &source, const QDate &today,
                     const std::function<void()> &perReceipt = {});

// OpenMemb.ini [BONUSLINK] of the program folder.
struct BlSettings {
    int fileSeqNo = 1;
    QString source;
};
BlSettings ReadBlSettings(const QString &appPath);
// The folder of the files: the program folder + "/Log/BonusLink".
QString BlFolder(const QString &appPath);

// The whole export of an enquiry: the point rates and campaigns read, both
// files written into BlFolder (made when missing) and FILE_SEQNO advanced
// once, only when both passes are done. One export of a program folder runs
// at a time: another waits up to db::lockTimeout(), then is refused with
// BlNumberInUseText (a std::runtime_error).
QString BlNumberInUseText(int seconds);
BlFiles ExportBl(db::Database app, db::Database stk, const BlEnquiry &enquiry, const QString &appPath,
                 const QDate &today, const std::function<void()> &perReceipt = {});

} // namespace promotions
