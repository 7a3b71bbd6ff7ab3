/*
 * Turns a user, a time window, a store or a date into the argument text another program expects,
 * then launches that program detached. The launchers all end in startSibling, which reports a
 * failed start in an error box; its result is not passed on to the caller. A missing program file
 * is checked for beforehand in most launchers, and only the report program announces it, while the
 * others return silently. Menu entries come from one fixed table, which is searched by action and
 * filtered by switch and file before a launch.
 */
#include "shell/SiblingPrograms.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"

namespace {

QString timeNumberText(double value)
{
    // The cast cuts the fraction, so 45000.75 gives "45000". Formatting the double directly would
    // turn 1234567 into "1.23457e+06".
    return QString::number(qint64(value));
}

// Starts the program; a program that cannot be started is named in an error.
// The arguments never appear in a message: they may carry a password.
bool startSibling(const QString &file, const QString &arguments)
{
    if (os::startDetached(file, arguments))
        return true;
    ui::showError("Cannot start the program " + os::findFile(file) + " !");
    return false;
}

} // namespace

// ---- argument texts -------------------------------------------------------------------

QString ReportProgramArguments(const QString &user, double timeFrom, double timeTo)
{
    return "-#U" + user + " -#S" + timeNumberText(timeFrom) + " -#E" + timeNumberText(timeTo);
}

QString SalesReportArguments(const QString &user, const QString &password, const QString &shift)
{
    // One arg() call with all four values fills the places in a single pass, so a "%1" inside a
    // password stays as typed; chained calls would replace it.
    return QString("-%1 -%2 -%3 -%4").arg(user, password, shift, QStringLiteral("0"));
}

QString EpayArguments(int launchCode, const QString &store, const QString &user)
{
    return "-" + QString::number(launchCode) + " -" + store + " -T1" + " -" + user + " -ALL";
}

int EpayLaunchCode(const QString &text)
{
    quint32 sum = 0;   // wraps as the 32-bit signed sum does
    // A skipped character still uses up its position. For "20" the sum is 50*1*8 + 48*2*9 = 1264.
    for (int i = 0; i < text.size(); ++i) {
        const uint code = text.at(i).unicode();
        const quint32 position = quint32(i + 1);
        if (code >= 32 && code <= 126)
            sum += code * position * (position + EpayLaunchAddend);
    }
    return qint32(sum);
}

// ---- the Applications Link entries ------------------------------------------------------

const QList<SiblingLink> &SiblingLinks()
{
    // Built once and kept until the program ends, so the pointers FindSiblingLink hands out stay
    // valid.
    static const QList<SiblingLink> links = {
        {"miBarcode", BarcodeModuleName, "", QStringLiteral("-#C")},
        {"miScaleBridge", ScaleBridgeName, "", QStringLiteral("-#C")},
        {"miPolling", PollingModuleName, "POLLING_MODULE", QString()},
        {"miBackup", BackupSystemName, "BACKUP_SYSTEM", QString()},
        {"miHouseKeeper", HouseKeeperName, "HOUSE_KEEPING", QString()},
    };
    return links;
}

bool SiblingLinkEnabled(const SiblingLink &link, const QString &appPath, const QString &registerIni)
{
    // An entry with an empty switch key never opens the settings file.
    if (*link.switchKey
        && !ini::IniFile(registerIni).readBool(QStringLiteral("APPLICATION_LINK"), link.switchKey, false))
        return false;
    return os::fileExists(os::joinPath(appPath, link.fileName));
}

const SiblingLink *FindSiblingLink(const QString &action)
{
    for (const SiblingLink &link : SiblingLinks())
        if (action == link.action)
            return &link;
    return nullptr;
}

void StartSiblingLink(const SiblingLink &link, const QString &appPath)
{
    startSibling(os::joinPath(appPath, link.fileName), link.arguments);
}

// ---- the programs started by feature commands ----------------------------------------

void StartReportProgram(const QString &user, double timeFrom, double timeTo)
{
    if (!os::fileExists(ReportProgramPath)) {
        ui::showError("Program file not found :\r\n" + os::nativePath(ReportProgramPath));
        return;
    }
    startSibling(ReportProgramPath, ReportProgramArguments(user, timeFrom, timeTo));
}

void StartSalesReportProgram(const QString &user)
{
    if (!dmMMGroupAccess || !os::fileExists(MIRT_REPORT))
        return;
    db::Table &shift = dmMMGroupAccess->tblShift();
    if (shift.active())
        shift.refresh();
    else
        shift.open();
    // The shift passed on is the table's first row, whatever row was current before.
    shift.first();
    // This query is not opened here: while it is closed, nothing starts. A successful locate moves
    // its cursor to the user's row, from which the password is read below.
    db::Query &users = dmMMGroupAccess->qryUser();
    // the built-in administrator has no MAS_USER row and gets nothing
    if (!users.active() || !users.locate(QStringLiteral("M_CODE"), user))
        return;
    // Without shifts the argument shrinks to a bare "-", which keeps the closing "-0" in fourth
    // place.
    const QString shiftCode = shift.isEmpty() ? QString() : shift.fieldByName("M_CODE").asTrimmed();
    startSibling(MIRT_REPORT, SalesReportArguments(user, users.fieldByName("M_PASSWORD").asString(), shiftCode));
}

void StartInternalBilling(const QString &appPath, const QString &user)
{
    const QString file = os::joinPath(appPath, InternalBillingName);
    if (os::fileExists(file))
        startSibling(file, user);
}

void StartEpayProgram(const QString &user, const QString &store, const QDate &today)
{
    const QString epay =
        ini::IniFile(RegisterIni()).readString(QStringLiteral("GENERAL"), QStringLiteral("EPAY"), QString()).trimmed();
    const int code = EpayLaunchCode(today.toString(QStringLiteral("yyyyMMdd")));
    const QString arguments = EpayArguments(code, store, user);
    if (!epay.isEmpty() && os::fileExists(epay))
        startSibling(epay, arguments);
}
