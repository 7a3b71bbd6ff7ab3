#pragma once
// `TdlgPackageMain`, "Stock -> Package Item Maintenance": the package and the
// quantity of the current item in it. Mode "A" adds the item to a package,
// mode "M" changes its quantity in the package it is opened for.
#include "platform/ui/ModalDialog.h"

class QDoubleSpinBox;
class QLineEdit;
class TLookupComboDg;
class TdmStock;
class PackageUtilities;
namespace db {
class Query;
}

class TdlgPackageMain : public ui::ModalDialog {
    Q_OBJECT
public:
    // `packageCode` and `qty`: the package row changed in mode "M".
    TdlgPackageMain(TdmStock &dm, PackageUtilities &utilities, const QString &mode, const QString &itemKey,
                    const QString &packageCode = QString(), double qty = 1, QWidget *parent = nullptr);

    QString Mode;
    TLookupComboDg *wwDBLookupCombo1 = nullptr;   // the package's code
    QLineEdit *edDesc = nullptr;
    QDoubleSpinBox *edQty = nullptr;

    // ---- handlers ----
    // The code left: its description, or the message why there is none.
    void wwDBLookupCombo1Exit();
    // "OK": stores the row and closes; false when refused (the dialog stays).
    bool BitBtn1Click();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void log(const QString &action);
    TdmStock &m_dm;
    PackageUtilities &m_utilities;
    db::Query *m_packages = nullptr;
    QString m_itemKey;
    bool m_logged = false;
};
