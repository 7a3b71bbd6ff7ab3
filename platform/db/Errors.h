#pragma once
// Database errors keep the engine's code and text; the two cases the forms
// answer with texts of their own get classes of their own.
#include <QString>
#include <stdexcept>

namespace db {

// The program's codes for the two cases the forms name.
constexpr int KeyViolationCode = 9729;
constexpr int RequiredFieldMissingCode = 9732;

class DbError : public std::runtime_error {
public:
    // engineCode: the engine's own code (Firebird SQLCODE); code: the program's
    // code (9729, 9732) or the engine code when the case has no code of its own.
    // gdsCode: the engine's detailed error number (isc_...), 0 when none.
    // (defined here: the number conversion below this layer throws it too)
    DbError(const QString &text, int engineCode, int code, long gdsCode = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_engineCode(engineCode), m_code(code),
          m_gdsCode(gdsCode)
    {
    }
    const QString &text() const { return m_text; }
    int engineCode() const { return m_engineCode; }
    int code() const { return m_code; }
    long gdsCode() const { return m_gdsCode; }

private:
    QString m_text;
    int m_engineCode;
    int m_code;
    long m_gdsCode;
};

// A misuse of a dataset (not in edit mode, unknown field, bad value).
class DatasetError : public DbError {
public:
    explicit DatasetError(const QString &text) : DbError(text, 0, 0) {}
};

// A duplicate primary or unique key. Made from the engine's own text, it
// carries the program's words instead (keyViolationText); the engine's text
// stays in engineText() for the logs.
class KeyViolation : public DbError {
public:
    KeyViolation(const QString &text, int engineCode);
    const QString &engineText() const { return m_engineText; }

private:
    QString m_engineText;
};

// The text a duplicate key in `table` shows ("Sku Code Found !\r\nCode
// already exist."); a subsystem names its tables' texts when it starts.
void setKeyViolationText(const QString &table, const QString &text);
// The program's words for the engine's duplicate-key text: the text named
// for its table, else the program's one text for a duplicate code. Any other
// text is returned as it is.
QString keyViolationText(const QString &engineText);

// A save refused because the row no longer holds what the window read:
// another user changed (or deleted) it since. The dataset stays in its edit
// with what the user typed, and the fields the user left alone show the row
// as it is now.
class RecordChanged : public DbError {
public:
    RecordChanged();
};

// The text every refused save of a record another user changed shows.
extern const QString RecordChangedText;

class RequiredFieldMissing : public DbError {
public:
    RequiredFieldMissing(const QString &text, int engineCode)
        : DbError(text, engineCode, RequiredFieldMissingCode) {}
};

// A row another user holds was not released within the lock wait (or two
// users waited for each other). The text names the table.
class LockTimeout : public DbError {
public:
    LockTimeout(const QString &table, int seconds, int engineCode, long gdsCode);
    const QString &table() const { return m_table; }

private:
    QString m_table;
};

// Maps an engine error to the program's code (9729, 9732 or the engine code).
int programCode(int engineCode, const QString &text);
// Throws a RequiredFieldMissing for a field left empty before it reached the engine.
[[noreturn]] void raiseRequired(const QString &fieldName);

} // namespace db
