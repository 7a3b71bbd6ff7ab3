#pragma once
// dBase tables as the handheld terminals and the stores exchange them. A table
// is never defined here: writers copy a template table under a new name and
// append to the copy, so the template fixes widths and numeric formats. Names
// carry any extension (".#dt", ".#DO"); names and masks match without regard
// to case. Records are addressed by their number in the file (0-based); the
// records marked deleted are left out of records().
#include "platform/numbers/Numbers.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

namespace files {

// A table that cannot be read or written as asked. The text names the file and,
// where one is concerned, the record (counted from 1, as a person counts them)
// and the field.
class DbfError : public std::runtime_error {
public:
    explicit DbfError(const QString &text);
    QString text() const;
};

class DbfTable {
public:
    enum class Mode { ReadOnly, ReadWrite };

    // Opens an existing table (the path may use "\" and differ in case from
    // the file on disk). Throws DbfError naming the file when it is missing or
    // is not a dBase table.
    explicit DbfTable(const QString &path, Mode mode = Mode::ReadWrite);
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    QString path() const;
    QString fileName() const; // without the folder
    bool isOpen() const;
    // Writes what is pending and closes; safe to call twice. Throws DbfError
    // when the pending record cannot be written.
    void close();

    QStringList fieldNames() const;
    bool hasField(const QString &name) const;
    // The field's index (names compare without regard to case), -1 when absent.
    int fieldIndex(const QString &name) const;
    // Throws DbfError naming the file and the first missing field.
    void requireFields(const QStringList &names) const;
    int fieldWidth(const QString &name) const;

    // Numbers of the records that are not deleted, in file order.
    QVector<int> records() const;
    int physicalRecordCount() const;
    bool isDeleted(int record) const;

    // The field's text with the blanks around it cut ("" for a blank field).
    QString readString(int record, const QString &field) const;
    // The field read as a number by the one conversion, within what the
    // column it goes into allows and with no more decimals than the field
    // declares; a blank field is 0 (and *blank true). Throws DbfError naming
    // file, record, field and (a short part of) the text otherwise.
    double readNumber(int record, const QString &field, const numbers::Allowed &allowed,
                      bool *blank = nullptr) const;
    // The decimals a numeric field declares.
    int fieldDecimals(const QString &name) const;

    // A text longer than the field is cut to the field's width, as dBase does.
    void writeString(int record, const QString &field, const QString &value);
    // Why the text cannot be stored whole in the field ("is longer than the
    // field CODE (40 characters)", counted in the file's bytes, "holds ..."
    // for a character the file's code page lacks);
    // empty when it can. writeString would cut it or turn a character into "?".
    QString textProblem(const QString &field, const QString &text) const;
    // Whether the number is finite and fits the field with its decimals.
    bool fitsNumber(const QString &field, double value) const;
    // Written with the field's decimals; throws DbfError when it does not fit
    // or is not finite.
    void writeNumber(int record, const QString &field, double value);
    // Appends a blank record; returns its number.
    int appendRecord();

    // The folder's "Template.dbf" in whatever case it is stored; "" when missing
    // or when no folder is given.
    static QString findTemplate(const QString &folder);
    // Copies the folder's "Template.dbf" to folder + name, replacing a file of
    // that name (in any case); returns the path of the copy. Throws DbfError
    // naming the template when it is missing or the copy cannot be made.
    static QString copyTemplate(const QString &folder, const QString &name);
    // Whether the name matches the mask ("*" any text, "?" one character, every
    // other character itself, "#" included), without regard to case.
    static bool matchesMask(const QString &name, const QString &mask);
    // The folder's file names (not paths) that match the mask, sorted without
    // regard to case.
    static QStringList list(const QString &folder, const QString &mask);

private:
    int requireField(const QString &name) const;
    void checkRecord(int record) const;
    void checkWritable() const;
    QString where(int record) const;

    QString m_path;
    Mode m_mode;
    void *m_handle = nullptr; // DBFHandle
    QByteArray m_codePage;    // the texts' code page, by the file's language-driver mark
};

} // namespace files
