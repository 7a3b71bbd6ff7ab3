/*
 * Sends the dialog's closing through done(), where QDialog's accept() and reject() both end, so
 * RunGuard, the unsaved records and FormClose can each refuse it, in that order. Showing leads to
 * FormShow.
 */
#include "platform/ui/ModalDialog.h"

#include "platform/ui/EnterToTab.h"
#include "platform/ui/RunGuard.h"

#include <QPushButton>
#include <QShowEvent>

namespace ui {

ModalDialog::ModalDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    m_enterToTab = EnterToTab::install(this);
    // Installed once but off; setEnterAsTab only switches it.
    m_enterToTab->setEnabled(false);
}

void ModalDialog::setEnterAsTab(bool on)
{
    m_enterToTab->setEnabled(on);
}

bool ModalDialog::enterAsTab() const
{
    return m_enterToTab->isEnabled();
}

void ModalDialog::setFixedClientSize(int width, int height)
{
    setFixedSize(width, height);
    setSizeGripEnabled(false);
}

QPushButton *ModalDialog::makeOkButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPushButton *ModalDialog::makeCancelButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter on a focused
    // Cancel would press it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

void ModalDialog::done(int r)
{
    if (RunGuard::refuseClose(this))
        return;
    // The handler sees the result it is closing with, as a modal result.
    const int previous = result();
    setResult(r);
    bool canClose = m_unsaved.settle(this);
    // Skipped when a record stays open, so FormClose runs only after the records are settled.
    if (canClose)
        FormClose(canClose);
    if (!canClose) {
        // A refused OK on a fresh dialog puts result() back from 1 to 0.
        setResult(previous);
        return;
    }
    QDialog::done(r);
}

void ModalDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window.
    if (!e->spontaneous())
        FormShow();
}

} // namespace ui
