#pragma once
// The sibling programs of the product family that the main window starts:
// the report program, the tills' sales report program, the barcode module,
// the scale bridge, the polling module, the backup system, the house keeper,
// the internal billing program and the e-payment program. Each is started as
// a separate process with its argument text and nothing waits for it.
//
// A user's password goes on a command line only for the tills' sales report
// program, which logs the user in with it; no start is written to a log.
#include <QDate>
#include <QList>
#include <QString>

// ---- file names, in the program folder ---------------------------------------------
// (The report programs' names are in Settings.h.)
inline const QString BarcodeModuleName = QStringLiteral("DravlinBarcode");
inline const QString ScaleBridgeName = QStringLiteral("DravlinScaleBridge");
inline const QString PollingModuleName = QStringLiteral("DravlinPolling");
inline const QString BackupSystemName = QStringLiteral("DravlinBackup");
inline const QString HouseKeeperName = QStringLiteral("DravlinHouseKeeper");
inline const QString InternalBillingName = QStringLiteral("DravlinBilling");

// The addend of the launch code that the e-payment program shares.
constexpr int EpayLaunchAddend = 7;

// ---- argument texts -------------------------------------------------------------------

// "-#U" + user + " -#S" + from + " -#E" + to, the time numbers as plain decimals.
QString ReportProgramArguments(const QString &user, double timeFrom, double timeTo);
// "-user -password -shift -0".
QString SalesReportArguments(const QString &user, const QString &password, const QString &shift);
// "-" + code + " -" + store + " -T1 -" + user + " -ALL".
QString EpayArguments(int launchCode, const QString &store, const QString &user);
// Position-weighted checksum of the printable characters of the text:
// the sum of code * position * (position + EpayLaunchAddend), 32-bit signed.
int EpayLaunchCode(const QString &text);

// ---- the Applications Link entries ------------------------------------------------------

struct SiblingLink {
    const char *action;       // the menu entry ("miBarcode")
    QString fileName;         // in the program folder
    const char *switchKey;    // Register.ini [APPLICATION_LINK] switch, "" when none
    QString arguments;        // "-#C" or none
};
// The five entries, in menu order.
const QList<SiblingLink> &SiblingLinks();
// Whether the entry is offered: its file exists in appPath and, when it has a
// switch, the switch in registerIni is true (default false).
bool SiblingLinkEnabled(const SiblingLink &link, const QString &appPath, const QString &registerIni);

// The entry of a menu action ("miBarcode"), or nullptr.
const SiblingLink *FindSiblingLink(const QString &action);
// Starts the entry's program from appPath with its arguments.
void StartSiblingLink(const SiblingLink &link, const QString &appPath);

// ---- the programs started by feature commands ----------------------------------------
// The main window hands over the logged-in user; nothing here reads its state.

// The report program with the user and the user's time window (gates and
// the default-store check are the main window's).
void StartReportProgram(const QString &user, double timeFrom, double timeTo);
// The tills' sales report program, for a user with a MAS_USER row.
void StartSalesReportProgram(const QString &user);
// The internal billing program in appPath with the user code.
void StartInternalBilling(const QString &appPath, const QString &user);
// The e-payment program named by Register.ini [GENERAL] EPAY, with today's
// launch code.
void StartEpayProgram(const QString &user, const QString &store, const QDate &today);
