#pragma once
// The hooks every movement kind registers: its header defaults and its line
// rules, read from its description. The kind issues add their postings by
// deriving from it.
#include "MovementKinds.h"
#include "MovementRules.h"

#include "documents/DocumentKind.h"

#include <functional>

namespace movements {

class MovementHooks : public documents::DocumentHooks {
public:
    explicit MovementHooks(MovementDescription description) : m_description(std::move(description)) {}
    const MovementDescription &description() const { return m_description; }

    // Set by the open document's data module when it is created.
    MovementSettings settings;
    // The destination stores a new document may take (a kind that takes the
    // only one asks it at each new document); empty function: none.
    std::function<QStringList()> destinationStores;

    std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const override;
    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    QStringList lineRuleColumns() const override;
    // A kind that keeps lines of its own also has the ledger's copy of them
    // once locked or posted: Back and Erase give that copy the new status too.
    void afterBack(documents::PostingContext &context) override;
    void afterErase(documents::PostingContext &context) override;
    // The posted document's PDF copy, printed by the kind's print member on
    // the module that posted it (its own file name and folder rules).
    bool printPdf(TdmStkMain &document, const QString &id, const QString &file) override;
    // The serial rule of the kind's line tools (in or out of stock).
    documents::SerialRule serialRule(const documents::LedgerHeader &header, bool stockIn) const override;

private:
    MovementDescription m_description;
};

} // namespace movements
