#pragma once
// A test's own figures written into a held document through the module's
// line and total writes, inside the guarded write as every tool does.
#include "documents/DocumentWriter.h"
#include "documents/dm_StkMain.h"

#include <gtest/gtest.h>

inline void HeldTotals(TdmStkMain &dm, const QString &id, const QString &status = QStringLiteral("H"))
{
    EXPECT_TRUE(documents::WriteDocument(dm, id, status, [&](documents::DocumentWriter &w) { dm.UpdateTotals(w); }))
        << "the totals of " << id.toStdString();
}

inline void HeldLineValues(TdmStkMain &dm, const QString &id, int seqNo,
                           const std::vector<std::pair<QString, QVariant>> &values,
                           const QString &status = QStringLiteral("H"))
{
    EXPECT_TRUE(documents::WriteDocument(dm, id, status,
                                         [&](documents::DocumentWriter &w) { dm.WriteLineValues(w, seqNo, values); }))
        << "a line of " << id.toStdString();
}
