// The settings of the document windows, each opened from the main window
// with its key missing, switched off and switched on: the controls and the
// line grid's columns the key governs are hidden, hidden and shown, and
// what the key does besides (a box ticked, a cost taken, a caption read, a
// question asked) is checked in the window. A column the key shows must
// have a field behind it (a column over a field that is never made shows
// nothing).
#include "platform/ui/DatasetModel.h"
#include "tests/support/EveryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QTableView>
#include <functional>

namespace {

// What a key's value does in the window besides showing controls: the
// faults found, given the value (null: the key missing) and whether the
// value is the one that switches it on.
using Effect = std::function<QStringList(TfrmStkMain &form, const char *value, bool on)>;
// A program-wide setting (read at the start, not from the window's
// Setup.ini): sets it for the value and gives back how to restore it.
using ProgramSetting = std::function<std::function<void()>(const char *value)>;

struct SettingCase {
    const char *key;
    const char *on;                // the value that shows them
    const char *off;               // a value that hides them (besides the key missing)
    QStringList controls;          // object names
    QStringList columns;           // fields of the line grid
    Effect effect = {};            // what the value does, checked as well
    ProgramSetting program = {};   // set this way instead of through Setup.ini
};

struct WindowSettings {
    const char *handler;
    std::vector<SettingCase> cases;
};
void PrintTo(const WindowSettings &w, std::ostream *out)
{
    *out << w.handler;
}

QString cellText(QTableView *grid, const QString &field, int row, int role = Qt::DisplayRole)
{
    auto *model = grid ? qobject_cast<ui::DatasetModel *>(grid->model()) : nullptr;
    for (int col = 0; model && col < model->columnCount(); ++col)
        if (model->column(col).field.compare(field, Qt::CaseInsensitive) == 0)
            return row < 0 ? model->headerData(col, Qt::Horizontal, role).toString()
                           : model->data(model->index(row, col), role).toString();
    return QStringLiteral("(no column %1)").arg(field);
}

// The line column's title is the value, or its default with the key missing.
Effect TitleOf(const char *field, const char *byDefault)
{
    return [field, byDefault](TfrmStkMain &form, const char *value, bool) -> QStringList {
        const QString expected = value ? QString(value) : QString(byDefault);
        const QString shown = cellText(form.wwDBGrid2, field, -1);
        if (shown.trimmed() != expected.trimmed())
            return {QStringLiteral("line column %1 titled \"%2\", not \"%3\"").arg(field, shown, expected)};
        return {};
    };
}

// "Item w/ LP COST": ticked with the setting, and an item typed into a line
// then costs the store's last purchase cost (4), else the item's unit cost (2).
const Effect LastPurchaseCost = [](TfrmStkMain &form, const char *, bool on) -> QStringList {
    QStringList faults;
    auto *box = form.findChild<QCheckBox *>("cbLPCOST");
    if (!box)
        return {"no cbLPCOST"};
    if (box->isChecked() != on)
        faults << QStringLiteral("cbLPCOST %1").arg(on ? "not ticked" : "ticked");
    db::Table &lines = form.dm().tblSLedger();
    try {
        lines.append();
        lines["S_PLUCODE"].setText("P1");
        lines.post();
    } catch (const std::exception &e) {
        return faults << QStringLiteral("typing P1 into a line failed: ") + QString::fromUtf8(e.what());
    }
    const double cost = lines["S_COST"].asFloat();
    if (cost != (on ? 4.0 : 2.0))
        faults << QStringLiteral("a typed item costs %1, not %2").arg(cost).arg(on ? 4 : 2);
    return faults;
};

// Latest costing: the cost adjustment reads "Latest Cost" in the "Sub.Doc."
// box, the line's cost column " Lts.Cost", and the header list shows the
// sub-document's words, never its stored code.
const Effect LatestCostWords = [](TfrmStkMain &form, const char *, bool on) -> QStringList {
    QStringList faults;
    auto *box = form.findChild<QComboBox *>("wwDBComboBox2");
    const QString second = box && box->count() > 1 ? box->itemText(1) : QStringLiteral("(no entry)");
    if (second != (on ? "Latest Cost" : "Avg.Cost"))
        faults << "\"Sub.Doc.\" offers \"" + second + "\"";
    const QString title = cellText(form.wwDBGrid2, "S_AVGCOST", -1);
    if (title != (on ? " Lts.Cost" : " Avg.Cost"))
        faults << "S_AVGCOST titled \"" + title + "\"";
    const QString listed = cellText(form.wwDBGrid1, "S_SUB_DOCUMENT", 0);
    if (listed != "Quantity")
        faults << "the header list shows the sub-document as \"" + listed + "\"";
    return faults;
};

const ProgramSetting CostMethod = [](const char *value) -> std::function<void()> {
    const QString before = COST_METHOD;
    COST_METHOD = value ? QString(value).toUpper() : QStringLiteral("AVERAGE");
    return [before] { COST_METHOD = before; };
};

// After a posting the clerk is asked whether to print the order (answered
// No here); without the setting nothing is asked.
const Effect PrintQuestionAfterPosting = [](TfrmStkMain &form, const char *, bool on) -> QStringList {
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    const QString id = form.dm().CurrentId;
    auto &dialogs = static_cast<ui::ScriptedDialogs &>(ui::Dialogs::instance());
    dialogs.clear();
    dialogs.answer(ui::Yes);   // "Confirm To UPDATE The Document ?"
    if (on)
        dialogs.answer(ui::No);
    form.bbtnPost1Click();
    QStringList faults;
    if (form.dm().Header(id).status.trimmed() != "P")
        faults << "the order was not posted: " + dialogs.texts().join(" | ");
    const QString question = "Do You Want to Print the Posted Purchase Order?\n\r\n\rP.O Reference : " +
                             form.dm().Header(id).refNo.trimmed();
    if (dialogs.texts().contains(question) != on)
        faults << QStringLiteral("the print question was %1 asked: ").arg(on ? "not" : "") + dialogs.texts().join(" | ");
    if (!dialogs.unexpected().isEmpty() || dialogs.pendingAnswers() != 0)
        faults << "questions not as expected: " + dialogs.texts().join(" | ");
    return faults;
};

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
          {"SHOW_GST_ALL", "t", "F", {}, InputTaxColumns},
          {"PURCHASE_PROMT_PRINT_POSTED", "t", "F", {}, {}, PrintQuestionAfterPosting}}},
        {"biStockReturnClick",
         {{"SHOW_CURRENCY_DELIVERY", "T", "F", ReturnCurrencyControls, {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"SHOW_STKBAL_RETURN", "t", "F", {}, {"BALANCEWH"}},
          {"ITEM_WITH_LPCOST_RETURN", "T", "F", {"cbLPCOST"}, {}, LastPurchaseCost},
          {"SHOW_CALL_RECEIVING_RETURN", "t", "F", {}, CallReceivingColumns},
          {"SHOW_PERCENTAGE_FIGURE_ALL", "t", "F", {}, {"Percentage"}},
          {"ITEM_REMARK_RETURN", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {"PanelGST"}, InputTaxColumns},
          {"FORM_TAX_CODE_I", "Tax Code", "GST", {}, {}, TitleOf("S_GST_CODE_I", "VAT/GST")},
          {"FORM_TAX_COST_I", "Tax+Cost", "GST+COST", {}, {}, TitleOf("S_GST_COST", "VAT/GST+COST")}}},
        {"biSupplierReturnClick",
         {{"SHOW_CURRENCY_DELIVERY", "T", "F", ReturnCurrencyControls, {"S_LOCALCOST", "S_LOCALCOSTTOTAL"}},
          {"SHOW_STKBAL_RETURN", "t", "F", {}, {"Balance"}},
          {"ITEM_WITH_LPCOST_RETURN", "T", "F", {"cbLPCOST"}, {}, LastPurchaseCost},
          {"SHOW_CALL_RECEIVING_RETURN", "t", "F", {}, CallReceivingColumns},
          {"ITEM_REMARK_RETURN", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {}, InputTaxColumns},
          {"FORM_TAX_PCN_I", "Tax %", "GST%", {}, {}, TitleOf("S_GST_PCN_I", "VAT/GST%")}}},
        {"biStockTransferClick",
         // the price columns need "Y", the cost columns "T"
         {{"SHOW_SELLING_PRICE_TRANSFER", "y", "T", {"Label11", "dbEdit14"}, {"S_PRICE", "S_DEFAULT_PRICE", "S_TOTAL"}},
          {"SHOW_AVG_COST_TRANSFER", "t", "Y", {"Label9", "dbEdit12"}, {"S_COST", "S_COSTTOTAL"}},
          {"SHOW_AVERAGE_COST_TRANSFER", "y", "T", {}, {"S_AVGCOST", "AvgCostTotal"}},
          {"SHOW_STKBAL_TRANSFER", "t", "F", {}, {"StkBal"}},
          {"SHOW_ITEM_REMARK_TRANSFER", "t", "F", {}, {"S_REASON"}},
          {"SHOW_GST_ALL", "t", "F", {}, {"S_GST_CODE_O", "S_GST_PCN_O", "S_GST_TAX_O", "S_GST_PRICE"}},
          {"FORM_TAX_AMT_O", "Tax $", "GST$", {}, {}, TitleOf("S_GST_TAX_O", "VAT/GST$")},
          {"FORM_TAX_PRICE_O", "Tax+Price", "GST+PRICE", {}, {}, TitleOf("S_GST_PRICE", "VAT/GST+PRICE")}}},
        {"biStockAdjustClick",
         {{"ITEM_REMARK_ADJUSTMENT", "T", "F", {}, {"S_REASON"}},
          {"PREVIEW_BALANCE_ADJUSTMENT", "T", "F", {}, {"S_SENTQTY", "S_NEW_BALANCE"}},
          {"COST_METHOD", "latest", "average", {}, {}, LatestCostWords, CostMethod}}},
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
        grant({"POSTDC"});   // the clerk posts an order to see what follows
        // the store's last purchase cost differs from the item's unit cost (2)
        db::exec(env.db("POSSTK"), "UPDATE STK_MOVEMENT SET S_LPCOST = 4 WHERE S_STORE = 'S01'");
        showMainWindow();
    }

    // What the window shows of `c` with Setup.ini holding `value` for its
    // key (the key left out when value is null): the faults found.
    QStringList check(const char *handler, const SettingCase &c, const char *value)
    {
        const QString setting = value ? QString("%1=%2").arg(c.key, value) : QString("(%1 missing)").arg(c.key);
        const bool shown = value && QString(value) == c.on;
        const bool inSetup = !c.program;
        env.writeFile("Setup.ini", value && inSetup ? QString("[GENERAL]\r\n%1=%2\r\n").arg(c.key, value)
                                                    : QString("[GENERAL]\r\n"));
        const std::function<void()> restore = c.program ? c.program(value) : std::function<void()>();
        const auto restored = qScopeGuard([&] {
            if (restore)
                restore();
        });
        QStringList faults;
        QPointer<QWidget> w = window->RunCommand(handler);
        settle();
        auto *form = qobject_cast<TfrmStkMain *>(w.data());
        if (!form)
            return {setting + ": the window did not open"};
        // a posting works on a held document
        giveDocument(*form, static_cast<bool>(c.effect));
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
        if (c.effect)
            for (const QString &fault : c.effect(*form, value, shown))
                faults << setting + ": " + fault;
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
