#include "dlg_CinoScan.h"
#include "shell/NumberBounds.h"

#include "HandheldFile.h"
#include "ZebexDownload.h"
#include "dlg_PdaPalmFileList.h"

#include "platform/files/DbfTable.h"
#include "platform/files/TextFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace stocktake {

namespace {

const QString TextFilter = QStringLiteral("Text File|*.txt|CSV (MS DOS)|*.csv|All File|*.*");

// The label that makes the memo editable on a double click.
class EditLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (onDoubleClick)
            onDoubleClick();
    }
};

// A chosen file and the text kept for "Prior Rec" are read by the program's
// one text reader: bounded, a UTF-16 file named as such, bad bytes refused
// by line, and the text loaded exactly (a last line end kept).
QString readText(const QString &path)
{
    return files::readTextFile(os::findFile(path));
}

// What no scanned line holds (the reader refuses it, so the text kept for
// "Prior Rec" is always read back): a control character other than a tab.
std::optional<QChar> controlCharacter(const QString &line)
{
    for (const QChar c : line)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            return c;
    return std::nullopt;
}

} // namespace

TdlgCINOSCAN::TdlgCINOSCAN(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName(QStringLiteral("dlgCINOSCAN"));
    setWindowTitle(QString());
    Memo1 = ui::make<QPlainTextEdit>(this, QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *label = ui::make<EditLabel>(this, QStringLiteral("Label1"));
    label->onDoubleClick = [this] { EditRecClick(); };
    label->setMinimumWidth(12);
    Label1 = label;
    StatusBar1 = ui::make<QStatusBar>(this, QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    BitBtn1 = ui::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    BitBtn2 = ui::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancel"));
    BitBtn3 = ui::makeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("Load FileName"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Prior Rec"), this, [this] { ui::RunGuarded([this] { PriorRecClick(); }); });
    QAction *edit = PopupMenu1->addAction(QStringLiteral("Edit Rec"), this, [this] { EditRecClick(); });
    edit->setVisible(false);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->exec(Memo1->mapToGlobal(at)); });

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn3Click(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    auto *buttons = ui::buttonRow({BitBtn3}, Qt::AlignLeft);
    buttons->addWidget(Label1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(480, 420);

    Memo1->clear();
    StatusBar1->showMessage(folder());
    CinoLogFile = os::joinPath(AppPath, QStringLiteral("Data/Log/Cino.txt"));
}

QString TdlgCINOSCAN::folder() const
{
    return dlgPdaPalmFileList ? dlgPdaPalmFileList->listFolder() : CurrentPdaKind().HandheldFolder;
}

void TdlgCINOSCAN::BitBtn3Click()
{
    const QString path = ui::Dialogs::instance().openFile(QStringLiteral("Load FileName"), QString(), TextFilter);
    if (path.isEmpty())
        return;
    const QString text = readText(path);
    Memo1->clear();
    Memo1->setPlainText(text);
}

void TdlgCINOSCAN::PriorRecClick()
{
    if (!ui::confirm(QStringLiteral("Are You Sure Want to Load Prior Rec ?")))
        return;
    Memo1->clear();
    if (QFileInfo(os::findFile(CinoLogFile)).isFile())
        Memo1->setPlainText(readText(CinoLogFile));
}

void TdlgCINOSCAN::EditRecClick()
{
    Memo1->setReadOnly(false);
    StatusBar1->showMessage(QStringLiteral("Memo edit-able"));
}

void TdlgCINOSCAN::BitBtn1Click()
{
    const QString dir = folder();
    if (files::DbfTable::findTemplate(os::findFile(dir)).isEmpty()) {
        ui::showError(QStringLiteral("File Not File!\n\r") + dir + QStringLiteral("\\Template.DBF"));
        return;
    }
    // Every line is read before anything is written: a quantity that is not
    // a number leaves no file behind.
    const QString text = Memo1->toPlainText();
    QVector<ScannedCode> records;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<QChar> c = controlCharacter(line)) {
            ui::showError(QStringLiteral("Line %1: the text holds the control character 0x%2, which no code or number holds.")
                              .arg(i + 1)
                              .arg(uint(c->unicode()), 2, 16, QLatin1Char('0')));
            return;
        }
        // only a finite number is a quantity ("nan" and "inf" are not)
        const std::optional<double> quantity = files::fileNumber(GetField(line, QStringLiteral(","), 1), bounds::Quantity());
        if (!quantity) {
            ui::showError(QStringLiteral("Invalid Quantity !\r\nLine %1: %2").arg(i + 1).arg(numbers::quotedPart(line)));
            return;
        }
        records.push_back({GetField(line, QStringLiteral(","), 0).trimmed(), *quantity, QString(), i + 1});
    }

    // The name carries no day: a taken name moves to the next free second, so
    // that an earlier count file is never replaced.
    const PdaKindState &kind = CurrentPdaKind();
    const QString target = os::findFile(dir);
    QDateTime stamp = Now();
    QString name = DownloadFileName(kind.PdaPrefix, kind.PdaExtension, stamp);
    while (os::fileExists(os::joinPath(target, name))) {
        stamp = stamp.addSecs(1);
        name = DownloadFileName(kind.PdaPrefix, kind.PdaExtension, stamp);
    }

    // the text converted, for "Prior Rec"
    const QString logFolder = QFileInfo(CinoLogFile).absolutePath();
    if (!QDir().mkpath(logFolder))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(logFolder)).toStdString());
    QSaveFile log(CinoLogFile);
    if (!log.open(QIODevice::WriteOnly) || log.write(text.toUtf8()) < 0 || !log.commit())
        throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(CinoLogFile)).toStdString());

    // one record per line: equal codes are not merged
    WriteDownloadedFile(records, target, name);
    WrittenFile = name;
    if (dlgPdaPalmFileList)
        dlgPdaPalmFileList->RefreshList();
    done(QDialog::Accepted);
}

} // namespace stocktake
