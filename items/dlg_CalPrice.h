#pragma once
// `TdlgCalPrice`, "Stock | Calculate The Package Price": the package's
// components priced at a chosen price level (each component's first price
// there; none counts 0) and the package price, their sum. Shown modeless;
// the other windows stay disabled while it is open.
#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class TdmStock;
class OtherWindowsDisabled;

class TdlgCalPrice : public QDialog {
    Q_OBJECT
public:
    explicit TdlgCalPrice(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgCalPrice() override;

    QComboBox *wwDBLookupCombo1 = nullptr;   // price level, by description
    QTableWidget *wwDBGrid1 = nullptr;
    QLineEdit *edPackagePrice = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // A price level chosen: the rows priced and the package price shown.
    void wwDBLookupCombo1CloseUp();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void log(const QString &action);
    TdmStock &m_dm;
    std::unique_ptr<OtherWindowsDisabled> m_others;
    bool m_logged = false;
};
