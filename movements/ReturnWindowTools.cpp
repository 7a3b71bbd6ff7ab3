/*
 * Carries out the commands and picks of the return window on the current document. A command takes
 * the movement module from the form, deals with unsaved edits by posting, cancelling or refusing,
 * hands the work to a posting or rule function by document id, and in most cases refreshes the
 * datasets so the window shows what was stored. The pick handlers instead write looked-up values
 * into the header or line being edited. The rest builds the lookup tables and the "Return By" box.
 * Everything works on the module's shared header table, line table and CurrentId.
 */
#include "ReturnWindowTools.h"
#include "shell/NumberBounds.h"

#include "ReturnPosting.h"
#include "dlg_BatchReturn.h"
#include "dlg_ReturnRetrieve.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/DiscountPerc.h"
#include "documents/dlg_DiscountPerc.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_ExcelDoc.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace movements {

// Needs an open header with a current row; showHeaderSums tests that first and clears the three
// boxes otherwise.
void ShowTaxGroupSums(db::Table &h, QLineEdit *subTotal, QLineEdit *taxAmount, QLineEdit *percentage)
{
    const auto sum = [&h](const char *kind) {
        double v[4] = {};
        int i = 0;
        // The order fills v[0] to v[3], so "AMT" with "S" reads S_GST_AMT_S_I into v[0]. A further
        // group needs a larger array and another GroupSum argument.
        for (const char *g : {"S", "Z", "E", "O"})
            v[i++] = h[QStringLiteral("S_GST_%1_%2_I").arg(kind, g)].asFloat();
        // The sum is formatted by the "S" group's field, so it follows the display format set on
        // the group figures.
        return h[QStringLiteral("S_GST_%1_S_I").arg(kind)].format(GroupSum(v[0], v[1], v[2], v[3]));
    };
    subTotal->setText(sum("AMT"));
    taxAmount->setText(sum("TAX"));
    percentage->setText(
        QString::number(HeaderPercentage(h["S_COSTTTLDISC"].asFloat(), h["S_COSTNETTTL"].asFloat()), 'f', 2));
}

namespace {

// A cast to a reference throws std::bad_cast if the form holds another kind of module, so callers
// need no null test.
TdmMovement &movementOf(TfrmStkMain &form)
{
    return dynamic_cast<TdmMovement &>(form.dm());
}

bool editing(db::Table &table)
{
    return table.state() == db::Dataset::State::Edit || table.state() == db::Dataset::State::Insert;
}

// The window holds nothing unsaved (its own boxes when it does).
bool documentSaved(TdmMovement &dm)
{
    if (editing(dm.tblMLedger())) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (editing(dm.tblSLedger())) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    return true;
}

// Zero stands for "no line"; callers test for it before they locate or depreciate a single line.
int currentSeqNo(TdmMovement &dm)
{
    db::Table &lines = dm.tblSLedger();
    return lines.isEmpty() ? 0 : int(lines["S_SEQNO"].asInteger());
}

} // namespace

void ReturnAutoCnNo(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    CreditNoteCall call;
    call.batchRun = settings.batchRun;
    call.replaceDocDate = settings.replaceDocDate;
    call.format = settings.autoCnFormat;
    AssignCreditNote(dm, dm.CurrentId, call);
    dm.RefreshDatasets();
}

void ReturnIssueTax(TfrmStkMain &form, const QString &symbol, const QString &percentage)
{
    TdmMovement &dm = movementOf(form);
    // ApplyIssueTax is given only the document id, so a header still being edited is stored first.
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().post();
    ApplyIssueTax(dm, dm.CurrentId, symbol, percentage);
    dm.RefreshDatasets();
}

void ReturnGstTotal(TfrmStkMain &form)
{
    TdmMovement &dm = movementOf(form);
    // Edit state, line number and folder are taken once, before the dialog opens, and the same
    // values go to the check and to ApplyGstTotal.
    const EditStateOfWindow state{editing(dm.tblMLedger()), editing(dm.tblSLedger())};
    const int seqNo = currentSeqNo(dm);
    const bool inHold = dm.CurrentFolder() == documents::Folder::Hold;
    // the checks come first; the question only in the Hold folder
    if (!GstTotalAllowed(dm, dm.CurrentId, seqNo, state) || !inHold)
        return;
    QString answer;
    const numbers::Allowed gstTotal = bounds::SignedAmount();
    if (TdlgChangeDetails::Execute("GST Total", GstTotalDetails(dm, dm.CurrentId, seqNo), answer, &gstTotal))
        ApplyGstTotal(dm, dm.CurrentId, seqNo, answer, state, inHold);
    // Runs after a cancelled dialog too. The line that was current is then looked up again by its
    // number, as the refresh may move the cursor.
    dm.RefreshDatasets();
    if (seqNo != 0)
        dm.tblSLedger().locate("S_SEQNO", seqNo);
}

void ReturnReadCard(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    // Unsaved typing in the line and the header is dropped here, not posted, before the card is
    // read into the document.
    if (editing(dm.tblSLedger()))
        dm.tblSLedger().cancel();
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().cancel();
    ReadReturnCard(dm, dm.CurrentId, settings);
    dm.RefreshDatasets();
}

void ReturnClearAll(TfrmStkMain &form)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    ClearAllLines(dm, dm.CurrentId);
    dm.RefreshDatasets();
}

// Refuses unsaved edits, a missing reference and any status but "H" before the dialog opens. The
// dialog then serves only to take the percentage; its button is rewired to the return's own rules.
void ReturnDepreciate(TfrmStkMain &form, bool subTotal)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    const documents::LedgerHeader header = dm.Header(dm.CurrentId);
    if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    // The id and line number are kept as locals because the click handler uses them after the
    // dialog has opened. Capturing them by reference works since exec() blocks until the dialog
    // closes.
    const QString id = header.id;
    const int seqNo = currentSeqNo(dm);
    TdlgDiscountPerc dialog;
    dialog.Prepare("E", subTotal, true);
    // the percentage goes through the return's own depreciation rules
    QObject::disconnect(dialog.BitBtn1, &QPushButton::clicked, &dialog, nullptr);
    QObject::connect(dialog.BitBtn1, &QPushButton::clicked, &dialog, [&] {
        const QString text = dialog.CurrencyEdit1->text();
        if (text.trimmed().isEmpty())
            return;
        // Blank or unreadable text returns before the button is disabled, so the clerk can correct
        // it and press again.
        const std::optional<double> p = documents::ParsePercent(text);
        if (!p) {
            ui::showError(documents::InvalidPercentText(text));
            return;
        }
        dialog.BitBtn1->setEnabled(false);   // one opening applies one percentage
        ui::RunGuarded([&] {
            // A sub-total percentage ignores the line number. For items, with no current line
            // (seqNo 0) and the box unticked, neither rule runs.
            if (subTotal)
                SubTotalDepreciation(dm, id, *p);
            else if (seqNo != 0 || dialog.CheckBox1->isChecked())
                ItemDepreciation(dm, id, seqNo, *p, dialog.CheckBox1->isChecked());
        });
        dm.RefreshDatasets();
        if (seqNo != 0)
            dm.tblSLedger().locate("S_SEQNO", seqNo);
    });
    dialog.exec();
}

void ReturnExcelIn(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    const documents::LedgerHeader header = dm.Header(dm.CurrentId);
    // Any status but "H" ends the command without a message, while a missing reference or supplier
    // is reported.
    if (header.status != "H")
        return;
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.supplier.trimmed().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return;
    }
    // The row list is shared and outlives the dialog, so it is emptied first; otherwise rows left
    // from an earlier import could be taken in again.
    documents::ImportRows().clear();
    TdlgExcelDoc dialog(dm.app(), &form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ExcelIn(dm, dm.CurrentId, documents::ImportRows(), settings);
    dm.RefreshDatasets();
}

void ReturnCurrencyRecompute(TfrmStkMain &form, const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().post();
    // The header was just posted, so this mainly stops the command while a line is still being
    // edited.
    if (!documentSaved(dm))
        return;
    RecomputeCurrency(dm, dm.CurrentId, settings.showCurrency);
    dm.RefreshDatasets();
}

// The line must already be in edit or insert. withCode is false when the call comes from the
// validation of S_PLUCODE itself, where the code is the value being typed.
void WriteEnteredItem(db::Table &lines, const ReturnItemEntry &entry, bool withCode)
{
    const documents::LineInput &item = entry.line;
    Values values;
    if (withCode)
        values.emplace_back("S_PLUCODE", item.plucode);
    values.emplace_back("S_LINKCODE", item.linkcode);
    values.emplace_back("S_PLULINKID", item.plulinkid);
    values.emplace_back("S_BARCODE", item.barcode);
    values.emplace_back("S_QTY", item.qty);
    // The entry's own values come last, so if one names a column already listed above, such as
    // S_QTY, the later value stands.
    values.insert(values.end(), item.values.begin(), item.values.end());
    for (const auto &[column, value] : values) {
        db::Field *field = lines.findField(column);
        if (!field)
            continue;
        // the item was checked once: its code, quantity and on-hand checks
        // are not run again for the values it brings
        auto validate = std::move(field->onValidate);
        // A moved-from handler is left in an unspecified state, so it is emptied explicitly before
        // the value is set.
        field->onValidate = nullptr;
        // The read-only flag is lifted for this one write and put back on both the normal and the
        // failing path.
        const bool readOnly = field->readOnly();
        field->setReadOnly(false);
        try {
            field->setValue(value);
        } catch (...) {
            // Without this a failed write would leave the field with no validation and open to
            // typing for as long as the window lives.
            field->onValidate = std::move(validate);
            field->setReadOnly(readOnly);
            throw;
        }
        field->onValidate = std::move(validate);
        field->setReadOnly(readOnly);
    }
}

// Returns true only when the picked item was written into the line, which is then left in edit and
// not posted. A refused change or entry cancels the pending line; an unknown item or a matrix
// parent returns false without touching it.
bool ReturnItemPicked(TfrmStkMain &form, const QString &plulinkid, const QString &barcode,
                      const ReturnSettings &settings)
{
    TdmMovement &dm = movementOf(form);
    db::Table &lines = dm.tblSLedger();
    if (dm.ItemChangeRefused(lines.state() == db::Dataset::State::Edit, lines["S_PLULINKID"].asTrimmed())) {
        lines.cancel();
        return false;
    }
    const ReturnPick picked = ReturnPickOf(dm.app(), plulinkid);
    if (picked.plucode.isEmpty())
        return false;
    // A matrix parent is not entered as a line here; its size input takes over for the whole
    // family.
    if (picked.matrixParent) {
        TdlgAttrSizeInput::Show(dm, dm.CurrentId, picked.plucode, &form);
        return false;
    }
    ReturnItemEntry entry = EnterItem(dm, dm.CurrentId, picked.plucode, picked.csRow, picked.csCol, settings);
    if (entry.outcome != ReturnItemEntry::Outcome::Accepted) {
        if (editing(lines))
            lines.cancel();
        return false;
    }
    // The barcode of the picked row replaces the one the entry rule found; a blank one leaves the
    // rule's barcode in place.
    if (!barcode.trimmed().isEmpty())
        entry.line.barcode = barcode;
    if (!editing(lines))
        lines.edit();
    // The code is written too, since it came from the list. WriteEnteredItem switches validation
    // off, so the typed-code rule does not enter and price the item a second time.
    WriteEnteredItem(lines, entry, true);
    return true;
}

void ReturnRetrieveReceive(TfrmStkMain &form, db::Database trading)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    // A trading database that is invalid or not open is passed on as false, leaving the decision
    // to the retrieval check.
    if (!ReceiveRetrievalAllowed(dm, dm.CurrentId, trading.isValid() && trading.isOpen()))
        return;
    TdlgReceivingPlu dialog(dm, trading, &form);
    dialog.exec();
}

void ReturnBatchExcelIn(TfrmStkMain &form)
{
    TdmMovement &dm = movementOf(form);
    if (!documentSaved(dm))
        return;
    // A copy of the store, because the batch may move the module to another one; it is selected
    // again both in the callback and after the dialog closes.
    const QString store = dm.Store;
    TdlgBatchReturn dialog(dm, [&form, &dm, store] {
        // the window's own store and its In Box, with the new documents
        dm.SelectStore(store);
        // The list signals only a change of row, so going through -1 makes row 0 count as newly
        // chosen even if it was already current.
        form.lvStockMainOL->setCurrentRow(-1);
        form.lvStockMainOL->setCurrentRow(0);
    });
    dialog.exec();
    dm.SelectStore(store);
    dm.RefreshDatasets();
}

// The tables are created with owner as their parent and are not opened here.
ReturnLookupTables MakeReturnLookupTables(db::Database app, QObject *owner)
{
    ReturnLookupTables t;
    t.suppliers = new db::Table(app, "MAS_SUPPLIER", owner);
    t.suppliers->setIndexFieldNames("M_CODE");
    t.currencies = new db::Table(app, "MAS_EXCHANGE", owner);
    t.currencies->setIndexFieldNames("M_CODE");
    t.taxes = new db::Table(app, "MAS_TAX", owner);
    t.taxes->setIndexFieldNames("M_TAX_SYMBOL");
    t.taxes->setFilter("M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'");
    t.taxes->setFiltered(true);
    return t;
}

// Returns true when the header was being edited, which the window takes as a changed supplier to
// carry into the lines at the next save. Outside edit or insert nothing is written.
bool ReturnSupplierChosen(TfrmStkMain &form, const QString &code, bool closeUp)
{
    TdmMovement &dm = movementOf(form);
    db::Table &header = dm.tblMLedger();
    if (!editing(header))
        return false;
    for (const auto &[column, value] : SupplierValues(dm.app(), code, header.state() == db::Dataset::State::Insert))
        if (closeUp || column == "S_GST_NO")
            header[column].setValue(value);
    return true;
}

void ReturnCurrencyChosen(TfrmStkMain &form, const QString &code)
{
    TdmMovement &dm = movementOf(form);
    db::Table &header = dm.tblMLedger();
    // Unlike the supplier, a currency picked while the header is being inserted brings no values;
    // only the Edit state does.
    if (header.state() != db::Dataset::State::Edit)
        return;
    for (const auto &[column, value] : CurrencyValues(dm.app(), code))
        header[column].setValue(value);
}

void ReturnLineTaxChosen(TfrmStkMain &form, const QString &symbol)
{
    TdmMovement &dm = movementOf(form);
    db::Table &lines = dm.tblSLedger();
    if (lines.isEmpty() || dm.CurrentFolder() != documents::Folder::Hold)
        return;
    if (!editing(lines))
        lines.edit();
    // The tax values are worked from the line's present S_COSTTOTAL, and columns the line table
    // lacks are skipped.
    for (const auto &[column, value] : TaxCodeValues(dm.app(), symbol, lines["S_COSTTOTAL"].asFloat()))
        if (db::Field *f = lines.findField(column))
            f->setValue(value);
    // The line is stored at once, along with anything else pending in it, and the window's
    // afterPost hook then reloads the header sums.
    lines.post();
}

ReturnByBox MakeReturnByBox(QWidget *parent, db::Database app, db::Table &header, QObject *owner)
{
    ReturnByBox box;
    // codes and names only: the list never reads the users' passwords
    box.users = new db::Query(app, "SELECT M_CODE, M_DESC FROM MAS_USER ORDER BY M_CODE", owner);
    const int ch = parent->fontMetrics().averageCharWidth();
    box.combo = ui::make<TLookupComboDg>(parent, "wwDBLookupCombo9");
    box.combo->Caption = "Return By";
    box.combo->LookupTable = box.users;
    box.combo->LookupField = "M_CODE";
    box.combo->setSelected({"M_CODE\t10\tCode", "M_DESC\t40\tName"});
    box.combo->setFixedWidth(ch * 9 + box.combo->button()->sizeHint().width());
    box.combo->setDataSource(&header, "S_SALESPERSON");
    box.name = ui::makeEdit(parent, "ReturnByName");
    box.name->setReadOnly(true);
    box.name->setFocusPolicy(Qt::NoFocus);
    box.row = ui::sideBySide(parent, {box.combo, box.name});
    QPointer<QObject> alive(owner);
    db::Table *h = &header;
    // The lambda copies box, so the name edit and the query must be set before this point.
    // OnCloseUp has no context object to end it with the owner, hence the guarded pointer; the
    // connect below gets that from passing owner.
    box.combo->OnCloseUp = [box, h, alive](TLookupComboDg &, db::Dataset *, bool) {
        if (alive)
            ShowReturnByName(box, *h);
    };
    QObject::connect(box.combo->edit(), &QLineEdit::editingFinished, owner, [box, h] { ShowReturnByName(box, *h); });
    return box;
}

void ShowReturnByName(const ReturnByBox &box, db::Table &header)
{
    if (!box.name || !box.users)
        return;
    // inEditMode lets a header still being inserted count even when it has no row number yet.
    const QString code = header.active() && (header.row() >= 0 || header.inEditMode())
                             ? header["S_SALESPERSON"].asTrimmed()
                             : QString();
    QString name;
    ui::RunGuarded([&] {
        // The user list is opened on first need and left open for later lookups.
        if (!box.users->active())
            box.users->open();
        if (!code.isEmpty() && box.users->locate("M_CODE", code))
            name = box.users->fieldByName("M_DESC").asTrimmed();
    });
    // An empty or unknown code leaves the name empty, which clears the box and keeps no earlier
    // user's name on show.
    box.name->setText(name);
    // Puts the start of a long name in view instead of its end.
    box.name->setCursorPosition(0);
}

} // namespace movements
