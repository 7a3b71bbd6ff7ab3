// The transfer window's own parts: the destination box over the chain's
// other stores (with the destination's tax number and the lock once lines
// exist), the cost and price totals with the output-tax summary, the entry
// rules on its datasets (items typed or picked, destination prices, the
// re-pricing question) and the transfer tools (clone, FOC, Excel In,
// handheld export, marketplace push), living as long as the window.
#include "MovementLineTools.h"
#include "TransferEntry.h"
#include "TransferEvents.h"
#include "TransferWindowTools.h"
#include "frm_Movement.h"

#include "documents/LineLookups.h"
#include "documents/dlg_AttrSizeInput.h"
#include "platform/db/Connection.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace movements {
namespace {

// The grid a header group box holds its caption/control rows in.
QGridLayout *fieldsOf(QGroupBox *box)
{
    auto *column = box ? qobject_cast<QVBoxLayout *>(box->layout()) : nullptr;
    if (!column)
        return nullptr;
    for (int i = 0; i < column->count(); ++i)
        if (auto *grid = qobject_cast<QGridLayout *>(column->itemAt(i)->layout()))
            return grid;
    auto *grid = new QGridLayout;
    column->insertLayout(0, grid);
    return grid;
}

// A read-only box of a figure the window shows by its picture.
QLineEdit *figureBox(QWidget *parent, const QString &name, int chars)
{
    QLineEdit *edit = ui::makeEdit(parent, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    return edit;
}

// The line's output tax box: the active output codes with their group and
// rate; a code chosen fills the line's tax through the entry rules.
class TaxCodeDelegate : public QStyledItemDelegate {
public:
    TaxCodeDelegate(TransferEntry &entry, TransferEvents &events, QObject *parent)
        : QStyledItemDelegate(parent), m_entry(entry), m_events(events)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName("wwDBLookupComboTaxO");
        // the list: symbol, group and rate in columns; the box shows the symbol
        auto *codes = new QStandardItemModel(0, 3, box);
        codes->appendRow({new QStandardItem(), new QStandardItem(), new QStandardItem()});
        ui::RunGuarded([&] {
            for (const TransferEntry::TaxChoice &c : m_entry.OutputTaxCodes()) {
                auto *rate = new QStandardItem(QString::number(c.rate, 'f', 2));
                rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                codes->appendRow({new QStandardItem(c.symbol), new QStandardItem(c.group), rate});
            }
        });
        auto *list = new QTableView(box);
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
        list->setShowGrid(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        box->setModel(codes);
        box->setView(list);
        box->setModelColumn(0);
        list->resizeColumnsToContents();
        const int ch = list->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        list->setColumnWidth(0, 6 * ch);
        list->setColumnWidth(1, 16 * ch);
        list->setColumnWidth(2, 8 * ch);
        list->setMinimumWidth(32 * ch);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        const int at = box->findText(index.data(Qt::EditRole).toString().trimmed());
        box->setCurrentIndex(at < 0 ? 0 : at);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const override
    {
        const QString symbol = static_cast<QComboBox *>(editor)->currentText();
        ui::RunGuarded([&] { m_events.TaxCodeChosen(symbol); });
    }

private:
    TransferEntry &m_entry;
    TransferEvents &m_events;
};

class TransferWindowParts : public QObject {
public:
    explicit TransferWindowParts(TfrmMovement &form)
        : QObject(&form),
          m_form(form),
          m_entry(form.dmMovement().sys(), form.dmMovement().app(), form.dmMovement().stk(), form.dmMovement().Store,
                  TransferSettings::FromProgram()),
          m_events(form.dmMovement(), m_entry),
          m_tools(std::make_unique<TransferWindowTools>(form, m_entry))
    {
        setObjectName("TransferWindowParts");
        buildDestinationBox();
        buildTotals();
        QPointer<TfrmMovement> window(&form);
        const auto destination = [this]() -> QString { return wwDBLookupCombo16->text().trimmed(); };
        m_events.destinationText = destination;
        m_events.openMatrix = [window](const QString &code) {
            // After the refused code has left the line, as the other kinds do.
            QTimer::singleShot(0, window, [window, code] {
                if (window)
                    TdlgAttrSizeInput::Show(window->dmMovement(), window->dmMovement().CurrentId, code, window);
            });
        };
        m_tools->destinationText = destination;
        m_tools->storeText = [window] { return window ? window->dmMovement().Store : QString(); };
        m_tools->refNoText = [window] {
            return window && window->DBEdit2 ? window->DBEdit2->text().trimmed() : QString();
        };

        // the output tax code is chosen from the active codes
        if (auto *model = qobject_cast<ui::DatasetModel *>(form.wwDBGrid2->model()))
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->column(c).field == "S_GST_CODE_O")
                    form.wwDBGrid2->setItemDelegateForColumn(c, new TaxCodeDelegate(m_entry, m_events, this));

        // "Excel In" beside the line navigator
        BitBtn1 = ui::makeButton(form.GroupBox4, "BitBtn1", "Excel In");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout()))
            bar->insertWidget(1, BitBtn1);
        connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([&] { m_tools->BitBtn1Click(); }); });

        // The from store follows the window's store box, and so does the
        // list of destinations (every store but the window's own).
        TdmMovement &dm = form.dmMovement();
        connect(&dm.tblMLedger(), &db::Dataset::currentRowChanged, this, [this] {
            followStore();
            lockDestination();
        });
        connect(&dm.tblMLedger(), &db::Dataset::rowsReset, this, [this] { followStore(); });
        db::Table &lines = dm.tblSLedger();
        connect(&lines, &db::Dataset::rowsReset, this, [this] { lockDestination(); });
        connect(&lines, &db::Dataset::rowInserted, this, [this] { lockDestination(); });
        connect(&lines, &db::Dataset::rowRemoved, this, [this] { lockDestination(); });
        lockDestination();
    }

    TransferEvents &events() { return m_events; }

private:
    // The destination box in the place of the plain party edit: a drop-down
    // over the other stores of the chain.
    void buildDestinationBox()
    {
        TdmMovement &dm = m_form.dmMovement();
        tblStoreTo = std::make_unique<db::Table>(dm.sys(), "MAS_STORE");
        tblStoreTo->setIndexFieldNames("M_CODE");
        filterDestinations();

        wwDBLookupCombo16 = ui::make<TLookupComboDg>(m_form.GroupBox3, "wwDBLookupCombo16");
        wwDBLookupCombo16->Caption = "Transfer To";
        wwDBLookupCombo16->LookupTable = tblStoreTo.get();
        wwDBLookupCombo16->LookupField = "M_CODE";
        wwDBLookupCombo16->setSelected({"M_CODE\t10\tCode", "M_DESC\t40\tDescription", "M_DEFAULTPRICE\t8\t\"Price Level\"",
                                        "M_GST_NO\t20\t\"VAT/GST No.\""});
        wwDBLookupCombo16->edit()->setReadOnly(true);   // a destination is chosen from the list
        wwDBLookupCombo16->setDataSource(&dm.tblMLedger(), "S_STORE_TO");
        wwDBLookupCombo16->setMinimumWidth(wwDBLookupCombo16->fontMetrics().averageCharWidth() * 14);
        wwDBLookupCombo16->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        wwDBLookupCombo16->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
            wwDBLookupCombo16CloseUp(modified);
        };
        connect(wwDBLookupCombo16->edit(), &QLineEdit::textChanged, this, [this] { m_form.ApplyLineGridEditability(); });

        TDBEdit *party = m_form.PartyEdit;
        if (QGridLayout *grid = fieldsOf(m_form.GroupBox3); grid && party && grid->indexOf(party) >= 0) {
            grid->replaceWidget(party, wwDBLookupCombo16);
            party->hide();
        } else if (grid) {
            ui::addFieldRow(grid, {"Transfer To", wwDBLookupCombo16});
        }
        if (QGridLayout *grid = fieldsOf(m_form.GroupBox3)) {
            DBEditGstNo = ui::makeDBEdit(m_form.GroupBox3, "DBEditGstNo", dm.tblMLedger(), "S_GST_NO");
            DBEditGstNo->setReadOnly(true);   // the destination's own number
            DBEditGstNo->setFocusPolicy(Qt::NoFocus);
            ui::addFieldRow(grid, {"VAT/GST No.", DBEditGstNo});
        }
    }

    // Cost and price totals beside the status, and the output-tax summary
    // of the installation that shows taxes.
    void buildTotals()
    {
        db::Table &header = m_form.dmMovement().tblMLedger();
        m_form.GroupBox2->setTitle("Total");
        if (QGridLayout *grid = fieldsOf(m_form.GroupBox2)) {
            const auto row = [&](const char *caption, const QString &label, const QString &name, const QString &field,
                                 const QString &picture, bool shown) {
                QLineEdit *box = figureBox(m_form.GroupBox2, name, 12);
                QLabel *caption_ = ui::addFieldRow(grid, {caption, box, label});
                m_figures.push_back({box, {field}, picture});
                // an installation that hides the cost or price columns hides their totals too
                caption_->setVisible(shown);
                box->setVisible(shown);
            };
            row("Cost Total", "Label9", "dbEdit12", "S_COSTNETTTL", COS_PICTURE,
                m_form.setting("SHOW_AVG_COST_TRANSFER").toUpper() == "T");
            row("Price Total", "Label11", "dbEdit14", "S_NETTOTAL", AMT_PICTURE,
                m_form.setting("SHOW_SELLING_PRICE_TRANSFER").toUpper() == "Y");
            qobject_cast<QVBoxLayout *>(m_form.GroupBox2->layout())->addStretch(1);
        }
        m_form.GroupBox2->show();

        PanelGST = m_form.GroupBox6;
        PanelGST->setTitle("GST Output Tax");
        if (QGridLayout *grid = fieldsOf(PanelGST)) {
            const auto row = [&](const char *caption, const QString &name, const QStringList &fields) {
                QLineEdit *box = figureBox(PanelGST, name, 10);
                ui::addFieldRow(grid, {caption, box});
                m_figures.push_back({box, fields, AMT_PICTURE});
            };
            QStringList amounts, taxes;
            for (const char *group : {"S", "Z", "E", "O"}) {
                amounts << QString("S_GST_AMT_%1_O").arg(group);
                taxes << QString("S_GST_TAX_%1_O").arg(group);
            }
            row("Standard-Rated : ", "DBEditS_GST_AMT_S_O", {amounts[0]});
            row("Zero-Rated : ", "DBEditS_GST_AMT_Z_O", {amounts[1]});
            row("Exempted : ", "DBEditS_GST_AMT_E_O", {amounts[2]});
            row("Out-of-Scope : ", "DBEditS_GST_AMT_O_O", {amounts[3]});
            row("Sub-Total : ", "DBEditGstSubTotal", amounts);
            row("GST Amount : ", "DBEditGstAmount", taxes);
        }
        PanelGST->setVisible(m_form.setting("SHOW_GST_ALL") == "T");
        connect(&header, &db::Dataset::currentRowChanged, this, [this] { showFigures(); });
        connect(&header, &db::Dataset::rowChanged, this, [this] { showFigures(); });
        connect(&header, &db::Dataset::rowsReset, this, [this] { showFigures(); });
        showFigures();
    }

    // Each box shows its field (the sub-total and the tax: the sums of the
    // four groups, amount-rounded) by its picture.
    void showFigures()
    {
        db::Table &header = m_form.dmMovement().tblMLedger();
        const bool onRow = header.active() && !header.isEmpty();
        for (const Figure &figure : m_figures) {
            double sum = 0;
            for (const QString &field : figure.fields)
                if (const db::Field *f = onRow ? header.findField(field) : nullptr)
                    sum += f->asFloat();
            if (figure.fields.size() > 1)
                sum = documents::AmountRounded(sum);
            const QString picture = figure.picture.isEmpty() ? QStringLiteral("#,##0.00") : figure.picture;
            figure.box->setText(onRow ? db::formatFloat(picture, sum) : QString());
        }
    }

    // Figures shown by the installation's number pictures, also after the
    // datasets open again.
    void filterDestinations()
    {
        m_storeOfList = m_form.dmMovement().Store;
        tblStoreTo->setFilter("M_CODE <> " + db::quoted(m_storeOfList));
        tblStoreTo->setFiltered(true);
        if (!tblStoreTo->active())
            tblStoreTo->open();
        tblStoreTo->first();
    }

    void followStore()
    {
        const QString store = m_form.dmMovement().Store;
        if (store == m_storeOfList)
            return;
        m_entry.SetStore(store);
        ui::RunGuarded([&] { filterDestinations(); });
    }

    // A destination chosen: the header takes its tax number.
    void wwDBLookupCombo16CloseUp(bool modified)
    {
        if (!modified)
            return;
        db::Table &header = m_form.dmMovement().tblMLedger();
        ui::RunGuarded([&] {
            if (!header.inEditMode())
                header.edit();
            header["S_GST_NO"].setValue(m_entry.DestinationGstNo(wwDBLookupCombo16->text()));
        });
    }

    // Once the document has lines the installation may forbid another
    // destination.
    void lockDestination()
    {
        if (MovementLineTools *tools = LineToolsOfWindow(m_form))
            tools->LockPartyCombo(wwDBLookupCombo16, nullptr, false);
    }

    TfrmMovement &m_form;
    TransferEntry m_entry;
    TransferEvents m_events;
    std::unique_ptr<TransferWindowTools> m_tools;
    std::unique_ptr<db::Table> tblStoreTo;
    QString m_storeOfList;
    TLookupComboDg *wwDBLookupCombo16 = nullptr;
    TDBEdit *DBEditGstNo = nullptr;
    QGroupBox *PanelGST = nullptr;
    struct Figure {
        QLineEdit *box;
        QStringList fields;
        QString picture;
    };
    std::vector<Figure> m_figures;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace

void RegisterTransferWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new TransferWindowParts(form); };
    // a picked row keeps its extra barcode and its colour-size position, so a
    // family member is taken as it is instead of opening the matrix again
    extras.itemListClosed = [](TfrmMovement &form, const PickedListItem *picked) {
        auto *parts = dynamic_cast<TransferWindowParts *>(form.findChild<QObject *>("TransferWindowParts"));
        if (!parts || !picked)
            return;
        parts->events().ListDroppedDown(picked->csRow, picked->csCol);
        parts->events().ItemPicked(picked->plulinkid, picked->barcode);
    };
    RegisterMovementWindowExtras("O", std::move(extras));
}

} // namespace movements
