/*
 * Builds the fixed table of movement documents and hands each kind to the document framework. The
 * function build fills one MovementDescription per letter, starting from the values that kind sets
 * and then changing the fields in which the document differs from the defaults. Descriptions runs
 * build once, adds the print dialog to each entry and keeps the result until the program ends, so
 * Description can hand out pointers into it. RegisterMovementKinds registers adjustment and
 * production directly and the others through their own Register functions.
 */
#include "MovementKinds.h"

#include "Adjustment.h"
#include "MovementHooks.h"
#include "Production.h"
#include "ReturnPosting.h"
#include "SupplierReturnPosting.h"
#include "TransferHooks.h"
#include "dlg_MovementPrint.h"

#include "documents/MatrixRules.h"
#include "documents/PasteRules.h"


namespace movements {

namespace {

// The three flags are plain bools side by side, so a swapped pair still compiles: the order is
// default-store refusal, store lock, application cover. Fields not set here, such as the table
// names and the sub-documents, keep the framework's defaults until build changes them.
documents::DocumentKind kind(const QString &letter, const QString &caption, const QString &pdfFolder,
                             bool refusesNonDefaultStore, bool takesStoreLock, bool coversApplication,
                             documents::LinesCopy linesCopy)
{
    documents::DocumentKind k;
    k.letter = letter;
    k.caption = caption;
    k.pdfFolder = pdfFolder;
    k.refusesNonDefaultStore = refusesNonDefaultStore;
    k.takesStoreLock = takesStoreLock;
    k.coversApplication = coversApplication;
    k.linesCopy = linesCopy;
    return k;
}

// The order of the push_back calls gives the order A C E N O that Descriptions promises. Each
// push_back stores a copy, so every field, those of the nested kind included, has to be set before
// it; a later change to the local would be lost.
std::vector<MovementDescription> build()
{
    using documents::LinesCopy;
    std::vector<MovementDescription> all;

    MovementDescription a;
    // the average-cost lines write the item master inside the posting
    a.kind = kind("A", "Stock Adjustment", "Adjustment", true, true, true, LinesCopy::DateAndStatus);
    // The line tools compare against these same codes: they check serials for "AQ" and refuse the
    // serial entry for "AC", so a code changed here has to change there too.
    a.kind.subDocuments = {{"AQ", "Quantity"}, {"AC", "Avg. Cost"}};
    a.kind.applicationSubDocuments = {"AC"};   // a quantity adjustment writes only stock
    a.kind.defaultSubDocument = "AQ";
    a.bandCaption = "STOCK ADJUSTMENT";
    a.dataModuleClass = "TdmAdjustment";
    a.dataModuleVariable = "dmAdjustment";
    a.windowClass = "TfrmAdjustment";
    a.windowVariable = "frmAdjustment";
    a.accessCode = "ADJUST";
    a.sysDatabase = "CoAdjustmentSysDB";
    a.appDatabase = "CoAdjustmentAppDB";
    a.stkDatabase = "CoAdjustmentStkDB";
    a.newRowCounters = {"S_ADJUST", "S_ADJUST_COST", "S_YADJUST", "S_YADJUST_COST"};
    a.lineSave = LineSave::Adjustment;
    a.onHand = OnHandCheck::Reductions;
    a.roundsTypedCost = true;
    a.kind.pasteRules = documents::AdjustmentPasteRules();
    a.kind.matrixRules = documents::AdjustmentMatrixRules();
    all.push_back(a);

    MovementDescription c;
    c.kind = kind("C", "Production", "Production", false, true, false, LinesCopy::DateAndStatus);
    c.bandCaption = "PRODUCTION";
    c.dataModuleClass = "TdmProduction";
    c.dataModuleVariable = "dmProduction";
    c.windowClass = "TfrmProduction";
    c.windowVariable = "frmProduction";
    c.accessCode = "PRODUC";
    c.sysDatabase = "CoProductionSysDB";
    c.appDatabase = "CoProductionAppDB";
    c.stkDatabase = "CoProductionStkDB";
    // Production moves stock in and out, so both sides are listed, each with its cost counter and
    // its S_Y twin: 2 x 2 x 2 = 8 names, against 4 for the adjustment and the return.
    c.newRowCounters = {"S_PROIN", "S_PROIN_COST", "S_YPROIN", "S_YPROIN_COST",
                        "S_PROOUT", "S_PROOUT_COST", "S_YPROOUT", "S_YPROOUT_COST"};
    c.lineSave = LineSave::Plain;
    c.onHand = OnHandCheck::Production;
    // These three are true by default in MovementDescription, so production has to switch them
    // off; dropping a line would bring its rule, or the matrix entry, back.
    c.nonInventoryExempt = false;
    c.refusesSerialItemChange = false;
    c.hasMatrixEntry = false;
    c.kind.pasteRules = documents::ProductionPasteRules();
    all.push_back(c);

    MovementDescription e;
    // the posted lines take the date, credit-note number and account code
    e.kind = kind("E", "Stock Return", "Return", true, true, true, LinesCopy::DateStatusInvoiceAccount);
    e.bandCaption = "STOCK RETURN";
    e.dataModuleClass = "TdmReturn";
    e.dataModuleVariable = "dmReturn";
    e.windowClass = "TfrmReturn";
    e.windowVariable = "frmReturn";
    e.accessCode = "RETURN";
    e.sysDatabase = "CoReturnSysDB";
    e.appDatabase = "CoReturnAppDB";
    e.stkDatabase = "CoReturnStkDB";
    e.newRowCounters = {"S_RETURN", "S_RETURN_COST", "S_YRETURN", "S_YRETURN_COST"};
    e.zeroedHeaderTotals = {"S_COSTTOTAL"};
    e.salespersonIsUser = true;
    e.testsSupplierInvoice = true;
    e.editAllowsLockedLine = true;
    e.lineSave = LineSave::InputTax;
    e.kind.pasteRules = documents::ReturnPasteRules();
    e.kind.matrixRules = documents::ReturnMatrixRules();
    // "Auto C/N No." numbers a posted return that has no credit-note number
    e.kind.writableAfterPosting.headerWhileEmpty = {"S_INVOICENO"};
    // The lines are opened along with the header because they carry their own copy of the number;
    // with the header alone, the two would differ once a number is given.
    e.kind.writableAfterPosting.linesWhileEmpty = {"S_INVOICENO"};
    all.push_back(e);

    MovementDescription n;
    n.kind = kind("N", "Supplier Return Note", "Return", true, false, true, LinesCopy::DateStatusInvoiceAccount);
    // The note names tables of its own; the other kinds leave the framework's default tables in
    // place.
    n.kind.headerTable = "AP_SRF";
    n.kind.lineTable = "AP_SRF_DETAIL";
    n.kind.linesFollowDate = false;
    // its window opens the matrix of a parent code: a cell's line costs as a return's does
    n.kind.matrixRules = documents::ReturnMatrixRules();
    n.bandCaption = "SUPPLIER RETURN NOTE";
    n.dataModuleClass = "TdmSupplierReturn";
    n.dataModuleVariable = "dmSupplierReturn";
    n.windowClass = "TfrmSupplierRetrun";
    n.windowVariable = "frmSupplierRetrun";
    n.accessCode = "APSRFX";
    n.sysDatabase = "CoSuppReturnSysDB";
    n.appDatabase = "CoSuppReturnAppDB";
    n.stkDatabase = "CoSuppReturnStkDB";
    n.zeroedHeaderTotals = {"S_COSTTOTAL"};
    n.salespersonIsUser = true;
    n.resetsSecondApproval = true;
    n.testsSupplierInvoice = true;
    // The return tests the supplier invoice as well but leaves this flag false, so a duplicate is
    // refused unconditionally for the note alone.
    n.refusesDuplicateInvoiceAlways = true;
    n.editAllowsLockedLine = true;
    n.lineSave = LineSave::InputTax;
    n.roundsTypedCost = true;
    n.hasItemHistory = false;
    n.hasMatrixEntry = false;
    // "Auto C/N No." numbers a posted note that has no credit-note number
    n.kind.writableAfterPosting.headerWhileEmpty = {"S_INVOICENO"};
    n.kind.writableAfterPosting.linesWhileEmpty = {"S_INVOICENO"};
    all.push_back(n);

    MovementDescription o;
    o.kind = kind("O", "Stock Transfer", "TransferOut", false, true, false, LinesCopy::DateAndStatus);
    o.bandCaption = "STOCK TRANSFER";
    o.dataModuleClass = "TdmTransferOut";
    o.dataModuleVariable = "dmTransferOut";
    o.windowClass = "TfrmTransferOut";
    o.windowVariable = "frmTransferOut";
    o.accessCode = "TRFOUT";
    o.sysDatabase = "CoTransferOutSysDB";
    o.appDatabase = "CoTransferOutAppDB";
    o.stkDatabase = "CoTransferOutStkDB";
    o.newRowCounters = {"S_TRFIN", "S_TRFIN_COST", "S_TRFOUT", "S_TRFOUT_COST",
                        "S_YTRFIN", "S_YTRFIN_COST", "S_YTRFOUT", "S_YTRFOUT_COST"};
    o.zeroedHeaderTotals = {"S_COSTNETTTL", "S_NETTOTAL"};
    o.takesSingleDestination = true;
    o.lineSave = LineSave::TransferTaxes;
    o.kind.pasteRules = documents::TransferOutPasteRules();
    o.kind.matrixRules = documents::TransferOutMatrixRules();
    all.push_back(o);
    return all;
}

} // namespace

// The table is built at the first call, once even if several threads arrive together, and the
// reference stays valid until the program ends.
const std::vector<MovementDescription> &Descriptions()
{
    static const std::vector<MovementDescription> all = [] {
        std::vector<MovementDescription> descriptions = build();
        // Taken by reference, since the dialog has to land in the stored entry and not in a copy
        // of it.
        for (MovementDescription &d : descriptions)
            d.kind.printDialog = MovementPrintDialog(d.kind.letter);
        return descriptions;
    }();
    return all;
}

// Walks the table and compares the letter exactly: "O" is found after four misses, "o" gives
// nullptr. The pointer leads into the static table, so a caller may keep it but must not delete
// it.
const MovementDescription *Description(const QString &letter)
{
    for (const MovementDescription &d : Descriptions())
        if (d.kind.letter == letter)
            return &d;
    return nullptr;
}

// The results for "A" and "C" are dereferenced without a test, which holds as long as build keeps
// both letters. The print dialog is already in the entries at this point, because Descriptions
// fills it in before it returns the table.
void RegisterMovementKinds()
{
    // each kind once, with its description as it stands and the hooks of
    // its posting
    documents::RegisterKind(Description("A")->kind, std::make_shared<AdjustmentHooks>(*Description("A")));
    documents::RegisterKind(Description("C")->kind, std::make_shared<ProductionHooks>(*Description("C")));
    RegisterReturnHooks();
    RegisterSupplierReturnHooks();
    RegisterTransferHooks();
}

} // namespace movements
