/*
 * Shows a source item and the data module's current stock item side by side and, on Start, copies
 * the source's rows onto the current item. The target labels come from `tblStock` in the
 * constructor, while the source arrives only through `SetSource`, so that call has to come before
 * Start. Start asks, runs the copy with its progress written to the log, refreshes the open detail
 * tables, calls `afterCopy` and closes the dialog as accepted.
 */
#include "items/dlg_CopyRec.h"

#include "items/ItemTools.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgCopyRec *dlgCopyRec = nullptr;

namespace {

// A read-only value of the display, framed like an edit.
QLabel *value(QWidget *parent, const QString &name, int chars)
{
    QLabel *l = ui::makeLabel(parent, name, QString());
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Half the width of that many capital W's, as average text is far narrower: 30 asks for the
    // room of 15 W's.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QString(chars, 'W')) / 2);
    return l;
}

// The three label pointers are references, so the caller's members are filled here. The prefix
// forms the object names: "lbFrom" gives "lbFromId", "lbFromCode" and "lbFromDesc", the same as
// the members.
QGroupBox *itemBox(QWidget *parent, const QString &name, const QString &title, QLabel *&id, QLabel *&code,
                   QLabel *&desc, const QString &prefix)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *g = new QGridLayout(box);
    id = value(box, prefix + "Id", 30);
    code = value(box, prefix + "Code", 16);
    desc = value(box, prefix + "Desc", 40);
    g->addWidget(new QLabel("Key", box), 0, 0);
    g->addWidget(id, 0, 1);
    g->addWidget(new QLabel("Code", box), 1, 0);
    g->addWidget(code, 1, 1);
    g->addWidget(new QLabel("Description", box), 2, 0);
    g->addWidget(desc, 2, 1);
    g->setColumnStretch(1, 1);
    return box;
}

} // namespace

TdlgCopyRec::TdlgCopyRec(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    dlgCopyRec = this;
    setObjectName("dlgCopyRec");
    setWindowTitle("Copy Record");
    auto *v = new QVBoxLayout(this);
    QLabel *heading = ui::makeLabel(this, "lbHeading", "Copy Record");
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    heading->setFont(f);
    v->addWidget(heading);
    v->addWidget(ui::makeLabel(this, "lbNote", "This will copy record to:-\n1. Price Level\n2. Supplier Link"));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(itemBox(this, "gbFrom", "Record Copy From:", lbFromId, lbFromCode, lbFromDesc, "lbFrom"));
    boxes->addWidget(itemBox(this, "gbTo", "Record Paste to:", lbToId, lbToCode, lbToDesc, "lbTo"));
    v->addLayout(boxes);
    MemoLog = ui::make<QPlainTextEdit>(this, "MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(MemoLog, 1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Start");
    BitBtn1->setIcon(ui::themeIcon("media-playback-start", QStyle::SP_MediaPlay));
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("process-stop", QStyle::SP_DialogCancelButton));
    v->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    db::Table &item = *m_dm.tblStock;
    lbToId->setText(item["M_PLULINKID"].asString());
    lbToCode->setText(item["M_PLUCODE"].asString());
    lbToDesc->setText(item["M_DESC"].asString());
    resize(760, 460);
}

TdlgCopyRec::~TdlgCopyRec()
{
    // Cleared only while it still points here: a dialog constructed later has taken the pointer
    // over and must keep it.
    if (dlgCopyRec == this)
        dlgCopyRec = nullptr;
}

void TdlgCopyRec::SetSource(const QString &id, const QString &code, const QString &description)
{
    m_sourceId = id;
    m_sourceCode = code;
    lbFromId->setText(id);
    lbFromCode->setText(code);
    lbFromDesc->setText(description);
}

void TdlgCopyRec::BitBtn1Click()
{
    // Without a source code, as before `SetSource`, Start ends here without a question.
    if (m_sourceCode.isEmpty())
        return;
    if (!ui::confirm(CopyQuestion))
        return;
    // Switched off only after the question, so answering No leaves Start usable.
    BitBtn1->setEnabled(false);
    db::Table &item = *m_dm.tblStock;
    // Read from the current row at the click and not from the labels, which were filled once at
    // construction.
    const CopyTarget target{item["M_PLULINKID"].asString(), item["M_PLUCODE"].asString(),
                            item["M_LINKCODE"].asString(), item["M_UNITCOST"].asFloat()};
    const bool copied = ui::RunGuarded([&] {
        ui::RunGuard run(this);
        CopyItemRows(m_dm, m_sourceId, target, [this, &run](const QString &line) {
            MemoLog->appendPlainText(line);
            run.pump();
        });
    });
    if (!copied) {
        // the transaction took everything back; Start stays off as after any failed run
        MemoLog->appendPlainText("Nothing copied.");
        return;
    }
    // Tables that are not open are passed over. This comes before `afterCopy`, so that the
    // callback finds the refreshed tables.
    for (db::Table *t : {m_dm.tblStoreReord, m_dm.tblStockPrice, m_dm.tblStockSupp, m_dm.tblMovement})
        if (t->active())
            t->refresh();
    if (afterCopy)
        afterCopy();
    ui::showInfo(CopyDoneMessage);
    // Reached only after a successful copy, so an accepted result tells the caller that the rows
    // were copied; Cancel rejects.
    accept();
}
