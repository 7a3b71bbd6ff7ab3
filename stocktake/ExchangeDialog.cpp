#include "ExchangeDialog.h"

#include "stocktake/StoreExchange.h"

#include "platform/files/Workbook.h"   // FileError
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCloseEvent>
#include <QDate>
#include <QPlainTextEdit>

TExchangeDialog::TExchangeDialog(const QString &dayLogKind, QWidget *parent)
    : QDialog(parent), m_dayLogKind(dayLogKind)
{
}

void TExchangeDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void TExchangeDialog::done(int result)
{
    if (m_busy)
        return;
    // the day's log gets the whole log page in one write
    try {
        const QString text = MemoLog ? MemoLog->toPlainText() : QString();
        if (!text.isEmpty())
            stocktake::AppendDayLog(stocktake::DayLogPath(AppPath, m_dayLogKind, QDate::currentDate()),
                                    QString(text).replace('\n', "\r\n") + "\r\n");
        if (MemoLog)
            MemoLog->clear();
    } catch (const files::FileError &e) {
        ui::showError(e.message());
    }
    QDialog::done(result);
}

void TExchangeDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
