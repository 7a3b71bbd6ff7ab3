#include "PurchaseKind.h"

#include "PurchaseRules.h"
#include "shell/CommandRights.h"

#include "PurchaseHooks.h"
#include "dlg_PurchaseDoc.h"

#include "documents/MatrixRules.h"
#include "documents/PasteRules.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"

#include <QDate>
#include <QDir>

namespace purchasing {

const QString AccessCode = QStringLiteral("PURCHA");
const QString ReadOnlyCode = QStringLiteral("READPO");
const QString CostCode = QStringLiteral("INVCST");

PurchaseSettings PurchaseSettings::FromProgram()
{
    PurchaseSettings s;
    ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    const auto general = [&](const char *key, const QString &fallback) {
        return setup.readString("GENERAL", key, fallback).trimmed();
    };
    s.unitCostPicture = general("UNIT_COST_PICTURE_PURCHASE", "#,###,#0.0000");
    s.alwaysGeneralOrderCost = general("PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST", "T") == "T";
    s.postingWithoutCommitIn = general("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "T");
    s.replaceOrderCost = general("REPLACE_ORDER_COST", "").toUpper() == "T";
    s.replaceSupplierOrderCost = general("REPLACE_SUPPLIER_ORDER_COST", "").toUpper() == "T";
    s.notAllowMoreThanMaxLevel = general("NOT_ALLOW_MORE_THAN_MAXLVL", "F") == "T";
    s.showSellingPrice = general("SHOW_SELLING_PRICE_PURCHASE", "").toUpper() == "T";
    s.showGstAll = general("SHOW_GST_ALL", "F").toUpper() == "T";
    s.notAllowKeyInactiveItem = NOT_ALLOW_KEY_INACTIVE_ITEM == "T";
    s.showOtherCostReceive = general("SHOW_OTHER_COST_RECEIVE", "F").toUpper() == "T";
    s.replaceDocDate = REPLACE_DOC_DATE_WITH_POST_DATE.toUpper() == "T";
    s.autoEffectValidShippingDate = AUTO_EFFECT_VALID_SHIPPING_DATE.toUpper() == "T";
    s.shipDays = SUPP_SHIP_DAYS.toInt();
    s.validDays = VALID_DAYS.toInt();
    // the discount log is on unless switched off; the switch is written on first use
    if (general("PURCHASE_DISCOUNT_WRITE_LOG", "").isEmpty())
        setup.writeString("GENERAL", "PURCHASE_DISCOUNT_WRITE_LOG", "True");
    const QString log = general("PURCHASE_DISCOUNT_WRITE_LOG", "True").toUpper();
    s.discountLogOn = log == "TRUE" || log == "T" || log == "1";
    if (s.discountLogOn) {
        const QString folder = os::joinPath(os::joinPath(AppPath, "Log"), "PODisc_Log");
        if (!QDir().mkpath(folder))
            throw std::runtime_error(("Cannot create " + folder).toStdString());
        s.discountLogFile = DiscountLogFile(folder, QDate::currentDate());
    }
    s.rounding = Rounding::FromProgram(s.unitCostPicture);
    return s;
}

documents::DocumentKind PurchaseKind()
{
    documents::DocumentKind k;
    k.letter = "P";
    k.caption = "Purchase Order";
    k.pdfFolder = "Purchase";
    k.refusesNonDefaultStore = false;
    k.takesStoreLock = true;
    k.coversApplication = true;
    k.linesCopy = documents::LinesCopy::InvoiceDateAndStatus;
    k.pasteRules = documents::PurchasePasteRules();
    k.matrixRules = documents::PurchaseMatrixRules();
    // a new date reaches the lines at once
    k.linesFollowDate = true;
    k.printDialog = PurchasePrintDialog();
    // A posted order is still cancelled or settled (the lines' due and sent
    // quantities, the settlement mark), its shipping and arrival dates
    // change, it is stamped when its file is sent, and the buyer adjusts its
    // lines (quantity and costs with their amounts and input tax, a line
    // closed by mark-delete or settlement and opened again), each with the
    // header's change stamp. The header's totals follow the adjusted lines
    // through the kind's totals hook.
    // what the receivings took of a line and what is still due: the line's
    // rules set them when it is entered, the receiving's posting after
    k.lineProgramColumns = {QStringLiteral("S_SENTQTY"), QStringLiteral("S_DUEQTY")};
    k.writableAfterPosting.header = {"S_SETTLE", "S_UPDATE", "S_SHIPDATE", "S_VALIDDATE", "S_TRACKING"};
    k.writableAfterPosting.lines = {"S_ETD",         "S_ETA",           "S_DUEQTY",         "S_SENTQTY",
                                    "S_CUSTOMER",    "S_QTY",           "S_STATUS",         "S_LABELQTY",
                                    "S_RECVUNIT",    "S_COST",          "S_COSTDISC",       "S_COSTTOTAL",
                                    "S_LOCALCOST",   "S_LOCALCOSTDISC", "S_LOCALCOSTTOTAL", "S_TOTAL",
                                    "S_GST_AMT_I",   "S_GST_TAX_I",     "S_GST_COST",       "S_EXPIRED",
                                    // a receiving note's retrieval marks the lines it takes
                                    // (the un-retrieve dialog's selection, container and stock
                                    // number typed into the order's lines)
                                    "S_SELQTY",      "S_CONTAINERDESC", "S_STOCKNO"};
    return k;
}

void RegisterPurchaseKind()
{
    // the group's read-only right makes the kind's window only show
    rights::RegisterReadOnlyRight(PurchaseKind().letter, {ReadOnlyCode, ReadOnlyText});
    documents::RegisterKind(PurchaseKind(), std::make_shared<PurchaseHooks>());
}

} // namespace purchasing
