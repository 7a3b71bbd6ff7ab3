// The adjustment window's own parts on the movement window: the "Sub.Doc."
// combo with the columns of each sub-document and its lock once lines
// exist, "Excel In" beside the line navigator, the reason combo with
// "<Apply>", and "Reason" under the folder bar's "Others".
#include "Adjustment.h"
#include "AdjustmentWindow.h"
#include "dlg_ReasonMain.h"
#include "frm_Movement.h"

#include "documents/dlg_AttrSizeInput.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBControls.h"
#include "shell/Settings.h"
#include "platform/ui/Layout.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace movements {
namespace {

// Adds the adjustment's controls to one movement window and keeps them in step with its document.
// The constructor builds the widgets and connects the signals; after that, header changes run
// refresh(), line changes run lock(), and folder or Update changes run followUpdate(). The window
// is the parent object and deletes this one, so nobody else may hold or free it.
class AdjustmentWindowParts : public QObject {
public:
    explicit AdjustmentWindowParts(TfrmMovement &form) : QObject(&form), m_form(form), m_entry(form.dmMovement())
    {
        // The item list hook finds this object by this name. If the two differ, the hook returns
        // early and picks no longer reach the line.
        setObjectName("AdjustmentWindowParts");
        TdmMovement &dm = form.dmMovement();
        // items typed or picked into a line
        QPointer<TfrmMovement> entryWindow(&form);
        // The callbacks hold a guarded pointer that turns null when the window is destroyed; they
        // then answer "not picked" and position 0, 0.
        m_entry.pickedFromList = [entryWindow] { return entryWindow && entryWindow->PickedFromList == "Y"; };
        m_entry.pickedPosition = [entryWindow] {
            return entryWindow ? std::pair{entryWindow->PickedCsRow, entryWindow->PickedCsCol} : std::pair{0, 0};
        };
        // A zero timer fires only when control is back in the event loop. The code is captured by
        // value because the caller's string may be gone by then.
        m_entry.openMatrix = [entryWindow](const QString &code) {
            // after the refused code has left the line
            QTimer::singleShot(0, entryWindow, [entryWindow, code] {
                if (entryWindow)
                    TdlgAttrSizeInput::Show(entryWindow->dmMovement(), entryWindow->dmMovement().CurrentId, code,
                                            entryWindow);
            });
        };
        // The entry keeps balances for one document and store, so they are dropped together with
        // the window's other lookups.
        form.AddLineLookupReset([this] { m_entry.ResetFigures(); });
        db::Table &header = dm.tblMLedger();

        // the sub-document, chosen before the first line
        wwDBComboBox2 = new TDBCodeCombo(form.GroupBox1);
        wwDBComboBox2->setObjectName("wwDBComboBox2");
        // with latest costing the cost adjustment is one to the latest cost;
        // the stored code stays "AC"
        const QStringList words{"Quantity",
                                COST_METHOD.trimmed().toUpper() == "LATEST" ? "Latest Cost" : "Avg.Cost"};
        // Codes and words pair up by position: "AQ" shows words[0] and "AC" words[1]. Changing the
        // order of one list means changing the other, and the display handler below as well.
        wwDBComboBox2->setDataField(&header, "S_SUB_DOCUMENT", {"AQ", "AC"}, words);
        // the header list shows the same words, never the stored codes
        if (db::Field *subDocument =
                header.active() ? header.findField("S_SUB_DOCUMENT") : &header.defineField("S_SUB_DOCUMENT"))
            subDocument->onGetText = [words](const db::Field &f, bool displayText) {
                // The trimmed copy serves only the comparison, so a padded "AC " still shows its
                // word. Callers that don't want display text get the stored value unchanged, and
                // an unknown code shows as itself.
                const QString code = f.asString().trimmed();
                if (!displayText)
                    return f.asString();
                return code == "AQ" ? words[0] : code == "AC" ? words[1] : code;
            };
        // The field row goes into the grid that is the first item of the group box's vertical
        // layout; with a different layout no row is added.
        if (auto *box = qobject_cast<QVBoxLayout *>(form.GroupBox1->layout()))
            if (auto *grid = box->count() ? qobject_cast<QGridLayout *>(box->itemAt(0)->layout()) : nullptr)
                ui::addFieldRow(grid, {"Sub.Doc.", wwDBComboBox2});
        connect(wwDBComboBox2, &QComboBox::currentIndexChanged, this, [this] { applyView(); });

        // "Excel In", the reason combo and "<Apply>" beside the line navigator
        auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout());
        BitBtn1 = ui::makeButton(form.GroupBox4, "BitBtn1", "Excel In");
        wwDBLookupCboReason = ui::make<QComboBox>(form.GroupBox4, "wwDBLookupCboReason");
        wwDBLookupCboReason->setToolTip("Item Remark");
        wwDBLookupCboReason->setMinimumContentsLength(24);
        LabelApplyAll = ui::makeButton(form.GroupBox4, "LabelApplyAll", "<Apply>");
        LabelApplyAll->setFlat(true);
        LabelApplyAll->setStyleSheet("text-decoration: underline;");
        if (bar) {
            // Ascending positions matter, as each insert shifts what follows: the bar's first item
            // stays in front, then come the import button, the reasons and "<Apply>".
            bar->insertWidget(1, BitBtn1);
            bar->insertWidget(2, wwDBLookupCboReason);
            bar->insertWidget(3, LabelApplyAll);
        }
        QPointer<TfrmMovement> window(&form);
        // The store's flag is read at each click, so the import uses the store current at that
        // moment.
        connect(BitBtn1, &QPushButton::clicked, this, [this, window] {
            if (window)
                ExcelInClick(*window, StoreWarehouseCost(window->dmMovement().sys(), window->dmMovement().Store));
        });
        // The combo's first entry is blank, so applying it empties the reason on every line.
        connect(LabelApplyAll, &QPushButton::clicked, this, [this, window] {
            if (window)
                ApplyReasonToAllClick(*window, wwDBLookupCboReason->currentText());
        });

        // "Others": the reason list of the adjustments
        if (QVBoxLayout *bar2 = findBarLayout(form)) {
            auto *others = ui::makeLabel(&form, "DCOutBarGroup2", "Others");
            others->setAlignment(Qt::AlignCenter);
            others->setStyleSheet("font-weight: bold; padding: 4px; background: palette(mid);");
            DCOutBarVertListView1 = ui::make<QListWidget>(&form, "DCOutBarVertListView1");
            DCOutBarVertListView1->addItem("Reason");
            DCOutBarVertListView1->setFixedWidth(form.lvStockMainOL->width());
            // The item must be added before this, because the row hint is -1 for a missing row.
            // With a hint of 18 the limit is 18 * 2 + 4 = 40 pixels.
            DCOutBarVertListView1->setMaximumHeight(DCOutBarVertListView1->sizeHintForRow(0) * 2 + 4);
            bar2->addWidget(others);
            bar2->addWidget(DCOutBarVertListView1);
            connect(DCOutBarVertListView1, &QListWidget::itemClicked, this, [this, window](QListWidgetItem *item) {
                if (!window || !item || item->text() != "Reason")
                    return;
                OpenReasonMaintenance(window->dmMovement().app(), window->dmMovement().UserCode(), window);
                loadReasons();
            });
        }

        // two Tools entries kept for the keyboard habits of the other
        // windows: they follow Update, but never in "Locked", and do nothing
        ItemEntryScreenAllCode1 = new QAction("Item Entry Screen - All Code", &form);
        ItemEntryScreenAllCode1->setObjectName("ItemEntryScreenAllCode1");
        StockTakeFilterScreen1 = new QAction("Stock Take Filter Screen", &form);
        StockTakeFilterScreen1->setObjectName("StockTakeFilterScreen1");
        // Both start disabled and stay so until one of the two signals connected to followUpdate()
        // fires.
        for (QAction *a : {ItemEntryScreenAllCode1, StockTakeFilterScreen1}) {
            a->setEnabled(false);
            form.Tools1->addAction(a);
        }
        connect(ItemEntryScreenAllCode1, &QAction::triggered, this, [this] { ItemEntryScreenAllCode1Click(); });
        connect(StockTakeFilterScreen1, &QAction::triggered, this, [this] { StockTakeFilterScreen1Click(); });
        connect(form.Update1, &QAction::enabledChanged, this, [this] { followUpdate(); });
        // Changing folder can leave Update as it was, and then enabledChanged is not sent, so the
        // folder list needs its own connection.
        connect(form.lvStockMainOL, &QListWidget::currentRowChanged, this, [this] { followUpdate(); });

        // the view follows the document shown, and the lock its lines
        connect(&header, &db::Dataset::currentRowChanged, this, [this] { refresh(); });
        connect(&header, &db::Dataset::stateChanged, this, [this] { refresh(); });
        db::Table &lines = dm.tblSLedger();
        // Removing the last line opens the sub-document combo again, and the first stored line
        // closes it.
        connect(&lines, &db::Dataset::rowsReset, this, [this] { lock(); });
        connect(&lines, &db::Dataset::rowInserted, this, [this] { lock(); });
        connect(&lines, &db::Dataset::rowRemoved, this, [this] { lock(); });
        // Covers a document already shown when the window is built. It comes last because it uses
        // the widgets created above.
        refresh();
    }

    AdjustmentLineEntry &entry() { return m_entry; }

    void ItemEntryScreenAllCode1Click() {}
    void StockTakeFilterScreen1Click() {}

private:
    static QVBoxLayout *findBarLayout(TfrmMovement &form)
    {
        // the folder bar is the layout holding the folder list
        const auto layouts = form.findChildren<QVBoxLayout *>();
        // indexOf looks only at a layout's direct items, so an outer layout that merely contains
        // the bar does not match.
        for (QVBoxLayout *l : layouts)
            if (l->indexOf(form.lvStockMainOL) >= 0)
                return l;
        return nullptr;
    }
    void loadReasons()
    {
        // The choice is kept by its text across the reload. If that reason is gone from the list,
        // the blank first entry stays selected.
        const QString chosen = wwDBLookupCboReason->currentText();
        wwDBLookupCboReason->clear();
        wwDBLookupCboReason->addItem(QString());
        wwDBLookupCboReason->addItems(Reasons(m_form.dmMovement().app()));
        wwDBLookupCboReason->setCurrentText(chosen);
    }
    QString subDocument() const
    {
        db::Table &header = m_form.dmMovement().tblMLedger();
        // Without a header row the window takes the quantity view.
        if (!header.active() || header.isEmpty())
            return QStringLiteral("AQ");
        return header["S_SUB_DOCUMENT"].asTrimmed();
    }
    void applyView()
    {
        QLabel *label = nullptr;
        // Matches both texts ApplySubDocumentView sets, "# Item" and "# Item/Qty". A new wording
        // must keep this prefix, or the label would not be found the next time. If several labels
        // match, the last one is used.
        for (QLabel *l : m_form.GroupBox5->findChildren<QLabel *>())
            if (l->text().startsWith("# Item"))
                label = l;
        ApplySubDocumentView(m_form, subDocument(), m_form.setting("PREVIEW_BALANCE_ADJUSTMENT") == "T", label,
                             m_form.GroupBox5->findChild<QWidget *>("DBEdit8"));
    }
    void lock() { UpdateSubDocumentLock(m_form, wwDBComboBox2); }
    void followUpdate()
    {
        const bool on = m_form.Update1->isEnabled() && m_form.CurrentFolder() != documents::Folder::Locked;
        ItemEntryScreenAllCode1->setEnabled(on);
        StockTakeFilterScreen1->setEnabled(on);
    }
    // Another document: its view, its lock, and the reason list as it now is
    // (the reason window may have changed it).
    void refresh()
    {
        applyView();
        lock();
        loadReasons();
    }

    TfrmMovement &m_form;
    AdjustmentLineEntry m_entry;
    TDBCodeCombo *wwDBComboBox2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QComboBox *wwDBLookupCboReason = nullptr;
    QPushButton *LabelApplyAll = nullptr;
    QListWidget *DCOutBarVertListView1 = nullptr;
    QAction *ItemEntryScreenAllCode1 = nullptr;
    QAction *StockTakeFilterScreen1 = nullptr;
};

} // namespace

void RegisterAdjustmentWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new AdjustmentWindowParts(form); };
    extras.itemListClosed = [](TfrmMovement &form, const PickedListItem *picked) {
        // The class has no Q_OBJECT macro, so it is looked up as a plain QObject by name and then
        // narrowed with dynamic_cast.
        auto *parts = dynamic_cast<AdjustmentWindowParts *>(form.findChild<QObject *>("AdjustmentWindowParts"));
        if (!parts)
            return;
        // A null row means the list was closed without a choice, which cancels the line's edit
        // instead of leaving it half filled.
        if (picked)
            parts->entry().ItemPicked(picked->plulinkid, picked->barcode);
        else
            parts->entry().NothingPicked();
    };
    RegisterMovementWindowExtras("A", std::move(extras));
}

} // namespace movements
