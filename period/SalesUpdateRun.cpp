/*
 * Posts the sales of the ticked stores of a list in repeated passes and gathers totals, skipped
 * counts and unresolved stores on the way. A tick means the store is still to be posted:
 * SalesUpdate clears it once a store is posted, Passes calls it again while ticks remain, then
 * sets ticks anew from the flagged stores of the data module. NotPosted and Summary read what the
 * passes left behind, so they belong after Passes.
 */
#include "period/SalesUpdateRun.h"
#include "platform/numbers/Numbers.h"

#include "period/dm_StkUpdate.h"
#include "platform/ini/IniFile.h"
#include "shell/Clock.h"

#include <stdexcept>

namespace period {

// A setting already in the file, "0" included, stays as it is; a missing key is written before
// both are read.
RerunSettings ReadRerunSettings(const QString &setupIni)
{
    ini::IniFile setup(setupIni);
    RerunSettings s;
    for (const char *key : {"RERUN_SALES_UPDATE", "RERUN_SALES_UPDATE_BYDATE"})
        if (!setup.valueExists("GENERAL", key))
            setup.writeString("GENERAL", key, "1");
    s.rerun = setup.readString("GENERAL", "RERUN_SALES_UPDATE", "1");
    s.rerunByDate = setup.readString("GENERAL", "RERUN_SALES_UPDATE_BYDATE", "1");
    return s;
}

int IntegerSetting(const QString &text)
{
    bool ok = false;
    // The bounds passed are those of int, the type the result is cast to.
    const int n = int(numbers::readWhole(text, &ok, INT_MIN, INT_MAX));
    if (!ok)
        throw std::runtime_error(("'" + text + "' is not a valid integer value").toStdString());
    return n;
}

void SalesUpdateRun::write(const QString &message)
{
    if (log)
        log({0, QString(), message, QString(), Now()});
}

void SalesUpdateRun::SalesUpdate()
{
    for (RunStore &row : m_stores) {
        if (!row.ticked)
            continue;
        StorePostingInput in;
        in.store = row.code.trimmed();
        in.from = from;
        in.thru = thru;
        in.subtotalDiscount = subtotalDiscount;
        in.keyword = keyword;
        in.caption = caption;
        in.user = user;
        PostingObserver o = observer;
        // The posting gets a copy of the observer with its log wrapped: a line goes to the run's
        // own log first, then to the log the observer came with.
        o.log = [this, outer = observer.log](const UpdateLogLine &line) {
            if (log)
                log(line);
            if (outer)
                outer(line);
        };
        const StorePostingResult r = PostStoreSales(m_dm.connections(), in, o);
        if (storeDone)
            storeDone(in.store, r);
        if (r.outcome == StorePostingResult::Outcome::NotKnown) {
            // never posted a second time by a rerun of this run
            row.ticked = false;
            m_notKnown << in.store;
            continue;
        }
        // The tick stays, so the next pass tries the store again, and NotPosted names it if no
        // pass succeeds.
        if (r.outcome != StorePostingResult::Outcome::Posted)
            continue;
        if (r.skipped != 0)
            skipped << in.store + ": " + QString::number(r.skipped);
        // This counts postings: a store ticked again by a by-date pass and posted once more is
        // added a second time.
        ++totals.stores;
        totals.receipts += r.receipts;
        totals.groups += r.groups;
        row.ticked = false;
    }
}

void SalesUpdateRun::Passes(const RerunSettings &settings)
{
    SalesUpdate();
    // Converted after the first pass, so a text that is not a number raises its error when that
    // pass has already run. With "2", SalesUpdate runs at most three times before the by-date
    // passes; "0" gives no rerun.
    const int n = IntegerSetting(settings.rerun);
    for (int pass = 1; pass <= n; ++pass) {
        bool any = false;
        for (const RunStore &s : m_stores)
            any = any || s.ticked;
        if (!any)
            break;
        write("=========== RERUN (" + QString::number(pass) + ") ===========");
        SalesUpdate();
    }
    const int m = IntegerSetting(settings.rerunByDate);
    for (int pass = 1; pass <= m; ++pass) {
        // Asked again in each pass, as the posting in between may change the answer. Stores still
        // ticked from the reruns are posted here too, flagged or not.
        const QString flagged = m_dm.FlaggedStores();
        if (flagged.isEmpty())
            break;
        // A store is ticked when its code occurs anywhere in the list.
        for (RunStore &s : m_stores)
            if (flagged.contains(s.code.trimmed(), Qt::CaseInsensitive))
                s.ticked = true;
        write("=========== RERUN STK_DATE_UPDATE (" + QString::number(pass) + ") ===========");
        SalesUpdate();
    }
}

QStringList SalesUpdateRun::NotPosted() const
{
    QStringList stores;
    for (const RunStore &s : m_stores)
        if (s.ticked)
            stores << s.code.trimmed();
    for (const QString &store : m_notKnown)
        stores << store + " (outcome not known: the connection was lost during its commit)";
    return stores;
}

QString CompletedText(const QStringList &notPosted, qint64 elapsedSeconds)
{
    const QString outcome = notPosted.isEmpty() ? QStringLiteral("All records updated.")
                                                : "Store(s) not updated : " + notPosted.join(", ");
    return "Processing Completed !\r\n" + outcome + "\r\nTotal Elapsed Time : " + HhMmSs(elapsedSeconds);
}

void SalesUpdateRun::Summary(qint64 elapsed)
{
    if (totals.stores > 0) {
        const QLocale c = QLocale::c();
        write("========================");
        write("Total Store : " + QString::number(totals.stores));
        write("Total Sales : " + QString::number(totals.receipts));
        write("Total SalesDtl : " + QString::number(totals.groups));
        write("Total Elapsed Time : " + HhMmSs(elapsed));
        // 7 receipts over 2 stores print as 3.50, with a point whatever the user's locale. The
        // test above keeps the divisor from being zero.
        write("Avg Sales/Store : " + c.toString(double(totals.receipts) / totals.stores, 'f', 2));
        write("Avg SalesDtl/Store : " + c.toString(double(totals.groups) / totals.stores, 'f', 2));
        // Whole-number division: 125 seconds over 2 stores give 62.
        write("Avg Time/Store : " + HhMmSs(elapsed / totals.stores));
    } else {
        write("Total Elapsed Time : " + HhMmSs(elapsed));
    }
}

} // namespace period
