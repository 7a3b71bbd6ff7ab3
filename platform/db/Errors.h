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

class KeyViolation : public DbError {
public:
    KeyViolation(const QString &text, int engineCode) : DbError(text, engineCode, KeyViolationCode) {}
};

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
