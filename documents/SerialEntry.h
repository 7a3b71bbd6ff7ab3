#pragma once
// The serial numbers of one document line while they are entered: a buffer
// of one row per unit (per unit of each serial-tracked component, for a
// package) in a local work table of this machine, the checks of the line's
// kind against the store's serial stock and the document, and the
// replacement of the line's saved serials. No widget: the serial entry
// window shows and edits the buffer, a posting asks for the verdict.
#include "SerialRule.h"

#include "platform/db/Connection.h"
#include "platform/db/LocalDb.h"

#include <QString>
#include <memory>
#include <vector>

class TdmStkMain;

namespace documents {

// One row of the buffer.
struct SerialRow {
    qint64 rid = 0;        // the row in the local table
    int no = 0;            // unit of a plain item; ordinal of the component of a package
    int hmNo = 0;          // unit within the component; 0 for a plain item
    QString hmPlu, hmDesc, hmColor, hmSize;
    QString sn;            // the serial being entered
    QString changeToSn;    // the serial as loaded; empty for a new row
    bool deleted = false;  // not saved
    QString status;        // the text of the last failed check
    QString flag;          // "T" passed, "F" failed, empty before a check
    QString id;
    int seqNo = 0;
    QString pluId;         // the line's item
    QString hmPluId;       // the component; empty for a plain item
    // The item the serial belongs to.
    const QString &key() const { return hmPluId.isEmpty() ? pluId : hmPluId; }
};

// The line whose serials are entered.
struct SerialLine {
    QString docId;
    int seqNo = 0;
    QString itemKey;
    QString itemType;   // "HM" for a package
    int lineQty = 0;    // whole units
};

// Adds or corrects the check digit of an all-digit serial of 7 or 8 digits
// (ean8 "T") or 12 or 13 digits (ean13 "T"); a wrong check digit is
// corrected after the information box says so. Other serials stay as typed.
QString CompleteSerial(const QString &typed, const QString &ean8, const QString &ean13);

class SerialEntry {
public:
    // Opens the buffer in the local file, emptied.
    SerialEntry(db::Database app, db::Database stk, SerialRule rule, const QString &localFile);
    ~SerialEntry();
    SerialEntry(const SerialEntry &) = delete;
    SerialEntry &operator=(const SerialEntry &) = delete;

    const SerialRule &rule() const { return m_rule; }

    // Fills the buffer for the line: empty rows for the units, the saved
    // serials where the line has them. False when a unit has no serial yet;
    // in posting mode it stops at the first such unit.
    bool Load(const SerialLine &line, bool postingMode = false);
    // What a posting asks: the line's saved serials are complete, not too
    // many, and pass the checks. Nothing is shown but a check-digit box.
    bool Verdict(const SerialLine &line);
    // Checks every row; true when all pass.
    bool Check();
    // Checks, then replaces the line's saved serials with the rows not
    // ticked for deletion in one transaction, which first tests that the
    // document of the line may still change (the status its window shows,
    // expectedStatus, and its kind's own condition) and that the line is
    // still there with its item; false (nothing written) when a row fails
    // or when refused (the refusal shown). A write error reaches the caller
    // with the old set kept.
    bool Save(TdmStkMain &document, const QString &expectedStatus);
    // Numbers the rows from the start value on (plain items only), then
    // checks. An answer empty after trimming does nothing; one that is not
    // a whole number gives the conversion error and numbers nothing.
    void AutoNumber(const QString &answer);

    const std::vector<SerialRow> &Rows() const { return m_rows; }
    // A typed serial, completed by the check-digit rules.
    void SetSerial(int row, const QString &typed);
    void SetDeleted(int row, bool deleted);
    // Re-sorts the buffer by one of its columns ("S_SN", "S_NO" ...).
    void SortBy(const QString &field);

    bool IsPackage() const { return m_line.itemType.trimmed() == "HM"; }
    const SerialLine &Line() const { return m_line; }
    // State of the loaded line.
    int SavedCount = 0;
    bool AllFresh = true;
    bool CheckPassed = true;
    bool ExcessSaved = false;
    QString LineStore, LinePlucode, LineColor, LineSize;

private:
    struct StoreSerial {
        QString store;
        QString status;
    };
    void addRow(SerialRow row);
    void writeRows();
    void writeChecks();
    void markFailed(SerialRow &row, const QString &text);
    void markPassed(SerialRow &row);

    db::Database m_app, m_stk;
    SerialRule m_rule;
    std::unique_ptr<db::LocalDatabase> m_buffer;
    SerialLine m_line;
    std::vector<SerialRow> m_rows;
};

} // namespace documents
