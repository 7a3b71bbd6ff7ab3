/*
 * Picks the input tax for a new document line and returns it as column and value pairs for the
 * caller to set; nothing is written here. The header's tax number comes through stk, the
 * supplier's codes and the tax rate through app.
 */
#include "InputTax.h"

#include "platform/db/Sql.h"

namespace purchasing {

std::vector<std::pair<QString, QVariant>> NewLineInputTax(db::Database stk, db::Database app, const QString &id,
                                                          bool showGstAll, const QString &supplier,
                                                          const ItemInputTax &item)
{
    std::vector<std::pair<QString, QVariant>> values;
    if (!showGstAll)
        return values;
    const QString gstNo = db::scalar(stk, "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    if (gstNo.trimmed().isEmpty())
        return values;
    const std::vector<db::Row> rows = db::rows(
        app, "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER WHERE M_CODE = ?",
        {supplier});
    // A supplier row whose code is blank counts as having none. Code, transaction and type then
    // come from the item together, so one line never mixes the two sources.
    const bool fromSupplier = !rows.empty() && !rows.front().at(0).toString().trimmed().isEmpty();
    const QVariant taxCode = fromSupplier ? rows.front().at(0) : item.code;
    values.emplace_back("S_GST_CODE_I", taxCode);
    values.emplace_back("S_GST_TRANS_I", fromSupplier ? rows.front().at(1) : item.transaction);
    values.emplace_back("S_GST_TYPE_I", fromSupplier ? rows.front().at(2) : item.type);
    const QVariant rate = db::scalar(app,
                                     "SELECT M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = 1"
                                     " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
                                     {taxCode});
    // Without a matching active rate the percentage column is left out, not set to 0; the code
    // columns are still returned.
    if (!rate.isNull())
        values.emplace_back("S_GST_PCN_I", rate.toDouble());
    return values;
}

} // namespace purchasing
