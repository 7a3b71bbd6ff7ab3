/*
 * Holds one replaceable function that opens the code-table dialog, so that callers need not know
 * the dialog's class.
 */
#include "masters/StoreDetailSet.h"

#include "shell/FeatureRegistry.h"
#include "platform/ui/Dialogs.h"

namespace {
CodeTableEditor &editor()
{
    // Made on first use, so a call during static initialisation finds it ready; it starts empty,
    // which EditCodeTable tests.
    static CodeTableEditor e;
    return e;
}
} // namespace

void SetCodeTableEditor(CodeTableEditor e)
{
    editor() = std::move(e);
}

bool EditCodeTable(const QString &table, QWidget *parent)
{
    if (!editor()) {
        ui::showInfo(NotAvailableText);
        return false;
    }
    editor()(table, parent);
    return true;
}
