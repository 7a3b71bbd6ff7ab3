// The supplier return note's own parts on the movement window: its settings
// for the posting, "Auto C/N No." (held notes too), the depreciation
// entries, the issue-tax "=" (held notes only) and "Excel In".
#include "ReturnWindowTools.h"
#include "SupplierReturnPosting.h"
#include "SupplierReturnRules.h"
#include "frm_Movement.h"

#include "documents/dlg_DiscountPerc.h"
#include "platform/db/Table.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"

#include <QAction>
#include <QGridLayout>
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
        addHeaderBoxes(form);

        // "Grid Size": the note's header panel goes from its height as
        // first shown to twice that and back (the other kinds fold theirs)
        QPushButton *gridSize = form.cxButtonGridSize;
        QObject::disconnect(gridSize, &QPushButton::clicked, &form, nullptr);
        connect(gridSize, &QPushButton::clicked, this, [this, window] {
            if (!window)
                return;
            if (m_designedHeaderHeight == 0)
                m_designedHeaderHeight = window->Panel4->height();
            m_tallHeader = !m_tallHeader;
            window->Panel4->setFixedHeight(m_designedHeaderHeight * (m_tallHeader ? 2 : 1));
        });
        // the store box may change: the settings follow the store shown
        connect(&dm.tblMLedger(), &db::Dataset::currentRowChanged, this, [this] { readSettings(); });
    }

private:
    // The note's own header boxes beside the shared ones: the supplier's
    // papers (invoice, credit note, tax number) and the sums.
    static void addHeaderBoxes(TfrmMovement &form)
    {
        auto *header = qobject_cast<QHBoxLayout *>(form.Panel4->layout());
        if (!header)
            return;
        db::Table &h = form.dmMovement().tblMLedger();
        const auto box = [&](const QString &name, const QString &title,
                             const std::vector<std::tuple<QString, QString, QString, bool>> &rows) {
            auto *group = ui::make<QGroupBox>(form.Panel4, name);
            group->setTitle(title);
            auto *grid = new QGridLayout(group);
            for (const auto &[editName, caption, field, figure] : rows) {
                auto *edit = new TDBEdit(group);
                edit->setObjectName(editName);
                edit->setDataField(&h, field);
                edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 14);
                if (figure) {
                    edit->setAlignment(Qt::AlignRight);
                    edit->setReadOnly(true);   // worked from the lines and the depreciation
                }
                ui::addFieldRow(grid, {caption, edit});
            }
            header->addWidget(group);
        };
        box("Panel7", "Supplier Papers",
            {{"DBEditSuppInv", "Supp INV", "S_CUSTOMER", false},
             {"DBEditCnInv", "C/N INV", "S_INVOICENO", false},
             {"DBEditGstNo", "VAT/GST No.", "S_GST_NO", false}});
        box("Panel6", "Totals",
            {{"DBEditItemDprc", "Item Dprc.", "S_COSTDISC", true},
             {"DBEditSubTotal", "Sub.Total", "S_COSTTOTAL", true},
             {"DBEditSubDprc", "Sub.Dprc.", "S_COSTTTLDISC", true},
             {"DBEditGrdTotal", "Grd.Total", "S_COSTNETTTL", true}});
    }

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
    int m_designedHeaderHeight = 0;
    bool m_tallHeader = false;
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
