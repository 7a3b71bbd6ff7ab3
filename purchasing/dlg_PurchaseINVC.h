#pragma once
// "Purchase Invoice Settings - PREFIX": the list of purchase-invoice
// prefixes the order window offers; Apply stores it and closes.
#include "platform/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TdlgPurchaseINVC : public QDialog {
public:
    explicit TdlgPurchaseINVC(db::Database app, QWidget *parent = nullptr);

    QLineEdit *wwDBEdit1 = nullptr;      // the new prefix
    QListWidget *ListBox1 = nullptr;     // LISTING
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr, *cxButton3 = nullptr, *cxButton4 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;     // the statements run

    void cxButton1Click();   // Add ->
    void cxButton2Click();   // Delete
    void cxButton3Click();   // Apply

private:
    QStringList listed() const;
    db::Database m_app;
};
