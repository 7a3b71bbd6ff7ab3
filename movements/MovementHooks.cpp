/*
 * Answers the document layer's questions about a movement document: header defaults, line rules,
 * status changes, printing and serial rules. The answers follow m_description, so kinds differ by
 * their description and not by code of their own.
 */
#include "MovementHooks.h"
#include "MovementLineTools.h"
#include "dlg_MovementPrint.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"

namespace movements {

std::vector<std::pair<QString, QVariant>> MovementHooks::newHeaderDefaults() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString &total : m_description.zeroedHeaderTotals)
        values.emplace_back(total, 0.0);
    if (m_description.salespersonIsUser)
        values.emplace_back("S_SALESPERSON", CurrentSession().UserCode());
    if (m_description.resetsSecondApproval) {
        values.emplace_back("S_APPROVAL_2", "F");
        values.emplace_back("S_APPROVE_NAME_2", "");
    }
    if (m_description.takesSingleDestination && destinationStores) {
        // The destination is filled in only when there is exactly one choice; with none or several
        // the column is left out.
        const QStringList stores = destinationStores();
        if (stores.size() == 1)
            values.emplace_back("S_STORE_TO", stores.front());
    }
    return values;
}

QString MovementHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    return SaveLine(m_description, settings, header, line);
}

QStringList MovementHooks::lineRuleColumns() const
{
    // No default branch, so a compiler can warn when a new LineSave value is not handled here.
    switch (m_description.lineSave) {
    case LineSave::InputTax:
        return {"S_GST_PCN_I", "S_COSTDISC"};
    case LineSave::TransferTaxes:
        return {"S_GST_PCN_I", "S_GST_PCN_O", "S_TOTAL"};
    case LineSave::Adjustment:
    case LineSave::Plain:
        break;
    }
    return {};
}

namespace {
void copyStatusToLedgerCopy(const MovementDescription &description, documents::PostingContext &context,
                            const QString &status)
{
    // A default DocumentKind names the ledger's own line table. A kind that keeps its lines there
    // has no second copy to update; for the others the copy's status must follow the document's.
    const QString ledgerLines = documents::DocumentKind().lineTable;
    if (description.kind.lineTable == ledgerLines)
        return;
    db::exec(context.stk, "UPDATE " + ledgerLines + " SET S_STATUS = ? WHERE S_ID = ?", {status, context.header.id});
}
} // namespace

void MovementHooks::afterBack(documents::PostingContext &context)
{
    copyStatusToLedgerCopy(m_description, context, QStringLiteral("H"));
}

void MovementHooks::afterErase(documents::PostingContext &context)
{
    // Erasing sets the copy to "T" where afterBack sets "H"; the lines themselves stay.
    copyStatusToLedgerCopy(m_description, context, QStringLiteral("T"));
}

bool MovementHooks::printPdf(TdmStkMain &document, const QString &id, const QString &)
{
    auto *dm = dynamic_cast<TdmMovement *>(&document);
    if (!dm)
        return false;
    // The print works on the module's current document, so id is put in its place and the shown
    // one restored afterwards. An empty file name counts as failure.
    const QString shown = dm->CurrentId;
    dm->CurrentId = id;
    const QString written =
        DirectPrintMovementToPdf(m_description, *dm, documents::PostingSettings::FromProgram().pdfFolder);
    dm->CurrentId = shown;
    return !written.isEmpty();
}

documents::SerialRule MovementHooks::serialRule(const documents::LedgerHeader &, bool stockIn) const
{
    const LineToolSet &tools = LineToolsOf(m_description.kind.letter);
    return stockIn ? tools.serialIn : tools.serialOut;
}

} // namespace movements
