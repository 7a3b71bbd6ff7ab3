#pragma once
// `TfrmStock_Pkg`, "Stock - Packaging": the components of the current
// package item with their quantities and costs, "Calc" (the package cost from
// its components) and "Calc. Cost In Document". The rules are the package
// rules of the item data module; the window shows them and passes the
// user's clicks on.
//
// Also the item form's package commands: "Packaging" (F4; this window for a
// package, the packaging utilities for any other item) and "Package Calc".
#include "platform/ui/MdiChildForm.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TDBNavigator;
class TLookupComboDg;
class TdmStock;
class TfrmStock;
class TfrmLookupDlg;

// Keeps every other window of the program disabled while one window of
// the item's tools is open, and gives the active one its focus back.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(QWidget *self);
    ~OtherWindowsDisabled();
    OtherWindowsDisabled(const OtherWindowsDisabled &) = delete;
    OtherWindowsDisabled &operator=(const OtherWindowsDisabled &) = delete;

private:
    QList<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_active;
};

class TfrmStock_Pkg : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmStock_Pkg(TdmStock &dm, QWidget *parent = nullptr);
    ~TfrmStock_Pkg() override;

    QLineEdit *edCode = nullptr, *edDesc = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    TLookupComboDg *LookupComboDg1 = nullptr;
    QPushButton *btnCalc = nullptr;
    QProgressBar *ProgressBar1 = nullptr;   // "Calc" over the components
    QCheckBox *cbCostEffect = nullptr;   // "Calc. Cost In Document"
    QTableView *wwDBGrid1 = nullptr;

    // ---- handlers ----
    void btnCalcClick();
    void cbCostEffectClick();
    void LookupComboDg1DropDown();
    void LookupComboDg1CloseUp(bool modified);
    // The drop-down's choice: the pick list's row of the chosen item.
    void LookupChosen(TfrmLookupDlg &dialog);

    // Wide enough for every shown column of the grid.
    QSize sizeHint() const override { return m_size; }

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;
    void FormDestroy() override;

private:
    void log(const QString &action);
    TdmStock &m_dm;
    std::unique_ptr<OtherWindowsDisabled> m_others;
    bool m_logged = false;
    bool m_closed = false;
    QSize m_size;
};

// The one package window while it is open.
extern TfrmStock_Pkg *frmStock_Pkg;

// "Packaging": refused while the item is being edited; the package window
// for a package item (kept, shown again), the packaging utilities for others.
void OpenPackaging(TfrmStock &form);
// "Package Calc": the package price calculator of a package item.
void OpenPackagePrice(TfrmStock &form);
// Connects the item form's "Packaging" (button and F4) and "Package Calc".
void InstallPackageCommands(TfrmStock &form);
