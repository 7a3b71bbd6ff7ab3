/*
 * Finds the posted receive lines of another database that stand behind a return line and copies
 * the chosen one's reference, total and day into that return line. ConnectTradingDb opens the
 * second connection at the start, and an invalid one lets the rest of the window work until
 * ReceiveRetrievalAllowed refuses. After that check, CurrentReturnLine gives the key of the line,
 * SearchReceiveNotes lists the candidates and SaveReceiveNote writes one of them. Searching only
 * reads; the single write to a document goes through WriteDocument. The E-Faktor choice is kept
 * between runs in Setup.ini.
 */
#include "ReturnRetrieve.h"

#include "ReturnRules.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <cmath>

namespace movements {

const QString TradingConnectionErrorText = QStringLiteral("TRADING-DB CONNECTION ERROR.");
const QString ReceivingSavedText = QStringLiteral("Receiving - Item [SAVED].");
const QString RecordCountPrefix = QStringLiteral("Record : ");

db::Database ConnectTradingDb(db::Database app, const QString &connectionName)
{
    const QString path = db::scalar(app,
                                    "SELECT M_KEYDESC FROM MAS_SETTINGS WHERE M_SECTION = 'Database'"
                                    " AND M_KEYNAME = 'Trading'")
                             .toString()
                             .trimmed();
    if (path.isEmpty())
        return {};
    // Only a database error is turned into a message and an empty connection; any other exception
    // leaves the function.
    try {
        return db::connectDirect(connectionName, path, db::adminLogin());
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return {};
    }
}

std::vector<ReceiveRow> SearchReceiveNotes(db::Database trading, db::Database app, const ReceiveSearch &search)
{
    // the last day counts whole: a line posted in its afternoon is listed
    const QDateTime from(search.from, QTime(0, 0));
    // The upper bound is exclusive: a search up to 3 May compares with 4 May 00:00, so a line of 3
    // May 15:20 is found and one of 4 May 00:00 is not.
    const QDateTime beyond(search.to.addDays(1), QTime(0, 0));
    const std::vector<db::Row> found = db::rows(
        trading,
        "SELECT S_DOCUMENT, S_CONTAINERDESC, S_REFNO, S_DATE, S_PLUCODE, S_QTY, S_TOTAL, S_INVOICENO FROM STK_SLEDGER"
        " WHERE S_DOCUMENT = ? AND S_STATUS = 'P' AND S_DATE >= ? AND S_DATE < ? AND S_PLUCODE = ? AND S_STORE_TO = ?"
        " ORDER BY S_REFNO",
        {search.letter.left(1), from, beyond, search.plucode, search.store});
    // Every row found has the same item code, so one lookup serves them all, and it is skipped
    // when there is nothing to describe.
    const QString description =
        found.empty() ? QString()
                      : db::scalar(app, "SELECT M_DESC FROM MAS_STOCK WHERE M_PLUCODE = ?", {search.plucode}).toString();
    std::vector<ReceiveRow> result;
    result.reserve(found.size());
    for (const db::Row &r : found) {
        ReceiveRow row;
        row.document = r.at(0).toString();
        row.eFaktor = r.at(1).toString();
        row.refNo = r.at(2).toString();
        row.date = r.at(3).toDateTime();
        row.plucode = r.at(4).toString();
        row.qty = r.at(5).toDouble();
        row.total = r.at(6).toDouble();
        row.invoiceNo = r.at(7).toString();
        row.description = description;
        result.push_back(row);
    }
    return result;
}

bool SaveReceiveNote(TdmMovement &doc, const ReturnLineKey &line, const ReceiveRow &source, const QString &letter,
                     bool eFaktor)
{
    const QString reference = eFaktor ? source.eFaktor : source.invoiceNo;
    // The time of day is dropped, and a source line without a valid date hands over a null value
    // instead of an invalid date.
    const QVariant day = source.date.isValid() ? QVariant(QDateTime(source.date.date(), QTime(0, 0))) : QVariant();
    // the dialog was opened on a held return: a return posted since is refused
    return documents::WriteDocument(doc, line.id, QStringLiteral("H"), [&](documents::DocumentWriter &w) {
        // The total is kept at four places whatever the cost digits are: 12.34567 becomes 12.3457.
        // Sequence number and item code must both match, so a line number that now belongs to
        // another item is not overwritten.
        w.SetLines({{"S_INVOICENO_CALL", reference},
                    {"S_RECEIVE_TOTAL", std::round(source.total * 10000) / 10000},
                    {"S_RECEIVE_DATE", day},
                    {"S_RECEIVE_DOC", letter.left(1)}},
                   QStringLiteral("S_SEQNO = ? AND S_PLUCODE = ?"), {line.seqNo, line.plucode});
    });
}

ReturnLineKey CurrentReturnLine(TdmMovement &doc)
{
    ReturnLineKey key;
    db::Table &lines = doc.tblSLedger();
    // A closed or empty table returns the key with its empty id, before any field is read.
    if (!lines.active() || lines.isEmpty())
        return key;
    key.id = lines["S_ID"].asTrimmed();
    key.plucode = lines["S_PLUCODE"].asString();
    key.seqNo = int(lines["S_SEQNO"].asInteger());
    return key;
}

QString ItemDescription(db::Database app, const QString &plucode)
{
    return db::scalar(app, "SELECT M_DESC FROM MAS_STOCK WHERE M_PLUCODE = ?", {plucode}).toString();
}

bool ReceiveRetrievalAllowed(TdmMovement &doc, const QString &id, bool tradingConnected)
{
    // The first check that fails shows its text and ends the run. The connection comes last, so a
    // fault of the document itself is reported first.
    const documents::LedgerHeader header = doc.Header(id);
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    if (header.supplier.trimmed().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return false;
    }
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (!db::exists(doc.stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id})) {
        ui::showError(documents::NoItemText);
        return false;
    }
    if (!tradingConnected) {
        ui::showError(TradingConnectionErrorText);
        return false;
    }
    return true;
}

bool ReadEFaktorSetting()
{
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    // Case and blanks around the value do not matter; anything but T, a missing key included,
    // reads as off.
    return setup.readString("GENERAL", "RETURN_CALL_EFAKTOR_NUM", "F").trimmed().toUpper() == "T";
}

void WriteEFaktorSetting(bool on)
{
    ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    setup.writeString("GENERAL", "RETURN_CALL_EFAKTOR_NUM", on ? "T" : "F");
}

} // namespace movements
