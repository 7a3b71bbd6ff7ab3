#pragma once
// The stock-take data module: the ledger module of T over the program's
// connections (it has no login of its own), plus the store's prepared item
// list (history database) that line entry is restricted to, the SKU
// validation of a typed code and the edit rule of T's headers.
#include "StockTakeKind.h"

#include "documents/ExcelDoc.h"
#include "documents/dm_StkMain.h"

#include <QString>
#include <functional>
#include <vector>

// One row of the SKU lookup list: the store's prepared item with its
// barcodes (one row per barcode of the item, or one without).
struct StockTakeLookupRow {
    QString plucode, desc, odesc, color, size, barcode, alu, plulinkid;
    QString brand, category, group, department, shelf, type;
    int csRow = 0, csCol = 0;
    QString store;
};

namespace stocktake {
// The message of a row that stopped "Excel In" (its source row number).
QString ExcelInStoppedText(int row, const QString &reason);
} // namespace stocktake

class TdmStockTake : public TdmStkMain {
public:
    TdmStockTake(db::Database sys, db::Database app, db::Database stk, db::Database his);

    db::Database his() const { return m_his; }

    // "Ref.No. = YYMM000000" (the window's cbRefNo_New).
    bool YearMonthNumbers = false;
    // TdmStockTake.PickedFromList: the code comes from the lookup's list.
    QString PickedFromList = QStringLiteral("N");
    // The matrix row and column of the item being entered.
    int MatrixRow = 0, MatrixCol = 0;

    // T's edit rule: only in the Hold folder, and there for a header with
    // status H, T or L. Empty when the edit may go on.
    QString HeaderEditDenied(documents::Folder folder, const QString &id) const;

    // The store's balance row of the item (by SKU code) is prepared or
    // already counted (S_STKTAKE_FLAG "Y" or "K").
    bool IsPrepared(const QString &plucode) const;
    // The item is serial-tracked (M_SN "T").
    bool IsSerialItem(const QString &plulinkid) const;

    // What a typed SKU code gives a line.
    struct SkuEntry {
        QString refusal;          // a text to show; nothing entered
        bool opensMatrix = false; // a colour-size parent: the matrix entry takes over
        QString plucode, linkcode, plulinkid, barcode;
        double qty = 0;
    };
    // The SKU validation of a typed (or picked) code.
    SkuEntry ValidateSku(const QString &code) const;
    // A colour-size parent typed or picked: the matrix entry takes over.
    std::function<void(const QString &plucode)> openMatrix;
    // Makes the SKU validation the line code's only rule (a window's own
    // rule for colour-size parents would skip the prepared test).
    void InstallLineCodeRule();

    // The SKU lookup list of the store: the prepared list (history) joined
    // in memory with the item barcodes (application) by item key. byMaster:
    // Setup.ini SEARCH_ITEM_BY_MASTER_CODE "T" (plain items and matrix
    // parents); otherwise plain items and matrix cells.
    std::vector<StockTakeLookupRow> ItemLookup(bool byMaster) const;

    // The item's M_TYPE ("HM" a package).
    QString ItemType(const QString &plulinkid) const;
    // The document's lines in their order, as the serial check walks them.
    struct CountedLine {
        int seqNo = 0;
        QString plucode, plulinkid;
        double qty = 0;
    };
    std::vector<CountedLine> CountedLines(const QString &id) const;

    // ---- the window's bulk line tools ----
    // The highest line number of the document, 0 without lines.
    int MaxLineSeqNo(const QString &id) const;
    // "Excel In": every row whose code (field 1) is an item's code becomes a
    // line with the counted quantity (field 2), numbered after the highest
    // line, with the item's unit cost; other codes are skipped silently and
    // repeated codes give repeated lines. All rows are written in one
    // transaction that first tests that the stored header is still on hold,
    // and the header total is computed once at the end. A row that stops the
    // import (a quantity that is not a number, a database error) leaves the
    // document as it was and is named in the message shown. gauge gets
    // i * 100 / (rows - 1) per row when there is more than one. The number of
    // lines added; -1 when nothing was added for a refusal or an error.
    int ExcelIn(const QString &id, const std::vector<documents::ImportRow> &rows,
                const std::function<void(int percent)> &gauge = {});
    // "Clear All Record" on a document the window shows on hold: its lines
    // and their serials go in one transaction that tests the stored status
    // (another user's posting keeps them; the changed-document text shown).
    // A database error is shown with its own text. True when cleared.
    bool ClearAll(const QString &id);

    // The batch progress window's item line while a posting walks its lines.
    std::function<void(const QString &sku, const QString &description)> onItemPosted;

private:
    void attachLineFieldRules();
    bool m_lineRulesAttached = false;
    db::Database m_his;
};
