// The show/hide settings of the document windows, each opened from the main
// window with its key missing, switched off and switched on: the controls
// and the line grid's columns the key governs are hidden, hidden and shown.
// A column the key shows must have a field behind it (a column over a field
// that is never made shows nothing).
#include "platform/ui/DatasetModel.h"
#include "tests/support/EveryWindow.h"

#include <QTableView>

namespace {

struct SettingCase {
    const char *key;
    const char *on;                // the value that shows them
    const char *off;               // a value that hides them (besides the key missing)
    QStringList controls;          // object names
    QStringList columns;           // fields of the line grid
};

struct WindowSettings {
    const char *handler;
    std::vector<SettingCase> cases;
};
void PrintTo(const WindowSettings &w, std::ostream *out)
{
    *out << w.handler;
}

const QStringList ReturnCurrencyControls{"wwDBLookupComboDlgCurr", "SpeedButton1", "wwDBEditLocal", "wwDBEditTotlCurr"};
const QStringList CallReceivingColumns{"S_INVOICENO_CALL", "S_RECEIVE_TOTAL", "S_RECEIVE_DATE", "S_RECEIVE_DOC"};
const QStringList InputTaxColumns{"S_GST_CODE_I", "S_GST_PCN_I", "S_GST_TAX_I", "S_GST_COST"};

const std::vector<WindowSettings> &Windows()
{
    static const std::vector<WindowSettings> windows{
        {"biPurchaseOrderClick",
         {{"SHOW_INVOICE_PURCHASE", "t", "F",
           {"wwDBCboBoxSettings", "BtnAddSettings", "BtnApplySettings", "wwDBEdtBoxSettings"},
           {"S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_ETD", "S_ETA", "S_INVOICENO", "S_CARTONTOTAL", "S_CBMTOTAL"}},
          // compared as read: only "T" shows them
          {"SHOW_CURRENCY_DELIVERY", "T", "t",
           {"wwDBLookupComboDlgCurr", "SpeedButton1", "wwDBEditLocal", "wwDBEditTotlCurr"},
           {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"SHOW_STKBAL_PURCHASE", "t", "F", {}, {"S_BALQTY"}},
          {"SHOW_GST_ALL", "t", "F", {}, InputTaxColumns}}},
        {"biStockReturnClick",
         {{"SHOW_CURRENCY_DELIVERY", "T", "F", ReturnCurrencyControls, {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"SHOW_STKBAL_RETURN", "t", "F", {}, {"BALANCEWH"}},
          {"ITEM_WITH_LPCOST_RETURN", "T", "F", {"cbLPCOST"}, {}},
          {"SHOW_CALL_RECEIVING_RETURN", "t", "F", {}, CallReceivingColumns},
          {"SHOW_PERCENTAGE_FIGURE_ALL", "t", "F", {}, {"Percentage"}},
          {"ITEM_REMARK_RETURN", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {"PanelGST"}, InputTaxColumns}}},
        {"biSupplierReturnClick",
         {{"SHOW_CURRENCY_DELIVERY", "T", "F", ReturnCurrencyControls, {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"SHOW_STKBAL_RETURN", "t", "F", {}, {"Balance"}},
          {"ITEM_WITH_LPCOST_RETURN", "T", "F", {"cbLPCOST"}, {}},
          {"SHOW_CALL_RECEIVING_RETURN", "t", "F", {}, CallReceivingColumns},
          {"ITEM_REMARK_RETURN", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {}, InputTaxColumns}}},
        {"biStockTransferClick",
         // the price columns need "Y", the cost columns "T"
         {{"SHOW_SELLING_PRICE_TRANSFER", "y", "T", {"Label11", "dbEdit14"}, {"S_PRICE", "S_DEFAULT_PRICE", "S_TOTAL"}},
          {"SHOW_AVG_COST_TRANSFER", "t", "Y", {"Label9", "dbEdit12"}, {"S_COST", "S_COSTTOTAL"}},
          {"SHOW_AVERAGE_COST_TRANSFER", "y", "T", {}, {"S_AVGCOST", "AvgCostTotal"}},
          {"SHOW_STKBAL_TRANSFER", "t", "F", {}, {"StkBal"}},
          {"SHOW_ITEM_REMARK_TRANSFER", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {}, {"S_GST_CODE_O", "S_GST_PCN_O", "S_GST_TAX_O", "S_GST_PRICE"}}}},
        {"biStockAdjustClick",
         {{"ITEM_REMARK_ADJUSTMENT", "T", "F", {}, {"S_REASON"}},
          {"PREVIEW_BALANCE_ADJUSTMENT", "T", "F", {}, {"S_SENTQTY", "S_NEW_BALANCE"}}}},
        {"biStockReceiveClick",
         {{"SHOW_INVOICE_PURCHASE", "t", "F", {"BtnPURCHASE", "btnTRANSIT"},
           {"S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_ETD", "S_ETA", "S_CARTONTOTAL", "S_CBMTOTAL", "S_CONTAINERDESC",
            "S_STOCKNO", "S_INVOICENO_CALL"}},
          {"SHOW_CURRENCY_DELIVERY", "T", "F", {"GroupBox2"}, {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"LAST_BALANCE_RECEIVE", "t", "F", {}, {"Balance"}},
          {"SHOW_GST_ALL", "t", "F", {}, InputTaxColumns}}},
        {"biStockTakeClick", {{"SHOW_BALANCE_TAKE", "t", "F", {}, {"PrevQty", "StockTake"}}}},
        {"biQuotationClick",
         {{"SHOW_UNIT_COST_QUOTATION", "1", "0", {}, {"S_COST", "S_COSTTOTAL"}},
          {"PROFIT_QUOTATION", "1", "0", {}, {"Profit"}},
          {"SHOW_GST_ALL", "t", "F", {}, {"S_GST_CODE_O", "S_GST_PCN_O", "S_GST_TAX_O", "S_GST_PRICE"}}}},
        {"biSalesOrderClick",
         {{"SHOW_UNIT_COST_SALES_ORDER", "1", "0", {}, {"S_COST", "S_COSTTOTAL"}},
          {"PROFIT_SALES_ORDER", "1", "0", {}, {"Profit"}},
          {"SHOW_GST_ALL", "t", "F", {}, {"S_GST_CODE_O", "S_GST_PCN_O", "S_GST_TAX_O", "S_GST_PRICE"}}}},
        {"biDeliveryOrderClick",
         {{"SHOW_INVOICE_DELIVERY", "t", "F", {"DBEdit2Invoice", "cboAccountCode"}, {"S_INVOICENO", "S_ACCTCODE"}},
          {"SHOW_UNIT_COST_DELIVERY", "1", "0", {}, {"S_COST", "S_COSTTOTAL"}},
          {"PROFIT_DELIVERY", "1", "0", {}, {"Profit"}},
          {"SHOW_ITEM_REMARK_DELIVERY", "t", "F", {}, {"S_REASON"}},
          {"SHOW_NET_UNIT_PRICE_DELIVERY", "t", "F", {}, {"NetUnitPrice"}},
          {"SHOW_STKBAL_DELIVERY", "t", "F", {}, {"BALANCEWH"}},
          {"SHOW_GST_ALL", "t", "F", {}, {"S_GST_CODE_O", "S_GST_PCN_O", "S_GST_TAX_O", "S_GST_PRICE"}}}},
    };
    return windows;
}

class WindowSettingsTest : public EveryWindowTest, public ::testing::WithParamInterface<WindowSettings> {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1(env, 50);
        showMainWindow();
    }

    // What the window shows of `c` with Setup.ini holding `value` for its
    // key (the key left out when value is null): the faults found.
    QStringList check(const char *handler, const SettingCase &c, const char *value)
    {
        const QString setting = value ? QString("%1=%2").arg(c.key, value) : QString("(%1 missing)").arg(c.key);
        const bool shown = value && QString(value) == c.on;
        env.writeFile("Setup.ini", value ? QString("[GENERAL]\r\n%1=%2\r\n").arg(c.key, value) : QString("[GENERAL]\r\n"));
        QStringList faults;
        QPointer<QWidget> w = window->RunCommand(handler);
        settle();
        auto *form = qobject_cast<TfrmStkMain *>(w.data());
        if (!form)
            return {setting + ": the window did not open"};
        giveDocument(*form);
        for (const QString &name : c.controls) {
            auto *control = form->findChild<QWidget *>(name);
            if (!control)
                faults << setting + ": no control " + name;
            else if (control->isVisibleTo(form) != shown)
                faults << setting + ": " + name + (shown ? " hidden" : " shown");
        }
        QTableView *grid = form->wwDBGrid2;
        auto *model = grid ? qobject_cast<ui::DatasetModel *>(grid->model()) : nullptr;
        for (const QString &field : c.columns) {
            int at = -1;
            for (int col = 0; model && col < model->columnCount(); ++col)
                if (model->column(col).field.compare(field, Qt::CaseInsensitive) == 0)
                    at = col;
            if (at < 0) {
                // a window may leave a hidden column out of its grid
                if (shown)
                    faults << setting + ": no line column " + field;
            }
            else if (model->fieldIndex(at) < 0)
                faults << setting + ": the line column " + field + " has no field";
            else if (grid->isColumnHidden(at) == shown)
                faults << setting + ": line column " + field + (shown ? " hidden" : " shown");
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        if (w)
            faults << setting + ": the window outlived Close All";
        env.dialogs().clear();
        return faults;
    }
};

TEST_P(WindowSettingsTest, EachKeyHidesWhatItGovernsUntilItsValueShowsIt)
{
    const WindowSettings &window = GetParam();
    ASSERT_NE(FindFeatureCommand(window.handler), nullptr) << window.handler;
    QStringList faults;
    for (const SettingCase &c : window.cases)
        for (const char *value : {static_cast<const char *>(nullptr), c.off, c.on})
            faults << check(window.handler, c, value);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDocumentWindow, WindowSettingsTest, ::testing::ValuesIn(Windows()),
                         [](const ::testing::TestParamInfo<WindowSettings> &info) {
                             QString name = info.param.handler;
                             name.remove("Click");
                             return name.mid(2).toStdString();
                         });

} // namespace
