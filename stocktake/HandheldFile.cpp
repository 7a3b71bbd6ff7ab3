/*
 * Holds the fixed tables and the text rules for handheld files: what a state or code letter reads
 * as, which extension and masks a document kind has, and how names are built and taken apart. A
 * document letter leads to its entry in the kinds table, and that entry's rule decides how the
 * target code is cut from the name. The cutting rules first drop the last four characters, because
 * the extension itself contains a "#" that would count as a separator. Nothing here opens a file;
 * the functions work on strings alone, and a name or letter that fits no rule gives an empty
 * string, a null pointer or a default.
 */
#include "HandheldFile.h"

namespace stocktake {

QString RecordStateText(const QString &updated)
{
    static const struct {
        const char *state;
        const char *text;
    } texts[] = {{"N", "NPrepare"}, {"E", "NPlu"},     {"V", "Pass"},
                 {"Y", "Updated"},  {"I", "Inactive"}, {"H", "NEnough"}};
    // Trimming turns the blank exported state into an empty string, which matches no entry.
    // Letters are compared as they stand, so a lower-case "v" has no text.
    const QString state = updated.trimmed();
    for (const auto &t : texts) {
        if (state == QLatin1String(t.state))
            return QString::fromLatin1(t.text);
    }
    return QString();
}

CodeKind CodeKindOf(const QString &setting)
{
    const QString s = setting.trimmed().toUpper();
    if (s == QLatin1String("P"))
        return CodeKind::Sku;
    if (s == QLatin1String("B"))
        return CodeKind::Barcode;
    if (s == QLatin1String("A"))
        return CodeKind::Alu;
    // "Z", an empty setting and any other letter end here.
    return CodeKind::AllCodes;
}

QString CodeKindLabel(CodeKind kind)
{
    switch (kind) {
    case CodeKind::Sku: return QStringLiteral("Sku Code");
    case CodeKind::Barcode: return QStringLiteral("Barcode");
    case CodeKind::Alu: return QStringLiteral("ALU");
    case CodeKind::AllCodes: break;
    }
    return QStringLiteral("All Code");
}

QString HandheldKind::validationCaption() const
{
    return QStringLiteral("Data Details [%1] - ").arg(name);
}

const QVector<HandheldKind> &HandheldKinds()
{
    static const QVector<HandheldKind> kinds = {
        {"T", "Stock Take", "SetStockTake", ".#dt", "*.#dt", "*.#tt", TargetRule::Prefix, false},
        {"P", "Purchase Order", "SetPurchase", ".#dp", "*.#dp", "*.#tp", TargetRule::Sign, false},
        {"R", "Stock Receiving", "SetReceiving", ".#dr", "*.#dr", "*.#tr", TargetRule::Prefix, false},
        {"E", "Stock Return", "SetReturn", ".#de", "*.#de", "*.#te", TargetRule::Prefix, false},
        {"N", "Supplier Return", "SetSupplierReturn", ".#dn", "*.#dn", "*.#tn", TargetRule::Prefix, false},
        {"O", "Stock Transfer Out", "SetTransferOut", ".#do", "*.#do", "*.#to", TargetRule::Sign, true},
        {"S", "Sales Order", "SetSalesOrder", ".#ds", "*.#ds", "*.#ts", TargetRule::Prefix, false},
        {"D", "Delivery Order", "SetDelivery", ".#dd", "*.#dd", "*.#td", TargetRule::Prefix, false},
    };
    return kinds;
}

// The pointer leads into the static table, so it stays valid while the program runs and the caller
// must not delete it.
const HandheldKind *HandheldKindOf(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    for (const HandheldKind &kind : HandheldKinds()) {
        if (kind.letter == l)
            return &kind;
    }
    return nullptr;
}

QString DeliveryPrefix(const QString &store, const QString &customer)
{
    return customer.trimmed().isEmpty() ? store : customer.trimmed();
}

QString UpperExtension(const QString &fileName)
{
    // A name shorter than four characters comes back whole.
    return fileName.right(4).toUpper();
}

namespace {

// The name without its four-character extension (".#dt"), as the rules cut it.
QString withoutExtension(const QString &fileName)
{
    // QString::left returns the whole string for a negative length, so a three-letter name would
    // come back uncut without the qMax.
    return fileName.left(qMax(0, fileName.size() - 4));
}

} // namespace

QString TargetCodeByPrefix(const QString &fileName, const QString &storeCode)
{
    const int at = storeCode.size();
    // The length is tested first, since at() needs a valid position. For store "S01" and
    // "S01#AB12.#dt" the character at 3 is "#", and the text from 4 up to the extension gives
    // "AB12". The store code matches in either case.
    if (fileName.size() <= at || fileName.at(at) != QLatin1Char('#') ||
        !fileName.startsWith(storeCode, Qt::CaseInsensitive))
        return QString();
    return withoutExtension(fileName).mid(at + 1);
}

QString TargetCodeBySigns(const QString &fileName)
{
    const QString stem = withoutExtension(fileName);
    const int first = stem.indexOf(QLatin1Char('#'));
    if (first < 0)
        return QString();
    const int second = stem.indexOf(QLatin1Char('#'), first + 1);
    // "S01#AB#note.#do" has its signs at 3 and 6, so two characters from 4 give "AB"; "S01#AB.#do"
    // has one sign and gives "AB" as well.
    return second < 0 ? stem.mid(first + 1) : stem.mid(first + 1, second - first - 1);
}

QString FileRemark(const QString &fileName)
{
    const QString stem = withoutExtension(fileName);
    const int first = stem.indexOf(QLatin1Char('#'));
    const int second = first < 0 ? -1 : stem.indexOf(QLatin1Char('#'), first + 1);
    // The signs are looked for in the stem but the text is cut from the full name:
    // "S01#AB#note.#do" gives "note.#do", and "S01#AB#returned.#do" stops after ten characters at
    // "returned.#".
    return second < 0 ? QString() : fileName.mid(second + 1, 10);
}

QString TargetCode(const QString &letter, const QString &fileName, const QString &storeCode)
{
    const HandheldKind *kind = HandheldKindOf(letter);
    if (!kind)
        return QString();
    return kind->targetRule == TargetRule::Sign ? TargetCodeBySigns(fileName)
                                                : TargetCodeByPrefix(fileName, storeCode);
}

QString CaptionCode(const QString &fileName)
{
    const QString caption = QStringLiteral("Delete ") + fileName;
    // The cut is at the first dot of the name, not at the extension: "S01#AB.#dt" gives "AB",
    // while "S.01#AB.#dt" is cut to "Delete S" and gives nothing.
    const QString beforeDot = caption.section(QLatin1Char('.'), 0, 0);
    const QStringList parts = beforeDot.split(QLatin1Char('#'));
    return parts.size() > 1 ? parts.at(1) : QString();
}

QString DownloadFileName(const QString &prefix, const QString &extension, const QDateTime &when)
{
    // Prefix "S01" and extension ".#dt" at 14:07:09 in March 2024 give "S01-202403-140709.#dt".
    return prefix + when.toString(QStringLiteral("-yyyyMM-HHmmss")) + extension;
}

QString TerminalTextName(const QString &prefix, const QString &letter, const QDateTime &when)
{
    // Prefix "S01" and letter "T" on 5 March 2024 at 14:07:09 give "S01-DT-20240305-140709.TXT".
    return prefix + QStringLiteral("-D") + letter + when.toString(QStringLiteral("-yyyyMMdd-HHmmss")) +
           QStringLiteral(".TXT");
}

} // namespace stocktake
