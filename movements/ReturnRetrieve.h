#pragma once
// The receive notes behind a return line: the posted billing and delivery
// lines of the trading database that brought an item into the return's
// store, found by item, letter and date, and the chosen one's invoice
// reference, total, date and letter written into the return line.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <vector>

class TdmMovement;

namespace movements {

extern const QString TradingConnectionErrorText;   // "TRADING-DB CONNECTION ERROR."
extern const QString ReceivingSavedText;           // "Receiving - Item [SAVED]."
extern const QString RecordCountPrefix;            // "Record : "

// The trading database named by the application's settings row
// ("Database", "Trading": its M_KEYDESC the path), connected under the
// given name with the program's administrator login. No row or a blank
// path: no connection. A connection that fails shows the database's own
// text and gives none, so the window opens without it.
db::Database ConnectTradingDb(db::Database app, const QString &connectionName);

// The search of the dialog.
struct ReceiveSearch {
    QString letter;    // "B" internal billing, "D" delivery order
    QDate from, to;    // both days included
    QString plucode;
    QString store;     // the return's store: the source lines' S_STORE_TO
};
struct ReceiveRow {
    QString document, refNo, plucode, description, invoiceNo, eFaktor;
    QDateTime date;
    double qty = 0;
    double total = 0;
};
// The posted source lines, ordered by reference number; descriptions from
// the item master (app).
std::vector<ReceiveRow> SearchReceiveNotes(db::Database trading, db::Database app, const ReceiveSearch &search);

// The return line the dialog stands on.
struct ReturnLineKey {
    QString id;
    QString plucode;
    int seqNo = 0;
};
// Writes the chosen source line into the return line: its invoice (or its
// E-Faktor number when eFaktor), total, day and the letter chosen now. Only
// while the return is on hold, tested inside the write: a return posted
// since the dialog opened is refused with the ledger's text (false).
bool SaveReceiveNote(TdmMovement &doc, const ReturnLineKey &line, const ReceiveRow &source, const QString &letter,
                     bool eFaktor);

// The line the return's line table stands on (empty id: none).
ReturnLineKey CurrentReturnLine(TdmMovement &doc);
// The item master's description of an item code.
QString ItemDescription(db::Database app, const QString &plucode);

// The checks of "Retrieve Receive Item Detail" after the document is known
// to be saved, each shown: a held document with a supplier, a reference
// number and lines, and the trading database connected.
bool ReceiveRetrievalAllowed(TdmMovement &doc, const QString &id, bool tradingConnected);

// Setup.ini RETURN_CALL_EFAKTOR_NUM ("T" / "F", default "F").
bool ReadEFaktorSetting();
void WriteEFaktorSetting(bool on);

} // namespace movements
