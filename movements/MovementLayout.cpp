/*
 * Holds the layout of the movement windows as data: which columns a kind's list and grid have,
 * which settings it reads and which columns those settings hide. A window gets its columns by
 * letter, reads its settings with ReadWindowSettings and passes the map on to HiddenLineFields,
 * which answers with field names to hide. The field names are thus the link between the functions,
 * and one renamed here has to be renamed in each of them. Apart from the constant settings table
 * nothing is kept between calls.
 */
#include "MovementLayout.h"
#include "platform/numbers/Numbers.h"

#include "platform/ini/IniFile.h"
#include "shell/uni_Common.h"

namespace movements {

// E and N share one layout, with the supplier and the cost totals where the other kinds show who
// prepared the document. The approval columns exist for A and O alone. An unknown letter gives an
// empty vector, so a caller has to cope with no columns.
std::vector<GridColumn> HeaderListColumns(const QString &letter)
{
    if (letter == "A")
        return {{"S_REFNO", 11, "Ref.No."},        {"S_STORE_KEY", 10, "Process At"},
                {"S_DATE", 10, "Doc.Date"},        {"S_USER", 10, "Prepare By"},
                {"S_REMARK", 40, "Remarks"},       {"S_STATUS", 6, "Status"},
                {"S_SUB_DOCUMENT", 17, "Sub Document"}, {"S_APPROVAL_1", 1, "Approval 1"},
                {"S_APPROVE_NAME_1", 6, "Approval Name 1"}, {"S_APPROVAL_2", 1, "Approval 2"},
                {"S_APPROVE_NAME_2", 6, "Approval Name 2"}, {"S_ASK_APPROVE", 2, "Ask Approve"}};
    if (letter == "C")
        return {{"S_REFNO", 11, "Ref.No."}, {"S_STORE_KEY", 10, "Process At"}, {"S_DATE", 10, "Doc.Date"},
                {"S_USER", 10, "Prepare By"}, {"S_REMARK", 58, "Remarks"}, {"S_STATUS", 6, "Status"}};
    if (letter == "E" || letter == "N")
        return {{"S_REFNO", 11, "Ref.No."},           {"S_STORE_KEY", 10, "Process At"},
                {"S_DATE", 10, "Doc.Date"},           {"S_SUPPLIER", 10, "Supplier"},
                {"S_COSTDISC", 11, "     Item.Dprc."}, {"S_COSTTOTAL", 11, "      Sub.Total"},
                {"S_COSTTTLDISC", 11, "      Sub.Dprc."}, {"S_COSTNETTTL", 11, "      Grd.Total"},
                {"S_STATUS", 7, "Status"},            {"S_REMARK", 40, "Remarks"}};
    if (letter == "O")
        return {{"S_REFNO", 11, "Ref.No."},        {"S_STORE_KEY", 10, "Process At"},
                {"S_DATE", 10, "Doc.Date"},        {"S_STORE_TO", 10, "Transfer To"},
                {"S_USER", 10, "Prepare By"},      {"S_REMARK", 47, "Remarks"},
                {"S_STATUS", 6, "Status"},         {"S_APPROVAL_1", 1, "Approval 1"},
                {"S_APPROVE_NAME_1", 6, "Approval Name 1"}, {"S_APPROVAL_2", 1, "Approval 2"},
                {"S_APPROVE_NAME_2", 6, "Approval Name 2"}, {"S_ASK_APPROVE", 2, "Ask Approve"}};
    return {};
}

// An empty title makes the field name the heading, so {"Size", 8, ""} is headed Size. StockPack,
// Alu and OtherDesc stand in each kind's grid although they are not read from the line:
// LineCalculatedFields lists them as computed or looked up.
std::vector<GridColumn> LineGridColumns(const QString &letter)
{
    if (letter == "A")
        return {{"S_PLUCODE", 16, "Plu Code"}, {"S_BARCODE", 20, "Barcode"},  {"Description", 34, ""},
                {"Color", 8, "Attribute"},     {"Size", 8, ""},               {"S_SENTQTY", 10, "Balance Qty"},
                {"S_QTY", 8, "  Quantity"},    {"S_NEW_BALANCE", 10, "New Balance"}, {"StockPack", 8, "UOM"},
                {"BALANCEWH", 10, "WH/BAL"},   {"S_AVGCOST", 8, " Avg.Cost"}, {"S_COST", 8, "Adjust To"},
                {"Alu", 20, ""},               {"OtherDesc", 20, ""},         {"S_REASON", 22, "Remark"}};
    // Production calls its barcode column Barcode, where the other grids use S_BARCODE, and has no
    // attribute or size column. HiddenLineFields makes the same two distinctions, so the two
    // places have to change together.
    if (letter == "C")
        return {{"S_PLUCODE", 16, "Plu Code"}, {"Description", 66, ""}, {"S_QTY", 15, "                Quantity"},
                {"StockPack", 10, "UOM"},      {"Barcode", 20, ""},      {"Alu", 20, ""},
                {"OtherDesc", 20, ""}};
    if (letter == "E" || letter == "N") {
        // Kept in a local because the note alters the list below; the return hands it back as it
        // stands.
        std::vector<GridColumn> columns{
            {"S_PLUCODE", 16, "Sku Code"},  {"S_BARCODE", 20, "Barcode"},     {"Description", 32, ""},
            {"Color", 8, "Attribute"},      {"Size", 8, ""},                  {"S_QTY", 8, "Quantity"},
            {"StockPack", 7, "UOM"},        {"S_COST", 8, " Unit Cost"},      {"S_COSTDISC", 8, "   Dprc (-)"},
            {"Percentage", 8, "  Dprc (%)"}, {"S_COSTTOTAL", 8, "       Total"}, {"BALANCEWH", 10, "WH/BAL"},
            {"Alu", 20, ""},                {"OtherDesc", 20, ""},            {"S_REASON", 20, "Remark"},
            {"S_GST_CODE_I", 10, "GST"},    {"S_GST_PCN_I", 10, "GST%"},      {"S_GST_TAX_I", 10, "GST$"},
            {"S_GST_COST", 10, "GST+COST"},
            // the line in the document's currency (shown with SHOW_CURRENCY_DELIVERY)
            {"S_LOCALCOST", 10, "Curr.Cost"}, {"S_LOCALCOSTTOTAL", 13, "Curr.Total"},
            // the receive note a returned line came from (shown with SHOW_CALL_RECEIVING_RETURN)
            {"S_INVOICENO_CALL", 14, "Recv.No."}, {"S_RECEIVE_DATE", 10, "Recv.Date"},
            {"S_RECEIVE_TOTAL", 10, "Recv.Total"}, {"S_RECEIVE_DOC", 8, "Recv.Doc"}};
        if (letter == "N") {
            // The note's stock figure is the field Balance in last place, where the return has
            // BALANCEWH after the total. Both steps are needed: for N, LineCalculatedFields
            // supplies Balance alone and HiddenLineFields hides Balance alone, so a BALANCEWH left
            // in would be matched by neither.
            std::erase_if(columns, [](const GridColumn &c) { return c.field == "BALANCEWH"; });
            columns.push_back({"Balance", 10, ""});
        }
        return columns;
    }
    if (letter == "O")
        return {{"S_PLUCODE", 16, "Sku Code"},   {"S_BARCODE", 20, "Barcode"},          {"Description", 36, ""},
                {"Color", 8, "Attribute"},       {"Size", 8, ""},                       {"S_QTY", 9, "    Quantity"},
                {"StockPack", 7, "UOM"},         {"S_AVGCOST", 10, "Avg. Cost"},        {"AvgCostTotal", 15, "Avg. Cost Total"},
                {"S_COST", 9, "   Unit Cost"},   {"S_COSTTOTAL", 9, " Cost Total "},    {"S_PRICE", 9, "  Unit Price"},
                {"S_TOTAL", 9, "Price Total"},   {"S_REASON", 40, "Item Remark"},       {"Alu", 20, ""},
                {"OtherDesc", 20, ""},           {"S_DEFAULT_PRICE", 10, "Default Price"}, {"StkBal", 10, ""},
                {"S_GST_CODE_O", 4, "GST"},      {"S_GST_PCN_O", 10, "GST%"},           {"S_GST_TAX_O", 10, "GST$"},
                {"S_GST_PRICE", 10, "GST+PRICE"}};
    return {};
}

// A default also decides what an installation without the key sees: a column tested against "T"
// whose default is empty or "F" stays hidden until switched on. The upper flag matters for small
// letters: SHOW_GST_ALL=t becomes "T" and shows its columns, while ITEM_REMARK_ADJUSTMENT=t stays
// "t" and leaves the remark hidden.
const std::vector<WindowSetting> &WindowSettings()
{
    using T = SettingTime;
    static const std::vector<WindowSetting> all{
        {"ITEM_REMARK_ADJUSTMENT", "", false, "A", T::Creation},
        {"PREVIEW_BALANCE_ADJUSTMENT", "F", false, "A", T::Creation},
        {"UPDATE_LEDGER_DESC", "F", false, "AENO", T::Creation},
        {"VIEW_DOCUMENT_BY_USERGROUP", "F", false, "ACENO", T::Creation},
        {"SHOW_GST_ALL", "F", true, "ENO", T::Creation},
        {"FORM_TAX_CODE_I", "VAT/GST", false, "ENO", T::Creation},
        {"FORM_TAX_PCN_I", "VAT/GST%", false, "ENO", T::Creation},
        {"FORM_TAX_AMT_I", "VAT/GST$", false, "ENO", T::Creation},
        {"FORM_TAX_COST_I", "VAT/GST+COST", false, "ENO", T::Creation},
        {"FORM_TAX_CODE_O", "VAT/GST", false, "O", T::Creation},
        {"FORM_TAX_PCN_O", "VAT/GST%", false, "O", T::Creation},
        {"FORM_TAX_AMT_O", "VAT/GST$", false, "O", T::Creation},
        {"FORM_TAX_PRICE_O", "VAT/GST+PRICE", false, "O", T::Creation},
        {"NON_GST_TAXCODE_RETURN", "NR", true, "EN", T::Creation},
        {"AUTO_CN_SUPPLIER", "", false, "EN", T::Creation},
        {"AUTO_CN_FORMAT", "CN-", false, "EN", T::Creation},
        {"UNCUT_SOH_SUPPLIER", "", false, "E", T::Creation},
        {"SHOW_CURRENCY_DELIVERY", "F", false, "EN", T::Creation},
        {"SHOW_STKBAL_RETURN", "F", true, "EN", T::Creation},
        {"NOT_ALLOW_SUPP_INVC_RETURN", "F", false, "E", T::Creation},
        {"SHOW_CALL_RECEIVING_RETURN", "", true, "EN", T::Creation},
        {"ITEM_WITH_LPCOST_RETURN", "F", false, "EN", T::Creation},
        {"SHOW_SELLING_PRICE_TRANSFER", "", true, "O", T::Showing},
        {"CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER", "", true, "O", T::Creation},
        {"DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER", "", true, "O", T::Creation},
        {"SHOW_STKBAL_TRANSFER", "", true, "O", T::Creation},
        {"UPDATE_AVG_COST_STORE", "F", false, "O", T::Creation},
        {"SHOW_AVERAGE_COST_TRANSFER", "", true, "O", T::Creation},
        {"SHOW_AVG_COST_TRANSFER", "", true, "O", T::Showing},
        {"SHOW_ITEM_REMARK_TRANSFER", "", true, "O", T::Showing},
        {"ENABLE_CHANGE_STORE", "F", false, "O", T::Showing},
        {"SHOW_BARCODE_ALL", "", true, "ACENO", T::Showing},
        {"SHOW_ALU_ALL", "", true, "ACENO", T::Showing},
        {"SHOW_OTHERDESC_ALL", "", true, "ACENO", T::Showing},
        {"STORE_VIEW", "0", false, "ACENO", T::Showing},
        {"CALCULATE_AVG_COST_RETURN", "F", false, "EN", T::Showing},
        {"SHOW_PERCENTAGE_FIGURE_ALL", "", true, "EN", T::Showing},
        {"ITEM_REMARK_RETURN", "", true, "EN", T::Showing},
        {"SHOW_ITEM_DISCOUNT_DEPRECIATE", "0", false, "EN", T::Showing},
    };
    return all;
}

// Reads a kind's Creation and Showing rows alike; the time is not looked at here, so a caller that
// needs one group has to test WindowSetting::when itself. Keys the kind does not read are absent
// from the map, not present with their default.
std::map<QString, QString> ReadWindowSettings(const QString &letter, const ini::IniFile &setup)
{
    std::map<QString, QString> values;
    for (const WindowSetting &s : WindowSettings()) {
        // A substring test: "N" is found in "EN", "ENO", "AENO" and "ACENO". The letter must not
        // be empty, since an empty string is contained in any string and would select every row.
        if (!s.kinds.contains(letter))
            continue;
        const QString value = setup.readString("GENERAL", s.key, s.defaultValue);
        // Upper-casing comes after the default has been filled in, so it covers stored and default
        // values alike.
        values[s.key] = s.upper ? value.toUpper() : value;
    }
    return values;
}

// Each column counts as shown until a test adds it to the list, which happens when its setting
// differs from the one expected value. A key absent from the map reads as empty and therefore
// hides its columns. ATTRIBUTE_SIZE is not among WindowSettings, so the caller has to put it into
// the map, or Color and Size vanish for all kinds but production.
QStringList HiddenLineFields(const QString &letter, const std::map<QString, QString> &values)
{
    // Uses find because the map is const, and operator[] would need to insert a missing key.
    const auto value = [&](const QString &key) {
        const auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    };
    const auto isNot = [&](const QString &key, const QString &shown) { return value(key) != shown; };
    QStringList hidden;
    if (isNot("SHOW_BARCODE_ALL", "T"))
        hidden << (letter == "C" ? "Barcode" : "S_BARCODE");
    if (isNot("SHOW_ALU_ALL", "T"))
        hidden << "Alu";
    if (isNot("SHOW_OTHERDESC_ALL", "T"))
        hidden << "OtherDesc";
    if (letter != "C" && isNot("ATTRIBUTE_SIZE", "T"))
        hidden << "Color" << "Size";
    if (letter == "A") {
        if (isNot("ITEM_REMARK_ADJUSTMENT", "T"))
            hidden << "S_REASON";
        // The present and the new balance form one preview, so a single setting governs both.
        if (isNot("PREVIEW_BALANCE_ADJUSTMENT", "T"))
            hidden << "S_SENTQTY" << "S_NEW_BALANCE";
    }
    if (letter == "E" || letter == "N") {
        if (isNot("SHOW_GST_ALL", "T"))
            hidden << "S_GST_CODE_I" << "S_GST_PCN_I" << "S_GST_TAX_I" << "S_GST_COST";
        // One setting serves both kinds, but the field to hide follows the grid: BALANCEWH for the
        // return, Balance for the note.
        if (isNot("SHOW_STKBAL_RETURN", "T"))
            hidden << (letter == "E" ? "BALANCEWH" : "Balance");
        if (isNot("SHOW_CURRENCY_DELIVERY", "T"))
            hidden << "S_LOCALCOST" << "S_LOCALCOSTTOTAL";
        if (isNot("SHOW_CALL_RECEIVING_RETURN", "T"))
            hidden << "S_INVOICENO_CALL" << "S_RECEIVE_TOTAL" << "S_RECEIVE_DATE" << "S_RECEIVE_DOC";
        if (isNot("SHOW_PERCENTAGE_FIGURE_ALL", "T"))
            hidden << "Percentage";
        if (isNot("ITEM_REMARK_RETURN", "T"))
            hidden << "S_REASON";
        // This setting holds a number and not "T" or "F", so it goes through
        // ShowsItemDepreciation; its default "0" hides the field.
        if (!ShowsItemDepreciation(value("SHOW_ITEM_DISCOUNT_DEPRECIATE")))
            hidden << "ItemDprc";
    }
    if (letter == "O") {
        if (isNot("SHOW_GST_ALL", "T"))
            hidden << "S_GST_CODE_O" << "S_GST_PCN_O" << "S_GST_TAX_O" << "S_GST_PRICE" << "S_GST_CODE_I";
        // the price columns need "Y", the cost columns "T"
        if (isNot("SHOW_SELLING_PRICE_TRANSFER", "Y"))
            hidden << "S_PRICE" << "S_DEFAULT_PRICE" << "S_TOTAL";
        if (isNot("SHOW_STKBAL_TRANSFER", "T"))
            hidden << "StkBal";
        // Two settings with similar names are at work here. SHOW_AVERAGE_COST_TRANSFER governs the
        // average-cost columns and needs "Y"; SHOW_AVG_COST_TRANSFER, tested next, governs S_COST
        // and S_COSTTOTAL and needs "T".
        if (isNot("SHOW_AVERAGE_COST_TRANSFER", "Y"))
            hidden << "S_AVGCOST" << "AvgCostTotal";
        if (isNot("SHOW_AVG_COST_TRANSFER", "T"))
            hidden << "S_COST" << "S_COSTTOTAL";
        if (isNot("SHOW_ITEM_REMARK_TRANSFER", "T"))
            hidden << "S_REASON";
    }
    return hidden;
}

// For "S1, S2,,S3" the result is S1, S2, NORMAL_END: the empty third field ends the list and S3 is
// not reached. An empty value gives NORMAL_END alone, so the list always has an entry, and with
// the cap of 100 it has at most 101.
QStringList UncutSohSuppliers(const QString &value)
{
    QStringList suppliers;
    for (int i = 0; i < 100; ++i) {
        const QString field = GetField(value, ",", i).trimmed();
        if (field.isEmpty())
            break;
        suppliers << field;
    }
    suppliers << "NORMAL_END";
    return suppliers;
}

// The int limits are passed to the reader so that the cast to int loses nothing. "0" gives false,
// "2" and "-1" give true. A value that cannot be read leaves ok false, and the result is then
// false whatever number came back.
bool ShowsItemDepreciation(const QString &value)
{
    bool ok = false;
    const int number = int(numbers::readWhole(value, &ok, INT_MIN, INT_MAX));
    return ok && number != 0;
}

// The first four fields are given for any letter, even an unknown one, unlike the column
// functions, which then return nothing. Production has no figures of its own and gets just these
// four. SN and the adjustment's s_TotalCost are listed although LineGridColumns has no column for
// them. The flag is true for the fields that hold a figure.
std::vector<CalculatedLineField> LineCalculatedFields(const QString &letter)
{
    std::vector<CalculatedLineField> fields{{"StockPack", false}, {"Alu", false}, {"OtherDesc", false}, {"SN", false}};
    if (letter == "A")
        fields.insert(fields.end(), {{"S_NEW_BALANCE", true}, {"BALANCEWH", true}, {"s_TotalCost", true}});
    // the store's stock beside the line: what is left to send back (E), the
    // balance (N), the from store's balance and the line at average cost (O)
    if (letter == "E")
        fields.push_back({"BALANCEWH", true});
    // The name has to equal the column that LineGridColumns appends for the note.
    if (letter == "N")
        fields.push_back({"Balance", true});
    if (letter == "O")
        fields.insert(fields.end(), {{"AvgCostTotal", true}, {"StkBal", true}});
    return fields;
}

} // namespace movements
