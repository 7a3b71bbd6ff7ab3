/*
 * This dialog turns a typed prefix into an item code and passes it to the caller's writeCode
 * function. It writes no record itself, and it closes only after a code has been handed over.
 */
#include "items/dlg_NewStock.h"

#include "items/ItemEntry.h"
#include "items/dm_Stock.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgNewStock::TdlgNewStock(TdmStock &dm, std::function<void(const QString &)> writeCode, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_writeCode(std::move(writeCode))
{
    setObjectName("dlgNewStock");
    setWindowTitle("Auto Format Sku Code");
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const int prefix = dm.switches().AUTO_PLUCODE_PREFIX;
    edCode = ui::makeEdit(this, "edCode", qMax(1, prefix));
    // The width allows two digits more than the prefix, counting at least six: a prefix of 3 gives
    // max(3, 6) + 2 = 8 zeros.
    edCode->setFixedWidth(edCode->fontMetrics().horizontalAdvance(QString(qMax(prefix, 6) + 2, '0')));
    form->addRow("Prefix", edCode);
    v->addLayout(form);
    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = makeCancelButton();
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(edCode, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(36, 'x')));
}

bool TdlgNewStock::btnOKClick()
{
    std::optional<QString> code;
    // The code stays unset when the guarded call fails, which sends the user back to the prefix.
    ui::RunGuarded([&] { code = NextItemCode(m_dm.CoStockDB, m_dm.switches(), edCode->text()); });
    if (!code) {
        edCode->setFocus();
        return false;
    }
    m_writeCode(*code);
    accept();
    return true;
}
