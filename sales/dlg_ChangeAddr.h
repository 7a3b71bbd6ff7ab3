#pragma once
// "Ship Address": the delivery address block, the person to contact, the
// remark and the special instruction of the header of the sales document
// open on screen (quotation, sales order or delivery order), edited in place.
// OK keeps what was typed for the document window to save; Cancel puts back
// the ten texts the dialog found when it opened.
#include "platform/ui/ModalDialog.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TDBEdit;
class TfrmSalesDocument;
namespace db {
class Dataset;
}

class TdlgChangeAddr : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgChangeAddr(QWidget *parent = nullptr);
    ~TdlgChangeAddr() override;

    // The header fields of the ten controls, in their order.
    static const QStringList &Fields();

    // Binds the controls to the header and remembers the document letter and
    // the line grid that takes the focus afterwards.
    void Bind(db::Dataset &header, const QString &letter, QWidget *lineGrid);
    // The three entries: the dialog bound to the window's header, shown modally.
    static int ShowQuotation(TfrmSalesDocument &form);
    static int ShowSalesOrder(TfrmSalesDocument &form);
    static int ShowDelivery(db::Dataset &header, QWidget *lineGrid, QWidget *parent);
    // The entry of the window's letter.
    static int ShowFor(TfrmSalesDocument &form);

    const QString &Letter() const { return m_letter; }
    // The texts remembered when the dialog was shown.
    const QStringList &Remembered() const { return m_remembered; }

    TDBEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr, *DBEdit4 = nullptr, *DBEdit5 = nullptr,
            *DBEdit6 = nullptr, *DBEdit7 = nullptr, *DBEdit8 = nullptr, *DBEdit12 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void BitBtn2Click();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    std::vector<TDBEdit *> edits() const;
    QString currentText(int index) const;
    void loadMemo();
    QPointer<db::Dataset> m_header;
    QPointer<QWidget> m_lineGrid;
    QString m_letter;
    QStringList m_remembered;
    bool m_loadingMemo = false;
};
