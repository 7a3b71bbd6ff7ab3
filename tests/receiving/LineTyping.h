#pragma once
// A figure typed into a saved line of a held note as the note's line grid
// takes it: the line's cell given the text (the field's own test of the
// number), the note's figure chain on the row, then the row's save with the
// note's line rules, its editable test and the header totals. The module
// shows the note in its Hold folder, as the window would, with the status
// it read there: a note another user changed since is refused by the save.
// False when the grid refuses it (the refusal shown) or the note is not
// listed there.
#include "receiving/ReceivingRules.h"
#include "receiving/dm_Receiving.h"

#include "platform/ui/Guard.h"

#include <QString>

inline QString TypedColumn(receiving::Typed typed)
{
    switch (typed) {
    case receiving::Typed::Qty: return QStringLiteral("S_QTY");
    case receiving::Typed::Foc: return QStringLiteral("S_FOC");
    case receiving::Typed::Cost: return QStringLiteral("S_COST");
    case receiving::Typed::CostDisc: return QStringLiteral("S_COSTDISC");
    case receiving::Typed::OtherCost: return QStringLiteral("S_SENTQTY");
    case receiving::Typed::CostTotal: return QStringLiteral("S_COSTTOTAL");
    }
    return QString();
}

inline bool TypeIntoLine(TdmReceiving &dm, const QString &id, int seqNo, receiving::Typed typed, double value)
{
    db::Table &header = dm.tblMLedger();
    db::Table &lines = dm.tblSLedger();
    if (header.inEditMode() || lines.inEditMode())
        return false;
    if (!header.active() || dm.CurrentFolder() != documents::Folder::Hold)
        dm.SelectFolder(documents::Folder::Hold);
    // the header as the window read it (a note made since is read anew),
    // its lines as they stand
    if (!header.locate("S_ID", id)) {
        header.refresh();
        if (!header.locate("S_ID", id))
            return false;
    }
    dm.CurrentId = id;
    lines.refresh();
    if (!lines.locate("S_SEQNO", seqNo))
        return false;
    const bool saved = ui::RunGuarded([&] {
        lines.edit();
        lines[TypedColumn(typed)].setText(QString::number(value, 'g', 15));
        lines.post();
    });
    if (lines.inEditMode())
        lines.cancel();
    return saved;
}
