/*
 * Reads and writes the user's settings in one INI file, through a fresh IniFile in each call. The
 * path is worked out each time as well, so a change made by setFolder takes effect with the next
 * call.
 */
#include "UserSettings.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QStandardPaths>

namespace os {

namespace {
QString g_folder;
}

void UserSettings::setFolder(const QString &folder)
{
    g_folder = folder;
}

QString UserSettings::folder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString UserSettings::filePath()
{
    return QDir(folder()).filePath(QStringLiteral("UserSettings.ini"));
}

QString UserSettings::readString(const QString &key, const QString &name, const QString &def)
{
    return ini::IniFile(filePath()).readString(key, name, def);
}

void UserSettings::writeString(const QString &key, const QString &name, const QString &value)
{
    // The folder may not exist before the first setting is written; mkpath changes nothing when it
    // does.
    QDir().mkpath(folder());
    ini::IniFile(filePath()).writeString(key, name, value);
}

int UserSettings::readInteger(const QString &key, const QString &name, int def, int minimum, int maximum)
{
    return ini::IniFile(filePath()).readInteger(key, name, def, minimum, maximum);
}

void UserSettings::writeInteger(const QString &key, const QString &name, int value)
{
    QDir().mkpath(folder());
    ini::IniFile(filePath()).writeInteger(key, name, value);
}

} // namespace os
