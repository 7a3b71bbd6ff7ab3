/*
 * Ties the transfer document's line and header tables to the entry rules, by chaining handlers
 * onto their fields and events. A typed code, a picked item, a changed quantity or a chosen tax
 * code is turned into a set of column values by the rules, and one shared routine writes that set
 * into the current line. A flag raised during that writing keeps the handlers from reacting to
 * their own changes. A second flag follows a new destination store from the field change, through
 * the header save, to the re-pricing question after it.
 */
#include "TransferEvents.h"

#include "DocumentWrites.h"
#include "TransferHooks.h"

#include "platform/db/Dataset.h"

namespace movements {

namespace {

// Runs `write` with a field's validation detached and the field writable.
void writeQuietly(db::Field &field, const std::function<void()> &write)
{
    // The handler is moved out and put back on both paths, since an exception from the write would
    // otherwise leave the field without validation, or writable when it was read-only. Only
    // validation is detached; change handlers still run.
    auto validate = std::move(field.onValidate);
    field.onValidate = nullptr;
    const bool readOnly = field.readOnly();
    field.setReadOnly(false);
    try {
        write();
    } catch (...) {
        field.onValidate = std::move(validate);
        field.setReadOnly(readOnly);
        throw;
    }
    field.onValidate = std::move(validate);
    field.setReadOnly(readOnly);
}

} // namespace

TransferEvents::TransferEvents(TdmMovement &document, TransferEntry &entry) : m_document(document), m_entry(entry)
{
    // the posting reads the switches the window read when it opened
    if (auto *hooks = dynamic_cast<TransferHooks *>(&document.hooks())) {
        hooks->entry = &entry;
        hooks->transfer = entry.settings();
    }
    // Handlers go on at once only when both tables are open; otherwise attaching waits for the
    // lines table to open, after any handler already set there.
    db::Table &lines = document.tblSLedger();
    db::Table &header = document.tblMLedger();
    if (lines.active() && header.active())
        attach();
    else
        lines.afterOpen = [this, previous = lines.afterOpen](db::Dataset &ds) {
            if (previous)
                previous(ds);
            attach();
        };
}

TransferEvents::~TransferEvents()
{
    // The hooks hold a bare pointer to the entry, so it is cleared here, but only if it still
    // points at this one; another entry set since then is left in place.
    if (auto *hooks = dynamic_cast<TransferHooks *>(&m_document.hooks()))
        if (hooks->entry == &m_entry)
            hooks->entry = nullptr;
}

void TransferEvents::attach()
{
    static const char *const attachedMark = "transferEvents";
    db::Table &lines = m_document.tblSLedger();
    // The mark sits on the table, so reopening it does not chain the handlers a second time, which
    // would run the rules twice for one typed code.
    if (lines.property(attachedMark).toBool())
        return;
    lines.setProperty(attachedMark, true);
    lines.onNewRecord = [this, previous = lines.onNewRecord](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // A colour-size position belongs to the line it was chosen for, so a new line starts
        // without one.
        m_droppedDown = false;
        m_csRow = m_csCol = 0;
    };
    db::Field &code = lines["S_PLUCODE"];
    code.onValidate = [this, previous = code.onValidate](db::Field &field) {
        if (previous)
            previous(field);
        if (m_filling)
            return;
        ItemEntry item = entryOfLine();
        item.code = field.asTrimmed();
        const EntryResult result = m_entry.EnterItem(m_document.Header(m_document.CurrentId),
                                                     m_document.tblMLedger()["S_GST_NO"].asString(), item);
        switch (result.outcome) {
        case EntryOutcome::Filled:
            fill(result.values, false);
            return;
        case EntryOutcome::OpenMatrix:
            if (openMatrix)
                openMatrix(result.matrixCode);
            // Throwing leaves before any value is filled in, so the line's other columns stay as
            // they were.
            throw db::Abort{};
        case EntryOutcome::Refused:
        case EntryOutcome::LineCancelled:
            throw db::Abort{};
        }
    };
    db::Field &qty = lines["S_QTY"];
    qty.onChange = [this, previous = qty.onChange](db::Field &field) {
        if (previous)
            previous(field);
        if (m_filling)
            return;
        db::Table &l = m_document.tblSLedger();
        fill(TransferEntry::QuantityChanged(field.asFloat(), l["S_COST"].asFloat(), l["S_COSTDISC"].asFloat(),
                                            l["S_PRICE"].asFloat()),
             false);
    };

    db::Table &header = m_document.tblMLedger();
    db::Field &storeTo = header["S_STORE_TO"];
    storeTo.onChange = [this, previous = storeTo.onChange](db::Field &field) {
        if (previous)
            previous(field);
        m_reprice = true;
    };
    // a save of a new destination: the lines take the store in the save's
    // own transaction, so a posting never finds them on the old one
    auto &ledger = static_cast<documents::LedgerTable &>(header);
    ledger.aroundWrite = [this, saveHeader = ledger.aroundWrite](documents::LedgerTable::Write kind,
                                                                 const std::function<void()> &write) {
        // The flag is only read here, not cleared, because the handler after the post still needs
        // it to decide whether to ask.
        if (kind != documents::LedgerTable::Write::Update || !m_reprice) {
            saveHeader(kind, write);
            return;
        }
        SaveHeaderWith(m_document, [&] { saveHeader(kind, write); }, LinesTakeDestination);
    };
    header.afterPost = [this, previous = header.afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!m_reprice)
            return;
        // Cleared before the question, so a header post made while it is being handled does not
        // ask again.
        m_reprice = false;
        const QString id = ds["S_ID"].asTrimmed();
        // After an update the lines already carry the new store, hence the true: answering No then
        // leaves nothing to write. The refresh shows what was written to the lines behind the open
        // table.
        if (DestinationSaved(m_document, id, true))
            m_document.tblSLedger().refresh();
    };
}

ItemEntry TransferEvents::entryOfLine() const
{
    db::Table &l = m_document.tblSLedger();
    ItemEntry item;
    item.csRow = m_csRow;
    item.csCol = m_csCol;
    item.droppedDown = m_droppedDown;
    item.lineEditing = l.state() == db::Dataset::State::Edit || l.state() == db::Dataset::State::Insert;
    item.destination = destinationText ? destinationText() : m_document.tblMLedger()["S_STORE_TO"].asTrimmed();
    // A null price or total stays unset, so the rules can tell a line without a price from one
    // priced at 0.
    if (!l["S_DEFAULT_PRICE"].isNull())
        item.currentDefaultPrice = l["S_DEFAULT_PRICE"].asFloat();
    if (!l["S_TOTAL"].isNull())
        item.currentTotal = l["S_TOTAL"].asFloat();
    item.currentTaxOut = l["S_GST_TAX_O"].asFloat();
    item.currentTaxIn = l["S_GST_TAX_I"].asFloat();
    return item;
}

void TransferEvents::fill(const LineValues &values, bool withPluCode)
{
    db::Table &l = m_document.tblSLedger();
    m_filling = true;
    try {
        for (const auto &[column, value] : values) {
            // While a typed code is being validated, its own field is skipped and keeps what was
            // typed; a picked item has typed nothing, so there the code is written too. Columns
            // the table lacks are passed over.
            if (column == "S_PLUCODE" && !withPluCode)
                continue;
            db::Field *field = l.findField(column);
            if (!field)
                continue;
            writeQuietly(*field, [&] { field->setValue(value); });
        }
    } catch (...) {
        m_filling = false;
        throw;
    }
    m_filling = false;
}

void TransferEvents::ListDroppedDown(int csRow, int csCol)
{
    m_droppedDown = true;
    m_csRow = csRow;
    m_csCol = csCol;
}

bool TransferEvents::ItemPicked(const QString &plulinkid, const QString &barcode)
{
    db::Table &l = m_document.tblSLedger();
    ItemEntry item = entryOfLine();
    item.picked = true;
    item.plulinkid = plulinkid;
    item.pickedBarcode = barcode;
    item.lineItem = l["S_PLULINKID"].asTrimmed();
    const EntryResult result =
        m_entry.EnterItem(m_document.Header(m_document.CurrentId), m_document.tblMLedger()["S_GST_NO"].asString(), item);
    if (result.outcome != EntryOutcome::Filled) {
        // Only a cancelled outcome drops the line's edits, and only if it is being edited or
        // inserted; the other refusals leave it as it stands.
        if (result.outcome == EntryOutcome::LineCancelled &&
            (l.state() == db::Dataset::State::Edit || l.state() == db::Dataset::State::Insert))
            l.cancel();
        return false;
    }
    // Editing starts only once the rules have accepted the item, so a refused pick does not put a
    // browsed line into edit.
    if (l.state() != db::Dataset::State::Edit && l.state() != db::Dataset::State::Insert)
        l.edit();
    fill(result.values, true);
    return true;
}

void TransferEvents::TaxCodeChosen(const QString &symbol)
{
    db::Table &l = m_document.tblSLedger();
    // The active test comes first because the later ones read the line. An empty table is still
    // accepted while its first line is being inserted, and choosing the code already there does
    // not open an edit.
    if (!l.active() || (l.isEmpty() && !l.inEditMode()) || l["S_GST_CODE_O"].asTrimmed() == symbol.trimmed())
        return;
    if (!l.inEditMode())
        l.edit();
    LineValues values{{"S_GST_CODE_O", symbol.trimmed()}};
    for (auto &value : m_entry.TaxCodeChosen(symbol.trimmed(), l["S_TOTAL"].asFloat()))
        values.push_back(std::move(value));
    fill(values, false);
}

} // namespace movements
