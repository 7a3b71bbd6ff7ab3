#pragma once
// What a save is made of, for the code that runs beside it.
//
// A record's save writes what its user changed, on condition the row still
// holds what the user saw. Whatever a save writes elsewhere (a mirror, a
// carry-over to lines, a log row) follows the same rule: it writes the
// columns the user changed in this save, with their values as stored (read
// inside the save's transaction), and never a column the user left, whose
// value in the window is only what was read when the edit began.
#include <QStringList>

namespace db {

class Dataset;

// The data fields the user (and the field rules of what was typed) changed
// in the dataset's save now running, or in its last one; what beforePost
// stamps (who, when) is not among them. Every field set for a new record.
QStringList ChangedInSave(const Dataset &ds);
bool ChangedInSave(const Dataset &ds, const QString &field);

// Reads made while one lives are not what the save's written values depend
// on: for a field rule whose figure the save works out again from the row
// as stored, inside its own transaction (a voucher's balance from the uses
// counted by the tills), so a change of what it read refuses nothing.
class ReadsWorkedOutAgain {
public:
    ReadsWorkedOutAgain();
    ~ReadsWorkedOutAgain();
    ReadsWorkedOutAgain(const ReadsWorkedOutAgain &) = delete;
    ReadsWorkedOutAgain &operator=(const ReadsWorkedOutAgain &) = delete;

private:
    const Dataset *m_previous;
};

namespace detail {

// While one lives, the reads of `ds`'s fields are what its record's edit is
// worked out from (a field rule reads the price to work out the discount):
// the save's condition covers them as it covers what it writes.
class RecordRuleReads {
public:
    explicit RecordRuleReads(const Dataset &ds);
    ~RecordRuleReads();
    RecordRuleReads(const RecordRuleReads &) = delete;
    RecordRuleReads &operator=(const RecordRuleReads &) = delete;

private:
    const Dataset *m_previous;
};

// A field of `ds` was read (called by Field on every read).
void NoteRead(const Dataset &ds, int fieldIndex);
// The fields of the edit in progress its rules read; empty when none.
std::vector<bool> RuleReads(const Dataset &ds);
// A new edit begins (or the dataset goes): nothing read yet.
void ForgetRuleReads(const Dataset &ds);

} // namespace detail
} // namespace db
