#pragma once
// The document module's line and total writes by key, for the document
// layer's own code that runs them inside a guarded write it holds (the
// discount tool, the re-pricing after a party change). Every other
// subsystem reaches them only with a DocumentWriter
// (TdmStkMain::WriteLineValues, UpdateTotals); the source check fails on
// this header used outside documents/.
#include "dm_StkMain.h"

namespace documents {

struct LayerWrites {
    static void WriteLineValues(TdmStkMain &document, const QString &id, int seqNo,
                                const std::vector<std::pair<QString, QVariant>> &values)
    {
        document.writeLineValues(id, seqNo, values);
    }
    static void UpdateTotals(TdmStkMain &document, const QString &id) { document.updateTotals(id); }
};

} // namespace documents
