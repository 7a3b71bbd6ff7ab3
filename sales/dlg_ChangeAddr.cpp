/*
 * Edits the ship-to fields of a document's header directly in the caller's dataset. The line edits
 * are data-bound, while the memo is copied both ways by hand. Because changes reach the header
 * before OK is pressed, Cancel has to write back the texts remembered when the dialog was shown.
 * Bind must therefore run before the dialog is shown, as the static Show functions do. Nothing
 * here posts the header; that is left to the caller.
 */
#include "dlg_ChangeAddr.h"

#include "frm_SalesDocument.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The order is a contract: the first nine names pair by index with edits(), and the tenth belongs
// to the memo. Index 8, S_REMARK, goes with DBEdit12, and index 9, S_MEMO, with DBMemo1.
const QStringList &TdlgChangeAddr::Fields()
{
    static const QStringList fields{"S_SHIPDESC", "S_SHIP1",  "S_SHIP2",   "S_SHIP3",  "S_SHIPPOST",
                                    "S_SHIPTEL",  "S_SHIPFAX", "S_SHIPPTC", "S_REMARK", "S_MEMO"};
    return fields;
}

TdlgChangeAddr::TdlgChangeAddr(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgChangeAddr");
    setWindowTitle("Ship Address");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Takes the member pointer by reference so that it can fill it. The character count sets only
    // a minimum width, 42 average characters for 40, and does not limit the input.
    const auto edit = [&](TDBEdit *&e, const char *name, const QString &caption, int chars) {
        e = new TDBEdit(this);
        e->setObjectName(name);
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * (chars + 2));
        form->addRow(caption, e);
    };
    edit(DBEdit1, "DBEdit1", "Description", 40);
    edit(DBEdit2, "DBEdit2", "Address", 40);
    edit(DBEdit3, "DBEdit3", QString(), 40);
    edit(DBEdit4, "DBEdit4", QString(), 40);
    edit(DBEdit5, "DBEdit5", "Post Code", 10);
    edit(DBEdit6, "DBEdit6", "Telephone", 20);
    edit(DBEdit7, "DBEdit7", "Fax", 20);
    edit(DBEdit8, "DBEdit8", "Person To Contact", 30);
    edit(DBEdit12, "DBEdit12", "Remarks", 40);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName("DBMemo1");
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setMinimumHeight(DBMemo1->fontMetrics().height() * 5);
    form->addRow("Special Instruction", DBMemo1);
    layout->addLayout(form);
    BitBtn1 = makeOkButton("BitBtn1", "OK");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    // the memo writes into the header as the data controls do
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // Without the loading flag, merely showing the memo would put the header into edit mode
        // and write the text back.
        if (m_loadingMemo || !m_header || !m_header->active())
            return;
        if (!m_header->inEditMode())
            m_header->edit();
        m_header->fieldByName("S_MEMO").setValue(DBMemo1->toPlainText());
    });
    setEnterAsTab(ENTER_TO_TAB.trimmed().toUpper() == "T");
}

// Runs after OK and Cancel alike, since the Show functions keep the dialog on the stack.
TdlgChangeAddr::~TdlgChangeAddr()
{
    // the focus back to the document's line grid
    if (m_lineGrid && !m_letter.isEmpty())
        m_lineGrid->setFocus();
}

std::vector<TDBEdit *> TdlgChangeAddr::edits() const
{
    return {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBEdit12};
}

void TdlgChangeAddr::Bind(db::Dataset &header, const QString &letter, QWidget *lineGrid)
{
    m_header = &header;
    m_letter = letter;
    m_lineGrid = lineGrid;
    const std::vector<TDBEdit *> e = edits();
    // Bounded by the nine edits, not the ten fields, so S_MEMO is left to loadMemo.
    for (size_t i = 0; i < e.size(); ++i)
        e[i]->setDataField(&header, Fields().at(int(i)));
    loadMemo();
}

void TdlgChangeAddr::loadMemo()
{
    // setPlainText emits textChanged before it returns, so the flag has to be up around the whole
    // call.
    m_loadingMemo = true;
    DBMemo1->setPlainText(m_header && m_header->active() && !m_header->isEmpty()
                              ? m_header->fieldByName("S_MEMO").asString()
                              : QString());
    m_loadingMemo = false;
}

QString TdlgChangeAddr::currentText(int index) const
{
    return index < 9 ? edits().at(size_t(index))->text() : DBMemo1->toPlainText();
}

void TdlgChangeAddr::FormShow()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
    // Cleared first, because a second showing would otherwise leave 20 texts and the size check in
    // Cancel would skip the restore.
    m_remembered.clear();
    for (int i = 0; i < Fields().size(); ++i)
        m_remembered << currentText(i);
}

// Restores only when the header is in edit mode; otherwise there is no pending change to undo and
// the dialog just closes.
void TdlgChangeAddr::BitBtn2Click()
{
    if (!m_letter.isEmpty() && m_header && m_header->inEditMode() && m_remembered.size() == Fields().size()) {
        // what is still being typed goes first, so that nothing writes it back afterwards
        for (TDBEdit *e : edits())
            e->UpdateRecord();
        // Writes back just the ten fields of this dialog, so other pending changes in the header
        // survive, and the header stays in edit mode.
        for (int i = 0; i < Fields().size(); ++i)
            m_header->fieldByName(Fields().at(i)).setValue(m_remembered.at(i));
        for (TDBEdit *e : edits())
            e->RefreshFromField();
        loadMemo();
    }
    reject();
}

void TdlgChangeAddr::FormClose(bool &)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}

int TdlgChangeAddr::ShowQuotation(TfrmSalesDocument &form)
{
    return ShowFor(form);
}

int TdlgChangeAddr::ShowSalesOrder(TfrmSalesDocument &form)
{
    return ShowFor(form);
}

// Takes the dataset and grid directly instead of a sales document form, and fixes the letter that
// Bind needs.
int TdlgChangeAddr::ShowDelivery(db::Dataset &header, QWidget *lineGrid, QWidget *parent)
{
    TdlgChangeAddr dlg(parent);
    dlg.Bind(header, "D", lineGrid);
    return dlg.exec();
}

int TdlgChangeAddr::ShowFor(TfrmSalesDocument &form)
{
    TdlgChangeAddr dlg(&form);
    dlg.Bind(form.module().tblMLedger(), form.module().kind().letter, form.wwDBGrid2);
    return dlg.exec();
}
