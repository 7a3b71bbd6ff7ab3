/*
 * Hangs the item's save and delete rules on the handlers of the item table and its supplier links.
 * A post runs through the checks, the preparation of the row and one transaction that stores the
 * row with its balance, log, supplier and barcode rows; messages and refreshes wait until that has
 * been committed. A delete asks first, then locks the rows, tests them again and removes the item
 * from its dependent tables. Refusals leave by throwing db::Abort. Values kept from one item to
 * the next are file-wide, so they outlive a single ItemRules object.
 */
#include "items/ItemRules.h"
#include "platform/numbers/Numbers.h"

#include "items/ItemEntry.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/SaveChanges.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"
#include "stock/StockLog.h"

#include <cmath>

// Set after every item save made through the dataset, edits included. SupplierLinkPosted compares
// it with the current item to decide whether that item's suppliers are to be remembered.
QString LastSavedItemId;
// Taken from a newly inserted item once its save is committed, and offered by NewItem to the next
// one when SAVE_LINKAGE_FOR_NEXT_NEW_ITEM is on.
QString NextItemBrand, NextItemCategory, NextItemGroup, NextItemDepartment, NextItemStockPack;
// Filled from the stored links when a supplier link is posted, and written out by
// insertRememberedSuppliers.
QStringList NextItemSuppliers;

void ForgetRememberedItemValues()
{
    LastSavedItemId.clear();
    for (QString *s : {&NextItemBrand, &NextItemCategory, &NextItemGroup, &NextItemDepartment, &NextItemStockPack})
        s->clear();
    NextItemSuppliers.clear();
}

namespace {

// Shared by the check before the save and by the table's key violation, so that both ways of
// meeting a duplicate read the same.
const QString SkuCodeFoundMessage = QStringLiteral("Sku Code Found !\r\nCode already exist.");
// Written with the old cost as its source; the text with the star tells a change of the local cost
// from one of the unit cost.
const QString UnitCostSource = QStringLiteral("Stock Maintenance");
const QString LocalCostSource = QStringLiteral("Stock Maintenance(*)");

QString userCode()
{
    return CurrentSession().UserCode();
}

// Five places of a percentage x 100, rounded to two decimals of the percentage.
QString percentPlaces(const QString &percent)
{
    const double rounded = RoundValue(-2, RoundNearest, true, numbers::read(percent, nullptr, numbers::Allowed{-1, 0, 999.99}));
    // Rounding is needed because 0.29 * 100 comes out just below 29 in binary and would be cut to
    // 28. "12.5" gives 1250 and so "01250"; 999.99 is the largest value that fits the five places.
    const qint64 hundredths = qRound64(rounded * 100.0);
    return PadL(QString::number(hundredths), 5, QLatin1Char('0'));
}

// Both refusal texts are used twice in a delete: on the row as shown, and again on the stored row
// once it is locked.
const QString ActiveItemDeleteText = QStringLiteral("Sku Active !\r\nOnly non active item allow to delete.");
const QString StockedItemDeleteText =
    QStringLiteral("Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to delete.");

bool ticked(const db::Dataset &item, const char *field)
{
    return item.fieldByName(field).asString() == "T";
}

qint64 tenThousandths(double cost)
{
    // Costs are compared as whole ten-thousandths, so 12.5 becomes 125000 and noise in the last
    // binary places does not look like a changed cost.
    return qRound64(cost * 10000.0);
}

qint64 tenThousandths(const db::Field &cost)
{
    // An empty cost counts as 0, so filling an empty cost with 0 is no change for the cost log.
    return cost.isNull() ? 0 : tenThousandths(cost.asFloat());
}

} // namespace

// Builds the 20-character status by position: 0 and 1 from the old status, 2 the commission kind,
// 7 the exemption, 8 and 9 the senior and PWD discount flags, 10 to 14 and 15 to 19 their
// percentages, the rest zeros. Old status "10", commission kind 2, BIR on with senior exemption
// and a senior discount of 20 give "10200002100200000000".
QString ItemStatusText(const QString &oldStatus, const ItemEntryState &entry, bool bir)
{
    // The added zeros make up for an old status that is empty or too short: "1" is carried on as
    // "10".
    QString text = (oldStatus.left(2) + "00").left(2) + QString::number(entry.commissionKind);
    text = text.leftJustified(20, QLatin1Char('0'));
    // The order of the tests decides: exempting all wins over the rest, and both groups together
    // must be tested before either one alone, or code 4 could not be reached.
    QChar exemption = '0';
    if (bir && entry.exemptAll)
        exemption = '1';
    else if (bir && entry.exemptSenior && entry.exemptPwd)
        exemption = '4';
    else if (bir && entry.exemptSenior)
        exemption = '2';
    else if (bir && entry.exemptPwd)
        exemption = '3';
    text[7] = exemption;
    const bool senior = bir && entry.seniorDiscount;
    text[8] = senior ? '1' : '0';
    // A discount that is off stores zeros, so a percentage still standing in the window is not
    // kept.
    text.replace(10, 5, senior ? percentPlaces(entry.seniorPercent) : QStringLiteral("00000"));
    text[9] = entry.pwdDiscount ? '1' : '0';
    text.replace(15, 5, entry.pwdDiscount ? percentPlaces(entry.pwdPercent) : QStringLiteral("00000"));
    return text.left(20);
}

QString FourTaxMessage(bool tax1, bool tax2, bool tax3, bool tax4)
{
    // each rule that matches replaces the message of the one before
    QString message;
    if (tax2 && tax3)
        message = "Invalid Canadian Tax : TAX 2,Tax 3";
    if (tax2 && tax4)
        message = "Invalid Canadian Tax : TAX 2,Tax 4";
    if (tax3 && tax4)
        message = "Invalid Canadian Tax : TAX 3,Tax 4";
    // Ticks on 2, 3 and 4 also match the three pair rules above, so this test has to come after
    // them to name all three.
    if (tax2 && tax3 && tax4)
        message = "Invalid Canadian Tax : Tax 2,TAX 3,Tax 4";
    // With all four ticked this last message is the one that stays. Tax 1 together with just one
    // other tax matches no rule and passes.
    if (tax1 && tax2 && tax3)
        message = "Invalid Canadian Tax : Tax 1,TAX 2,Tax 3";
    return message;
}

ItemRules::ItemRules(TdmStock &dm) : m_dm(dm), m_switches(dm.switches())
{
    // a code another user saves at the same moment passes the checks above
    // the save and meets the table's key: the same words as the checks
    db::setKeyViolationText("MAS_STOCK", SkuCodeFoundMessage);
    db::setKeyViolationText("MAS_STOCK_BARCODE", BarcodeFoundMessage);
    db::setKeyViolationText("MAS_STOCK_ALU", BarcodeFoundMessage);
}

ItemEntryState ItemRules::entry() const
{
    // Without a window to supply its state, the rules work on a default-constructed one.
    return entryState ? entryState() : ItemEntryState{};
}

void ItemRules::log(const QString &logCaption, const QString &action, const QString &text) const
{
    TryWriteActivityLog("#3  ", userCode(), logCaption, action, AppPath, text);
}

// This does not return: the message comes first, then the window is pointed to the control, then
// Abort ends the post or delete. The callers rely on that and have no return after a refusal.
void ItemRules::refuse(const QString &message, const QString &control, bool okButton)
{
    ui::Dialogs::instance().message(message, ui::MsgType::Error, okButton ? ui::Ok : ui::Cancel);
    if (showRefusal)
        showRefusal(control);
    throw db::Abort{};
}

// ---- attaching ---------------------------------------------------------------------

void ItemRules::Attach()
{
    // Handlers already on the table are kept where they are captured here, for new records, for
    // deletes and for the unit cost, and called from the new ones. The others are replaced. A
    // second call on the same table would wrap the captured ones again.
    db::Table &stock = *m_dm.tblStock;
    const auto defaults = stock.onNewRecord;
    // The table's own defaults are filled first, so that NewItem can overwrite them.
    stock.onNewRecord = [this, defaults](db::Dataset &d) {
        if (defaults)
            defaults(d);
        NewItem(d);
    };
    stock.afterEdit = [this](db::Dataset &d) { EditStarted(d); };
    stock.beforePost = [this](db::Dataset &d) { BeforePost(d); };
    stock.afterPost = [this](db::Dataset &d) { AfterPost(d); };
    // The guard found on the table runs before BeforeDelete, so when it throws, nothing has been
    // asked or removed.
    const auto readOnlyGuard = stock.beforeDelete;
    stock.beforeDelete = [this, readOnlyGuard](db::Dataset &d) {
        if (readOnlyGuard)
            readOnlyGuard(d);
        BeforeDelete(d);
    };
    stock.afterDelete = [this](db::Dataset &d) { AfterDelete(d); };
    // the price rows' cost cascade hangs on the same field: run it after this rule
    db::Field &unitCost = stock.fieldByName("M_UNITCOST");
    unitCost.onChange = [previous = std::move(unitCost.onChange)](db::Field &f) {
        // An empty or zero order cost follows the unit cost: typing 12.50 fills in 12.50, and a
        // later change to 13 leaves the order cost alone. It is read through the field's own
        // dataset, so it acts on the row being changed.
        db::Field &order = f.dataset().fieldByName("M_ORDERCOST");
        if (order.isNull() || order.asFloat() == 0)
            order.setValue(f.asVariant());
        if (previous)
            previous(f);
    };

    // typed numbers are kept as rounded as they are shown
    for (const char *cost : {"M_UNITCOST", "M_ORDERCOST", "M_LOCALCOST"})
        SetRoundedField(stock.fieldByName(cost), CosRoundDigits, COS_PICTURE, CosFormat, false);
    for (const char *qty : {"M_RECVUNIT", "M_SALEUNIT", "M_ORDQTY", "M_MINLEVEL", "M_NORMLEVEL", "M_MAXLEVEL"})
        SetRoundedField(stock.fieldByName(qty), QtyRoundDigits, QTY_PICTURE, QtyFormat, false);
    for (const char *rate : {"M_COMMISSION", "M_CONS_RATE"})
        SetRateField(stock.fieldByName(rate));

    db::Table &links = *m_dm.tblStockSupp;
    for (const char *cost : {"M_ORDERCOST", "M_ORDERCOST2", "M_SPCORDERCOST"})
        SetRoundedField(links.fieldByName(cost), CosRoundDigits, COS_PICTURE, CosFormat, false);
    links.fieldByName("M_SUPPLIER").onValidate = [this](db::Field &f) { SupplierTyped(f.dataset()); };
    // Validation has already turned down an unknown supplier code. An empty code passes there on
    // purpose, because it is dealt with here.
    links.fieldByName("M_SUPPLIER").onChange = [this](db::Field &f) {
        db::Dataset &link = f.dataset();
        if (f.asTrimmed().isEmpty()) {
            // an emptied code takes the row away without a word
            link.cancel();
            // The row that was being edited has been cancelled, so Abort keeps the rest of the
            // field change from working on it.
            throw db::Abort{};
        }
        // Choosing the supplier is what ties the new link to the current item: its key, code and
        // grid position are copied from the item row.
        for (const char *field : {"M_PLUCODE", "M_LINKCODE", "M_PLULINKID", "M_CS_ROW", "M_CS_COL"})
            link.fieldByName(field).setValue(m_dm.tblStock->fieldByName(field).asVariant());
    };
    links.fieldByName("M_CURRENCY").onValidate = [this](db::Field &f) { CurrencyTyped(f.dataset()); };
    links.afterPost = [this](db::Dataset &d) { SupplierLinkPosted(d); };
    // A duplicate link shows up as a key violation while posting, which SupplierLinkPostError
    // turns into a message.
    links.onPostError = [this](db::Dataset &d, const db::DbError &e) { return SupplierLinkPostError(d, e); };
    const auto linkGuard = links.beforeDelete;
    links.beforeDelete = [this, linkGuard](db::Dataset &d) {
        if (linkGuard)
            linkGuard(d);
        SupplierLinkDeleting(d);
    };
    links.afterDelete = [this](db::Dataset &d) { SupplierLinkDeleted(d); };
}

// ---- a new item, an edit ---------------------------------------------------------------

void ItemRules::NewItem(db::Dataset &item)
{
    const ItemSwitches &s = m_switches;
    const ItemEntryState e = entry();
    // A new item starts from cost 0, so a first unit cost of 5 is logged as a change from 0 when
    // STOCK_LOG is on.
    m_dm.EditStartUnitCost = 0;
    m_dm.EditStartLocalCost = 0;
    for (const char *field : {"M_PLULINKID", "M_REMARK", "M_SHELF"})
        item[field].setValue(QString(""));
    const bool remembered = s.SAVE_LINKAGE_FOR_NEXT_NEW_ITEM == "T";
    // The order of choice is the value the window keeps, then the one remembered from the last new
    // item, then the configured default. An empty remembered value falls back to the default.
    const auto linkage = [&](const char *field, const QString &kept, const QString &def, const QString &next) {
        if (!kept.isEmpty())
            item[field].setValue(kept);
        else if (!remembered || next.isEmpty())   // nothing remembered yet: the default
            item[field].setValue(def);
        else
            item[field].setValue(next);
    };
    linkage("M_BRAND", e.keepBrand, s.DEFAULT_BRAND, NextItemBrand);
    linkage("M_CATEGORY", e.keepCategory, s.DEFAULT_CATEGORY, NextItemCategory);
    linkage("M_GROUP", e.keepGroup, s.DEFAULT_GROUP, NextItemGroup);
    linkage("M_DEPARTMENT", e.keepDepartment, s.DEFAULT_DEPARTMENT, NextItemDepartment);
    // The type code is the first two characters of the kept text.
    if (!e.keepType.isEmpty())
        item["M_TYPE"].setValue(e.keepType.left(2));
    item["M_STOCKPACK"].setValue(remembered && !NextItemStockPack.isEmpty() ? NextItemStockPack : s.DEFAULT_UOM);
    // Serial tracking is switched on for a new item only when the window shows it and the
    // SN_TRACKING switch is T as well.
    item["M_SN"].setValue(e.serialShown && s.SN_TRACKING == "T" ? "T" : "F");
    const bool taxes[] = {s.DEFAULT_TAX1, s.DEFAULT_TAX2, s.DEFAULT_TAX3, s.DEFAULT_TAX4};
    const char *fields[] = {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"};
    for (int i = 0; i < 4; ++i)
        item[fields[i]].setValue(taxes[i] ? "T" : "F");
}

// Keeps the costs as they are when the edit begins, in ten-thousandths: 12.3456 is held as 123456.
// CostLogOf compares the saved costs with these, so they must be taken before the user types.
void ItemRules::EditStarted(db::Dataset &item)
{
    m_dm.EditStartUnitCost = double(tenThousandths(item["M_UNITCOST"]));
    m_dm.EditStartLocalCost = double(tenThousandths(item["M_LOCALCOST"]));
}

// ---- saving ------------------------------------------------------------------------------

void ItemRules::checkNewItem(db::Dataset &item)
{
    // These checks need the item's final key, so the key is put together here, once for the life
    // of the item: code "1001" with link code "0" gives "1001-0".
    item["M_CREATE"].setValue(Now());
    const QString code = item["M_PLUCODE"].asString();
    const QString key = code + "-" + item["M_LINKCODE"].asString();
    item["M_PLULINKID"].setValue(key);
    // The codes are cleared before the refusal, so the user has to enter them anew instead of
    // posting the same duplicate again.
    if (db::exists(m_dm.CoStockDB, "Select M_PluLinkId From Mas_Stock Where M_PluLinkID = ?", {key})) {
        for (const char *field : {"M_PLUCODE", "M_ALU", "M_LINKCODE", "M_BARCODE"})
            item[field].clear();
        refuse(SkuCodeFoundMessage, "DBEdit1");
    }
    if (code.trimmed().isEmpty())
        refuse("Sku Code Empty !\r\nPlease key in the sku code.", "DBEdit1");
    // The item's code may not equal an extra barcode either, whichever item that barcode belongs
    // to.
    if (db::exists(m_dm.CoStockDB, "Select M_BARCODE From Mas_Stock_BARCODE Where M_BARCODE = ?", {code}))
        refuse("Sku Code equal Multiple Barcode Found !\r\nCode already exist.", "DBEdit7");
}

// Runs for new and edited items and stops at the first rule broken. For a new item checkNewItem
// must have run before, because the duplicate searches leave out the item's own key.
void ItemRules::checkItem(db::Dataset &item)
{
    const ItemEntryState e = entry();
    if (m_dm.BirEnabled) {
        const auto percent = [this](bool on, const QString &text, const QString &message) {
            // A blank percentage is let through even when its discount is on; text that is there
            // must be an accepted number.
            if (on && !text.trimmed().isEmpty() && !numbers::accepted(text, numbers::Allowed{2, 0, 100}))
                refuse(message);
        };
        percent(e.seniorDiscount, e.seniorPercent, "Invalid percentage value for Senior Citizen");
        percent(e.pwdDiscount, e.pwdPercent, "Invalid percentage value for PWD");
    }
    // The tax combinations are tested only while the window shows the four boxes.
    if (e.fourTaxShown) {
        const QString taxMessage = FourTaxMessage(ticked(item, "M_TAX1"), ticked(item, "M_TAX2"),
                                                  ticked(item, "M_TAX3"), ticked(item, "M_TAX4"));
        if (!taxMessage.isEmpty())
            refuse("Error Tax System\n\r\n\r" + taxMessage, QString(), true);
    }

    const ItemSwitches &s = m_switches;
    // The order brand, category, group, department is also the numbering of UserLinkType, which
    // picks its entry below as type minus one. Reordering the rows would check the wrong field.
    const struct {
        bool different;
        const char *field;
        QString def;
        const char *word;
    } linkages[] = {{s.DEFAULT_BRAND_DIFFERENT, "M_BRAND", s.DEFAULT_BRAND, "Brand"},
                    {s.DEFAULT_CATEGORY_DIFFERENT, "M_CATEGORY", s.DEFAULT_CATEGORY, "Category"},
                    {s.DEFAULT_GROUP_DIFFERENT, "M_GROUP", s.DEFAULT_GROUP, "Group"},
                    {s.DEFAULT_DEPARTMENT_DIFFERENT, "M_DEPARTMENT", s.DEFAULT_DEPARTMENT, "Department"}};
    QString undefined;
    // The loop gathers the linkages still at their default, so that one message names them
    // together.
    for (const auto &l : linkages)
        if (l.different && item[l.field].asString() == l.def)
            undefined += QString(l.word) + " : No Define !\r\n";
    if (!undefined.isEmpty())
        refuse("Linkage Not Defined !\r\nPlease define linkage properly.\r\n\r\n" + undefined, QString(), true);

    // A user restricted to one kind of linkage may save an item only under a code listed for him:
    // type 2, for example, looks up the item's category. Other values of UserLinkType mean no
    // restriction.
    if (UserLinkType >= 1 && UserLinkType <= 4) {
        const int i = UserLinkType - 1;
        if (!db::exists(m_dm.CoStockDB, "Select * From Mas_User_Link Where M_Link = ? and M_User = ? and M_Code = ?",
                        {UserLinkType, userCode(), item[linkages[i].field].asString()}))
            refuse("Wrong Linkage Defined !\r\nPlease define linkage properly.\r\n\r\n" + QString(linkages[i].word) +
                       " : Wrong Define !\r\n",
                   QString(), true);
    }

    const QVariant key = item["M_PLULINKID"].asVariant();
    const QVariant barcode = item["M_BARCODE"].asVariant();
    // The barcode is searched among the main barcodes and then among the extra ones. Leaving out
    // the own key matters in the second search, because addExtraBarcode may have stored this very
    // barcode for the item at an earlier save.
    if (db::exists(m_dm.CoStockDB, "Select M_Barcode From Mas_Stock Where M_Barcode = ? and M_PluLinkID <> ?",
                   {barcode, key}))
        refuse("Barcode Found !\r\nCode already exist.", "DBEdit3");
    if (db::exists(m_dm.CoStockDB,
                   "Select M_Barcode From Mas_Stock_Barcode Where M_Barcode = ? and M_PluLinkID <> ?", {barcode, key}))
        refuse("M/Barcode Found !\r\nCode already exist.\n\rtblStockBefore.Post\n\r\n\r" + barcode.toString(),
               "DBEdit3");
    // compared as stored: an emptied ALU clashes with every other empty one
    QString alu = QStringLiteral("");
    alu += item["M_ALU"].asString();
    if (db::exists(m_dm.CoStockDB, "Select M_ALU From Mas_Stock Where M_Alu = ? and M_PluLinkID <> ?", {alu, key}))
        refuse("Alu Found !\r\nCode already exist.", "DBEdit7");
    if (item["M_TYPE"].asTrimmed().isEmpty())
        refuse("Type Is Nil !\r\nPlease choice one of the selection.", "type");
}

void ItemRules::prepareRow(db::Dataset &item, bool inserting)
{
    Q_UNUSED(inserting);
    // The grid position follows from the type: an ordinary item gets 0 and 0, a CS item without
    // remark is a parent and gets -1 and -1, and a CS item with a remark is a child and keeps its
    // place.
    const QString type = item["M_TYPE"].asString();
    if (type != "CS") {
        item["M_CS_ROW"].setValue(0);
        item["M_CS_COL"].setValue(0);
    } else if (item["M_REMARK"].asString().isEmpty()) {
        item["M_CS_ROW"].setValue(-1);
        item["M_CS_COL"].setValue(-1);
    }

    // The old cost goes into the row itself before it is stored. The log lines are held in
    // m_costLines, because they belong to the history database and are written inside the save's
    // transaction.
    const CostLog cost = CostLogOf(m_dm.EditStartUnitCost, item["M_UNITCOST"].asFloat(), m_dm.EditStartLocalCost,
                                   item["M_LOCALCOST"].asFloat());
    for (const auto &[field, value] : cost.fields)
        item[field].setValue(value);
    m_costLines = cost.lines;

    const ItemEntryState e = entry();
    const QString attribute = item["M_COLOR"].asTrimmed();
    // With AUTO_COPY_SHELF_DIGIT at 3, the attribute "A12-RED" gives the shelf "A12". An empty
    // attribute leaves the shelf as it was.
    if (e.copyToShelf && !attribute.isEmpty())
        item["M_SHELF"].setValue(attribute.left(m_switches.AUTO_COPY_SHELF_DIGIT));
    item["M_USER_CHANGE"].setValue(userCode());
    item["M_DATE_CHANGE"].setValue(QDateTime(Now().date(), QTime(0, 0)));
    // The status is rebuilt from its own old text, whose first two characters have to survive the
    // save.
    item["M_STATUS"].setValue(ItemStatusText(item["M_STATUS"].asString(), e, m_dm.BirEnabled));
}

// Compares the costs at the start of the edit, in ten-thousandths, with the costs now. A start of
// 125000 and a cost of 12.75, which is 127500, gives an entry with the old cost 12.5.
ItemRules::CostLog ItemRules::CostLogOf(double startUnitCost, double unitCost, double startLocalCost,
                                       double localCost) const
{
    CostLog log;
    const auto costLog = [&](double start, double cost, const QString &source) {
        const QDateTime now = Now();
        // The fields are replaced while the lines are added to. When both costs changed, the row
        // therefore names the local cost's change, which comes second, and the log gets both
        // lines.
        log.fields = {{"M_USER", userCode()},
                      {"M_UPDATE_COST", now},
                      {"M_UNITCOST_OLD", start / 10000.0},
                      {"M_UNITCOST_FROM", source}};
        log.lines << stocklog::CostLogLine(now, userCode(), start / 10000.0, cost, source);
    };
    // The unit cost is logged only with STOCK_LOG on; a changed local cost is logged whatever that
    // switch says.
    if (m_switches.STOCK_LOG == "T" && qint64(startUnitCost) != tenThousandths(unitCost))
        costLog(startUnitCost, unitCost, UnitCostSource);
    if (qint64(startLocalCost) != tenThousandths(localCost))
        costLog(startLocalCost, localCost, LocalCostSource);
    return log;
}

// The order matters: the checks may refuse while nothing is written, prepareRow then completes the
// fields, and storeItem writes them. Fields set after storeItem would miss the stored row.
void ItemRules::BeforePost(db::Dataset &item)
{
    const bool inserting = item.state() == db::Dataset::State::Insert;
    if (!m_skipChecks) {
        if (inserting)
            checkNewItem(item);
        checkItem(item);
    }
    prepareRow(item, inserting);
    storeItem(item, inserting);
}

// Posts the row without checkNewItem and checkItem, while the row is still prepared and stored in
// full. The flag is reset on failure too, or the next ordinary save would go through unchecked.
void ItemRules::SaveWithoutChecks(db::Dataset &item)
{
    m_skipChecks = true;
    try {
        item.post();
    } catch (...) {
        m_skipChecks = false;
        throw;
    }
    m_skipChecks = false;
}

void ItemRules::storeItem(db::Dataset &item, bool inserting)
{
    // What the user typed, to put back when the save fails after the row was written.
    QVariantList typed;
    // The values are copied before the server's time stamp is set and before the inner post, since
    // neither is to be undone by hand later.
    for (int i = 0; i < item.fieldCount(); ++i)
        typed << item.field(i).asVariant();
    const QString key = item["M_PLULINKID"].asString();
    // Leftovers of an earlier save must not cause a message or a refresh for this one.
    m_afterSaveMessage.clear();
    m_touched.clear();
    bool written = false;
    try {
        // One transaction covers the item, stock and history databases, so the row, its balance
        // and its cost log are kept or dropped together.
        db::Transaction transaction({m_dm.CoStockDB, m_dm.CoStockStkDB, m_dm.CoStockHisDB});
        // the change stamps are the server's time
        const QDateTime serverNow =
            db::scalar(m_dm.CoStockDB, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").toDateTime();
        item["M_UPDATE"].setValue(serverNow);
        {
            // the row itself, inside this transaction (the outer post finds it stored)
            db::DisableHandlers rowOnly(item, db::PostHandlers);
            // With the post handlers off, this post does not come back into BeforePost, which is
            // still running.
            item.post();
        }
        // From here on the dataset regards the row as stored. A failure before this point leaves
        // it in its insert or edit state, with nothing to restore.
        written = true;
        writeItemSatellites(writtenOf(item), m_costLines, inserting, serverNow);
        afterStoreWrites(item, inserting);
        transaction.commit();
    } catch (...) {
        if (written) {
            // the transaction is gone: the item goes back to insert or edit with what was typed
            try {
                // The handlers are off while the row is rebuilt; otherwise append would fill in
                // NewItem's defaults and edit would take new starting costs through EditStarted.
                db::DisableHandlers quiet(item);
                // The refresh reads what the database holds after the failure. A new item is then
                // appended again, an edited one is found by its key.
                item.refresh();
                if (inserting) {
                    item.append();
                } else {
                    item.locate("M_PLULINKID", key);
                    item.edit();
                }
                // Fields that hold no stored data or may not be written are passed over. An error
                // during this restoring is swallowed, so that the error that made the save fail is
                // the one reported.
                for (int i = 0; i < item.fieldCount(); ++i)
                    if (item.field(i).isData() && !item.field(i).readOnly())
                        item.field(i).setValue(typed.value(i));
            } catch (...) {
            }
        }
        throw;
    }
    // Reached only after the commit, so a failed save is not remembered for the next item.
    rememberSaved(item, inserting);
    // the satellites written beside the row are shown as they are now
    if (!m_costLines.isEmpty())
        m_touched << m_dm.tblStockLog;
    if (inserting)
        m_touched << m_dm.tblSOH << m_dm.tblMovement;
    // A detail list that is being edited is left alone, because a refresh would disturb the row
    // being typed.
    for (db::Table *detail : std::as_const(m_touched))
        if (detail->active() && !detail->inEditMode())
            detail->refresh();
    m_touched.clear();
}

// Copies the values the satellites need out of the dataset, so that writeItemSatellites also works
// for a row that was written without one.
ItemRules::WrittenItem ItemRules::writtenOf(const db::Dataset &item)
{
    return {item["M_PLULINKID"].asString(), item["M_PLUCODE"].asString(), item["M_LINKCODE"].asString(),
            item["M_TYPE"].asString(),      item["M_REMARK"].asString(),  item["M_BARCODE"].asString(),
            item["M_UNITCOST"].asFloat()};
}

QString ItemRules::WriteAfterSave(const WrittenItem &item, const QStringList &costLines, bool inserting,
                                  const QDateTime &now)
{
    // For a caller that has written the item row itself. No transaction is opened here, so the
    // caller must hold one around the row and this call if they are to stand or fall together. The
    // message is returned instead of being left for AfterPost.
    m_afterSaveMessage.clear();
    writeItemSatellites(item, costLines, inserting, now);
    const QString message = m_afterSaveMessage;
    m_afterSaveMessage.clear();
    return message;
}

// What every save of an item row does beside the row, whoever wrote it.
void ItemRules::writeItemSatellites(const WrittenItem &item, const QStringList &costLines, bool inserting,
                                    const QDateTime &now)
{
    // A new item gets its balance row in the default store together with the item row.
    if (inserting)
        stock::AddBalanceRow(m_dm.CoStockStkDB, {DEFAULT_STORE, item.pluCode, item.linkCode, item.key}, now);
    for (const QString &line : costLines)
        stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, item.key, stocklog::Memo::Cost, line);
    // Every save mirrors the item's latest cost into every store's average
    // cost: the unit cost as the row holds it, read and held in the save's
    // own transaction, never the window's copy (only what was read when the
    // edit began), so a save of another field by a window that read the item
    // before passes on the newer cost, not its own.
    if (COST_METHOD != "AVERAGE" && m_switches.UPDATE_AVERAGE_COST == "T") {
        // WITH LOCK keeps the row from being changed by others until the transaction ends, so the
        // cost read cannot be outdated before it is mirrored. If it comes back null, the cost
        // passed in is used.
        const QVariant stored = db::scalar(
            m_dm.CoStockDB, "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ? WITH LOCK", {item.key});
        stock::SetAverageCostOfItem(m_dm.CoStockStkDB, item.key, stored.isNull() ? item.unitCost : stored.toDouble());
    }

    // supplier links take the attribute-and-size position; children keep theirs
    const bool parent = item.type == "CS" && item.remark.isEmpty();
    const int position = parent ? -1 : 0;
    // IS DISTINCT FROM compares null like a value, so links without a position are put right too.
    // Rows that already agree are not touched, and a count above zero therefore tells that the
    // list on screen is out of date.
    if ((item.type != "CS" || parent) &&
        db::exec(m_dm.CoStockDB,
                 "UPDATE MAS_STOCK_SUPP SET M_CS_ROW = ?, M_CS_COL = ? WHERE M_PLULINKID = ? "
                 "AND (M_CS_ROW IS DISTINCT FROM ? OR M_CS_COL IS DISTINCT FROM ?)",
                 {position, position, item.key, position, position}) > 0)
        m_touched << m_dm.tblStockSupp;
    if (m_switches.AUTO_ADD_MULTIPLE_BARCODE == "T")
        addExtraBarcode(item);
}

// The item window's own additions to a new item's save.
void ItemRules::afterStoreWrites(db::Dataset &item, bool inserting)
{
    Q_UNUSED(inserting);
    const QString key = item["M_PLULINKID"].asString();
    // These additions apply only while the window named "Stock" is the active one; saves from
    // elsewhere skip them.
    if (ActiveItemWindow == "Stock") {
        // Remembered suppliers are added only to an item without links, so existing links and
        // their costs stay untouched. The emptiness test must stand before first(), which needs an
        // element.
        if (m_switches.SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM == "T" && !NextItemSuppliers.isEmpty() &&
            !NextItemSuppliers.first().isEmpty() &&
            !db::exists(m_dm.CoStockDB, "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ?", {key})) {
            insertRememberedSuppliers(item);
            m_touched << m_dm.tblStockSupp;
        }
        // Price levels follow the same pattern: the right must not be denied, and an item that
        // already has a price row is left alone.
        if (AUTO_ADD_DEFINED_PRICE_LEVEL == "T" && !priceRightDenied && !autoPriceLevels.isEmpty() &&
            !autoPriceLevels.first().isEmpty() &&
            !db::exists(m_dm.CoStockDB, "SELECT 1 FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?", {key})) {
            QStringList levels;
            for (const QString &level : std::as_const(autoPriceLevels))
                if (!level.trimmed().isEmpty())
                    levels << level;
            // The rows are written by a callback. Without one, no level is added and the price
            // list needs no refresh.
            if (addAutoPriceLevels) {
                addAutoPriceLevels(item, levels);
                m_touched << m_dm.tblStockPrice;
            }
        }
    }
}

void ItemRules::insertRememberedSuppliers(const db::Dataset &item)
{
    const QDateTime y1980(QDate(1980, 1, 1), QTime(0, 0));
    // Each link starts with zero costs; both ends of the special cost period are 1 January 1980,
    // and the second cost's date is 1 January 2050. The grid position is the one prepareRow gave
    // the item.
    for (const QString &supplier : std::as_const(NextItemSuppliers))
        db::exec(m_dm.CoStockDB,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST, "
                 "M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_CS_ROW, M_CS_COL) "
                 "VALUES (?, ?, ?, ?, 0, 0, ?, 0, ?, ?, ?, ?)",
                 {item["M_PLUCODE"].asString(), item["M_LINKCODE"].asString(), item["M_PLULINKID"].asString(),
                  supplier, QDateTime(QDate(2050, 1, 1), QTime(0, 0)), y1980, y1980, item["M_CS_ROW"].asVariant(),
                  item["M_CS_COL"].asVariant()});
}

void ItemRules::addExtraBarcode(const WrittenItem &item)
{
    const QString barcode = item.barcode;
    const QString key = item.key;
    // An item without a barcode gets no extra-barcode row.
    if (barcode.isEmpty())
        return;
    // There are three outcomes: a free barcode is stored for this item, one it already owns needs
    // nothing, and one owned by another item leaves the save standing and keeps a message to be
    // shown afterwards.
    const QVariant owner =
        db::scalar(m_dm.CoStockDB, "Select M_PlulinkID From Mas_Stock_Barcode Where M_Barcode = ?", {barcode});
    if (owner.isNull()) {
        db::exec(m_dm.CoStockDB, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)",
                 {key, barcode});
        m_touched << m_dm.tblStockBarcode;
    } else if (owner.toString() != key)
        m_afterSaveMessage = "Multiple Barcode Found\r\r" + barcode;
}

void ItemRules::rememberSaved(db::Dataset &item, bool inserting)
{
    // The key is remembered for edits as well, but the linkage only from a new item, so changing
    // an old item does not alter what the next new one starts with.
    LastSavedItemId = item["M_PLULINKID"].asString();
    if (inserting && m_switches.SAVE_LINKAGE_FOR_NEXT_NEW_ITEM == "T") {
        NextItemBrand = item["M_BRAND"].asString();
        NextItemCategory = item["M_CATEGORY"].asString();
        NextItemGroup = item["M_GROUP"].asString();
        NextItemDepartment = item["M_DEPARTMENT"].asString();
        NextItemStockPack = item["M_STOCKPACK"].asString();
    }
}

// Runs after the item has been committed, so answering no to the package question or seeing the
// message does not undo the save.
void ItemRules::AfterPost(db::Dataset &item)
{
    const QString code = item["M_PLUCODE"].asString();
    log(caption, "Post", code + " " + item["M_COLOR"].asString() + " " + item["M_SIZE"].asString());
    const QString type = item["M_TYPE"].asString();
    // The question is asked only for types CP and HM, and only while Mas_Stock_HM holds no row for
    // the item. The tests run from left to right, so other types cause neither a query nor a
    // dialog.
    if ((type == "CP" || type == "HM") &&
        !db::exists(m_dm.CoStockDB, "Select M_PluLinkId From Mas_Stock_HM Where M_PluLinkID = ?",
                    {item["M_PLULINKID"].asString()}) &&
        ui::confirm("Package Items Not Found !\r\nWould you like to define Packaging items ?") && definePackage)
        definePackage();
    // This is the message addExtraBarcode left. It is cleared once shown, so that the next save
    // does not repeat it.
    if (!m_afterSaveMessage.isEmpty()) {
        ui::showError(m_afterSaveMessage);
        m_afterSaveMessage.clear();
    }
}

// ---- deleting ------------------------------------------------------------------------------

QStringList ItemRules::childrenOf(const db::Dataset &parent) const
{
    // only real children: same code, its code as remark, a row and column of the grid
    const QString code = parent["M_PLUCODE"].asString();
    // The parent shares code and type with its children but sits at row and column -1, so the test
    // for positions above 0 leaves it out.
    QStringList keys;
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_REMARK = ? "
                                     "AND M_TYPE = 'CS' AND M_CS_ROW > 0 AND M_CS_COL > 0",
                                     {code, code}))
        keys << r.value(0).toString();
    return keys;
}

// Does the whole delete before the dataset's own one. The cheap refusals and the question to the
// user come first, so that no lock is held while a dialog is open; the locked test and the cascade
// follow in one transaction.
void ItemRules::BeforeDelete(db::Dataset &item)
{
    // A delete given up earlier may have left this flag set.
    m_childrenDeleted = false;
    if (!UserHasAccess("DELMAS"))
        refuse(DeleteDeniedMessage);
    const QString key = item["M_PLULINKID"].asString();
    // told from the row shown before anything is asked; tested again on
    // the stored rows inside the delete
    if (ticked(item, "M_ACTIVE") && m_switches.ONLY_DELETE_NON_ACTIVE_STOCK == "T")
        refuse(ActiveItemDeleteText);
    if (m_switches.ONLY_DELETE_ZERO_BALANCE_QTY == "T" &&
        db::scalar(m_dm.CoStockStkDB, "Select Sum(S_Balance) From Stk_Movement\r\nWhere S_PluLinkID = ?", {key})
                .toDouble() != 0)
        refuse(StockedItemDeleteText);
    const bool cs = item["M_TYPE"].asString() == "CS";
    const int row = item["M_CS_ROW"].asInteger(), col = item["M_CS_COL"].asInteger();
    // A position above 0 marks a child, which cannot be deleted by itself; it goes with its
    // parent.
    if (cs && row > 0 && col > 0)
        refuse("Delete Attribute && Size item, may cause conflicting.\r\nDelete Denied.");
    // The item's own key has to stay first, because holdForDelete applies the delete rules to the
    // first key only.
    QStringList keys{key};
    if (cs && row < 0 && col < 0) {
        if (!ui::confirm("Delete AS Parent Item !\r\nThis will delete all the child items which belong to AS parent "
                         "item."))
            throw db::Abort{};
        const QStringList children = childrenOf(item);
        keys << children;
        // The children sit in the same table as the parent, so AfterDelete must know that more
        // rows than the current one are gone.
        m_childrenDeleted = !children.isEmpty();
    }
    // The rules are tested on the rows as they stand, held by the delete's
    // own transaction; a row another user's transaction changed while the
    // delete waited for it is read again in a new one.
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction transaction({m_dm.CoStockDB, m_dm.CoStockStkDB, m_dm.CoStockHisDB});
            // The rows are locked and tested before the first one is removed. A refusal leaves by
            // Abort, which the handler below does not catch, so the commit is not reached and
            // there is no further attempt.
            holdForDelete(keys);
            deleteCascade(keys);
            transaction.commit();
            break;
        } catch (const db::LockTimeout &e) {
            // Three attempts are made, and only for a row changed by someone else meanwhile; a
            // plain lock timeout ends the delete at once.
            if (!db::isUpdateConflict(e) || attempt == 3)
                throw;
        }
    }
    // The dataset's own delete of the row finds it gone already. The table is
    // not refreshed here: that would move the current row the delete is about.
    m_deletedText = item["M_PLUCODE"].asString() + " " + item["M_COLOR"].asString() + " " + item["M_SIZE"].asString();
    log(caption, "Delete", m_deletedText);
}

void ItemRules::holdForDelete(const QStringList &keys)
{
    // A balance row the item has in no store yet is made for the moment (the
    // cascade takes it away again): a posting making the item's first stock
    // in that store meets it and waits for this delete, which it then finds
    // done, or this delete waits for the posting and sees its stock.
    QStringList stores;
    // The store list comes from the system database and covers stores in which the item has no
    // balance row yet.
    for (const db::Row &r : db::rows(m_dm.CoStockSysDB, "SELECT M_CODE FROM MAS_STORE"))
        stores << r.at(0).toString();
    for (const QString &key : keys) {
        // WITH LOCK holds the item row until the transaction ends, so the active flag tested below
        // is still true when the cascade runs.
        const std::vector<db::Row> found = db::rows(
            m_dm.CoStockDB, "SELECT M_ACTIVE, M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ? WITH LOCK",
            {key});
        if (found.empty())
            continue;   // deleted by another user: nothing of it is left to hold
        const db::Row &stockRow = found.front();
        // Called for children as well as for the item itself, because the balance rows of every
        // key still stored must be held before the cascade deletes them.
        const double balance = stock::HoldItemBalanceRows(
            m_dm.CoStockStkDB, {QString(), stockRow.at(1).toString(), stockRow.at(2).toString(), key}, stores);
        if (key != keys.front())
            continue;   // the rules are the item's own, not its children's
        // The same two rules as in BeforeDelete, now on the stored row and the held balances: an
        // item made active or stocked after the user's question is still refused.
        if (stockRow.at(0).toString() == "T" && m_switches.ONLY_DELETE_NON_ACTIVE_STOCK == "T")
            refuse(ActiveItemDeleteText);
        if (m_switches.ONLY_DELETE_ZERO_BALANCE_QTY == "T" && balance != 0)
            refuse(StockedItemDeleteText);
    }
}

void ItemRules::deleteCascade(const QStringList &keys)
{
    // The item row stands last in the list, after the rows that carry its key.
    static const char *const application[] = {
        "Delete From Mas_Stock_Price Where M_PluLinkID = ?", "Delete From Mas_Stock_Supp Where M_PluLinkID = ?",
        "Delete From Mas_Stock_HM Where M_PluLinkID = ?",    "Delete From Mas_Stock_CS Where M_PluLinkID = ?",
        "Delete From Mas_Stock_Purc_Amt Where M_PluLinkID = ?", "Delete From Mas_Stock_Weight Where M_PluLinkID = ?",
        "Delete From Mas_Stock_Barcode Where M_PluLinkID = ?", "Delete From MAS_STOCK_REORD Where M_PluLinkId = ?",
        "Delete From Mas_Stock Where M_PluLinkID = ?"};
    for (const QString &key : keys) {
        for (const char *sql : application)
            db::exec(m_dm.CoStockDB, sql, {key});
        // Balances, stock supplier rows and the history log lie in two other databases; the
        // caller's transaction spans these too, so the item does not vanish from one and stay in
        // another.
        stock::DeleteBalanceRows(m_dm.CoStockStkDB, key);
        db::exec(m_dm.CoStockStkDB, "Delete From Stk_Stock_Supp Where S_PluLinkID = ?", {key});
        db::exec(m_dm.CoStockHisDB, "Delete From Mas_Stock_Log Where M_PluLinkID = ?", {key});
    }
}

void ItemRules::AfterDelete(db::Dataset &item)
{
    // The refresh is left until the dataset's own delete is over and is done only when children
    // went too; otherwise the dataset has already dropped the one row.
    if (m_childrenDeleted) {
        m_childrenDeleted = false;
        item.refresh();
    }
}

// ---- supplier links ----------------------------------------------------------------------

void ItemRules::SupplierTyped(db::Dataset &link)
{
    const QString code = link["M_SUPPLIER"].asTrimmed();
    if (code.isEmpty())
        return;   // the change handler takes the row away
    // Abort rejects the typed code before the change handler copies the item's key into the link.
    if (!db::exists(m_dm.CoStockDB, "SELECT M_CODE FROM MAS_SUPPLIER WHERE M_CODE = ?", {code})) {
        ui::Dialogs::instance().message("Supplier Code Not Found !", ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
}

void ItemRules::CurrencyTyped(db::Dataset &link)
{
    const QString code = link["M_CURRENCY"].asTrimmed();
    // Unlike the supplier, the currency may be left empty; only a code that is filled in must
    // exist.
    if (!code.isEmpty() && !db::exists(m_dm.CoStockDB, "SELECT M_CODE FROM MAS_EXCHANGE WHERE M_CODE = ?", {code})) {
        ui::Dialogs::instance().message("Currency Code Not Found !", ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
}

// Logs the link under the item it belongs to, and updates the remembered suppliers when that item
// is the one saved last.
void ItemRules::SupplierLinkPosted(db::Dataset &link)
{
    const db::Table &stock = *m_dm.tblStock;
    const QString supplier = link["M_SUPPLIER"].asString();
    log(caption + "->Supplier Link", "Post",
        stock["M_PLUCODE"].asString() + " " + stock["M_COLOR"].asString() + " " + stock["M_SIZE"].asString() +
            " # " + supplier);
    const QString key = stock["M_PLULINKID"].asString();
    if (m_switches.SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM == "T" && key == LastSavedItemId) {
        // The list is read anew from the table instead of being added to, so it mirrors the links
        // as stored. Links of an older item leave it as it is.
        NextItemSuppliers.clear();
        for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                         "SELECT M_SUPPLIER FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? "
                                         "ORDER BY M_SUPPLIER",
                                         {key}))
            NextItemSuppliers << r.value(0).toString();
    }
    // Puts the cursor on the link just posted, by its supplier code.
    link.locate("M_SUPPLIER", supplier);
}

db::ErrorAction ItemRules::SupplierLinkPostError(db::Dataset &, const db::DbError &error)
{
    // The user has been told about the duplicate, so the post is ended with Abort. Other errors
    // are left to the dataset as failures.
    if (error.code() == db::KeyViolationCode) {
        ui::showError("Supplier Code Linked !");
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}

void ItemRules::SupplierLinkDeleting(db::Dataset &link)
{
    if (!UserHasAccess("DELMAS"))
        refuse(DeleteDeniedMessage);
    db::Table &stock = *m_dm.tblStock;
    const QString supplier = link["M_SUPPLIER"].asString();
    // If the item names this supplier as its default, that field is emptied and saved first.
    // Should that save fail, its exception leaves this handler before the link is deleted.
    if (!supplier.isEmpty() && stock["M_DEFAULT_SUPPLIER"].asString() == supplier) {
        // the item must not name a supplier it has no link with, even when it
        // would not pass the save checks as it stands
        stock.edit();
        stock["M_DEFAULT_SUPPLIER"].setValue(QString(""));
        // Only the checks are skipped: the item still gets its change stamps and passes through
        // storeItem's transaction.
        SaveWithoutChecks(stock);
    }
    log(caption + "->Supplier Link", "Delete",
        stock["M_PLUCODE"].asString() + " " + stock["M_COLOR"].asString() + " " + stock["M_SIZE"].asString() +
            " # " + supplier);
}

void ItemRules::SupplierLinkDeleted(db::Dataset &)
{
    db::Table &stock = *m_dm.tblStock;
    // Without a current item there is no row to edit or stamp.
    if (stock.isEmpty())
        return;
    // Starting the edit takes the present costs through EditStarted, so this post adds no cost
    // line for costs that did not change.
    stock.edit();
    stock.post();   // the full item rules, which stamp the change for the tills
}

// ---- the log viewer's clearing ---------------------------------------------------------------

void ClearStockLogMemos(db::Database history, const QString &pluLinkId, const std::optional<StockLogMemo> &which)
{
    // No choice clears the three memos together, otherwise just the chosen one. The log row itself
    // stays, and an item without one is simply not matched.
    QString sql;
    if (!which)
        sql = "Update Mas_Stock_Log Set\r\nM_Cost_Memo = Null,\r\nM_Price_Memo = Null,\r\nM_DiscPrice_Memo = Null\r\n"
              "Where M_PluLinkID = ?";
    else if (*which == StockLogMemo::Cost)
        sql = "Update Mas_Stock_Log Set M_Cost_Memo = Null\r\nWhere M_PluLinkID = ?";
    else if (*which == StockLogMemo::Price)
        sql = "Update Mas_Stock_Log Set M_Price_Memo = Null\r\nWhere M_PluLinkID = ?";
    else
        sql = "Update Mas_Stock_Log Set M_DiscPrice_Memo = Null\r\nWhere M_PluLinkID = ?";
    db::exec(history, sql, {pluLinkId});
}
