/*
 * Keeps purchase-amount offers and their items consistent while they are edited through linked
 * tables. The constructor builds the tables and attaches their event handlers, and open then loads
 * them; the handlers fill defaults, refuse bad or forbidden changes and write the activity log. An
 * item reaches an offer row either from a list through ItemPicked or as a typed code through
 * ItemCodeTyped, and both resolve it to a link code and level. ReplaceOfferLines stands apart and
 * rewrites stored lines directly by SQL.
 */
#include "items/PwpRules.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"

#include <QDateTime>

namespace {
// A time of day as the database keeps it: on the zero day of the calendar.
QDateTime timeOfDay(int hour, int minute)
{
    return QDateTime(QDate(1899, 12, 30), QTime(hour, minute));
}

// Only a duplicate key gets the given message and a quiet abort; other database errors are passed
// on as failures.
db::ErrorAction refuseDuplicate(const db::DbError &error, const QString &message)
{
    if (error.code() != db::KeyViolationCode)
        return db::ErrorAction::Fail;
    ui::Dialogs::instance().message(message, ui::MsgType::Error, ui::Ok);
    return db::ErrorAction::Abort;
}
} // namespace

// Links the tables in a chain: offer items follow the current offer by M_CODE, and prices follow
// the current offer item by M_PLULINKID. Nothing is opened here.
PwpRules::PwpRules(db::Database app, QObject *owner) : m_app(app)
{
    tblPAmt = new db::Table(app, "MAS_PURCHASE_AMOUNT", owner);
    tblPAmt->setObjectName("tblPAmt");
    tblPAmt->setIndexFieldNames("M_CODE");

    tblPAmtStk = new db::Table(app, "MAS_STOCK_PURC_AMT", owner);
    tblPAmtStk->setObjectName("tblPAmtStk");
    tblPAmtStk->setIndexFieldNames("M_CODE;M_PLUCODE;M_LINKCODE;M_LEVEL");
    tblPAmtStk->setMasterSource(tblPAmt, "M_CODE", "M_CODE");

    tblStockPWP = new db::Table(app, "MAS_STOCK", owner);
    tblStockPWP->setObjectName("tblStockPWP");
    tblStockPWP->setIndexFieldNames("M_PLUCODE;M_LINKCODE");
    // ItemCodeTyped puts the same condition on the rows it checks for colour-size, so the two
    // should change together.
    tblStockPWP->setFilter("M_CS_ROW >= 0 and M_CS_COL >= 0");
    tblStockPWP->setFiltered(true);

    tblStkPricePWP = new db::Table(app, "MAS_STOCK_PRICE", owner);
    tblStkPricePWP->setObjectName("tblStkPricePWP");
    tblStkPricePWP->setIndexFieldNames("M_PLULINKID;M_LEVEL");
    // Shows only the one-for-one prices of the item, leaving out quantity deals such as 2 of 3.
    tblStkPricePWP->setFilter("M_QTY = 1 and M_OFQTY = 1");
    tblStkPricePWP->setFiltered(true);
    tblStkPricePWP->setMasterSource(tblPAmtStk, "M_PLULINKID", "M_PLULINKID");

    // itemText reads the colour and size for the log through these lookup fields.
    for (const char *f : {"M_DESC", "M_COLOR", "M_SIZE"})
        tblPAmtStk->addLookupField(QString("LK_") + f, QMetaType::QString, tblStockPWP, "M_PLULINKID",
                                   "M_PLULINKID", f);
    attach();
}

// The guards read m_readOnly each time an edit or insert starts, so the handlers need not be
// attached again for another mode. The stock table opens before the offer items that look up in
// it.
void PwpRules::open(bool readOnly)
{
    m_readOnly = readOnly;
    tblStockPWP->open();
    tblPAmt->open();
    tblPAmtStk->open();
    tblStkPricePWP->open();
    for (db::Table *t : {tblStockPWP, tblPAmt, tblPAmtStk, tblStkPricePWP})
        t->first();
}

void PwpRules::close()
{
    // Offer items close before the offers they follow, and the stock table they look up in closes
    // last.
    for (db::Table *t : {tblPAmtStk, tblPAmt, tblStkPricePWP, tblStockPWP})
        t->close();
}

// Falls back to the lowest level code when no level has been chosen.
QString PwpRules::CurrentLevel() const
{
    if (!currentLevel.isEmpty())
        return currentLevel;
    return db::scalar(m_app, "SELECT FIRST 1 M_CODE FROM MAS_PRICELEVEL ORDER BY M_CODE").toString().trimmed();
}

void PwpRules::log(const QString &action, const QString &text) const
{
    TryWriteActivityLog("#3  ", user, caption, action, AppPath, text);
}

// Wraps the handlers already set on the dataset and runs the read-only check ahead of them. It
// must therefore be called after beforeInsert and beforeEdit are assigned; a later assignment
// would replace the guard.
void PwpRules::refuseWhenReadOnly(db::Dataset &dataset)
{
    const auto refuse = [this](db::Dataset &) {
        if (m_readOnly)
            throw db::Abort();
    };
    for (auto *event : {&dataset.beforeInsert, &dataset.beforeEdit})
        *event = [refuse, old = *event](db::Dataset &d) {
            refuse(d);
            if (old)
                old(d);
        };
}

// Stops the delete by throwing from the beforeDelete handlers that call it.
void PwpRules::requireDelete() const
{
    if (!UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedMessage, ui::MsgType::Error, ui::Ok);
        throw db::Abort();
    }
}

QString PwpRules::itemText(const db::Dataset &row) const
{
    return row["M_PLUCODE"].asTrimmed() + " " + row["LK_M_COLOR"].asTrimmed() + " " +
           row["LK_M_SIZE"].asTrimmed();
}

void PwpRules::attach()
{
    // ---- offers ----
    tblPAmt->afterInsert = [](db::Dataset &d) {
        d["M_DATEACTIVE"].setValue("F");
        d["M_DATEFROM"].setValue(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        d["M_DATETO"].setValue(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        d["M_TIMEACTIVE"].setValue("F");
        d["M_TIMEFROM"].setValue(timeOfDay(0, 0));
        d["M_TIMETO"].setValue(timeOfDay(23, 59));
        d["M_PRICEFROM"].setValue(0.0);
        d["M_PRICETO"].setValue(0.0);
    };
    tblPAmt->beforePost = [](db::Dataset &d) {
        if (d["M_CODE"].asTrimmed().isEmpty()) {
            // an offer without a code is dropped without a word
            d.cancel();
            throw db::Abort();
        }
    };
    tblPAmt->afterPost = [this](db::Dataset &d) { log("Post", d["M_CODE"].asTrimmed()); };
    tblPAmt->onPostError = [](db::Dataset &, const db::DbError &e) { return refuseDuplicate(e, PwpOfferExistsMessage); };
    tblPAmt->beforeDelete = [this](db::Dataset &d) {
        requireDelete();
        // Kept now because the row is gone by the time afterDelete writes the log.
        m_deleting = d["M_CODE"].asTrimmed();
    };
    tblPAmt->afterDelete = [this](db::Dataset &) { log("Delete", m_deleting); };
    refuseWhenReadOnly(*tblPAmt);

    // ---- offer items ----
    const auto saveOfferFirst = [this] {
        // An item row takes its code from the offer, so an offer still being typed is posted
        // first. One without a code is cancelled and aborts in its own beforePost.
        if (tblPAmt->inEditMode())
            tblPAmt->post();
    };
    tblPAmtStk->beforeInsert = [this, saveOfferFirst](db::Dataset &) {
        saveOfferFirst();
        if (tblPAmt->isEmpty())
            throw db::Abort();   // no offer to add items to
        tblStockPWP->first();
    };
    tblPAmtStk->afterInsert = [this](db::Dataset &d) {
        // Clears what an earlier pick left behind, so that a typed code is looked up at row 0,
        // column 0.
        PickedFromList = "N";
        PickedRow = 0;
        PickedCol = 0;
        d["M_CODE"].setValue(tblPAmt->fieldByName("M_CODE").asString());
    };
    tblPAmtStk->beforeEdit = [saveOfferFirst](db::Dataset &) { saveOfferFirst(); };
    tblPAmtStk->beforePost = [](db::Dataset &d) {
        // Both ways of choosing an item fill M_LINKCODE, so an empty one means that no stock item
        // has been resolved.
        if (d["M_LINKCODE"].asTrimmed().isEmpty()) {
            ui::Dialogs::instance().message(PwpSkuEmptyMessage, ui::MsgType::Error, ui::Ok);
            throw db::Abort();
        }
    };
    tblPAmtStk->afterPost = [this](db::Dataset &d) {
        log("Post", itemText(d));
        if (offerItemChanged)
            offerItemChanged();
    };
    tblPAmtStk->onPostError = [](db::Dataset &, const db::DbError &e) {
        return refuseDuplicate(e, PwpLevelExistsMessage);
    };
    tblPAmtStk->beforeDelete = [this](db::Dataset &d) {
        requireDelete();
        m_deleting = itemText(d);
    };
    tblPAmtStk->afterDelete = [this](db::Dataset &) {
        log("Delete", m_deleting);
        if (offerItemChanged)
            offerItemChanged();
    };
    refuseWhenReadOnly(*tblPAmtStk);
    // Skipped while ItemPicked writes the code itself, since the item is then already known.
    tblPAmtStk->defineField("M_PLUCODE").onValidate = [this](db::Field &f) {
        if (m_validating)
            ItemCodeTyped(f.dataset());
    };

    // the views are never changed here; a delete still needs the right
    for (db::Table *view : {tblStockPWP, tblStkPricePWP})
        view->beforeDelete = [this](db::Dataset &) { requireDelete(); };
}

// Puts an item chosen from a list into the current offer row, starting an edit if none is open. A
// new row also gets quantity 1, the current level and price 0; an existing row keeps its own.
void PwpRules::ItemPicked(const QString &plucode, const QString &linkcode)
{
    // M_PLULINKID is read below from the row this moves to.
    tblStockPWP->locate("M_PLUCODE;M_LINKCODE", {plucode, linkcode});
    db::Dataset &row = *tblPAmtStk;
    const bool isNew = row.state() == db::Dataset::State::Insert;
    if (!row.inEditMode())
        row.edit();
    // Without this, writing M_PLUCODE would run ItemCodeTyped, which resets quantity, level and
    // price even on an existing row. Restore switches validation back on even when a write throws.
    m_validating = false;
    struct Restore {
        bool &flag;
        ~Restore() { flag = true; }
    } restore{m_validating};
    row["M_PLUCODE"].setValue(plucode);
    row["M_LINKCODE"].setValue(linkcode);
    row["M_PLULINKID"].setValue((*tblStockPWP)["M_PLULINKID"].asString());
    if (isNew) {
        row["M_QTY"].setValue(1.0);
        row["M_LEVEL"].setValue(CurrentLevel());
        row["M_PRICE"].setValue(0.0);
    }
}

// Resolves the code to one stock row by its colour-size cell. A pick from the list takes the cell
// from the current stock row; otherwise PickedRow and PickedCol stand as they are, 0 and 0 after a
// fresh insert.
void PwpRules::ItemCodeTyped(db::Dataset &row)
{
    const QString code = row["M_PLUCODE"].asTrimmed();
    if (PickedFromList == "Y") {
        PickedRow = int((*tblStockPWP)["M_CS_ROW"].asInteger());
        PickedCol = int((*tblStockPWP)["M_CS_COL"].asInteger());
    } else if (row.inEditMode()) {
        const auto first = db::rows(m_app,
                                    "SELECT FIRST 1 M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = ? "
                                    "AND M_CS_ROW >= 0 AND M_CS_COL >= 0 ORDER BY M_LINKCODE",
                                    {code});
        const bool colourSize = !first.empty() && first.front().value(0).toString().trimmed() == "CS" &&
                                !first.front().value(1).toString().trimmed().isEmpty();
        // A colour-size code does not name a single item, so the row is dropped, the grid takes
        // over with the code, and the abort ends this validation. With no grid attached the code
        // goes on to the cell lookup.
        if (colourSize && attributeSizeGrid) {
            row.cancel();
            attributeSizeGrid(code);
            throw db::Abort();
        }
    }
    const auto found = db::rows(m_app,
                                "SELECT M_LINKCODE, M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? "
                                "AND M_CS_COL = ?",
                                {code, PickedRow, PickedCol});
    if (found.empty()) {
        ui::Dialogs::instance().message(PwpSkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        throw db::Abort();
    }
    row["M_LINKCODE"].setValue(found.front().value(0));
    row["M_PLULINKID"].setValue(found.front().value(1));
    // Applies to existing rows as well: retyping the code starts the deal afresh.
    row["M_QTY"].setValue(1.0);
    row["M_LEVEL"].setValue(CurrentLevel());
    row["M_PRICE"].setValue(0.0);
}

// Deletes and inserts are committed together, so the old lines are not given up before the new
// ones are in. Only the given offer, item and level are touched; an empty list just removes their
// lines. Every line gets the same maxQty. The table handlers above do not run for these
// statements.
void ReplaceOfferLines(db::Database app, const QString &offer, const QString &itemCode, const QString &level,
                       double maxQty, const std::vector<PwpLine> &lines)
{
    db::Transaction tx(app);
    db::exec(app, "DELETE FROM MAS_STOCK_PURC_AMT WHERE M_CODE = ? AND M_PLUCODE = ? AND M_LEVEL = ?",
             {offer, itemCode, level});
    for (const PwpLine &line : lines)
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PURC_AMT (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, "
                 "M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {offer, itemCode, line.linkcode, line.plulinkid, level, line.price, maxQty});
    tx.commit();
}
