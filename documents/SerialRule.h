#pragma once
// How a kind of document checks the serial numbers of its lines against the
// store's serial stock: data a kind's hooks give the serial entry, so the
// entry itself never asks which kind it serves.
#include <QString>
#include <utility>
#include <vector>

namespace documents {

// Texts of the serial checks, shown in the rows that fail.
extern const QString SerialBlankText;             // "Serial Number Blank"
extern const QString SerialDuplicatedText;        // "Serial Number Duplicated Enter"
extern const QString SerialFoundText;             // "Serial Number Found In Stock Balance"
extern const QString SerialNotFoundText;          // "Serial Number Not Found In Stock Balance"
extern const QString SerialSoldText;              // "Serial Number Sold"
extern const QString SerialWriteOffText;          // "Serial Number Write Off"
extern const QString SerialInDocumentText;        // "Serial Number Duplicated At Same Document"

struct SerialRule {
    // What the store's row of the serial (the line's store, the row's item)
    // must be.
    enum class StoreRow {
        Ignored,        // not looked at
        MustNotExist,   // any row refuses the serial: it is in stock already
        MustExist,      // no row refuses it: the store never had it
        // A serial coming back in: a row of this store that is not in stock
        // passes; otherwise any row of the line's own item (any store, any
        // status) refuses it.
        ComingBackIn,
    };
    bool used = false;                  // the kind takes serials at all
    QString captionSuffix;              // appended to the window's caption
    StoreRow storeRow = StoreRow::Ignored;
    // Statuses of the store's row that refuse the serial, in the order they
    // are tried, with their texts.
    std::vector<std::pair<QString, QString>> refusedStatuses;
    // Whether a serial may appear only once in the document.
    bool documentTest = true;

    // The rules of the six kinds that take serials.
    static SerialRule Receiving();
    static SerialRule ReturnOutwards();
    static SerialRule TransferOut();
    static SerialRule DeliverySupply();
    static SerialRule DeliveryReturn();
    static SerialRule AdjustmentIn();
    static SerialRule AdjustmentOut();
    static SerialRule StockTake();
};

} // namespace documents
