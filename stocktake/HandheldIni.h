#pragma once
// The handheld settings files of the program folder: PdaPalm.ini (targets,
// folders, formats), Setup.ini [ZEBEX] (the terminal cradle's line) and
// ZebexDll.ini, which the terminal driver reads before each call. Every key
// missing from a file reads as its default.
#include <QString>

namespace ini {
class IniFile;
}

namespace stocktake {

struct PdaPalmSettings {
    QString defaultTarget;                        // [GENERAL] DEFAULT_TARGET
    QString destinationDir;                       // [<target>] DESTINATION_DIR: the handheld folder
    QString targetDir;                            // [<target>] TARGET_DIR (read, no effect)
    QString templateFilePath;                     // [GENERAL] TEMPLATE_FILE_PATH
    QString exportTo;                             // [GENERAL] EXPORT_TO
    QString importFrom;                           // [GENERAL] IMPORT_FROM
    QString asciiFilePattern = QStringLiteral("None"); // [GENERAL] ASCII_FILE_PATTERN
    QString sourceItemsOutput = QStringLiteral("P");   // [GENERAL] SOURCE_ITEMS_OUTPUT
    QString receiveCostPrice = QStringLiteral("F");    // [GENERAL] RECEIVE_COST_PRICE

    // Reads appPath + "PdaPalm.ini"; a missing file gives every default.
    static PdaPalmSettings read(const QString &appPath);
};

// The path of the program folder's PdaPalm.ini.
QString PdaPalmIniPath(const QString &appPath);

// Setup.ini [ZEBEX]: the line settings the terminal driver uses.
struct ZebexLine {
    QString comPort = QStringLiteral("COM1");
    QString baudRate = QStringLiteral("9600");
    QString parity = QStringLiteral("None");      // key PARITY_CHECK
    QString dataBit = QStringLiteral("8");
    QString stopBit = QStringLiteral("1");
    bool downloadDelete = false;                  // ZEBEX_DOWNLOAD_DELETE
    // "1" or "0", as ZebexDll.ini holds it.
    QString downloadDeleteText() const { return downloadDelete ? QStringLiteral("1") : QStringLiteral("0"); }

    static ZebexLine read(const ini::IniFile &setup);
};

// What ZebexDll.ini [ZEBEX] tells the driver for one call; all nine keys are
// written every time.
struct ZebexJob {
    QString job;      // "DOWNLOAD" or "DELETE"
    ZebexLine line;
    QString fileData; // the text file a download is to produce
    QString fileLog;  // the day's driver log
};

QString ZebexDllIniPath(const QString &appPath);
// Writes the job into appPath's ZebexDll.ini; throws std::runtime_error naming
// the file when it cannot be written.
void WriteZebexDllIni(const QString &appPath, const ZebexJob &job);
// Reads it back (what a driver does).
ZebexJob ReadZebexDllIni(const QString &appPath);

} // namespace stocktake
