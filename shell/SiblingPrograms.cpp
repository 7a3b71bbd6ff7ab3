#include "shell/SiblingPrograms.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"

#include <QAction>
#include <QApplication>
#include <QVariant>

namespace {

const char *const LinkConnectedProperty = "siblingLinkConnected";

QString timeNumberText(double value)
{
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

// Windows open beside the main window: its MDI children and any other
// visible window of the program.
int otherOpenForms()
{
    int count = 0;
    if (frmSystem && frmSystem->mdi())
        count += int(frmSystem->mdi()->children().size());
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == frmSystem || !w->isVisible() || !w->isWindow())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            ++count;
    }
    return count;
}

} // namespace

// ---- argument texts -------------------------------------------------------------------

QString ReportProgramArguments(const QString &user, double timeFrom, double timeTo)
{
    return "-#U" + user + " -#S" + timeNumberText(timeFrom) + " -#E" + timeNumberText(timeTo);
}

QString SalesReportArguments(const QString &user, const QString &password, const QString &shift)
{
    return QString("-%1 -%2 -%3 -%4").arg(user, password, shift, QStringLiteral("0"));
}

QString EpayArguments(int launchCode, const QString &store, const QString &user)
{
    return "-" + QString::number(launchCode) + " -" + store + " -T1" + " -" + user + " -ALL";
}

int EpayLaunchCode(const QString &text)
{
    quint32 sum = 0;   // wraps as the 32-bit signed sum does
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
    if (*link.switchKey
        && !ini::IniFile(registerIni).readBool(QStringLiteral("APPLICATION_LINK"), link.switchKey, false))
        return false;
    return os::fileExists(os::joinPath(appPath, link.fileName));
}

void SetupSiblingLinks()
{
    if (!frmSystem)
        return;
    const QString registerIni = RegisterIni();
    for (const SiblingLink &link : SiblingLinks()) {
        QAction *entry = frmSystem->action(link.action);
        if (!entry)
            continue;
        entry->setEnabled(SiblingLinkEnabled(link, AppPath, registerIni));
        if (!entry->property(LinkConnectedProperty).toBool()) {
            const QString name = link.action;
            QObject::connect(entry, &QAction::triggered, frmSystem, [name] { miBarcodeClick(name); });
            entry->setProperty(LinkConnectedProperty, true);
        }
    }
}

void miBarcodeClick(const QString &action)
{
    for (const SiblingLink &link : SiblingLinks()) {
        if (action != link.action)
            continue;
        if (link.fileName == HouseKeeperName && otherOpenForms() > 0) {
            // the house keeper works on files the open windows hold
            if (ui::confirm(QStringLiteral("Form Opened !\r\nWould you like to close all form now ?")) && frmSystem)
                frmSystem->CloseAllForm1Click();
            return;
        }
        startSibling(os::joinPath(AppPath, link.fileName), link.arguments);
        return;
    }
}

// ---- the programs started by feature commands ----------------------------------------

void StartReportProgram()
{
    if (!frmSystem)
        return;
    if (!os::fileExists(ReportProgramPath)) {
        ui::showError("Program file not found :\r\n" + os::nativePath(ReportProgramPath));
        return;
    }
    startSibling(ReportProgramPath, ReportProgramArguments(frmSystem->UserCode, UserTimeFrom, UserTimeTo));
}

void StartSalesReportProgram()
{
    if (!frmSystem || !dmMMGroupAccess || !os::fileExists(MIRT_REPORT))
        return;
    db::Table &shift = dmMMGroupAccess->tblShift();
    if (shift.active())
        shift.refresh();
    else
        shift.open();
    shift.first();
    db::Query &user = dmMMGroupAccess->qryUser();
    // the built-in administrator has no MAS_USER row and gets nothing
    if (!user.active() || !user.locate(QStringLiteral("M_CODE"), frmSystem->UserCode))
        return;
    const QString shiftCode = shift.isEmpty() ? QString() : shift.fieldByName("M_CODE").asTrimmed();
    startSibling(MIRT_REPORT, SalesReportArguments(frmSystem->UserCode,
                                                   user.fieldByName("M_PASSWORD").asString(), shiftCode));
}

void StartInternalBilling()
{
    if (!frmSystem)
        return;
    const QString file = os::joinPath(AppPath, InternalBillingName);
    if (os::fileExists(file))
        startSibling(file, frmSystem->UserCode);
}

void StartEpayProgram(const QDate &today)
{
    if (!frmSystem)
        return;
    const QString epay =
        ini::IniFile(RegisterIni()).readString(QStringLiteral("GENERAL"), QStringLiteral("EPAY"), QString()).trimmed();
    const int code = EpayLaunchCode(today.toString(QStringLiteral("yyyyMMdd")));
    const QString arguments = EpayArguments(code, DEFAULT_STORE, frmSystem->UserCode);
    if (!epay.isEmpty() && os::fileExists(epay))
        startSibling(epay, arguments);
}

void RegisterSiblingPrograms()
{
    RegisterFeature(QStringLiteral("ReportProgram"), []() -> QWidget * {
        StartReportProgram();
        return nullptr;
    });
    RegisterFeature(QStringLiteral("SalesReportProgram"), []() -> QWidget * {
        StartSalesReportProgram();
        return nullptr;
    });
    RegisterFeature(QStringLiteral("InternalBilling"), []() -> QWidget * {
        StartInternalBilling();
        return nullptr;
    });
    RegisterFeature(QStringLiteral("EpayProgram"), []() -> QWidget * {
        StartEpayProgram();
        return nullptr;
    });
}
