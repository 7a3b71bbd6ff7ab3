/*
 * This dialog puts the current item into a package or changes its quantity there, and Mode "M"
 * selects the change. The constructor loads the possible packages into a query that serves both
 * the lookup list and the checks on a typed code. Leaving the code box only fills the description
 * and shows messages. Storing happens in BitBtn1Click through the shared PackageUtilities, and the
 * dialog is accepted only if that reports success.
 */
#include "items/dlg_PackageMain.h"

#include "items/PackageRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDoubleSpinBox>
#include <QStyle>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgPackageMain::TdlgPackageMain(TdmStock &dm, PackageUtilities &utilities, const QString &mode,
                                 const QString &itemKey, const QString &packageCode, double qty, QWidget *parent)
    : ui::ModalDialog(parent), Mode(mode), m_dm(dm), m_utilities(utilities), m_itemKey(itemKey)
{
    setObjectName("dlgPackageMain");
    setWindowTitle("Stock -> Package Item Maintenance");
    // Only items of type HM or CP can be found here, so the code of any other type is reported as
    // not found.
    m_packages = new db::Query(m_dm.CoStockDB,
                               "Select M_PluCode, M_Desc, M_Barcode, M_Alu, M_StockPack, M_PluLinkID, M_LinkCode "
                               "From Mas_Stock Where M_Type='HM'  or M_Type='CP'",
                               this);
    m_packages->setObjectName("qryStock");
    m_packages->open();

    wwDBLookupCombo1 = ui::make<TLookupComboDg>(this, "wwDBLookupCombo1");
    wwDBLookupCombo1->Caption = "Trimming Search Record";
    wwDBLookupCombo1->LookupTable = m_packages;
    wwDBLookupCombo1->LookupField = "M_PLUCODE";
    wwDBLookupCombo1->setSelected({"M_PLUCODE\t15\tSku Code", "M_DESC\t30\tDescription", "M_BARCODE\t15\tBarcode",
                                   "M_ALU\t15\tALU", "M_STOCKPACK\t8\tUOM"});
    wwDBLookupCombo1->edit()->setMaxLength(15);
    wwDBLookupCombo1->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool) { wwDBLookupCombo1Exit(); };
    connect(wwDBLookupCombo1->edit(), &QLineEdit::editingFinished, this, [this] { wwDBLookupCombo1Exit(); });
    edDesc = ui::makeEdit(this, "edDesc");
    edDesc->setReadOnly(true);
    edDesc->setFocusPolicy(Qt::NoFocus);
    edDesc->setMinimumWidth(edDesc->fontMetrics().horizontalAdvance(QString(36, 'x')));
    edQty = ui::make<QDoubleSpinBox>(this, "edQty");
    // The decimals come first because the spin box rounds its range to them: at Qt's default of
    // two, the minimum 0.001 would become 0.00. The range comes before the value because setValue
    // limits the value to it, and the default maximum of 99.99 would cut a larger quantity.
    edQty->setDecimals(QtyDecimals);
    edQty->setRange(0.001, 9999999);
    edQty->setGroupSeparatorShown(QTY_PICTURE.contains(','));
    edQty->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edQty->setAlignment(Qt::AlignRight);
    edQty->setValue(qty);
    edQty->setFixedWidth(edQty->fontMetrics().horizontalAdvance(QString(14, '0')));

    auto *v = new QVBoxLayout(this);
    auto *grid = ui::fieldGrid({{"Package Sku Code", wwDBLookupCombo1, "Label1"},
                                {"Description", edDesc, "Label2"},
                                {"Quantity", edQty, "Label3"}});
    v->addLayout(grid);
    QPushButton *ok = makeOkButton("BitBtn1", "&OK");
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    QPushButton *cancel = makeCancelButton("BitBtn2", "&Cancel");
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // OK stores first and closes only when the row was taken
    disconnect(ok, &QPushButton::clicked, nullptr, nullptr);
    // With the earlier click handlers removed, this is the only one left, so a refused row keeps
    // the dialog and its entries open.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (BitBtn1Click())
            accept();
    });
    v->addLayout(ui::buttonRow({ok, cancel}));

    if (Mode == "M") {
        // In change mode the package is fixed: the code is shown but can be neither typed nor
        // focused, and it is drawn in the button colour. BitBtn1Click still reads it from this
        // box, so the text must be set here. If the query does not hold the code, the description
        // stays empty.
        wwDBLookupCombo1->setReadOnly(true);
        wwDBLookupCombo1->edit()->setReadOnly(true);
        wwDBLookupCombo1->edit()->setText(packageCode.trimmed());
        wwDBLookupCombo1->edit()->setFocusPolicy(Qt::NoFocus);
        QPalette face = wwDBLookupCombo1->edit()->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        wwDBLookupCombo1->edit()->setPalette(face);
        if (m_packages->locate("M_PLUCODE", packageCode.trimmed()))
            edDesc->setText(m_packages->fieldByName("M_DESC").asTrimmed());
    }
}

void TdlgPackageMain::log(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath, QString());
}

void TdlgPackageMain::FormShow()
{
    // The flag pairs the log entries: showing the dialog again while it is open logs no second
    // "Activate", and a close that was refused logs no "Close".
    if (!m_logged) {
        m_logged = true;
        log("Activate");
    }
    if (Mode == "M") {
        edQty->setFocus();
        edQty->selectAll();
    }
}

void TdlgPackageMain::FormClose(bool &canClose)
{
    if (canClose && m_logged) {
        m_logged = false;
        log("Close");
    }
}

// Change mode returns at once because its code is fixed. An unknown code clears the description
// and shows an error, while an already linked one keeps its description and gets a message.
// Neither case changes the typed code or blocks OK, so the decision to store is left to
// BitBtn1Click.
void TdlgPackageMain::wwDBLookupCombo1Exit()
{
    if (Mode == "M")
        return;
    const QString code = wwDBLookupCombo1->text().trimmed();
    if (code.isEmpty()) {
        edDesc->clear();
        return;
    }
    if (!m_packages->locate("M_PLUCODE", code)) {
        edDesc->clear();
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        return;
    }
    edDesc->setText(m_packages->fieldByName("M_DESC").asTrimmed());
    if (m_utilities.IsLinked(code, m_itemKey))
        ui::Dialogs::instance().message(SkuLinkedMessage, ui::MsgType::Error, ui::Ok);
}

// An empty code returns false without a message, and the caller then leaves the dialog open.
bool TdlgPackageMain::BitBtn1Click()
{
    const QString code = wwDBLookupCombo1->text().trimmed();
    if (code.isEmpty())
        return false;
    // This stays false when the guarded call throws, so a failure counts as a refusal and the
    // dialog is not accepted.
    bool stored = false;
    ui::RunGuarded([&] {
        // The quantity is rounded before either call, so adding and changing store figures of the
        // same precision.
        const double qty = RoundValue(QtyRoundDigits, RoundNearest, true, edQty->value());
        stored = Mode == "M" ? m_utilities.ChangeQuantity(code, m_itemKey, qty)
                             : m_utilities.AddToPackage(code, m_itemKey, qty);
    });
    return stored;
}
