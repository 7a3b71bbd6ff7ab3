#pragma once
// Lines that reach a receiving note in bulk: a workbook ("Excel In"), a
// container workbook ("CONTAINER IN"), the comma file exported for the
// supplier ("Details+Curr.Total"), the all-code entry file, and the selected
// lines of posted purchase orders. They are written straight into the
// note's lines, outside the line events of the data module, after its last
// line, in ONE transaction with the header values they change and the
// header totals computed once at the end: a row that stops an import (a
// figure that is not a number, a database error) leaves the note as it
// was and the message names the row, so the corrected file can simply be
// imported again.
#include "platform/numbers/Numbers.h"
#include "dm_Receiving.h"

#include "documents/ExcelDoc.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace receiving {

using Values = std::vector<std::pair<QString, QVariant>>;

// The message of a write stopped at a row ("row 3", "purchase order ...").
QString ImportStoppedText(const QString &where, const QString &reason);
// A figure of a file read by the one conversion within its column's
// bounds; the refusal naming the field (runtime_error) otherwise.
double ImportNumber(const QString &text, const numbers::Allowed &allowed, const QString &field);

// ---- items and lines ---------------------------------------------------------------

// An item as the imported lines take it.
struct ImportItem {
    QString plucode, linkcode, plulinkid, barcode, stockNo;
    bool active = true;
    double unitCost = 0, localCost = 0;
    QString gstCode, gstTrans, gstType;   // the item's input-tax fields
    QVariantList snapshot;                // description and classification, as the lines keep them
};
using ImportItems = std::unordered_map<QString, ImportItem>;
// The items of these codes, read in a few keyed passes; an item code names
// its first item by link code.
ImportItems ItemsByCode(db::Database app, const QStringList &codes);
// The items of these keys (M_PLULINKID).
ImportItems ItemsByKey(db::Database app, const QStringList &plulinkids);

// A line to be written: the item, its quantity and cost, the further
// columns, and where it came from (for the message of a stopped write).
struct NoteLine {
    ImportItem item;
    double qty = 0;
    double cost = 0;
    Values values;
    QString origin;
};

// The input tax of the note's new lines: only with the tax columns shown
// and a tax number on the header; the codes are the note supplier's when
// it has an input code (unless itemCodesOnly), else the item's; an active
// input code gives the rate. Without input tax the cost with tax is the
// line total.
class InputTaxOfNote {
public:
    InputTaxOfNote(TdmReceiving &dm, const QString &id, bool itemCodesOnly);
    void apply(NoteLine &line, double costTotal) const;

private:
    struct Code {
        QString code, trans, type;
    };
    std::optional<double> rate(const QString &code) const;
    const Rounding &m_rounding;
    bool m_on = false;
    std::optional<Code> m_supplier;
    std::map<QString, double> m_rates;   // active input codes by symbol
};

// The columns every written line takes from the header, and its number
// after the note's last line. Writes the lines, then the header values
// headerValues gives (asked inside the transaction, after the lines), then
// the header totals, in one transaction. A database error rolls it all
// back and is shown naming the line's origin; false then.
bool WriteNoteLines(TdmReceiving &dm, const QString &id, const std::vector<NoteLine> &lines,
                    const std::function<Values()> &headerValues = {});

// The note's purchase invoices joined one a line, as the header keeps them.
QString PurchaseInvoiceList(TdmReceiving &dm, const QString &id);
// The note's invoice list rewritten from its lines (the remark untouched),
// when the lines name any, in one transaction while the note is still held
// (see LinesMayChange). False when refused.
bool RewriteInvoiceList(TdmReceiving &dm, const QString &id);

// ---- the common line import -----------------------------------------------------

enum class ImportMember { ExcelIn, ContainerIn, DetailsCurrTotal, AllCodeFile };

// The checks before a member reads its rows, run in the member's order.
enum class ImportCheck {
    ReadOnly,        // "Access Denied -> Receiving Read-Only."
    Saved,           // the window's header and line are saved
    HoldSilent,      // a note not on hold: nothing
    HoldMessage,     // a note not on hold: "Edit Denied !\r\nOnly Hold document can edit."
    NotInTransit,    // a note in transit: nothing
    NotFromOrder,    // a note taken from a purchase order: nothing
    ReferenceNo,     // "Not Found !\r\nReference No. not exist."
    Supplier,        // "Supplier Code Empty !\r\nPlease key in the supplier code."
};

enum class CostRule {
    ItemUnlessGiven,   // the item's cost rounded, replaced by the row's cost as written when given
    Item,              // the item's cost rounded
    RowRounded,        // the row's cost, rounded
};

enum class AfterRows {
    None,
    InvoicesRemarkTransit,   // the header's invoice list and remark, then the transit command
    DeleteFile,              // the imported file is deleted
};

// A member of the common import: its row layout (field numbers counted from
// 0, -1 not read), its checks, its cost rule and what follows the rows.
struct ImportMemberDef {
    ImportMember member;
    QString name;
    bool textFile;              // rows of a comma file: field n is its cell n (else of ImportRows)
    int codeField, qtyField, costField;
    int seqNoCall;              // S_SEQNO_CALL of its lines
    bool containerFields;       // invoice, container, carton and stock-number fields 3 to 9
    bool converts;              // the currency columns from the header's rates
    bool supplierTaxCodes;      // the supplier's input-tax codes before the item's
    CostRule cost;
    std::vector<ImportCheck> checks;
    AfterRows after;
    int keyField = -1;          // the item key (M_PLULINKID), when given preferred to the item code
};
const ImportMemberDef &MemberOf(ImportMember member);

// Runs the member's checks in order (isSaved asks the window); false when
// one refused (its message shown).
bool ImportChecksPass(TdmReceiving &dm, const QString &id, ImportMember member, const std::function<bool()> &isSaved);

struct ImportOutcome {
    enum Result { Empty, Stopped, Done } result = Empty;
    int lines = 0;
    QString lastContainerDesc;   // field 4 of the last row read (CONTAINER IN)
};
// The gauge of row `index` of `count`: a single row is all done at once.
int ImportPercent(int index, int count);

// Reads the rows by the member's layout and writes their lines (and, for
// CONTAINER IN, the header's invoice list and remark) in one transaction.
// Rows whose code no item has (a heading, a blank row) are skipped.
ImportOutcome ImportLines(TdmReceiving &dm, const QString &id, ImportMember member,
                          const std::vector<documents::ImportRow> &rows,
                          const std::function<void(int percent)> &progress = {});

// Details+Curr.Total: the comma file's lines into the note; the file is
// deleted once they are in, so choosing the supplier again offers only the
// files left. A file that cannot be read is reported.
ImportOutcome ImportDetailsFile(TdmReceiving &dm, const QString &id, const QString &path,
                                const std::function<void(int percent)> &progress = {});

// A comma file of a member (Details+Curr.Total, the all-code file) into the
// note; the file is deleted once its lines are in and kept when the import
// stopped or found nothing, so nothing is lost and nothing is taken twice.
ImportOutcome ImportCommaFile(TdmReceiving &dm, const QString &id, ImportMember member, const QString &path,
                              const std::function<void(int percent)> &progress = {});

} // namespace receiving
