/*
 * Moves the handheld settings between ini files and plain structs. The general settings and the
 * cradle's line settings are only read; the driver's file is written as one job and can be read
 * back into the same struct. The line settings come from a setup file the caller has already
 * opened, while the other functions build their path from the program folder. A job thus carries
 * values from the setup file into the driver's file, where two of them go under other key names.
 */
#include "HandheldIni.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

namespace stocktake {

namespace {
const QString GENERAL = QStringLiteral("GENERAL");
const QString ZEBEX = QStringLiteral("ZEBEX");
} // namespace

QString PdaPalmIniPath(const QString &appPath)
{
    return os::joinPath(appPath, QStringLiteral("PdaPalm.ini"));
}

QString ZebexDllIniPath(const QString &appPath)
{
    return os::joinPath(appPath, QStringLiteral("ZebexDll.ini"));
}

PdaPalmSettings PdaPalmSettings::read(const QString &appPath)
{
    const ini::IniFile f(PdaPalmIniPath(appPath));
    PdaPalmSettings s;
    s.defaultTarget = f.readString(GENERAL, "DEFAULT_TARGET", QString());
    // The target's name is itself the section name holding its two folders. Without a target there
    // is no section to read, and both folders stay empty.
    if (!s.defaultTarget.isEmpty()) {
        s.destinationDir = f.readString(s.defaultTarget, "DESTINATION_DIR", QString());
        s.targetDir = f.readString(s.defaultTarget, "TARGET_DIR", QString());
    }
    s.templateFilePath = f.readString(GENERAL, "TEMPLATE_FILE_PATH", QString());
    s.exportTo = f.readString(GENERAL, "EXPORT_TO", QString());
    s.importFrom = f.readString(GENERAL, "IMPORT_FROM", QString());
    // The defaults from here on repeat the initial values in PdaPalmSettings; change them in both
    // places.
    s.asciiFilePattern = f.readString(GENERAL, "ASCII_FILE_PATTERN", QStringLiteral("None"));
    s.sourceItemsOutput = f.readString(GENERAL, "SOURCE_ITEMS_OUTPUT", QStringLiteral("P"));
    s.receiveCostPrice = f.readString(GENERAL, "RECEIVE_COST_PRICE", QStringLiteral("F"));
    return s;
}

ZebexLine ZebexLine::read(const ini::IniFile &setup)
{
    ZebexLine z;
    // Each text key falls back to the member's own initial value, so those defaults are kept only
    // in the struct: without a COM_PORT key, comPort stays "COM1".
    z.comPort = setup.readString(ZEBEX, "COM_PORT", z.comPort);
    z.baudRate = setup.readString(ZEBEX, "BAUD_RATE", z.baudRate);
    z.parity = setup.readString(ZEBEX, "PARITY_CHECK", z.parity);
    z.dataBit = setup.readString(ZEBEX, "DATA_BIT", z.dataBit);
    z.stopBit = setup.readString(ZEBEX, "STOP_BIT", z.stopBit);
    z.downloadDelete = setup.readBool(ZEBEX, "ZEBEX_DOWNLOAD_DELETE", false);
    return z;
}

void WriteZebexDllIni(const QString &appPath, const ZebexJob &job)
{
    ini::IniFile f(ZebexDllIniPath(appPath));
    f.writeString(ZEBEX, "JOB", job.job);
    f.writeString(ZEBEX, "COM_PORT", job.line.comPort);
    f.writeString(ZEBEX, "BAUD_RATE", job.line.baudRate);
    // The setup file calls this key PARITY_CHECK; likewise ZEBEX_DOWNLOAD_DELETE there becomes
    // DOWNLOAD_DELETE here. ReadZebexDllIni must use the same names as this function.
    f.writeString(ZEBEX, "PARITY", job.line.parity);
    f.writeString(ZEBEX, "DATA_BIT", job.line.dataBit);
    f.writeString(ZEBEX, "STOP_BIT", job.line.stopBit);
    f.writeString(ZEBEX, "DOWNLOAD_DELETE", job.line.downloadDeleteText());
    f.writeString(ZEBEX, "FILE_DATA", job.fileData);
    f.writeString(ZEBEX, "FILE_LOG", job.fileLog);
}

ZebexJob ReadZebexDllIni(const QString &appPath)
{
    const ini::IniFile f(ZebexDllIniPath(appPath));
    ZebexJob j;
    j.job = f.readString(ZEBEX, "JOB", QString());
    // A missing key reads as empty here, not as ZebexLine's default, so the result shows what the
    // file really holds.
    j.line.comPort = f.readString(ZEBEX, "COM_PORT", QString());
    j.line.baudRate = f.readString(ZEBEX, "BAUD_RATE", QString());
    j.line.parity = f.readString(ZEBEX, "PARITY", QString());
    j.line.dataBit = f.readString(ZEBEX, "DATA_BIT", QString());
    j.line.stopBit = f.readString(ZEBEX, "STOP_BIT", QString());
    // Matches downloadDeleteText: the exact text "1" is true, and anything else, such as "true" or
    // a missing key, is false.
    j.line.downloadDelete = f.readString(ZEBEX, "DOWNLOAD_DELETE", QString()) == QLatin1String("1");
    j.fileData = f.readString(ZEBEX, "FILE_DATA", QString());
    j.fileLog = f.readString(ZEBEX, "FILE_LOG", QString());
    return j;
}

} // namespace stocktake
