#pragma once
// Another user who writes the rows a cut commit names as its proof, between
// the cut and the program's look at what became of it (db::cutNextCommit's
// `meanwhile`): each row is written again with its values kept, on a
// connection of its own, so its version is that user's and no longer the
// run's, whether the run's commit was kept or not.
#include "platform/db/Connection.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <memory>

namespace testsupport {

// `written` counts the rows written (so that a test can tell the user did
// write something).
inline db::CutMeanwhile anotherUserWritesTheProof(std::shared_ptr<int> written = {})
{
    return [written](const db::CommitOutcomeUnknown &cut) {
        for (const db::ProofRows &r : cut.proof()) {
            const QString name = QStringLiteral("CoAnotherWriter");
            // the user's failure is the test's, never the run's: it is
            // logged and the run goes on to its look
            try {
                db::Database other = db::connectDirect(name, r.part.path);
                // a stored column (not computed): written with its own value
                const QString column =
                    db::scalar(other,
                               "SELECT FIRST 1 TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                               "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? AND "
                               "F.RDB$COMPUTED_BLR IS NULL AND RF.RDB$IDENTITY_TYPE IS DISTINCT FROM 0 "
                               "ORDER BY RF.RDB$FIELD_POSITION",
                               {r.table})
                        .toString();
                const QString quoted = "\"" + column + "\"";
                const int n = db::exec(other, "UPDATE " + r.table + " SET " + quoted + " = " + quoted + " WHERE (" +
                                                  r.condition + ")",
                                       r.values);
                db::disconnect(name);
                if (written)
                    *written += n;
            } catch (const db::DbError &e) {
                db::disconnect(name);
                qWarning().noquote() << "Another user's write failed:" << e.text();
            }
        }
    };
}

} // namespace testsupport
