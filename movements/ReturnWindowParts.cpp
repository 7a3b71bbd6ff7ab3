// The return window's own parts on the movement window: its settings for
// the posting, the line rules (sums both ways), the issue-tax "=", and the
// commands "Auto C/N No.", "GST Total", "Read From Return Card" and
// "Excel In".
#include "ReturnPosting.h"
#include "ReturnRules.h"
#include "ReturnWindowTools.h"
#include "frm_Movement.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace movements {
namespace {

class ReturnWindowParts : public QObject {
public:
    explicit ReturnWindowParts(TfrmMovement &form) : QObject(&form), m_form(form)
    {
        TdmMovement &dm = form.dmMovement();
        readSettings();
        // the line rules, once the line fields exist (they stay across reopening)
        db::Table &lines = dm.tblSLedger();
        if (lines.findField("S_QTY")) {
            AttachReturnLineRules(lines);
        } else {
            lines.afterOpen = [previous = lines.afterOpen, attached = std::make_shared<bool>(false)](db::Dataset &d) {
                if (previous)
                    previous(d);
                if (!*attached) {
                    *attached = true;
                    AttachReturnLineRules(static_cast<db::Table &>(d));
                }
            };
        }

        QPointer<TfrmMovement> window(&form);
        const auto command = [this, window](QMenu *menu, const QString &name, const QString &caption,
                                            const QString &shortcut, std::function<void(TfrmMovement &)> run) {
            auto *action = menu->addAction(caption);
            action->setObjectName(name);
            if (!shortcut.isEmpty())
                action->setShortcut(QKeySequence(shortcut));
            connect(action, &QAction::triggered, this, [window, run] {
                if (window)
                    ui::RunGuarded([&] { run(*window); });
            });
        };
        command(form.Tools1, "AutoCNNo1", "Auto C/N No.", QString(),
                [this](TfrmMovement &f) { ReturnAutoCnNo(f, settings()); });
        command(form.Tools1, "GSTTotal1", "GST Total", "Ctrl+G", [](TfrmMovement &f) { ReturnGstTotal(f); });
        command(form.Tools1, "ReadFromReturnCard1", "Read From Return Card", QString(),
                [this](TfrmMovement &f) { ReturnReadCard(f, settings()); });

        BitBtn1 = ui::makeButton(form.GroupBox4, "BitBtn1", "Excel In");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout()))
            bar->insertWidget(1, BitBtn1);
        connect(BitBtn1, &QPushButton::clicked, this, [this, window] {
            if (window)
                ReturnExcelIn(*window, settings());
        });
        // the store box may change: the settings follow the store shown
        connect(&dm.tblMLedger(), &db::Dataset::currentRowChanged, this, [this] { readSettings(); });
    }

private:
    // The posting reads them from the kind's hooks; the window keeps them there.
    const ReturnSettings &settings()
    {
        const std::shared_ptr<ReturnHooks> hooks = ReturnHooksOf();
        return hooks ? hooks->returnSettings : m_settings;
    }
    void readSettings()
    {
        ui::RunGuarded([&] {
            m_settings = ReturnSettings::FromProgram(m_form.dmMovement().sys(), m_form.StoreCode);
            if (const std::shared_ptr<ReturnHooks> hooks = ReturnHooksOf())
                hooks->returnSettings = m_settings;
        });
    }
    ReturnSettings m_settings;
    TfrmMovement &m_form;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace

void RegisterReturnWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new ReturnWindowParts(form); };
    extras.applyIssueTax = [](TfrmMovement &form) {
        ReturnIssueTax(form, form.wwDBEditTaxCode->text(), form.wwDBEditTaxPct->text());
    };
    RegisterMovementWindowExtras("E", std::move(extras));
}

} // namespace movements
