#pragma once
// The data the document benchmarks start from, made once per run: the
// program folder and stores, the customer and the supplier, runs of plain
// items with their balance rows; and the loops that post a document or open
// a window run after run. A benchmark adds only what is its own.
#include "BenchEnv.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>

namespace bench {

inline db::Database sysDb() { return env().db("POSSYS"); }
inline db::Database appDb() { return env().db("POSAPP"); }
inline db::Database stkDb() { return env().db("POSSTK"); }

// The program folder, the default store S01 and the stores, each "Store" at
// price level P1.
inline void UseStores(const QStringList &stores = {QStringLiteral("S01")})
{
    AppPath = env().appPath();
    DEFAULT_STORE = "S01";
    for (const QString &store : stores)
        db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE) VALUES (?, 'Store', 'P1', 'T', 'F', '')",
                 {store});
}

// The sales documents' figures: two decimals, prices and general amounts rounded.
inline void UseSalesRounding()
{
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
}

// Customer C1 at price level P1.
inline void AddCustomer()
{
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
}

// Supplier SUP with tax number G1.
inline void AddSupplier()
{
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('SUP', 'Supplier', 'G1')");
}

// `count` plain active items M0000000, M0000001 ... (unit and order cost 1)
// in one statement; stockPack: their M_STOCKPACK (empty: none).
inline void AddItemRun(int count, const QString &stockPack = QString())
{
    db::exec(appDb(),
             "EXECUTE BLOCK (n INTEGER = ?, pack VARCHAR(6) = ?) AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15);"
             " BEGIN WHILE (i < n) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
             " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
             " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
             " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
             " M_ACTIVE, M_CS_ROW, M_CS_COL, M_STOCKPACK)"
             " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
             " 0, 0, 0, 0, 'NM', 'T', 0, 0, :pack);"
             " i = i + 1; END END",
             {count, stockPack.isEmpty() ? QVariant() : QVariant(stockPack)});
}

// The balance rows of the first `count` items M0000000 ... in `store`: 1,000
// in stock, nothing committed, average cost 1.
inline void AddBalanceRun(int count, const QString &store = QStringLiteral("S01"))
{
    db::exec(stkDb(),
             "EXECUTE BLOCK (n INTEGER = ?, store VARCHAR(6) = ?) AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15);"
             " BEGIN WHILE (i < n) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
             " INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
             " S_COMMIT_OUT, S_AVGCOST) VALUES (:store, :c, '1', :c || '-1', 1000, 0, 1);"
             " i = i + 1; END END",
             {count, store});
}

// What a posting loop does around each posting, outside the timing: make
// puts the document back (held, its rows as before), check gives the
// fault after the posting ("" when none), drop clears up.
struct PostingRound {
    std::function<void()> make;
    std::function<QString()> check;
    std::function<void()> drop;
};

// The engine's settings for a posting run: stock posted, nothing asked.
inline documents::PostingSettings RunPostingSettings()
{
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    return settings;
}

// A posting's check: "" when the header of `id` carries S_SETTLE `flag`, else `fault`.
inline QString SettleFault(const QString &id, const QString &flag, const QString &fault)
{
    return db::scalar(stkDb(), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString() == flag ? QString()
                                                                                                       : fault;
}

// The document `id` posted through the engine run after run; `items` lines a run.
inline void PostRuns(benchmark::State &state, TdmStkMain &dm, const documents::PostingSettings &settings,
                     const QString &id, int items, const PostingRound &round)
{
    for (auto _ : state) {
        state.PauseTiming();
        round.make();
        state.ResumeTiming();
        if (documents::DocumentPosting(dm, settings).Update(id) != documents::PostingResult::Done)
            state.SkipWithError("the posting did not go through");
        if (round.check || round.drop) {
            state.PauseTiming();
            const QString fault = round.check ? round.check() : QString();
            if (!fault.isEmpty())
                state.SkipWithError(qPrintable(fault));
            if (round.drop)
                round.drop();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// A document window made without being shown.
template <class Form>
void ConstructWindowRuns(benchmark::State &state)
{
    for (auto _ : state) {
        auto form = std::make_unique<Form>();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

// A document window opened at 1366 x 768 on its second listed document
// and painted; an empty list is a fault.
template <class Form>
void OpenWindowRuns(benchmark::State &state)
{
    for (auto _ : state) {
        auto form = std::make_unique<Form>();
        form->resize(1366, 768);
        form->show();
        form->lvStockMainOL->setCurrentRow(1);
        form->lvStockMainOLSelectItem(1);
        form->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (form->module().CurrentId.isEmpty())
            state.SkipWithError("no document listed");
        form.reset();
        state.ResumeTiming();
    }
}

} // namespace bench
