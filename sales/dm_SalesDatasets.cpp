// The datasets of a sales module under the names the windows and the shared
// line routines use, their links, filters, look-ups and calculated fields.
#include "dm_Sales.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <stdexcept>

namespace sales {

namespace {

// An empty index name leaves the table without an explicit order. The caller owns the result and
// normally hands it straight to add().
std::unique_ptr<db::Table> makeTable(db::Database db, const QString &table, const QString &index = QString())
{
    auto t = std::make_unique<db::Table>(db, table);
    if (!index.isEmpty())
        t->setIndexFieldNames(index);
    return t;
}

// The statement may be left out; such a query is only bound to its database and needs its text set
// before it is opened.
std::unique_ptr<db::Query> makeQuery(db::Database db, const QString &sql = QString())
{
    return std::make_unique<db::Query>(db, sql);
}

// A filter the database applies with bound values.
void filtered(db::Dataset &ds, const QString &filter)
{
    ds.setFilter(filter);
    ds.setFiltered(true);
}

// Rows that are only read: every field refuses a typed value.
void readOnly(db::Dataset &ds)
{
    // The capture reads the handler already in place before this assignment replaces it, so
    // earlier behaviour is kept and runs last. A later plain assignment to afterOpen would drop
    // the read-only marking.
    ds.afterOpen = [previous = ds.afterOpen](db::Dataset &d) {
        for (int i = 0; i < d.fieldCount(); ++i)
            d.field(i).setReadOnly(true);
        if (previous)
            previous(d);
    };
}

void shownAs(db::Dataset &ds, const QStringList &fields, const QString &picture)
{
    for (const QString &name : fields) {
        db::Field &f = ds.defineField(name);
        f.setDisplayFormat(picture);
        f.setEditFormat(picture);
    }
}

const QStringList LineSumColumns{"S_TOTAL", "S_DISCOUNT", "S_QTY", "S_COSTTOTAL", "S_GST_AMT_O",
                                 "S_GST_TAX_O", "S_GST_AMT_I", "S_GST_TAX_I", "S_LOCALCOSTTOTAL"};

} // namespace

// Takes ownership and returns a reference to the same heap object, so the reference stays valid
// after the pointer moves into the map. Adding a second dataset under an existing name destroys
// the first one, and with it the target of any link or look-up already made to it.
db::Dataset &TdmSalesDocument::add(const QString &name, std::unique_ptr<db::Dataset> dataset)
{
    db::Dataset &ds = *dataset;
    ds.setObjectName(name);
    m_datasets[name] = std::move(dataset);
    return ds;
}

// Builds and links the datasets without opening them; openDatasets() does that. The order counts:
// a master or look-up source is added before whatever refers to it, for example tblCustomer before
// the price tables and tblStockPriceR before the UnitPrice look-up of tblStockR.
void TdmSalesDocument::createDatasets()
{
    const QString letter = kind().letter;
    const bool isS = letter == "S", isD = differences().isDelivery;
    const QString ofLetter = "S_DOCUMENT = " + db::quoted(letter);

    // the sums of the lines of the header in view, by position, and its
    // sixteen tax-group sums by name, for the windows (the totals routine
    // reads all of them through its one statement)
    QStringList sums;
    // Only a delivery sums S_LOCALCOSTTOTAL, giving nine sums instead of eight. Since the sums are
    // read by position, that column has to stay last in the list, so that the first eight
    // positions are the same for every kind.
    for (const QString &column : LineSumColumns)
        if (column != "S_LOCALCOSTTOTAL" || isD)
            sums << QStringLiteral("SUM(%1) AS %1").arg(column);
    // The S_ID parameter bears the name of the header's field, and the master source below
    // supplies its value from the header in view.
    qrySumTotal().setSql("SELECT " + sums.join(", ") + " FROM STK_SLEDGER WHERE S_ID = :S_ID");
    qrySumTotal().setMasterSource(&tblMLedger());
    QStringList groups;
    for (const QString &column : TaxSumColumns()) {
        // The parts are cut out at fixed positions: S_GST_AMT_S_O gives AMT from position 6, group
        // S from position 10 and side O from the end. A column name with parts of another length
        // would be cut wrongly.
        const QString what = column.mid(6, 3), group = column.mid(10, 1), side = column.right(1);
        // For S_GST_AMT_S_O this yields SUM(CASE WHEN S_GST_TYPE_O = 'S' THEN S_GST_AMT_O END) AS
        // S_GST_AMT_S_O. There is no ELSE, so a group without matching lines comes back as null,
        // not zero.
        groups << QStringLiteral("SUM(CASE WHEN S_GST_TYPE_%3 = '%2' THEN S_GST_%1_%3 END) AS %4")
                      .arg(what, group, side, column);
    }
    // add() returns the base class, so the cast relies on the maker named in the same statement.
    // Changing makeQuery to makeTable, or the reverse, means changing the cast too; the compiler
    // does not check it. The same holds for the casts below.
    auto &gst = static_cast<db::Query &>(
        add("qrySumTotal_GST", makeQuery(stk(), "SELECT " + groups.join(", ") + " FROM STK_SLEDGER WHERE S_ID = :S_ID")));
    gst.setMasterSource(&tblMLedger());

    // A second, read-only view of the headers with a position of its own, so moving in it does not
    // move tblMLedger or the lines that hang on it. It does not see writes made through tblMLedger
    // until it is refreshed.
    auto &m2 = add("tblMLedger2", makeTable(stk(), "STK_MLEDGER", "S_REFNO"));
    filtered(m2, ofLetter);
    readOnly(m2);
    add("tblStoreKey", makeTable(sys(), "MAS_STORE", "M_CODE"));
    auto &customer = static_cast<db::Table &>(add("tblCustomer", makeTable(app(), "MAS_CUSTOMER", "M_CODE")));
    readOnly(customer);
    // The customer's level's prices are looked up by item, never browsed:
    // kept in their key's order, opening them reads the first keys along
    // the key's index. Ordered by level and item, the server sorted every
    // price row of the level before the window could open (seconds on a
    // large item file, more on the first opening with a cold cache).
    for (const char *name : {"tblStockPrice", "tblStockPriceR"}) {
        auto &prices = static_cast<db::Table &>(add(name, makeTable(app(), "MAS_STOCK_PRICE")));
        // The master's field comes first and the table's own field second, here and in the links
        // below. Both price tables therefore follow the price level of the current customer.
        prices.setMasterSource(&customer, "M_PRICELEVEL", "M_LEVEL");
        filtered(prices, "M_QTY = 1 and M_OFQTY = 1");
    }
    auto &stockR = add("tblStockR", makeTable(app(), "MAS_STOCK", "M_PLUCODE;M_LINKCODE"));
    filtered(stockR, "M_CS_ROW >= 0 and M_CS_COL >= 0");
    // tblStockPriceR holds only the current customer's level, so UnitPrice is the price at that
    // level and depends on where tblCustomer stands.
    stockR.addLookupField("UnitPrice", QMetaType::Double, &tblStockPriceR(), "M_PLULINKID", "M_PLULINKID", "M_PRICE");
    for (const char *name : {"tblUser", "tblapprove1", "tblapprove2"})
        add(name, makeTable(app(), "MAS_USER", "M_CODE"));
    readOnly(add("tblTerms", makeTable(app(), "MAS_TERMS", "M_CODE")));
    readOnly(add("tblPriceLevel", makeTable(app(), "MAS_PRICELEVEL")));
    filtered(add("tblTaxI", makeTable(app(), "MAS_TAX")),
             "M_TAX_SYSTEM = '1' and M_TAX_TRANSACTION = 'I' and M_ACTIVE = 'T'");
    filtered(add("tblTaxO", makeTable(app(), "MAS_TAX")),
             "M_TAX_SYSTEM = '1' and M_TAX_TRANSACTION = 'O' and M_ACTIVE = 'T'");
    // Linked to the lines, so it follows the current line's item, unlike qryQtyMove and
    // qryQtyMoveHM below, whose S_PLULINKID has to be set by whoever opens them.
    static_cast<db::Query &>(add("qryStkCost", makeQuery(stk(), "SELECT S_STORE, S_AVGCOST, S_PLULINKID FROM STK_MOVEMENT"
                                                                " WHERE S_PLULINKID = :S_PLULINKID")))
        .setMasterSource(&tblSLedger());
    for (const char *name : {"qryQtyMove", "qryQtyMoveHM"})
        add(name, makeQuery(stk(), "SELECT S_STORE, S_COMMIT_IN, S_COMMIT_OUT, S_BALANCE FROM STK_MOVEMENT"
                                   " WHERE S_PLULINKID = :S_PLULINKID"));
    auto &hm = static_cast<db::Table &>(add("tblStockHM", makeTable(app(), "MAS_STOCK_HM", "M_PLULINKID")));
    hm.setMasterSource(&tblSLedger(), "S_PLULINKID", "M_PLULINKID");
    add("qryStockCS", makeQuery(app(), "SELECT * FROM MAS_STOCK_CS"));
    // The index puts an item's lines in date order, and lines of the same date in order of S_ID.
    // The link on the first index field limits them to the item of the current line.
    auto &info = static_cast<db::Table &>(add("tblSLedgerInfo", makeTable(stk(), "STK_SLEDGER", "S_PLULINKID;S_DATE;S_ID")));
    info.setMasterSource(&tblSLedger(), "S_PLULINKID", "S_PLULINKID");
    filtered(info, ofLetter);
    readOnly(info);
    QString headers = "SELECT S_REFNO, S_STORE_KEY, S_DATE, S_CUSTOMER, S_DISCOUNT, S_TOTAL, S_TOTALDISC, S_NETTOTAL,"
                      " S_STATUS, S_REMARK, S_ID, S_DOCUMENT, S_STORE_FROM, S_SALESPERSON";
    // The last columns differ by kind, so code reading S_INVOICENO or S_VALIDDATE from qryMLedger
    // has to know which kind of module it is in.
    headers += isD ? ", S_INVOICENO, S_ACCTCODE, S_SUB_DOCUMENT" : ", S_VALIDDATE, S_APPROVE_NAME_1, S_APPROVE_NAME_2";
    auto &search = static_cast<db::Query &>(
        add("qryMLedger", makeQuery(stk(), headers + " FROM STK_MLEDGER WHERE S_DOCUMENT = :S_DOCUMENT")));
    search.paramByName("S_DOCUMENT") = letter;
    add("qryTmpStk", makeQuery(stk()));
    add("tblStockBarcode", makeTable(app(), "MAS_STOCK_BARCODE"));

    // A module of letter S draws on quotations: an editable header and line pair, plus a read-only
    // second view of the headers.
    if (isS) {
        auto &mq = static_cast<db::Table &>(add("tblMQuotation", makeTable(stk(), "STK_MLEDGER", "S_REFNO")));
        filtered(mq, "S_DOCUMENT = 'Q'");
        auto &sq = static_cast<db::Table &>(add("tblSQuotation", makeTable(stk(), "STK_SLEDGER", "S_ID;S_SEQNO")));
        sq.setMasterSource(&mq, "S_ID", "S_ID");
        // The link above makes a line's S_ID equal to its header's, so the saved line itself tells
        // StampSourceHeader which quotation was touched.
        sq.afterPost = [this](db::Dataset &ds) { StampSourceHeader(ds["S_ID"].asString()); };
        auto &mq2 = add("tblMQuotation2", makeTable(stk(), "STK_MLEDGER", "S_REFNO"));
        filtered(mq2, "S_DOCUMENT = 'Q'");
        readOnly(mq2);
        add("tblStore1", makeTable(sys(), "MAS_STORE", "M_CODE"));
        add("qryTmp", makeQuery(stk()));
    }
    if (isS || isD)
        add("tblPdaBarcode", makeTable(app(), "MAS_STOCK_BARCODE"));
    if (isD) {
        auto &ms = static_cast<db::Table &>(add("tblMSalesOrder", makeTable(stk(), "STK_MLEDGER", "S_REFNO")));
        // The header look-ups SalesOrderDate and Deposit search this filtered table, so a change
        // to the filter also changes which orders can supply them.
        filtered(ms, "S_DOCUMENT = 'S' and S_STATUS = 'P'");
        auto &ss = static_cast<db::Table &>(add("tblSSalesOrder", makeTable(stk(), "STK_SLEDGER", "S_ID;S_SEQNO")));
        ss.setMasterSource(&ms, "S_ID", "S_ID");
        ss.afterPost = [this](db::Dataset &ds) { StampSourceHeader(ds["S_ID"].asString()); };
        auto &ms2 = add("tblMSalesOrder2", makeTable(stk(), "STK_MLEDGER", "S_REFNO"));
        filtered(ms2, "S_DOCUMENT = 'S' and S_STATUS = 'P'");
        readOnly(ms2);
        auto &credit = static_cast<db::Table &>(add("tblCreditNote", makeTable(stk(), "STK_REFERENCE")));
        filtered(credit, "S_DOCUMENT = 'C'");
        // Follows the current row of tblStore, so the references offered are those of that store.
        credit.setMasterSource(&tblStore(), "M_CODE", "S_STORE_FROM");
        // The end of a chain of links: the current line selects the tblStockHM row, whose
        // M_HMPLULINKID selects the movement rows. tblStockHM2 below has no master and has to be
        // positioned by its user, and tblMovementHM2 then follows it.
        static_cast<db::Table &>(add("tblMovementHM", makeTable(stk(), "STK_MOVEMENT")))
            .setMasterSource(&hm, "M_HMPLULINKID", "S_PLULINKID");
        auto &hm2 = static_cast<db::Table &>(add("tblStockHM2", makeTable(app(), "MAS_STOCK_HM", "M_PLULINKID")));
        static_cast<db::Table &>(add("tblMovementHM2", makeTable(stk(), "STK_MOVEMENT")))
            .setMasterSource(&hm2, "M_HMPLULINKID", "S_PLULINKID");
        // Matched on header, sequence number and item, so these rows belong to one exact line;
        // tblMoveSN below matches on the item alone.
        static_cast<db::Table &>(add("tblSLedSN", makeTable(stk(), "STK_SLEDGER_SN")))
            .setMasterSource(&tblSLedger(), "S_ID;S_SEQNO;S_PLULINKID", "S_ID;S_SEQNO;S_PLULINKID");
        static_cast<db::Table &>(add("tblMoveSN", makeTable(stk(), "STK_MOVEMENT_SN")))
            .setMasterSource(&tblSLedger(), "S_PLULINKID", "S_PLULINKID");
        add("tblSLedSNReport", makeTable(stk(), "STK_SLEDGER_SN"));
        for (const char *name : {"qryMoveSN", "qryCheckMove", "qryTemp"})
            add(name, makeQuery(stk()));
        readOnly(add("tblMovementVW", makeTable(stk(), "STK_MOVEMENT", "S_STORE;S_PLULINKID")));
        add("qryStkBal", makeQuery(stk(), "SELECT S_STORE, S_BALANCE, S_COMMIT_IN, S_COMMIT_OUT FROM STK_MOVEMENT"
                                          " WHERE S_PLULINKID = :S_PLULINKID"));
        add("tblStockOrder", makeTable(app(), "MAS_STOCK_REORD"));
        // The cast fixes the parameter's type in the statement itself, as text of up to 100
        // characters.
        add("PrcStoreConnected", makeQuery(sys(), "SELECT M_CONNECT FROM MAS_STORE WHERE M_CODE = CAST(:M_CODE AS VARCHAR(100))"));
    }
    // Called once all datasets exist, because its look-ups point at tables added above, such as
    // tblMovementVW, tblMQuotation and tblMSalesOrder.
    addCalculatedFields();
    // a header inserted through the navigator is numbered and saved at once
    db::Table &h = tblMLedger();
    h.beforeInsert = [this](db::Dataset &) { InsertHeader(); };
    // a header saved or deleted through the grid
    // (the grid itself already shows it)
    const auto followers = [this] {
        // A list that is still closed needs no refresh; it reads the current rows when it is
        // opened.
        if (tblMLedger2().active())
            tblMLedger2().refresh();
    };
    // The handler installed earlier runs first, and the second header view is refreshed only after
    // it has finished its work.
    h.afterPost = [followers, previous = h.afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        followers();
    };
    h.afterDelete = [followers, previous = h.afterDelete](db::Dataset &ds) {
        if (previous)
            previous(ds);
        followers();
    };
    // a line saved or deleted through the grid: the sums follow, as they do
    // after the module's own line writes
    db::Table &l = tblSLedger();
    // Each event keeps its own earlier handler, as the capture is made anew on every pass of the
    // loop. Passing false limits the work to the sums, because a line write does not change the
    // list of headers.
    for (auto *event : {&l.afterPost, &l.afterDelete})
        *event = [this, previous = *event](db::Dataset &ds) {
            if (previous)
                previous(ds);
            refreshAfterWrite(false);
        };
}

// Defines the fields that are not stored and the handlers that fill them row by row. A handler may
// only touch fields defined for its kind, so each condition used when adding a field has a
// matching one when it is filled.
void TdmSalesDocument::addCalculatedFields()
{
    const SalesDifferences &d = differences();
    const bool isS = d.letter == "S", isD = d.isDelivery;

    // the line's item, looked up by its link id
    db::Table &lines = tblSLedger();
    // One look-up: the field's name on the line, the tblStock column it shows, and its text
    // length.
    struct Look {
        const char *name;
        const char *result;
        int size;
    };
    std::vector<Look> looks{{"Description", "M_DESC", 60}, {"Color", "M_COLOR", 20},   {"Size", "M_SIZE", 20},
                            {"StockPack", "M_STOCKPACK", 10}, {"Alu", "M_ALU", 30},   {"OtherDesc", "M_ODESC", 60},
                            {"Barcode", "M_BARCODE", 30}};
    if (isD) {
        looks.push_back({"SN", "M_SN", 1});
        looks.push_back({"ShelfRack", "M_SHELF", 20});
    }
    for (const Look &l : looks)
        lines.addLookupField(l.name, QMetaType::QString, &tblStock(), "S_PLULINKID", "M_PLULINKID", l.result);
    if (isD) {
        // The key is store and item together, so a line shows the balance of its own store and not
        // that of another store holding the same item.
        for (const auto &[name, result] : {std::pair{"Balance", "S_BALANCE"}, {"TransitOutQty", "S_TRANSIT_OUT"}})
            lines.addLookupField(name, QMetaType::Double, &tblMovementVW(), "S_STORE;S_PLULINKID",
                                     "S_STORE;S_PLULINKID", result);
        lines.addCalculatedField("BALANCEWH", QMetaType::Double);
    }
    for (const char *name : {"NetUnitPrice", "ItemDisc", "Percentage", "Price_ExclGST", "Profit"})
        lines.addCalculatedField(name, QMetaType::Double);
    lines.onCalcFields = [this, previous = lines.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        const SalesDifferences &d = differences();
        SalesHeader header;
        db::Table &h = tblMLedger();
        // With no header open or in view, the tax settings stay at their defaults and the line is
        // still calculated. The figures assume that the row belongs to the header in view.
        if (h.active() && !h.isEmpty()) {
            header.inclGst = h["S_INCL_GST"].asTrimmed();
            header.gstNo = h["S_GST_NO"].asTrimmed();
        }
        SalesLine line;
        line.qty = ds["S_QTY"].asFloat();
        line.price = ds["S_PRICE"].asFloat();
        line.discount = ds["S_DISCOUNT"].asFloat();
        line.total = ds["S_TOTAL"].asFloat();
        line.costTotal = ds["S_COSTTOTAL"].asFloat();
        line.gstPcnO = ds["S_GST_PCN_O"].asFloat();
        const LineFigures f = LineCalc(d, header, line, Settings().showOtherCostReceive);
        ds["NetUnitPrice"].setValue(f.netUnitPrice);
        ds["ItemDisc"].setValue(f.itemDisc);
        // without the other-cost switch the column stays empty
        ds["Percentage"].setValue(Settings().showOtherCostReceive ? QVariant(f.percentage) : QVariant());
        ds["Price_ExclGST"].setValue(f.priceExclGst);
        ds["Profit"].setValue(f.profit);
        // Both operands are look-up fields that only a delivery's lines have. A balance of 12 with
        // 5 in TransitOutQty gives a BALANCEWH of 7.
        if (d.isDelivery)
            ds["BALANCEWH"].setValue(ds["Balance"].asFloat() - ds["TransitOutQty"].asFloat());
    };

    // the header: its source documents' look-ups and its figures
    db::Table &h = tblMLedger();
    // S_REFNO_CALL holds the reference number of the source document: a quotation here, a sales
    // order for a delivery below.
    if (isS)
        h.addLookupField("QuotationDate", QMetaType::QDateTime, &tblMQuotation(), "S_REFNO_CALL", "S_REFNO", "S_DATE");
    if (isD) {
        h.addLookupField("SalesOrderDate", QMetaType::QDateTime, &tblMSalesOrder(), "S_REFNO_CALL", "S_REFNO", "S_DATE");
        h.addLookupField("Deposit", QMetaType::Double, &tblMSalesOrder(), "S_REFNO_CALL", "S_REFNO", "S_DEPOSIT");
    }
    for (const char *name : {"S_GST_AMT_O", "S_GST_AMT_I", "S_GST_TAX_O", "S_GST_TAX_I", "Profit", "Percentage"})
        h.addCalculatedField(name, QMetaType::Double);
    if (isS || isD)
        h.addCalculatedField("NetBalance", QMetaType::Double);
    if (isD) {
        h.addCalculatedField("PackStatus", QMetaType::QString, 10);
        h.addCalculatedField("Status", QMetaType::QString, 10);
    }
    h.onCalcFields = [this, previous = h.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        const SalesDifferences &d = differences();
        // Adds the four group columns of one kind and side, for example S_GST_AMT_S_O,
        // S_GST_AMT_Z_O, S_GST_AMT_E_O and S_GST_AMT_O_O. Rounding is done once on the sum, so
        // 100.00, 20.00, 0 and 5.50 are first added to 125.50; rounding each part could let small
        // differences build up.
        const auto groupSum = [&](const QString &what, const QString &side) {
            double sum = 0;
            for (const char *group : {"S", "Z", "E", "O"})
                sum += ds["S_GST_" + what + "_" + group + "_" + side].asFloat();
            return RoundValue(AmtRoundDigits, RoundNearest, true, sum);
        };
        HeaderFigures f;
        f.netTotal = ds["S_NETTOTAL"].asFloat();
        f.totalDisc = ds["S_TOTALDISC"].asFloat();
        f.costNetTotal = ds["S_COSTNETTTL"].asFloat();
        f.gstAmtO = groupSum("AMT", "O");
        // A delivery takes the deposit of the sales order it refers to, through the look-up; the
        // other kinds use the header's own column.
        f.deposit = d.isDelivery ? ds["Deposit"].asFloat() : ds["S_DEPOSIT"].asFloat();
        ds["S_GST_AMT_O"].setValue(f.gstAmtO);
        ds["S_GST_AMT_I"].setValue(groupSum("AMT", "I"));
        ds["S_GST_TAX_O"].setValue(groupSum("TAX", "O"));
        ds["S_GST_TAX_I"].setValue(groupSum("TAX", "I"));
        ds["Profit"].setValue(HeaderProfit(d, f));
        ds["Percentage"].setValue(HeaderPercentage(f));
        // The field is defined only for letter S and for deliveries, so elsewhere the search
        // returns null and the step is skipped.
        if (db::Field *balance = ds.findField("NetBalance"))
            balance->setValue(NetBalance(f));
        if (d.isDelivery) {
            ds["PackStatus"].setValue(PackStatus(ds["S_SETTLE"].asString()));
            ds["Status"].setValue(StatusText(ds["S_STATUS"].asString()));
        }
    };
    // Changes only the text shown; the field keeps its number for calculations. It has to come
    // after NetBalance has been added above.
    if (isS)
        h.fieldByName("NetBalance").onGetText = [](const db::Field &f, bool) {
            return NetBalanceText(f.asFloat(), AMT_PICTURE);
        };

    // the item's earlier lines: their discount percentage
    db::Table &info = tblSLedgerInfo();
    info.addCalculatedField("Percentage", QMetaType::Double);
    // Only the percentage is wanted, so quantity, discount and total are filled in and the header
    // stays at its defaults. The switch is passed as true because this branch is reached only when
    // it is on.
    info.onCalcFields = [this](db::Dataset &ds) {
        SalesLine line;
        line.qty = ds["S_QTY"].asFloat();
        line.discount = ds["S_DISCOUNT"].asFloat();
        line.total = ds["S_TOTAL"].asFloat();
        ds["Percentage"].setValue(Settings().showOtherCostReceive
                                      ? QVariant(LineCalc(differences(), SalesHeader{}, line, true).percentage)
                                      : QVariant());
    };

    // the tax-code lists: the group's name
    for (db::Table *taxes : {&tblTaxI(), &tblTaxO()}) {
        // Both lists share one handler that needs nothing from the module, so it captures nothing.
        taxes->addCalculatedField("GroupDesc", QMetaType::QString, 20);
        taxes->onCalcFields = [](db::Dataset &ds) { ds["GroupDesc"].setValue(GroupDesc(ds["M_TAX_GROUP"].asString())); };
    }
}

void TdmSalesDocument::applyStoreLength()
{
    // store codes are as long as the installation's; set before the fields
    // are read, kept when they are opened again
    const int length = std::max(1, STORE_LEN);
    for (const auto &[dataset, field] : {std::pair<db::Dataset *, const char *>{&tblStore(), "M_CODE"},
                                         {&tblReference(), "S_STORE_FROM"},
                                         {&tblSLedger(), "S_STORE"},
                                         {&tblMLedger(), "S_STORE_FROM"}}) {
        db::Field *f = dataset->findField(field);
        // A closed dataset may not know its fields yet, so the field is defined in advance to
        // carry the size. An open dataset without the field is left as it is.
        if (!f && !dataset->active())
            f = &dataset->defineField(field);
        if (f)
            f->setSize(length);
    }
}

// Brings the dependent datasets up to date after a write. A saved header also renews the header
// lists, while the sums are renewed in either case.
void TdmSalesDocument::refreshAfterWrite(bool headerSaved)
{
    if (headerSaved) {
        if (tblMLedger2().active())
            tblMLedger2().refresh();
        // the headers' grid lists the saved header and stays on it
        if (tblMLedger().active() && tblMLedger().state() == db::Dataset::State::Browse)
            RefreshDatasets();
    }
    // Sums that are not open yet are passed over; a delivery opens its tax-group sums last of all.
    for (db::Query *sums : {&qrySumTotal(), &qrySumTotal_GST()})
        if (sums->active())
            sums->refresh();
}

// Opens the datasets in order of dependence: items, stores and balances come before the header and
// line tables that look them up or are shown beside them.
void TdmSalesDocument::openDatasets()
{
    const QString letter = kind().letter;
    const bool isQ = letter == "Q", isS = letter == "S", isD = differences().isDelivery;
    // Datasets already open are left alone. An unknown name is passed over without an error, so a
    // misspelt name here shows only as a dataset that stays closed.
    const auto open = [this](const QString &name) {
        if (db::Dataset *ds = FindDataset(name); ds && !ds->active())
            ds->open();
    };
    open("qryStockR");
    open("tblStock");
    if (isQ || isS)
        open("tblStockPrice");
    open("tblStore");
    // Puts the store table on the current store before tblCreditNote is opened, since that table
    // follows it.
    tblStore().locate("M_CODE", Store);
    if (isS)
        open("tblStore1");
    open("tblStoreKey");
    open("tblReference");
    if (isD)
        open("tblCreditNote");
    open("tblMLedger2");
    // the headers of the Hold folder and their lines (a delivery's lines
    // look up the store balance)
    if (isD)
        open("tblMovementVW");
    SelectFolder(documents::Folder::Hold);
    // FindDataset gives no tblMovement for letter Q, so only the other two kinds open it.
    if (isS || isD)
        open("tblMovement");
    open("qrySumTotal");
    if (!isD) {
        open("tblTaxI");
        open("tblTaxO");
        open("qrySumTotal_GST");
    }
    // the search list's price column is a look-up: its price rows first
    for (const char *name : {"tblCustomer", "tblUser", "tblTerms", "tblStockPriceR", "tblStockR"})
        open(name);
    if (isS) {
        open("tblMQuotation");
        open("tblSQuotation");
    }
    if (isD) {
        open("tblMSalesOrder");
        open("tblStockPrice");
        open("tblSSalesOrder");
    }
    if (isS || isD)
        open("tblPdaBarcode");
    // The same three datasets that the other kinds open earlier, right after qrySumTotal.
    if (isD) {
        open("tblTaxI");
        open("tblTaxO");
        open("qrySumTotal_GST");
    }
}

// Searches the datasets added here first, then the fixed names, so an added dataset would hide a
// fixed one of the same name. Names are case-sensitive. The module keeps ownership of the result,
// and an unknown name gives null.
db::Dataset *TdmSalesDocument::FindDataset(const QString &name)
{
    if (const auto it = m_datasets.find(name); it != m_datasets.end())
        return it->second.get();
    if (name == "tblMLedger")
        return &tblMLedger();
    if (name == "tblSLedger")
        return &tblSLedger();
    // For letter Q the name is treated as unknown and the accessor is not called at all.
    if (name == "tblMovement")
        return differences().letter == "Q" ? nullptr : &tblMovement();
    if (name == "tblReference")
        return &tblReference();
    if (name == "tblStore")
        return &tblStore();
    if (name == "tblStock")
        return &tblStock();
    if (name == "qrySumTotal")
        return &qrySumTotal();
    if (name == "qryStockR")
        return &qryStockR();
    return nullptr;
}

// Has to agree with FindDataset: a fixed name added there belongs in this list too, under the same
// condition.
QStringList TdmSalesDocument::DatasetNames() const
{
    QStringList names{"tblMLedger", "tblSLedger", "tblReference", "tblStore", "tblStock", "qrySumTotal", "qryStockR"};
    if (differences().letter != "Q")
        names << "tblMovement";
    for (const auto &entry : m_datasets)
        names << entry.first;
    return names;
}

// The cast of a null pointer is null again, so a missing dataset and one of the wrong type end in
// the same exception: asking for qrySumTotal here throws, as it is a query. Callers may therefore
// use the reference without a check.
db::Table &TdmSalesDocument::table(const QString &name)
{
    if (auto *t = dynamic_cast<db::Table *>(FindDataset(name)))
        return *t;
    throw std::logic_error(("no table " + name + " in the module of " + kind().letter).toStdString());
}

// The counterpart for queries; a name that belongs to a table throws here.
db::Query &TdmSalesDocument::query(const QString &name)
{
    if (auto *q = dynamic_cast<db::Query *>(FindDataset(name)))
        return *q;
    throw std::logic_error(("no query " + name + " in the module of " + kind().letter).toStdString());
}

// Narrows the read-only list of sales orders to one store. The new text replaces the whole filter,
// so the document and status conditions set at creation are repeated; leaving them out would let
// other documents in. tblMSalesOrder2 is created only for deliveries, so the call belongs to that
// kind.
void TdmSalesDocument::FilterSalesOrders(const QString &store)
{
    db::Table &orders = tblMSalesOrder2();
    // Blanks around the code are removed before quoting, so " A1 " is compared as A1.
    orders.setFilter("S_DOCUMENT = 'S' and S_STATUS = 'P' and S_STORE_FROM = " + db::quoted(store.trimmed()));
    orders.setFiltered(true);
}

} // namespace sales
