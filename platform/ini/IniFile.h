#pragma once
// INI files read and written by the rules of the Windows profile functions:
// section and key names compare without regard to case, blanks around keys and
// values are cut, a value in matching quotes loses them, a missing file or key
// gives the caller's default without a message, and every write goes to the
// file at once, leaving the other lines, comments, order and line-end style
// as they were.
#include <QString>
#include <QStringList>

namespace ini {

class IniFile {
public:
    // The path may use "\" and may differ in case from the file on disk.
    explicit IniFile(const QString &path);

    // The path as found on disk (or as given, made native, when the file is missing).
    QString path() const;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // The value as a decimal (or "0x" hexadecimal) integer within what it
    // drives (a code column's width, a list's length); def when it is not
    // one or lies outside, written to the log once.
    int readInteger(const QString &section, const QString &key, int def, int minimum, int maximum) const;
    // An integer value: "0" is false, any other integer true; def when not an integer.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Writes throw std::runtime_error naming the file when it cannot be written
    // (or exists but cannot be read, so that it is never overwritten blindly).
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" / "0"

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // False when the file exists but cannot be read as text (no permission, a
    // folder, binary content); reads then give their defaults.
    bool readable() const;
    QString errorText() const;

private:
    struct Content {
        QString path;          // resolved path
        QStringList lines;     // without line ends
        QString lineEnd;       // "\r\n" or "\n"
        bool bom = false;      // a UTF-8 byte-order mark opened the file
        bool latin1 = false;   // not valid UTF-8: kept as 8-bit text
    };
    struct Entry {
        int line = -1;         // line index, -1 when absent
        QString value;
    };

    Content load() const;
    Content loadForWrite() const;
    void save(const Content &content) const;
    // First line of the section header, -1 when absent; end is one past its last line.
    static int findSection(const Content &content, const QString &section, int *end);
    static Entry findKey(const Content &content, int begin, int end, const QString &key);

    QString m_path;
    mutable bool m_readable = true;
    mutable QString m_error;
};

} // namespace ini
