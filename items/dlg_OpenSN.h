#pragma once
// "Serial Number Entry": the serial numbers of one store's opening stock,
// one row per unit. OK accepts only when every serial is filled in and
// unique; Cancel leaves the entry not accepted.
#include "platform/ui/ModalDialog.h"

#include <QStringList>

class QTableWidget;
class QPushButton;

class TdlgOpenSN : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgOpenSN(QWidget *parent = nullptr);

    // Sets n rows numbered 1 to n with the store code and shows modally.
    void ShowStore(const QString &store, int count);
    // The same without showing (tests and pictures).
    void SetStore(const QString &store, int count);

    bool Accepted = false;
    QStringList Serials() const;
    QStringList Remarks() const;

    // ---- handlers ----
    void btnValidateClick();
    void btnOKClick();
    void GridEnter();   // Enter: the next row's serial, OK after the last

    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *btnValidate = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
