// The supplier return note's own parts on the movement window: its settings
// for the posting, "Auto C/N No." (held notes too), the depreciation
// entries, the issue-tax "=" (held notes only) and "Excel In".
#include "ReturnWindowTools.h"
#include "SupplierReturnPosting.h"
#include "SupplierReturnRules.h"
#include "frm_Movement.h"

#include "documents/dlg_DiscountPerc.h"
#include "platform/db/Table.h"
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

class SupplierReturnWindowParts : public QObject {
public:
    explicit SupplierReturnWindowParts(TfrmMovement &form) : QObject(&form), m_form(form)
    {
        setObjectName("SupplierReturnWindowParts");
        TdmMovement &dm = form.dmMovement();
        readSettings();
        QPointer<TfrmMovement> window(&form);

        auto *autoCn = form.Process1->addAction("Auto C/N No.");
        autoCn->setObjectName("AutoCNNo1");
        connect(autoCn, &QAction::triggered, this, [this, window] {
            if (!window)
                return;
            ui::RunGuarded([&] {
                TdmMovement &m = window->dmMovement();
                SupplierReturnCreditNote(m, m.CurrentId, settings());
                m.RefreshDatasets();
            });
        });

        // the note depreciates where the other documents discount
        for (const auto &[name, caption, subTotal] :
             {std::tuple{"ItemDiscountBy1", "Item Depreciate By %", false},
              std::tuple{"SubtotalDiscountBy1", "Sub Total Depreciate By %", true}}) {
            auto *action = form.findChild<QAction *>(name);
            if (!action)
                continue;
            action->setText(caption);
            const bool sub = subTotal;
            connect(action, &QAction::triggered, this, [window, sub] {
                if (!window)
                    return;
                ui::RunGuarded([&] {
                    TdmMovement &m = window->dmMovement();
                    if (!SupplierReturnDepreciationAllowed(m, m.CurrentId))
                        return;
                    TdlgDiscountPerc::Show("N", sub, true);
                    m.RefreshDatasets();
                });
            });
        }

        BitBtn1 = ui::makeButton(form.GroupBox4, "BitBtn1", "Excel In");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout()))
            bar->insertWidget(1, BitBtn1);
        connect(BitBtn1, &QPushButton::clicked, this, [this, window] {
            if (window)
                ui::RunGuarded([&] { ReturnExcelIn(*window, settings()); });
        });
        // the store box may change: the settings follow the store shown
        connect(&dm.tblMLedger(), &db::Dataset::currentRowChanged, this, [this] { readSettings(); });
    }

private:
    // The posting reads them from the kind's hooks; the window keeps them there.
    const ReturnSettings &settings()
    {
        const std::shared_ptr<SupplierReturnHooks> hooks = SupplierReturnHooksOf();
        return hooks ? hooks->returnSettings : m_settings;
    }
    void readSettings()
    {
        ui::RunGuarded([&] {
            m_settings = ReturnSettings::FromProgram(m_form.dmMovement().sys(), m_form.StoreCode);
            if (const std::shared_ptr<SupplierReturnHooks> hooks = SupplierReturnHooksOf())
                hooks->returnSettings = m_settings;
        });
    }
    ReturnSettings m_settings;
    TfrmMovement &m_form;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace

void RegisterSupplierReturnWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new SupplierReturnWindowParts(form); };
    extras.applyIssueTax = [](TfrmMovement &form) {
        TdmMovement &dm = form.dmMovement();
        if (dm.tblMLedger().inEditMode())
            dm.tblMLedger().post();
        if (SupplierReturnIssueTax(dm, dm.CurrentId, form.wwDBEditTaxCode->text(), form.wwDBEditTaxPct->text()))
            dm.RefreshDatasets();
    };
    RegisterMovementWindowExtras("N", std::move(extras));
}

} // namespace movements
