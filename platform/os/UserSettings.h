#pragma once
// Settings of the current user that the program keeps between runs (in place
// of the registry of the current user): one INI file in the user's
// configuration folder, a section per key ("KivoTMS\Employee") and a line per name.
#include <QString>

namespace os {

class UserSettings {
public:
    static QString readString(const QString &key, const QString &name, const QString &def);
    static void writeString(const QString &key, const QString &name, const QString &value);
    static int readInteger(const QString &key, const QString &name, int def, int minimum, int maximum);
    static void writeInteger(const QString &key, const QString &name, int value);

    // The folder of the file; the user's configuration folder unless set
    // (tests point it at a folder of their own; an empty text goes back).
    static void setFolder(const QString &folder);
    static QString folder();
    static QString filePath();
};

} // namespace os
