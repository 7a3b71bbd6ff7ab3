/*
 * Ties one promotion kind's tables together and turns the window's presses into calls on the
 * promotion data functions. The header table is the master: store rows, lines and the kind's
 * further rows follow its current record, so hasHeader or a non-empty detail table has to hold
 * before currentHeader is read. Table events carry the rules of insert, edit and post, and a
 * header's post brings its carry-over with it. Presses that work by statements first end a pending
 * edit, then write to the database past the tables, and then re-read them. Errors collected per
 * row are shown last, when the tables already match the database.
 */
#include "promotions/PromotionPage.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/SaveChanges.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/NumberBounds.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

namespace promotions {

namespace {

// Re-reads a table after statements changed its rows; a table that had no
// current row (it was empty) gets its first one.
void reread(db::Table &table)
{
    table.refresh();
    // Without a current row, currentLine would have no record to name, so a delete pressed right
    // after the first item was added would have nothing to work on.
    if (table.row() < 0 && !table.isEmpty())
        table.first();
}

// The figures a promotion's rows hold are a line's quantity and price: what
// is typed into them is bounded as a document line's is.
void declareFigures(db::Dataset &rows, const QStringList &quantities, const QStringList &prices)
{
    // Two passes, each pairing a list of names with its bounds: the quantities first, then the
    // prices. A column named in the wrong list would take the other group's decimals and range.
    for (const auto &[names, allowed] : {std::pair{quantities, bounds::Quantity()}, std::pair{prices, bounds::Price()}})
        for (const QString &name : names) {
            db::Field &f = rows.defineField(name);
            f.setDecimals(allowed.decimals);
            f.setNumberRange(allowed.minimum, allowed.maximum);
        }
}

// One message per failed row, nothing for an empty list. Callers run it after their re-read, so no
// table waits on an open message.
void showErrors(const RowErrors &errors)
{
    for (const QString &text : errors.texts)
        ui::showError(text);
}

} // namespace

// The kind is kept by reference, so the object passed in must outlive the page. The tables are
// only set up here; no data is read until open().
PromotionPage::PromotionPage(const Kind &kind, Connections connections, bool canChange, QString defaultLevel,
                             QObject *parent)
    : QObject(parent), DefaultLevel(std::move(defaultLevel)), m_kind(kind), m_db(connections), m_canChange(canChange)
{
    const QString n = QString::number(kind.page);
    m_header = std::make_unique<db::Table>(m_db.app, "MAS_PROMOTION");
    m_header->setObjectName("wwTableTabSheet" + n);
    // Both ends of the range are the kind's type, so a "BX" page holds only "BX" headers and its
    // moves and searches stay among them.
    m_header->setRange({kind.type}, {kind.type});
    m_store = std::make_unique<db::Table>(m_db.app, "MAS_PROMOTION_STORE");
    m_store->setObjectName("wwTableTabSheet" + n + "Store");
    m_store->setMasterSource(m_header.get(), "M_PROMTYPE;M_CODE", "M_PROMTYPE;M_CODE");
    m_lines = std::make_unique<db::Table>(m_db.app, "MAS_PROMOTION_GROUP");
    m_lines->setObjectName("wwTableTabSheet" + n + "Group");
    m_lines->setMasterSource(m_header.get(), "M_PROMTYPE;M_CODE", "M_PROMTYPE;M_CODE");
    m_lines->setIndexFieldNames("M_SEQ");
    declareFigures(*m_lines, {"M_QTY"}, {"M_PRICE", "M_PROMDISCAMT", "M_PROMDISCAMT2", "M_DISCPRICE"});
    // A kind that takes neither branch, such as "MB", leaves m_further null. That is why the
    // handlers below test the pointer or the kind before they touch it.
    if (kind.type == "BX") {
        m_further = std::make_unique<db::Table>(m_db.app, "MAS_PROMOTION_ITEM");
        m_further->setObjectName("wwTableTabSheet1Plu");
        m_further->setMasterSource(m_header.get(), "M_PROMTYPE;M_CODE", "M_PROMTYPE;M_CODE");
        m_further->setIndexFieldNames("M_SEQ");
    } else if (kind.type == "QP" || kind.type == "QD") {
        m_further = std::make_unique<db::Table>(m_db.app, "MAS_PROMOTION_QTY_PRICE");
        m_further->setObjectName("wwTableTabSheet" + n + "Price");
        // Linked by code alone, unlike the other detail tables. The code begins with the kind's
        // letter.
        m_further->setMasterSource(m_header.get(), "M_CODE", "M_CODE");
    }
    // The same pointer serves two row shapes: free items have the one price column, quantity rows
    // have M_PRICE and M_PRICE2.
    if (m_further)
        declareFigures(*m_further, {"M_QTY"}, kind.type == "BX" ? QStringList{"M_PRICE"} : QStringList{"M_PRICE", "M_PRICE2"});

    // An insert runs through these in turn: BeforeInsert previews a code, AfterInsert takes one
    // and posts, and that post calls BeforePost and AfterPost before AfterInsert goes on. A
    // db::Abort thrown from a before-handler stops the operation.
    m_header->beforeInsert = [this](db::Dataset &) { BeforeInsert(); };
    m_header->afterInsert = [this](db::Dataset &) { AfterInsert(); };
    m_header->beforeEdit = [this](db::Dataset &) { refuseWhenReadOnly(); };
    m_header->beforePost = [this](db::Dataset &) { BeforePost(); };
    m_header->afterPost = [this](db::Dataset &) { AfterPost(); };
    // the header and what it carries over to its lines are saved together
    m_header->setPostTransaction({m_db.app});
    m_header->beforeDelete = [this](db::Dataset &) { BeforeDelete(); };
    m_header->onPostError = [this](db::Dataset &, const db::DbError &e) { return PostError(e); };
    // The store rows have their own read-only checks because they are edited in a table of their
    // own; the header's checks would not see those changes.
    m_store->beforeInsert = [this](db::Dataset &) { refuseWhenReadOnly(); };
    m_store->beforeEdit = [this](db::Dataset &) { refuseWhenReadOnly(); };
    m_store->beforeDelete = [this](db::Dataset &) { refuseWhenReadOnly(); };
    m_store->beforePost = [this](db::Dataset &) { StoreBeforePost(); };
    m_store->afterPost = [this](db::Dataset &) { StoreAfterPost(); };
    m_store->afterDelete = [this](db::Dataset &) { StoreAfterDelete(); };
    m_store->onPostError = [this](db::Dataset &, const db::DbError &e) { return PostError(e); };
}

PromotionPage::~PromotionPage() = default;

void PromotionPage::open(db::Dataset *storeList)
{
    // The lookup field is added once and before the store table first opens; the findField test
    // keeps a second call of open() from adding it twice.
    if (storeList && !m_store->findField("STORE_DESC"))
        m_store->addLookupField("STORE_DESC", QMetaType::QString, storeList, "M_STORE", "M_CODE", "M_DESC");
    // The master opens first, so that the detail tables open onto its current record.
    m_header->open();
    m_store->open();
    m_lines->open();
    if (m_further)
        m_further->open();
}

void PromotionPage::log(const QString &kind, const QString &action, const QString &text)
{
    // The hook is set by the window; without it, as when a test drives the page, nothing is
    // logged.
    if (writeLog)
        writeLog(kind, action, text);
}

void PromotionPage::refuseWhenReadOnly()
{
    // without CHGMAS the headers and their store lists are read-only
    if (!m_canChange)
        throw db::Abort();
}

bool PromotionPage::hasHeader() const
{
    return m_header->active() && !m_header->isEmpty();
}

Header PromotionPage::currentHeader() const
{
    // Reads the current record of the header table and checks nothing itself. Callers test
    // hasHeader first, or rely on a non-empty line table, which cannot exist without a header
    // above it.
    const db::Table &h = *m_header;
    const auto text = [&h](const char *name) { return h.fieldByName(name).asString(); };
    const auto time = [&h](const char *name) { return h.fieldByName(name).asDateTime(); };
    Header r;
    r.type = text("M_PROMTYPE");
    r.level = text("M_LEVEL");
    r.code = text("M_CODE");
    r.desc = text("M_DESC");
    r.odesc = text("M_ODESC");
    r.dateActive = text("M_DATEACTIVE");
    r.dateFrom = time("M_DATEFROM");
    r.dateTo = time("M_DATETO");
    r.timeActive = text("M_TIMEACTIVE");
    r.timeFrom = time("M_TIMEFROM");
    r.timeTo = time("M_TIMETO");
    r.dateActive2 = text("M_DATEACTIVE2");
    r.dateFrom2 = time("M_DATEFROM2");
    r.dateTo2 = time("M_DATETO2");
    r.timeActive2 = text("M_TIMEACTIVE2");
    r.timeFrom2 = time("M_TIMEFROM2");
    r.timeTo2 = time("M_TIMETO2");
    r.allStore = text("M_ALL_STORE");
    r.status = text("M_STATUS");
    return r;
}

// ---- header ------------------------------------------------------------------------------------

void PromotionPage::BeforeInsert()
{
    // Comes before the number is looked up, so a read-only user is turned away without a message
    // about codes.
    refuseWhenReadOnly();
    try {
        // Only a preview, nothing is reserved. With the counter at 41 this shows B00042; if
        // another user saves a header first, AfterInsert takes B00043 and overwrites NewCode.
        NewCode = NextCode(m_db.stk, m_kind);
    } catch (const CodesUsedUp &) {
        ui::showError(CodesUsedUpMessage);
        throw db::Abort();
    }
    if (focusDescription)
        focusDescription();
}

void PromotionPage::AfterInsert()
{
    db::Table &t = *m_header;
    // The code is taken in the transaction that saves the new header, with
    // the kind's counter row held until both are committed: a second user
    // starting a promotion of this kind meanwhile waits and takes the next.
    // A user whose number was taken while waiting takes it again.
    QString counterError;
    // Keeps the "Insert" entry to one per new header: it is written for the first code taken and
    // not repeated when a later attempt takes another.
    bool logged = false;
    constexpr int Attempts = 20;
    // Has no end condition of its own: it is left by the break after the commit, or by an
    // exception once the attempts are used up or the error is not one to repeat.
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction save({m_db.app, m_db.stk});
            const TakenCode taken = TakeCode(m_db.stk, m_db.app, m_kind);
            NewCode = taken.code;
            counterError = taken.counterError;
            if (!logged)
                log("#3  ", "Insert", m_kind.type + "_" + NewCode);
            logged = true;
            // Filled anew on each attempt, because the record must carry the code just taken and
            // not the one of the attempt that was lost.
            fill(NewHeader(m_kind, NewCode, DefaultLevel, Now().date()));
            // the promotion exists, its number used up, as soon as it is inserted
            t.post();
            save.commit();
            break;
        } catch (const CodesUsedUp &) {
            // Can happen although BeforeInsert found a number, when another user took the last one
            // in between. The half-made record is dropped before the message appears.
            t.cancel();
            ui::showError(CodesUsedUpMessage);
            throw db::Abort();
        } catch (const db::LockTimeout &e) {
            // the counter row changed under the wait: read it again; a wait
            // that ran out has waited long enough
            if (!(db::isUpdateConflict(e) || db::isDeadlock(e)) || attempt == Attempts)
                throw;
        }
    }
    // shown once nothing is held, the save having gone on
    if (!counterError.isEmpty())
        ui::showInfo(counterError);
    // The header is already stored, so what the user types from here on is an ordinary change:
    // cancelling it loses the typing but not the promotion or its code.
    t.edit();
}

void PromotionPage::fill(const Header &h)
{
    db::Table &t = *m_header;
    t["M_PROMTYPE"].setValue(h.type);
    t["M_LEVEL"].setValue(h.level);
    t["M_CODE"].setValue(h.code);
    // The one field not taken from the header passed in: the description starts out blank for the
    // user to type.
    t["M_DESC"].setValue(QString());
    t["M_ODESC"].setValue(h.odesc);
    t["M_DATEACTIVE"].setValue(h.dateActive);
    t["M_DATEFROM"].setValue(h.dateFrom);
    t["M_DATETO"].setValue(h.dateTo);
    t["M_TIMEACTIVE"].setValue(h.timeActive);
    t["M_TIMEFROM"].setValue(h.timeFrom);
    t["M_TIMETO"].setValue(h.timeTo);
    t["M_DATEACTIVE2"].setValue(h.dateActive2);
    t["M_DATEFROM2"].setValue(h.dateFrom2);
    t["M_DATETO2"].setValue(h.dateTo2);
    t["M_TIMEACTIVE2"].setValue(h.timeActive2);
    t["M_TIMEFROM2"].setValue(h.timeFrom2);
    t["M_TIMETO2"].setValue(h.timeTo2);
    t["M_ALL_STORE"].setValue(h.allStore);
    t["M_STATUS"].setValue(h.status);
}

void PromotionPage::BeforePost()
{
    db::Table &t = *m_header;
    // Runs for every header save, also those made by AfterInsert and by the store handlers, so
    // each of them stamps the time and writes a "Post" entry.
    t["M_UPDATE"].setValue(Now());
    log("#3  ", "Post", t["M_ODESC"].asString());
}

void PromotionPage::AfterPost()
{
    const db::Table &t = *m_header;
    // Runs inside the post's transaction set in the constructor. Handing over just the columns
    // this save changed spares the rows the terms that stayed as they were.
    CarryOver(m_db.app, t["M_PROMTYPE"].asString(), t["M_CODE"].asString(), db::ChangedInSave(t));
}

void PromotionPage::BeforeDelete()
{
    // No access right is looked up: the refusal holds for every user, also one who may delete
    // lines.
    ui::Dialogs::instance().message(PromotionDeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
    throw db::Abort();
}

db::ErrorAction PromotionPage::PostError(const db::DbError &error)
{
    // Shared by the header and the store table. Only the two errors a user can put right by other
    // input get a plain text; the rest are returned as Fail.
    if (error.code() == db::KeyViolationCode) {
        ui::showError(RecordDuplicatedMessage);
        return db::ErrorAction::Abort;
    }
    if (error.code() == db::RequiredFieldMissingCode) {
        ui::showError(FieldMissingMessage);
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}

void PromotionPage::StoreBeforePost()
{
    db::Table &s = *m_store;
    // The key comes from the page and the current header, whatever the row held, so a store row is
    // saved under the promotion it was entered for.
    s["M_PROMTYPE"].setValue(m_kind.type);
    s["M_CODE"].setValue(m_header->fieldByName("M_CODE").asString());
    s["M_UPDATE"].setValue(Now());
}

void PromotionPage::StoreAfterPost()
{
    // This is a full header save with its own edit and post, so it passes through BeforePost and
    // AfterPost like one made by the user.
    m_header->edit();
    m_header->fieldByName("M_ALL_STORE").setValue(QStringLiteral("F"));
    m_header->post();
}

void PromotionPage::StoreAfterDelete()
{
    // With two store rows, deleting the first leaves one and the header stays "F"; deleting the
    // second empties the list and the header goes back to "T".
    if (!m_store->isEmpty())
        return;
    m_header->edit();
    m_header->fieldByName("M_ALL_STORE").setValue(QStringLiteral("T"));
    m_header->post();
}

bool PromotionPage::QuickFind(const QString &text)
{
    // The user types the number without its letter: "42" on the page with letter B looks for
    // "B00042".
    const QString code = QString(m_kind.letter) + PadL(text.trimmed(), 5, '0');
    if (m_header->locate("M_CODE", QVariantList{code}))
        return true;
    ui::showError(RecordNotFoundMessage);
    return false;
}

// ---- line tools ------------------------------------------------------------------------------------

void PromotionPage::refreshLines()
{
    reread(*m_lines);
    if (m_further)
        reread(*m_further);
}

bool PromotionPage::deleteAllowed()
{
    // DELMAS is a right apart from the one behind m_canChange, and it is asked at each press
    // instead of being kept from the constructor.
    if (UserHasAccess("DELMAS"))
        return true;
    ui::Dialogs::instance().message(PromotionDeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
    return false;
}

LineRef PromotionPage::currentLine(db::Table &table) const
{
    LineRef line;
    line.type = table["M_PROMTYPE"].asString();
    line.code = table["M_CODE"].asString();
    line.pluLinkId = table["M_PLULINKID"].asString();
    // Takes the table as a parameter because lines and free items share these columns. A null
    // barcode becomes an empty one, while the sequence stays a raw value and is not forced into a
    // number.
    const db::Field &barcode = table["M_BARCODE"];
    line.barcode = barcode.isNull() ? QString() : barcode.asString();
    line.seq = table["M_SEQ"].value();
    return line;
}

void PromotionPage::AddItems(const std::vector<PickedItem> &picked)
{
    if (picked.empty() || !hasHeader())
        return;
    // Ends an edit still open in the grid before statements write to the same table; the re-read
    // that follows would otherwise meet an unsaved record.
    m_lines->checkBrowseMode();
    const RowErrors errors = AddLines(m_db.app, currentHeader(), picked, Now());
    refreshLines();
    showErrors(errors);
}

void PromotionPage::GetFreeItems(const std::vector<PickedItem> &picked)
{
    // The test for "BX" also ensures that m_further exists and holds free items, since the
    // constructor creates it so for this kind.
    if (picked.empty() || !hasHeader() || m_kind.type != "BX")
        return;
    m_further->checkBrowseMode();
    const RowErrors errors = AddFreeItems(m_db.app, currentHeader(), picked, Now());
    refreshLines();
    showErrors(errors);
}

void PromotionPage::DeleteLineClick()
{
    if (!m_lines->active() || m_lines->isEmpty())
        return;
    if (!deleteAllowed())
        return;
    m_lines->checkBrowseMode();
    try {
        DeleteLine(m_db.app, currentLine(*m_lines));
    } catch (const db::DbError &e) {
        // the line stays with its stamps
        ui::showError(e.text());
    }
    // Runs after success and failure alike, so the grid shows what the database holds in either
    // case.
    refreshLines();
}

void PromotionPage::ClearLinesClick()
{
    if (!m_lines->active() || m_lines->isEmpty())
        return;
    if (!deleteAllowed())
        return;
    m_lines->checkBrowseMode();
    // Type and code are taken together from the header record, not from a line, as the whole
    // promotion is cleared.
    const Header h = currentHeader();
    const RowErrors errors = ClearLines(m_db.app, h.type, h.code);
    refreshLines();
    showErrors(errors);
}

void PromotionPage::DeleteFreeItemClick()
{
    if (!m_further || m_kind.type != "BX" || m_further->isEmpty())
        return;
    if (!deleteAllowed())
        return;
    m_further->checkBrowseMode();
    DeleteFreeItem(m_db.app, currentLine(*m_further));
    refreshLines();
}

void PromotionPage::ClearFreeItemsClick()
{
    if (!m_further || m_kind.type != "BX" || !hasHeader())
        return;
    if (!deleteAllowed())
        return;
    m_further->checkBrowseMode();
    // The code is enough here: free items belong to the one kind tested above.
    ClearFreeItems(m_db.app, currentHeader().code);
    refreshLines();
}

void PromotionPage::AddQtyRowClick()
{
    if (!m_further || m_kind.type == "BX" || !hasHeader())
        return;
    m_further->checkBrowseMode();
    if (!AddQtyRow(m_db.app, currentHeader(), Now())) {
        // Nothing was written, so the table needs no re-read.
        ui::showInfo(OneDiscountMessage);
        return;
    }
    reread(*m_further);
    m_further->last();
}

void PromotionPage::SaveQtyRowClick()
{
    // Without an open edit there is nothing to save, and the "saved" message stays away.
    if (!m_further || !m_further->inEditMode())
        return;
    // Stamped here because this table has no beforePost handler that would do it, unlike the
    // header and the store rows.
    m_further->fieldByName("M_UPDATE").setValue(Now());
    m_further->post();
    ui::showInfo(RecordSavedMessage);
}

void PromotionPage::DeleteQtyRowClick()
{
    if (!m_further || m_kind.type == "BX" || m_further->isEmpty())
        return;
    // The edit is dropped and not posted: the row is about to go, and a value that could not be
    // saved must not stand in the way of deleting it.
    if (m_further->inEditMode())
        m_further->cancel();
    m_further->remove();
}

void PromotionPage::ClearQtyRowsClick()
{
    if (!m_further || m_kind.type == "BX" || !hasHeader())
        return;
    // Dropped for the same reason as in DeleteQtyRowClick, since all rows of the promotion are to
    // go.
    if (m_further->inEditMode())
        m_further->cancel();
    ClearQtyRows(m_db.app, currentHeader().code);
    reread(*m_further);
}

void PromotionPage::ValidateClick()
{
    if (!m_lines->active() || m_lines->isEmpty())
        return;
    m_lines->checkBrowseMode();
    const Header h = currentHeader();
    // An error is left to the caller. The table is then not re-read, which fits: the transaction
    // was rolled back whole and the remarks on show are still the stored ones.
    Validate(m_db.app, h.type, h.code, Now());
    reread(*m_lines);
}

void PromotionPage::ActivateClick()
{
    if (!m_lines->active() || m_lines->isEmpty())
        return;
    m_lines->checkBrowseMode();
    const Header h = currentHeader();
    // The number of activated lines is not used; the re-read brings their new remarks into the
    // grid.
    Activate(m_db.app, h.type, h.code, Now());
    reread(*m_lines);
}

} // namespace promotions
