#pragma once
// What the tests over every window of the main window start from: every
// command's access code, and the stores and parties the windows ask for.
#include "platform/db/Sql.h"
#include "shell/FeatureCommands.h"
#include "tests/support/TestEnv.h"

#include <QStringList>

// The access codes of every command of the main window, each once.
inline QStringList EveryCommandCode()
{
    QStringList codes;
    for (const FeatureCommand &c : FeatureCommands())
        if (c.code && *c.code && !codes.contains(c.code))
            codes << c.code;
    return codes;
}

// The stores S01 and S02 (price level P1), the customer C1 and the supplier V1.
inline void AddStoresAndParties(testsupport::TestEnv &env)
{
    for (const char *store : {"S01", "S02"})
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT,"
                                   " M_SALES_UPDATE, M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, QString("Store ") + store});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('V1', 'Supplier')");
}
