#pragma once
// The handheld data file as data: record states and their texts, code kinds,
// each document kind's extensions and masks, and the rules that read a target
// code, a file remark and a caption code out of a file name. The files
// themselves are dBase tables (platform/files/DbfTable.h) copied from
// "Template.dbf".
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace stocktake {

// ---- record states (field UPDATED) ---------------------------------------------

namespace RecordState {
inline const QString New = QStringLiteral("N");       // not yet validated / not prepared (stock take)
inline const QString NotFound = QStringLiteral("E");  // no item, or a quantity the kind refuses
inline const QString Passed = QStringLiteral("V");    // every posting takes these
inline const QString Posted = QStringLiteral("Y");    // posted: validation and posting leave it
inline const QString Inactive = QStringLiteral("I");
inline const QString NotEnough = QStringLiteral("H"); // the store's balance does not cover it
inline const QString Exported = QStringLiteral(" ");  // written by the exports; validation replaces it
} // namespace RecordState

// The state spelt out for the grid and the listing (UPDATED_TEXT): "NPrepare",
// "NPlu", "Pass", "Updated", "Inactive", "NEnough"; "" for a blank or unknown one.
QString RecordStateText(const QString &updated);

// Field names the readers and writers rely on.
namespace HandheldField {
inline const QString Code = QStringLiteral("CODE");
inline const QString Quantity = QStringLiteral("QUANTITY");
inline const QString Updated = QStringLiteral("UPDATED");
inline const QString Descrip = QStringLiteral("DESCRIP");
inline const QString Sn = QStringLiteral("SN");
inline const QString Price = QStringLiteral("PRICE");
inline const QString Cost = QStringLiteral("COST");
} // namespace HandheldField

// ---- code kinds (PdaPalm.ini [GENERAL] SOURCE_ITEMS_OUTPUT) ---------------------

enum class CodeKind { Sku, Barcode, Alu, AllCodes };

// "P", "B", "A", "Z"; any other setting is kept as it is by the callers that
// treat it apart (receiving marks nothing then), so this only maps the four.
// An unknown or empty letter reads as all codes, the branch every "other value"
// takes when a code is resolved.
CodeKind CodeKindOf(const QString &setting);
// "Sku Code", "Barcode", "ALU", "All Code".
QString CodeKindLabel(CodeKind kind);

// ---- document kinds' files --------------------------------------------------------

enum class TargetRule {
    Prefix, // "#" right after the store code starts the target code
    Sign    // the first two "#" before the extension (purchase, transfer out)
};

struct HandheldKind {
    QString letter;          // "T", "P", ...
    QString name;            // "Stock Take", as the validation caption shows it
    QString chooserEntry;    // the file chooser's entry, e.g. "SetStockTake"
    QString extension;       // ".#dt"
    QString dataMask;        // "*.#dt"
    QString textMask;        // "*.#tt" (internal notes)
    TargetRule targetRule;
    bool fileRemark = false; // the name carries a file remark (transfer out)
    // "Data Details [Stock Take] - ", followed by the file name.
    QString validationCaption() const;
};

// The eight kinds in the order of the file chooser's entries.
const QVector<HandheldKind> &HandheldKinds();
// The kind of a document letter (either case); nullptr for an unknown letter.
const HandheldKind *HandheldKindOf(const QString &letter);

// ---- names ----------------------------------------------------------------------

// A delivery order's files start with its customer code when it has one, else
// with the store code; every other kind's with the store code.
QString DeliveryPrefix(const QString &store, const QString &customer);

// The four-character extension in upper case, as the kinds compare it
// (".#DT"): the handheld files always end in one.
QString UpperExtension(const QString &fileName);

// The file name's target code by the kind's rule; "" when it carries none.
// storeCode is the calling document's store (for a delivery order the store
// even when the customer code was the listing prefix).
QString TargetCode(const QString &letter, const QString &fileName, const QString &storeCode);
// Prefix rule: when the character after the store code is "#", the rest of
// the name without its four-character extension.
QString TargetCodeByPrefix(const QString &fileName, const QString &storeCode);
// Sign rule: two "#" before the extension: the text between them; one: the
// text from it to the extension; further "#" do not count.
QString TargetCodeBySigns(const QString &fileName);
// Transfer out: the (up to) ten characters after the second "#" of the name,
// the extension included; "" without a second "#" before the extension.
QString FileRemark(const QString &fileName);
// The caption code of the posting: "Delete " + name cut at its first ".",
// then the text after its first "#" up to the next; "" without "#".
QString CaptionCode(const QString &fileName);

// A download's data file: prefix + "-YYYYMM-HHNNSS" + extension.
QString DownloadFileName(const QString &prefix, const QString &extension, const QDateTime &when);
// The terminal text file: prefix + "-D" + letter + "-YYYYMMDD-HHNNSS.TXT".
QString TerminalTextName(const QString &prefix, const QString &letter, const QDateTime &when);

} // namespace stocktake
