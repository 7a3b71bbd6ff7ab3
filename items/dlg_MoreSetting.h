#pragma once
// `TdlgMoreSetting`, "Stock->More Setting": the open-price flags of the
// current item and, for scale items, its scale settings (sales mode, shelf
// life, date flag). OK stores them and stays open; Cancel closes.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TdmStock;

class TdlgMoreSetting : public ui::ModalDialog {
    Q_OBJECT
public:
    // pluWithPrice, pluWithWeight: [POS] PLU_WITH_PRICE and PLU_WITH_WEIGHT.
    TdlgMoreSetting(TdmStock &dm, const QString &pluWithPrice, const QString &pluWithWeight,
                    QWidget *parent = nullptr);
    ~TdlgMoreSetting() override;

    QCheckBox *cbOpenPrice = nullptr, *cbNegative = nullptr;
    QGroupBox *gbScale = nullptr;
    QComboBox *cbSalesMode = nullptr, *cbDateFlag = nullptr;
    QSpinBox *seShelfLife = nullptr;
    QLineEdit *wwDBLookupCombo1 = nullptr, *edSupplierDesc = nullptr;   // the hidden default supplier
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    // Stores the settings (the item through its full save rules); true when
    // everything was stored.
    bool btnOKClick();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    TdmStock &m_dm;
    db::Table *m_weight = nullptr;
};
