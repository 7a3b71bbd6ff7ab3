/*
 * This dialog packs a few controls into two M_STATUS texts, one on the item and one on a weight
 * row linked to it. The constructor opens the weight table as a detail of the item table and
 * unpacks both texts into the controls, and FormShow fills the hidden supplier boxes. btnOKClick
 * packs everything again and posts the weight row first, then the item. All of it works on the
 * data module's current item record, so that record must not move while the dialog is open.
 */
#include "items/dlg_MoreSetting.h"

#include "items/ItemEntry.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TdlgMoreSetting::TdlgMoreSetting(TdmStock &dm, const QString &pluWithPrice, const QString &pluWithWeight,
                                 QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgMoreSetting");
    setWindowTitle("Stock->More Setting");
    m_weight = new db::Table(dm.CoStockDB, "MAS_STOCK_WEIGHT", this);
    m_weight->setObjectName("tblWeight");
    // The master link limits this table to rows with the current item's M_PLULINKID, so isEmpty()
    // later means that this item has no scale row yet.
    m_weight->setMasterSource(dm.tblStock, "M_PLULINKID", "M_PLULINKID");
    m_weight->open();

    auto *v = new QVBoxLayout(this);
    cbOpenPrice = ui::makeCheckBox(this, "cbOpenPrice", "Open Price");
    cbNegative = ui::makeCheckBox(this, "cbNegative", "Open Price With Negative Value");
    v->addWidget(cbOpenPrice);
    v->addWidget(cbNegative);
    gbScale = new QGroupBox("Scale Setting", this);
    gbScale->setObjectName("gbScale");
    auto *form = new QFormLayout(gbScale);
    cbSalesMode = ui::make<QComboBox>(gbScale, "cbSalesMode");
    cbSalesMode->addItems({"Weight", "Fixed Price"});
    seShelfLife = ui::make<QSpinBox>(gbScale, "seShelfLife");
    seShelfLife->setRange(0, 999);
    cbDateFlag = ui::make<QComboBox>(gbScale, "cbDateFlag");
    cbDateFlag->addItems({"Refer", "No Print", "Pack Date", "Expire Date", "Pack + Expire"});
    form->addRow("Sales Mode", cbSalesMode);
    form->addRow("Shelf Life (Days)", seShelfLife);
    form->addRow("Date Flag", cbDateFlag);
    v->addWidget(gbScale);
    wwDBLookupCombo1 = ui::makeEdit(this, "wwDBLookupCombo1");
    edSupplierDesc = ui::makeEdit(this, "edSupplierDesc");
    wwDBLookupCombo1->setReadOnly(true);   // keys typed into it are ignored
    wwDBLookupCombo1->hide();
    edSupplierDesc->hide();
    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnCancel = makeCancelButton();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    v->addStretch(1);
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));

    // creation: rights, the scale row, the open-price positions
    btnOK->setEnabled(UserHasAccess("CHGMAS"));
    db::Dataset &item = *dm.tblStock;
    const QString type = item.isEmpty() ? QString() : item.fieldByName("M_TYPE").asString();
    gbScale->setVisible(ScaleSettingsShown(type, pluWithPrice, pluWithWeight));
    // Index -1 shows no choice until a stored status is read. If it is still -1 on OK, it is saved
    // as 0, the first entry.
    cbSalesMode->setCurrentIndex(-1);
    cbDateFlag->setCurrentIndex(-1);
    // isVisibleTo(this) is needed because the dialog is not on screen yet, where isVisible() would
    // be false even for a group that is going to be shown.
    if (gbScale->isVisibleTo(this) && !m_weight->isEmpty() &&
        !m_weight->fieldByName("M_STATUS").asString().trimmed().isEmpty()) {
        const ScaleSettings s = ParseScaleStatus(m_weight->fieldByName("M_STATUS").asString());
        cbSalesMode->setCurrentIndex(s.salesMode);
        seShelfLife->setValue(s.shelfLife);
        cbDateFlag->setCurrentIndex(s.dateFlag);
    }
    const QString status = item.isEmpty() ? QString() : item.fieldByName("M_STATUS").asString();
    // The first two characters are the two flags: "10" ticks Open Price and leaves the negative
    // box clear. An empty status yields empty pieces, so both stay clear.
    cbOpenPrice->setChecked(status.mid(0, 1) == "1");
    cbNegative->setChecked(status.mid(1, 1) == "1");
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(44, 'x')));
}

TdlgMoreSetting::~TdlgMoreSetting() = default;

// The supplier is read on show, not in the constructor, and btnOKClick later compares this text
// with the item's field. A supplier code without a row gives a null result and the fallback text.
void TdlgMoreSetting::FormShow()
{
    db::Dataset &item = *m_dm.tblStock;
    const QString supplier = item.isEmpty() ? QString() : item.fieldByName("M_DEFAULT_SUPPLIER").asString();
    wwDBLookupCombo1->setText(supplier);
    const QVariant desc = db::scalar(m_dm.CoStockDB, "SELECT M_DESC FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier});
    edSupplierDesc->setText(desc.isNull() ? "Supplier Not Found" : desc.toString());
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Activate", AppPath,
                        QString());
}

void TdlgMoreSetting::FormClose(bool &)
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close", AppPath,
                        QString());
}

// Returns false without an item or when RunGuarded reports a failure. A hidden scale group leaves
// the weight row untouched.
bool TdlgMoreSetting::btnOKClick()
{
    db::Table &item = *m_dm.tblStock;
    if (item.isEmpty())
        return false;
    return ui::RunGuarded([&] {
        if (gbScale->isVisibleTo(this)) {
            if (m_weight->isEmpty()) {
                // A new row needs the item's link id set by hand before the post, since that id is
                // what ties it to the item.
                m_weight->append();
                m_weight->fieldByName("M_PLULINKID").setValue(item.fieldByName("M_PLULINKID").asVariant());
            } else {
                m_weight->edit();
            }
            m_weight->fieldByName("M_STATUS").setValue(ScaleStatus(qMax(0, cbSalesMode->currentIndex()),
                                                                   seShelfLife->value(),
                                                                   qMax(0, cbDateFlag->currentIndex())));
            m_weight->post();
        }
        // The window may already have the item in edit mode. That edit is then continued, and the
        // post below stores its pending changes too.
        if (!item.inEditMode())
            item.edit();
        // positions 3 to 20 are rebuilt by the item's save rules
        item.fieldByName("M_STATUS").setValue(OpenPriceStatus(cbOpenPrice->isChecked(), cbNegative->isChecked()));
        // FormShow must have filled this box first, because an empty box would differ from a
        // stored supplier and blank it.
        if (item.fieldByName("M_DEFAULT_SUPPLIER").asString() != wwDBLookupCombo1->text())
            item.fieldByName("M_DEFAULT_SUPPLIER").setValue(wwDBLookupCombo1->text());
        item.post();
    });
}
