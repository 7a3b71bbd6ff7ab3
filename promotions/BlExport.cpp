/*
 * Turns the member receipts of a period into two fixed-width text files, one of sales and one of
 * refunds, and computes the loyalty points they carry. ReadBlEnquiry loads receipts, payments and
 * lines; ExportBl then takes the lock on the file number, reads item rates and campaigns, and
 * hands everything to WriteBlFiles. That function runs the same receipts twice, by the sign of
 * their net sales, and builds each file in memory through the record functions before saving it.
 * Refunds are described and given bonus points from the receipt they refund, fetched through a
 * lookup function. The file number is advanced last, so an export that throws leaves it as it was.
 */
#include "promotions/BlExport.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QLockFile>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace promotions {

// ---- fields and records -------------------------------------------------------------------------

QString BlText(const QString &text, int width)
{
    // Trimming comes first, so the cut to width drops the end of the text and not characters
    // pushed out by leading blanks. "  AB " at width 5 gives "AB" and three blanks.
    return text.trimmed().leftJustified(width, ' ', true);
}

QString BlNumber(qlonglong value, int width)
{
    // 42 at width 5 gives "00042". Nothing is cut here, unlike in BlText, because a shortened
    // number would be a different number; a value wider than its field moves the columns after it.
    return QString::number(value).rightJustified(width, '0');
}

qlonglong BlCents(double amount)
{
    // The sign is dropped, so a refund of -12.34 is written as 1234; the transaction code tells
    // the two kinds apart. Rounding instead of truncating keeps a product such as 1233.9999 from
    // losing a cent.
    return std::llround(std::fabs(amount) * 100);
}

qlonglong BlQuantity(double quantity)
{
    const double q = std::fabs(quantity);
    // Weighed or part quantities would otherwise round to 0: 0.35 gives 1, while 1.5 gives 2, -2.4
    // gives 2 and 0 stays 0.
    if (q > 0 && q < 1)
        return 1;
    return std::llround(q);
}

QChar BlPaymentLetter(const QString &payByCode, const QString &masCode)
{
    if (payByCode == "CS")
        return 'c';
    // Only the first letter of the master code counts, in either case, and only under "CR". "CR"
    // with "visa" gives v; "CR" with a code starting with another letter falls through to o.
    if (payByCode == "CR" && masCode.startsWith('v', Qt::CaseInsensitive))
        return 'v';
    if (payByCode == "CR" && masCode.startsWith('m', Qt::CaseInsensitive))
        return 'm';
    return 'o';
}

QString BlHeaderRecord(int fileSeqNo, const QDate &today, const QString &source)
{
    // The record number is fixed at 1, which is why WriteBlFiles starts its running number at 1
    // and raises it before each further record. With a file number of up to five digits the record
    // is 53 characters long.
    return "H" + BlNumber(1, 9) + "TXN   " + BlNumber(fileSeqNo, 5) + QString(6, ' ') + "00000"
           + today.toString("yyyyMMdd") + BlText(source, 6) + "BLM   " + "Y";
}

QString BlReceiptRecord(const BlReceiptFields &f)
{
    // The zero-filled second number stands where a line record carries the number of its receipt.
    // Source and store share one field of 20, so they are joined before padding. transCode is
    // padded without trimming. The widths add up to 153 characters when each value fits its field.
    return "P" + BlNumber(f.recordNo, 9) + BlNumber(0, 9) + BlText(f.source + f.store, 20)
           + BlText(f.memberCode, 19) + "BL" + f.transCode.leftJustified(5, ' ', true)
           + BlText(f.store + "/" + f.counter + "/R" + BlNumber(f.receiptNo, 9), 30) + BlNumber(BlCents(f.gross), 10)
           + BlNumber(f.basePoints, 8) + BlNumber(f.bonusPoints, 8) + f.dateTime.toString("yyyyMMdd")
           + f.dateTime.toString("HHmmss") + f.paymentLetter + " " + QString(15, ' ') + " ";
}

QString BlLineRecord(const BlLineFields &f)
{
    // The second number links the line to its receipt record, so the receipt must be numbered
    // before its lines. The two blank fields at the end bring the record to 95 characters.
    return "D" + BlNumber(f.recordNo, 9) + BlNumber(f.receiptRecordNo, 9) + BlText(f.pluNo, 15) + BlText(f.group, 5)
           + BlNumber(BlQuantity(f.quantity), 7) + BlNumber(f.basePoints, 8) + BlNumber(f.bonusPoints, 8)
           + BlNumber(BlCents(f.netPrice), 10) + QString(10, ' ') + QString(13, ' ');
}

QString BlTrailerRecord(int recordNo, qlonglong basePoints, qlonglong bonusPoints, qlonglong grossCents)
{
    // The trailer's own number is written twice. As numbering starts at 1 and has no gaps, it is
    // also the count of records in the file, header and trailer included.
    return "T" + BlNumber(recordNo, 9) + BlNumber(recordNo, 9) + BlNumber(basePoints, 10)
           + BlNumber(bonusPoints, 10) + BlNumber(grossCents, 12);
}

// ---- points -----------------------------------------------------------------------------------

namespace {

QString campaignKey(const QString &store, const QString &itemKey)
{
    // The separator keeps different pairs apart: without it store "A" with item "BC" and store
    // "AB" with item "C" would share a key. An empty half is a valid key part and marks a campaign
    // for every store or every item.
    return store + QChar(0x1f) + itemKey;
}

qlonglong nearestWhole(double value)
{
    // The small addition lifts values that floating-point arithmetic left just under a half:
    // 2.4999995 becomes 2.5000005 and gives 3. Callers pass values that are not negative.
    return std::llround(value + 0.000001);
}

} // namespace

qlonglong BlBasePoints(double rawPoints)
{
    return nearestWhole(std::fabs(rawPoints));
}

BlCampaignIndex::BlCampaignIndex(const std::vector<BlCampaign> &campaigns)
{
    // Each key keeps its campaigns in the order given, and bonus() takes the first that fits, so
    // the sort order of ReadBlCampaigns decides between overlapping campaigns.
    for (const BlCampaign &c : campaigns)
        m_byKey[campaignKey(c.store, c.itemKey)].push_back(c);
}

qlonglong BlCampaignIndex::bonus(const QString &store, const QString &itemKey, const QDate &closeDate,
                                 double netSales, double rawPoints) const
{
    // Midnight of the closing day is compared with both limits inclusively, so a campaign ending
    // at 00:00 of a day still covers that day.
    const QDateTime day(closeDate, QTime(0, 0));
    const QString tiers[4] = {campaignKey(store, itemKey), campaignKey("", itemKey), campaignKey(store, ""),
                              campaignKey("", "")};
    qlonglong bonus = 0;
    for (const QString &tier : tiers) {
        const auto found = m_byKey.constFind(tier);
        if (found == m_byKey.constEnd())
            continue;
        for (const BlCampaign &c : *found) {
            // The minimum spend is tested against the net sales of the whole receipt, not of the
            // line. A factor of 1 or less adds nothing, as the base points already count once.
            if (c.active == "T" && c.from <= day && c.to >= day && c.minSpend <= netSales && c.xPoints > 1) {
                // With 4.55 raw points and a factor of 3 the bonus is 2 x 4.55 = 9.1, so 9. The
                // unrounded points are multiplied, not the rounded base points.
                bonus = nearestWhole((c.xPoints - 1) * std::fabs(rawPoints));
                // The first fitting campaign ends the search in its tier even if its bonus rounds
                // to 0; the next tier is then tried. For 0.2 raw points a factor of 2 gives 0.2,
                // so 0, and a wider campaign with a factor of 5 can still give 0.8, so 1.
                break;
            }
        }
        if (bonus != 0)
            break;
    }
    return bonus;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// Each record kind read in one place, its columns in the order of the
// kind's SELECT below.
BlReceipt receiptOf(const db::Row &r)
{
    // Columns are read by position and two queries feed this function, in ReadBlEnquiry and in
    // DatabaseRefundLookup. A column added or moved in one must be changed in the other and here.
    BlReceipt x;
    x.store = r.at(0).toString();
    x.counter = r.at(1).toString();
    x.transNo = r.at(2).toInt();
    x.receiptNo = r.at(3).toLongLong();
    x.dateTime = r.at(4).toDateTime();
    x.closeDate = r.at(5).toDateTime();
    x.netSales = r.at(6).toDouble();
    x.roundAdj = r.at(7).toDouble();
    x.gross = r.at(8).toDouble();
    x.memberType = r.at(9).toString();
    x.memberCode = r.at(10).toString();
    x.memberName = r.at(11).toString();
    x.refundOf = r.at(12).toString();
    x.cashier = r.at(13).toString();
    x.customer = r.at(14).toString();
    return x;
}

BlPayment paymentOf(const db::Row &r)
{
    BlPayment p;
    p.store = r.at(0).toString();
    p.counter = r.at(1).toString();
    p.transNo = r.at(2).toInt();
    p.seqNo = r.at(3).toInt();
    p.closeDate = r.at(4).toDateTime();
    p.payByCode = r.at(5).toString();
    p.masCode = r.at(6).toString();
    p.payByDesc = r.at(7).toString();
    p.paid = r.at(8).toDouble();
    return p;
}

BlLine lineOf(const db::Row &r)
{
    // Shared in the same way by the line queries of the enquiry and of the refund lookup, so both
    // must keep this column order.
    BlLine l;
    l.store = r.at(0).toString();
    l.counter = r.at(1).toString();
    l.transNo = r.at(2).toInt();
    l.seqNo = r.at(3).toInt();
    l.pluNo = r.at(4).toString();
    l.itemKey = r.at(5).toString();
    l.group = r.at(6).toString();
    l.shortDesc = r.at(7).toString();
    l.quantity = r.at(8).toDouble();
    l.netPrice = r.at(9).toDouble();
    l.closeDate = r.at(10).toDateTime();
    return l;
}

} // namespace

BlEnquiry ReadBlEnquiry(db::Database stk, const QDate &from, const QDate &thru, const QString &store,
                        const QString &counter)
{
    // A record kind's rows of the period, its columns prefixed so: %1 takes
    // the store's and the counter's test when they are given.
    const auto periodRows = [&](const QString &prefix, const QString &sql) {
        QString where;
        QVariantList values;
        if (!store.isEmpty()) {
            where += prefix + "_STORE = ? AND ";
            values << store;
        }
        if (!counter.isEmpty()) {
            where += prefix + "_CTRNO = ? AND ";
            values << counter;
        }
        // The dates go in last because %1 stands before the two date tests in each query; the
        // values must follow the order of the question marks. Both limits are midnights and
        // inclusive.
        values << QDateTime(from, QTime(0, 0)) << QDateTime(thru, QTime(0, 0));
        return db::rows(stk, sql.arg(where), values);
    };
    BlEnquiry e;
    // A refund is taken by its reference alone, whatever its own member type, because its member
    // data comes from the refunded receipt later on.
    for (const db::Row &r :
         periodRows("SALES",
                    "SELECT SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME, SALES_CLOSEDATE, "
                    "SALES_NETSALES, SALES_ROUND_ADJ, SALES_GROSS, SALES_OPENMEMB_TYPE, SALES_OPENMEMB_CODE, "
                    "SALES_OPENMEMB_NAME, SALES_TRANSNO_RF, SALES_OPERID, SALES_CUSTOMERID FROM POS_SALES "
                    "WHERE (UPPER(SALES_OPENMEMB_TYPE) = 'BONUSLINK' OR SALES_TRANSNO_RF <> '') AND SALES_STATUS = 'NS' "
                    "AND %1SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE <= ? ORDER BY SALES_STORE, SALES_CTRNO, "
                    "SALES_TRANSNO"))
        e.receipts.push_back(receiptOf(r));
    // The order by sequence number matters: WriteBlFiles takes the first payment of a receipt for
    // the payment letter.
    for (const db::Row &r :
         periodRows("PYMT",
                    "SELECT PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, PYMT_PAYBYCODE, "
                    "PYMT_MASCODE, PYMT_PAYBYCODEDESC, PYMT_ACTPAID FROM POS_PAYMENT "
                    "WHERE (UPPER(PYMT_OPENMEMB_TYPE) = 'BONUSLINK' OR PYMT_TRANSNO_RF <> '') AND PYMT_STATUS = 'NS' "
                    "AND %1PYMT_CLOSEDATE >= ? AND PYMT_CLOSEDATE <= ? ORDER BY PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, "
                    "PYMT_SEQNO"))
        e.payments.push_back(paymentOf(r));
    // The filter matches that of the receipts, so that the lines of a listed refund are read even
    // when they carry no member type. Their order here is their order in the file.
    for (const db::Row &r :
         periodRows("SDTL",
                    "SELECT SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO, SDTL_PLULINKID, SDTL_STK_GROUP, "
                    "SDTL_SHORTDESC, SDTL_QTY, SDTL_NETPRICE, SDTL_CLOSEDATE FROM POS_SALESDTL "
                    "WHERE (UPPER(SDTL_OPENMEMB_TYPE) = 'BONUSLINK' OR SDTL_TRANSNO_RF <> '') AND SDTL_STATUS = 'NS' "
                    "AND %1SDTL_CLOSEDATE >= ? AND SDTL_CLOSEDATE <= ? ORDER BY SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, "
                    "SDTL_SEQNO"))
        e.lines.push_back(lineOf(r));
    return e;
}

std::vector<BlCampaign> ReadBlCampaigns(db::Database app)
{
    std::vector<BlCampaign> campaigns;
    // Inactive and expired campaigns are read too; BlCampaignIndex::bonus tests them for each
    // line. The sort puts the earliest start first, which is the campaign that wins within a tier.
    const std::vector<db::Row> fetched_r = db::rows(app,
                              "SELECT M_STORE, M_PLULINKID, M_DATEFROM, M_DATETO, M_ACTIVE, M_XPOINTS, M_RCPTMINSPEND "
                              "FROM MAS_BL_SETUP ORDER BY M_DATEFROM, M_DATETO, M_STORE");
    for (const db::Row &r : fetched_r) {
        BlCampaign c;
        c.store = r.at(0).toString();
        c.itemKey = r.at(1).toString();
        c.from = r.at(2).toDateTime();
        c.to = r.at(3).toDateTime();
        c.active = r.at(4).toString();
        c.xPoints = r.at(5).toDouble();
        c.minSpend = r.at(6).toDouble();
        campaigns.push_back(std::move(c));
    }
    return campaigns;
}

QHash<QString, BlItemRate> ReadBlItemRates(db::Database app, const std::vector<BlLine> &lines)
{
    QStringList keys;
    {
        // The set drops repeated items while the list keeps a fixed order to cut batches from, so
        // an item sold on many receipts is asked for once.
        QSet<QString> seen;
        for (const BlLine &l : lines)
            if (!seen.contains(l.itemKey)) {
                seen.insert(l.itemKey);
                keys << l.itemKey;
            }
    }
    QHash<QString, BlItemRate> rates;
    constexpr int batch = 200;
    // Batches bound the length of the IN list: 450 items make queries of 200, 200 and 50, and no
    // items make none. An item without a stock row gets no entry, which WriteBlFiles treats as a
    // reason to stop.
    for (int start = 0; start < keys.size(); start += batch) {
        const int n = std::min(batch, int(keys.size()) - start);
        QStringList marks;
        QVariantList values;
        for (int k = 0; k < n; ++k) {
            marks << "?";
            values << keys[start + k];
        }
        for (const db::Row &row :
             db::rows(app,
                      "SELECT M_PLULINKID, M_BL_POINT, M_BL_AMOUNT FROM MAS_STOCK WHERE M_PLULINKID IN ("
                          + marks.join(", ") + ")",
                      values))
            rates.insert(row.at(0).toString(), {row.at(1).toDouble(), row.at(2).toDouble()});
    }
    return rates;
}

BlRefundLookup DatabaseRefundLookup(db::Database stk)
{
    // The connection is captured by value because the function returned outlives this call's
    // parameter. Each call queries afresh. Neither period nor status is tested, so a receipt sold
    // before the enquiry's period is found as well.
    return [stk](const QString &store, const QString &counter, int transNo) {
        BlRefunded refunded;
        const std::vector<db::Row> head = db::rows(
            stk,
            "SELECT SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME, SALES_CLOSEDATE, "
            "SALES_NETSALES, SALES_ROUND_ADJ, SALES_GROSS, SALES_OPENMEMB_TYPE, SALES_OPENMEMB_CODE, "
            "SALES_OPENMEMB_NAME, SALES_TRANSNO_RF, SALES_OPERID, SALES_CUSTOMERID FROM POS_SALES "
            "WHERE SALES_STORE = ? AND SALES_CTRNO = ? AND SALES_TRANSNO = ? AND UPPER(SALES_OPENMEMB_TYPE) = 'BONUSLINK'",
            {store, counter, transNo});
        // No row means the receipt does not exist or did not belong to the programme; found stays
        // false and the refund pass skips the refund.
        if (head.empty())
            return refunded;
        refunded.found = true;
        refunded.receipt = receiptOf(head.front());
        for (const db::Row &r :
             db::rows(stk,
                      "SELECT SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO, SDTL_PLULINKID, "
                      "SDTL_STK_GROUP, SDTL_SHORTDESC, SDTL_QTY, SDTL_NETPRICE, SDTL_CLOSEDATE FROM POS_SALESDTL "
                      "WHERE SDTL_STORE = ? AND SDTL_CTRNO = ? AND SDTL_TRANSNO = ? ORDER BY SDTL_SEQNO",
                      {store, counter, transNo}))
            refunded.lines.push_back(lineOf(r));
        return refunded;
    };
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

QString receiptKey(const QString &store, const QString &counter, int transNo)
{
    // A transaction number identifies a receipt only together with its store and counter, so all
    // three go into the key.
    return store + QChar(0x1f) + counter + QChar(0x1f) + QString::number(transNo);
}

void saveRecords(const QString &path, const QStringList &records)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // an earlier file of that name whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(path)).toStdString());
    QByteArray bytes;
    // Latin-1 gives one byte per character, which keeps the column positions in bytes equal to
    // those in the text; UTF-8 would widen accented letters.
    for (const QString &r : records)
        bytes += r.toLatin1() + "\r\n";
    file.write(bytes);
    // A failed write also makes commit return false, so this one test covers the writing above.
    if (!file.commit())
        throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(path)).toStdString());
}

} // namespace

BlFiles WriteBlFiles(const BlEnquiry &enquiry, const QHash<QString, BlItemRate> &rates,
                     const BlCampaignIndex &campaigns, const BlRefundLookup &refunded, const QString &folder,
                     int fileSeqNo, const QString &source, const QDate &today, const std::function<void()> &perReceipt)
{
    // the enquiry's payments and lines by receipt, read once
    QHash<QString, std::vector<const BlPayment *>> payments;
    // The maps hold pointers into the enquiry's vectors, which must therefore stay unchanged until
    // this function ends. Rows keep the enquiry's order within each receipt.
    for (const BlPayment &p : enquiry.payments)
        payments[receiptKey(p.store, p.counter, p.transNo)].push_back(&p);
    QHash<QString, std::vector<const BlLine *>> lines;
    for (const BlLine &l : enquiry.lines)
        lines[receiptKey(l.store, l.counter, l.transNo)].push_back(&l);

    BlFiles files;
    // The names depend only on source and date, so a second export on the same day replaces or
    // removes the files of the first.
    files.sales = QDir(folder).filePath(source + "TX" + today.toString("yyyyMMdd") + ".txt");
    files.refunds = QDir(folder).filePath(source + "RX" + today.toString("yyyyMMdd") + ".txt");

    // Sales are finished and saved before refunds begin, so an exception in the second pass leaves
    // the new sales file in place.
    for (int pass = 0; pass < 2; ++pass) {
        const bool refunds = pass == 1;
        QStringList records{BlHeaderRecord(fileSeqNo, today, source)};
        int recordNo = 1;
        qlonglong fileBase = 0, fileBonus = 0;
        double fileGross = 0;
        int receiptsDone = 0;
        for (const BlReceipt &receipt : enquiry.receipts) {
            // A receipt with net sales of exactly 0 goes into neither file.
            if (refunds ? !(receipt.netSales < 0) : !(receipt.netSales > 0))
                continue;
            // Called before the refund checks, so it also counts refunds that are then skipped,
            // and may run more often than the receipt counts returned suggest.
            if (perReceipt)
                perReceipt();
            BlRefunded original;
            if (refunds) {
                if (receipt.refundOf.isEmpty())
                    continue;
                bool ok = false;
                // The reference holds store, counter and transaction number parted by bars, as in
                // "S1|02|1234". The limit of INT_MAX matches the cast to int; a number that cannot
                // be read skips the refund.
                const int transNo = int(numbers::readWhole(GetField(receipt.refundOf, "|", 2), &ok, 0, INT_MAX));
                if (!ok)
                    continue;
                original = refunded(GetField(receipt.refundOf, "|", 0), GetField(receipt.refundOf, "|", 1), transNo);
                if (!original.found)
                    continue;
            }
            // A refund record shows the member, store, counter, number and time of the original
            // receipt, while gross, payment and lines come from the refund itself.
            const BlReceipt &shown = refunds ? original.receipt : receipt;
            BlReceiptFields p;
            // The number is taken only once the receipt is sure to be written, so skipped ones
            // leave no gap, and before the lines, which refer to it.
            p.recordNo = ++recordNo;
            p.source = source;
            p.store = shown.store;
            p.memberCode = shown.memberCode;
            p.transCode = refunds ? "2    " : "0    ";
            p.counter = shown.counter;
            p.receiptNo = shown.receiptNo;
            p.gross = receipt.gross;
            p.dateTime = shown.dateTime;
            // Absolute amounts are added up and turned into cents once, at the trailer.
            fileGross += std::fabs(receipt.gross);

            const QString key = receiptKey(receipt.store, receipt.counter, receipt.transNo);
            const auto pays = payments.constFind(key);
            // The payments are those of the receipt being exported, also for a refund. Without
            // any, the letter keeps its default o.
            if (pays != payments.constEnd() && !pays->empty())
                p.paymentLetter = BlPaymentLetter(pays->front()->payByCode, pays->front()->masCode);

            QStringList lineRecords;
            const auto own = lines.constFind(key);
            if (own != lines.constEnd()) {
                for (const BlLine *line : *own) {
                    QString store = line->store;
                    QDate closeDate = line->closeDate.date();
                    double netSales = receipt.netSales;
                    if (refunds) {
                        // The bonus of a refund is worked out with the original's store, closing
                        // date and net sales, so that the campaign of the sale applies. The
                        // refund's own negative net sales would fail a minimum spend of 0. The
                        // first original line with the same item key serves; a line without one is
                        // left out and takes no number.
                        const BlLine *match = nullptr;
                        for (const BlLine &o : original.lines)
                            if (o.itemKey == line->itemKey) {
                                match = &o;
                                break;
                            }
                        if (!match)
                            continue;
                        store = match->store;
                        closeDate = match->closeDate.date();
                        netSales = original.receipt.netSales;
                    }
                    const auto rate = rates.constFind(line->itemKey);
                    // An amount of 0 would make the division below meaningless. The exception
                    // leaves before saveRecords, so nothing of this pass reaches the disk.
                    if (rate == rates.constEnd() || rate->amount == 0)
                        throw BlExportStopped("Export stopped: item " + line->pluNo + " of receipt " + receipt.store
                                              + "/" + receipt.counter + "/" + QString::number(receipt.transNo)
                                              + " has no BonusLink amount.\r\nNo " + (refunds ? "refund" : "sales")
                                              + " file was written.");
                    // An item giving 1 point per 10.00, sold for 45.50, has 4.55 raw points and so
                    // 5 base points. On a refund the value may be negative; both point functions
                    // take it without its sign.
                    const double raw = rate->point * (line->netPrice / rate->amount);
                    BlLineFields d;
                    d.recordNo = ++recordNo;
                    d.receiptRecordNo = p.recordNo;
                    d.pluNo = line->pluNo;
                    d.group = line->group;
                    d.quantity = line->quantity;
                    d.netPrice = line->netPrice;
                    d.basePoints = BlBasePoints(raw);
                    d.bonusPoints = campaigns.bonus(store, line->itemKey, closeDate, netSales, raw);
                    // The receipt adds up the rounded points of its lines, and the trailer those
                    // of its receipts, so the totals agree at every level.
                    p.basePoints += d.basePoints;
                    p.bonusPoints += d.bonusPoints;
                    lineRecords << BlLineRecord(d);
                }
            }
            fileBase += p.basePoints;
            fileBonus += p.bonusPoints;
            // The receipt record can be built only now, when its point sums are complete, yet it
            // must stand before its lines; hence the separate list.
            records << BlReceiptRecord(p) << lineRecords;
            ++receiptsDone;
        }
        records << BlTrailerRecord(++recordNo, fileBase, fileBonus, BlCents(fileGross));
        const QString &path = refunds ? files.refunds : files.sales;
        if (receiptsDone == 0)
            QFile::remove(path);   // a pass without receipts leaves no file
        else
            saveRecords(path, records);
        (refunds ? files.refundReceipts : files.salesReceipts) = receiptsDone;
    }
    return files;
}

BlSettings ReadBlSettings(const QString &appPath)
{
    const ini::IniFile file(appPath + "/OpenMemb.ini");
    return {file.readInteger("BONUSLINK", "FILE_SEQNO", 1, 0, 99999999), file.readString("BONUSLINK", "SOURCE", "")};
}

QString BlFolder(const QString &appPath)
{
    return appPath + "/Log/BonusLink";
}

QString BlNumberInUseText(int seconds)
{
    return "Record Locked !\r\nThe BonusLink file number (OpenMemb.ini) is in use by another user. The export "
           "waited " + QString::number(seconds) + " seconds and was not made; please try again later.";
}

BlFiles ExportBl(db::Database app, db::Database stk, const BlEnquiry &enquiry, const QString &appPath,
                 const QDate &today, const std::function<void()> &perReceipt)
{
    // The file number is read, written into the files and advanced by one
    // export at a time: two workstations of one program folder exporting at
    // once would otherwise both take the same number (and the same files).
    // A holder that died leaves the lock to the next export.
    QLockFile lock(appPath + "/OpenMemb.ini.lock");
    // Zero switches off expiry by age, so a long export keeps its lock however many seconds it
    // takes.
    lock.setStaleLockTime(0);
    const int wait = db::lockTimeout();
    // The timeout is in seconds, tryLock expects milliseconds.
    if (!lock.tryLock(wait * 1000))
        throw std::runtime_error(BlNumberInUseText(wait).toStdString());
    // Must come after the lock: a number read earlier could already have been used by the export
    // waited for.
    const BlSettings settings = ReadBlSettings(appPath);
    const QString folder = BlFolder(appPath);
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Unable Create Directory\n\r\n\r" + QDir::toNativeSeparators(folder)).toStdString());
    const BlFiles files = WriteBlFiles(enquiry, ReadBlItemRates(app, enquiry.lines),
                                       BlCampaignIndex(ReadBlCampaigns(app)), DatabaseRefundLookup(stk), folder,
                                       settings.fileSeqNo, settings.source, today, perReceipt);
    // Reached only if both passes ended without an exception. The lock is still held here and is
    // released when the function returns, so the next export reads the raised number.
    ini::IniFile(appPath + "/OpenMemb.ini").writeInteger("BONUSLINK", "FILE_SEQNO", settings.fileSeqNo + 1);
    return files;
}

} // namespace promotions
