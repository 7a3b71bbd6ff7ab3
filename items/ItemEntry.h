#pragma once
// The rules the item window applies while an item is typed, before the item
// save sees it: type-change guards, EAN completion of the three codes, the
// automatic code, the linkage lists, the tax codes, pictures and the scale
// and open-price settings. Each rule works on the data module's datasets and
// shows its own refusal through the Dialogs service.
#include "items/ItemSwitches.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <optional>

class TdmStock;
namespace db {
class Dataset;
}

// ---- type change ----------------------------------------------------------------------

// Whether the current item's type may be changed; a refusal shows its
// message and the caller keeps the list closed.
bool TypeChangeAllowed(TdmStock &dm);

// Which item types carry serial-number tracking (by the words of the type list).
bool TypeAllowsSerials(const QString &typeWords);

// ---- codes ----------------------------------------------------------------------------

// The text of the code ("P"), barcode ("B") or ALU ("A") edit when it is
// left: trimmed, then completed or corrected with its EAN check digit by the
// kind's switches (a corrected digit is announced).
QString CompleteTypedCode(const ItemSwitches &s, const QString &kind, const QString &text);

// ---- automatic code ---------------------------------------------------------------------

inline const QString InvalidPrefixMessage = QStringLiteral("Invalid Prefix !\r\nPrefix must be %1 digits.");

// The LIKE pattern of the codes of a prefix: one "_" per running digit, and
// one more for the check digit of an EAN-8 or EAN-13 length.
QString AutoCodePattern(const ItemSwitches &s, const QString &prefix);
// The next free code of the prefix, or nothing after a refusal (its message
// shown): a prefix of the wrong length, a highest code whose running part is
// not a number, or a full range.
std::optional<QString> NextItemCode(db::Database app, const ItemSwitches &s, const QString &prefix);

// ---- linkage lists --------------------------------------------------------------------

// The statement of a linkage list: kind 1 brand, 2 category, 3 group,
// 4 department, 5 unit of measure; description-first lists order by the
// description. A user restricted to that kind of linkage gets only his rows
// (never for the unit of measure).
QString LinkageListSql(int kind, bool descriptionFirst);
// Rebuilds the data module's list of the linkage (tblBrand ... tblMeasurement)
// with that statement and opens it.
void RebuildLinkageList(TdmStock &dm, int kind, bool descriptionFirst);
// The table and field of a caption look-up ("Brand" ... "Stock SHELF");
// empty for another caption.
struct CaptionLookup {
    QString table;
    QString field;
};
CaptionLookup CaptionLookupOf(const QString &caption);

// ---- tax codes --------------------------------------------------------------------------

// The output tax code chosen: its transaction and group, and the tax box of
// its group ticked alone; an unknown code clears transaction and group.
void FillOutputTax(TdmStock &dm, db::Dataset &item, const QString &symbol);
void FillInputTax(TdmStock &dm, db::Dataset &item, const QString &symbol);

// ---- pictures ---------------------------------------------------------------------------

// The refusal of a picture file over the size limit ("File Over Size !"),
// empty when the file may be used. A limit of 0 refuses every file of a byte or more.
QString PictureSizeRefusal(qint64 size, qint64 limit);
// Whether a picture name may be joined to the picture folder: a plain file
// name, no folder separators, no "..", nothing absolute.
bool IsPlainPictureName(const QString &name);
// The picture file of the item in the folder; empty when the name is blank
// or not a plain name.
QString PictureFile(const QString &folder, const QString &name);

// ---- open price and scale settings ----------------------------------------------------

// The status text the More Setting window stores: open price and negative
// open price in positions 1 and 2, the rest "0" for the item save to rebuild.
QString OpenPriceStatus(bool openPrice, bool negative);
// The scale row's status: sales mode index (0 weight, 1 fixed price; unset
// counts 0), shelf life as three digits, date flag index (0 refer ... 4 pack
// + expire; unset counts 0), padded with "0" to 20.
QString ScaleStatus(int salesMode, int shelfLifeDays, int dateFlag);
struct ScaleSettings {
    int salesMode = 0;    // index in "Weight", "Fixed Price"
    int shelfLife = 0;
    int dateFlag = 0;     // index in "Refer", "No Print", "Pack Date", "Expire Date", "Pack + Expire"
};
ScaleSettings ParseScaleStatus(const QString &status);
// Whether the scale settings apply to the item type ([POS] switches upper-cased).
bool ScaleSettingsShown(const QString &type, const QString &pluWithPrice, const QString &pluWithWeight);

// ---- extra barcodes -----------------------------------------------------------------------

// The item's change stamp after an extra barcode is stored or deleted: the
// date without time, so that the tills take the item again.
void StampItemDate(db::Database app, const QString &plulinkid, const QDate &today);

// The texts of a failed extra-barcode or extra-ALU save.
inline const QString BarcodeFoundMessage = QStringLiteral("Barcode Found !\r\nCode already exist.");
inline const QString PostErrorMessage =
    QStringLiteral("Post Error Occur !\r\nPlease post with the proper procedure.");
