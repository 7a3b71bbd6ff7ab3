#pragma once
// A figure typed into a saved line of an order the way the window's line
// grid takes it: the line dataset's field set (its rules round the figure
// and move the others one level deep), then the line saved (the kind's
// line rules, the document's guarded write, the header totals).
#include "purchasing/dm_Purchase.h"

#include "platform/db/Table.h"
#include "platform/ui/Guard.h"

// Shows the order in the module's datasets as its window does: the Hold
// folder's list with the order current. False when the list lacks it.
inline bool ShowOrder(TdmPurchase &dm, const QString &id)
{
    db::Table &h = dm.tblMLedger();
    if (!h.active() || !h.locate("S_ID", id)) {
        dm.SelectFolder(documents::Folder::Hold);
        if (!h.locate("S_ID", id)) {
            h.refresh();   // an order made since the list was read
            if (!h.locate("S_ID", id))
                return false;
        }
    }
    dm.CurrentId = id;
    return true;
}

// Types the value into the field (S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL,
// S_LOCALCOST, ...) of line seqNo and saves the line. True when it was
// saved; a value or a save refused (its message shown) leaves the line as
// stored, the line dataset no longer in edit.
inline bool TypeIntoLine(TdmPurchase &dm, const QString &id, int seqNo, const QString &field, double value)
{
    db::Table &h = dm.tblMLedger();
    if (dm.CurrentId != id || !h.active() || h.isEmpty() || h["S_ID"].asString() != id)
        if (!ShowOrder(dm, id))
            return false;
    // the lines as they are stored now, as a window shows them after its refresh
    db::Table &lines = dm.tblSLedger();
    lines.refresh();
    if (!lines.locate("S_SEQNO", seqNo))
        return false;
    const bool saved = ui::RunGuarded([&] {
        lines.edit();
        lines[field].setValue(value);
        lines.post();
    });
    if (lines.inEditMode())
        lines.cancel();
    return saved;
}
