// The return window's own parts on the movement window: its settings for
// the posting, the line rules (sums both ways, items typed into a line),
// the supplier, tax-code and currency boxes, the issue-tax "=", the
// trading database, and the commands "Auto C/N No.", "GST Total", "Read
// From Return Card", "Excel In", "Retrieve Receive Item Detail" and
// "Batch Excel In && Update".
#include "ReturnPosting.h"
#include "ReturnRetrieve.h"
#include "ReturnRules.h"
#include "ReturnWindowTools.h"
#include "frm_Movement.h"

#include "platform/db/Table.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"

#include <optional>
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <tuple>
#include <utility>

namespace movements {
namespace {

class ReturnWindowParts : public QObject {
public:
    explicit ReturnWindowParts(TfrmMovement &form) : QObject(&form), m_form(form)
    {
        setObjectName("ReturnWindowParts");
        TdmMovement &dm = form.dmMovement();
        readSettings();
        // the line rules, once the line fields exist (they stay across reopening)
        db::Table &lines = dm.tblSLedger();
        if (lines.findField("S_QTY")) {
            AttachReturnLineRules(lines);
            attachItemEntry(lines);
        } else {
            lines.afterOpen = [this, previous = lines.afterOpen, attached = std::make_shared<bool>(false)](db::Dataset &d) {
                if (previous)
                    previous(d);
                if (!*attached) {
                    *attached = true;
                    AttachReturnLineRules(static_cast<db::Table &>(d));
                    attachItemEntry(static_cast<db::Table &>(d));
                }
            };
        }
        static int opened = 0;
        m_tradingName = QStringLiteral("CoReturnDbTrading%1").arg(++opened);
        ui::RunGuarded([&] { m_trading = ConnectTradingDb(dm.app(), m_tradingName); });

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

        command(form.Tools1, "BatchExcelInUpdate1", "Batch Excel In && Update", QString(),
                [](TfrmMovement &f) { ReturnBatchExcelIn(f); });
        if (form.ppmCopyPaste) {
            form.ppmCopyPaste->addSeparator();
            command(form.ppmCopyPaste, "RetrieveReceiveNotes1", "Retrieve Receive Item Detail", "F2",
                    [this](TfrmMovement &f) { ReturnRetrieveReceive(f, m_trading); });
            // the shortcut works from the grid, not only from the open menu
            static_cast<QWidget &>(form).addAction(form.ppmCopyPaste->actions().last());
            form.ppmCopyPaste->actions().last()->setShortcutContext(Qt::WindowShortcut);
        }
        buildHeaderBoxes();
        buildSumBoxes();

        // the return depreciates where the other documents discount
        for (const auto &[name, caption, subTotal] :
             {std::tuple{"ItemDiscountBy1", "Item Depreciate By %", false},
              std::tuple{"SubtotalDiscountBy1", "Sub Total Depreciate By %", true}}) {
            QAction *action = form.findChild<QAction *>(name);
            if (!action)
                continue;
            action->setText(caption);
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            const bool sub = subTotal;
            connect(action, &QAction::triggered, this, [window, sub] {
                if (window)
                    ui::RunGuarded([&] { ReturnDepreciate(*window, sub); });
            });
        }
        // the line grid's pop-up: every line of the held return goes
        if (form.ppmCopyPaste)
            command(form.ppmCopyPaste, "ClearAll1", "Clear All", QString(),
                    [](TfrmMovement &f) { ReturnClearAll(f); });

        BitBtn1 = ui::makeButton(form.GroupBox4, "BitBtn1", "Excel In");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout()))
            bar->insertWidget(1, BitBtn1);
        connect(BitBtn1, &QPushButton::clicked, this, [this, window] {
            if (window)
                ReturnExcelIn(*window, entrySettings());
        });
        // the store box may change: the settings follow the store shown
        connect(&dm.tblMLedger(), &db::Dataset::currentRowChanged, this, [this] { readSettings(); });
    }

    ~ReturnWindowParts() override
    {
        m_trading = db::Database();
        if (db::isConnected(m_tradingName))
            db::disconnect(m_tradingName);
    }

    // ---- the boxes of the header ----
    TLookupComboDg *wwDBLookupCombo6 = nullptr;        // supplier
    TLookupComboDg *wwDBLookupCombo9 = nullptr;        // "Return By"
    TLookupComboDg *wwDBLookupComboDlgCurr = nullptr;  // currency
    TLookupComboDg *wwDBLookupComboTaxI = nullptr;     // input tax of the current line
    QPushButton *SpeedButton1 = nullptr;               // "=" beside the currency

private:
    // An item typed or scanned into a line's Sku Code is taken and priced
    // by the return's entry rule; the code of a refused item is not stored.
    void attachItemEntry(db::Table &lines)
    {
        db::Field &code = lines["S_PLUCODE"];
        code.onValidate = [this, previous = code.onValidate](db::Field &field) {
            if (previous)
                previous(field);   // a matrix parent opens its matrix there
            if (m_entering)
                return;
            TdmMovement &dm = m_form.dmMovement();
            const ReturnItemEntry entry = EnterItem(dm, dm.CurrentId, field.asTrimmed(), 0, 0, entrySettings());
            if (entry.outcome != ReturnItemEntry::Outcome::Accepted)
                throw db::Abort{};
            m_entering = true;
            try {
                WriteEnteredItem(dm.tblSLedger(), entry, false);
            } catch (...) {
                m_entering = false;
                throw;
            }
            m_entering = false;
        };
    }

    void buildHeaderBoxes()
    {
        TfrmMovement &form = m_form;
        TdmMovement &dm = form.dmMovement();
        db::Table &header = dm.tblMLedger();
        const ReturnLookupTables tables = MakeReturnLookupTables(dm.app(), this);
        m_suppliers = tables.suppliers;
        m_currencies = tables.currencies;
        m_taxes = tables.taxes;

        const auto edit = [](QWidget *parent, const QString &name, db::Dataset &data, const QString &field, int chars,
                             bool readOnly) {
            auto *e = new TDBEdit(parent);
            e->setObjectName(name);
            e->setDataField(&data, field);
            e->setMinimumWidth(e->fontMetrics().averageCharWidth() * (chars + 2));
            if (readOnly) {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
            }
            return e;
        };
        const auto lookup = MakeReturnLookupBox;

        // the supplier box takes the place of the plain party edit
        wwDBLookupCombo6 = lookup(form.GroupBox3, "wwDBLookupCombo6", *m_suppliers, "M_CODE",
                                  {"M_CODE\t10\tCode", "M_DESC\t40\tDescription", "M_ODESC\t30\tOther Description"},
                                  130);
        wwDBLookupCombo6->setDataSource(&header, "S_SUPPLIER");
        if (form.PartyEdit)
            if (auto *grid = findGrid(form.GroupBox3, form.PartyEdit)) {
                int row = 0, column = 0, rs = 0, cs = 0;
                grid->getItemPosition(grid->indexOf(form.PartyEdit), &row, &column, &rs, &cs);
                form.PartyEdit->hide();
                grid->addWidget(wwDBLookupCombo6, row, column, rs, cs, Qt::AlignLeft);
            }
        // "Return By" under the supplier: the user who returns the goods
        m_returnBy = MakeReturnByBox(form.GroupBox3, dm.app(), header, this);
        wwDBLookupCombo9 = m_returnBy.combo;
        if (QGridLayout *grid = findGrid(form.GroupBox3, wwDBLookupCombo6)) {
            int row = 0, column = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(wwDBLookupCombo6), &row, &column, &rs, &cs);
            for (int r = grid->rowCount() - 1; r > row; --r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (QLayoutItem *item = grid->itemAtPosition(r, c)) {
                        int ir = 0, ic = 0, irs = 0, ics = 0;
                        grid->getItemPosition(grid->indexOf(item), &ir, &ic, &irs, &ics);
                        if (ir != r || ic != c)
                            continue;
                        grid->removeItem(item);
                        grid->addItem(item, r + 1, c, irs, ics, item->alignment());
                    }
            auto *caption = ui::makeLabel(form.GroupBox3, "LabelReturnBy", "Return By");
            caption->setBuddy(wwDBLookupCombo9);
            grid->addWidget(caption, row + 1, 0);
            grid->addWidget(m_returnBy.row, row + 1, 1);
        }
        for (auto signal : {&db::Dataset::currentRowChanged, &db::Dataset::rowChanged})
            connect(&header, signal, this, [this](int) { ShowReturnByName(m_returnBy, m_form.dmMovement().tblMLedger()); });
        connect(&header, &db::Dataset::rowsReset, this,
                [this] { ShowReturnByName(m_returnBy, m_form.dmMovement().tblMLedger()); });
        ShowReturnByName(m_returnBy, header);
        // the supplier picker is the party box; fixed, the focus goes on to "Return By"
        form.PartyBox = wwDBLookupCombo6;
        form.PartyNext = wwDBLookupCombo9;

        wwDBLookupCombo6->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { supplierChosen(box.text().trimmed(), true); });
        };
        connect(wwDBLookupCombo6->edit(), &QLineEdit::editingFinished, this, [this] {
            const QString code = wwDBLookupCombo6->text().trimmed();
            if (!code.isEmpty())
                ui::RunGuarded([&] { supplierChosen(code, false); });
        });

        GroupBoxSupplier = ui::make<QGroupBox>(form.Panel4, "GroupBoxSupplier");
        GroupBoxSupplier->setTitle("Supplier");
        auto *grid = new QGridLayout(GroupBoxSupplier);
        ui::addFieldRow(grid, {"VAT/GST No.", edit(GroupBoxSupplier, "wwDBEditGstNo", header, "S_GST_NO", 14, true)});
        ui::addFieldRow(grid, {"Supp INV", edit(GroupBoxSupplier, "wwDBEditSuppInv", header, "S_CUSTOMER", 14, false)});
        // the credit-note number is given, never typed
        ui::addFieldRow(grid, {"C/N INV", edit(GroupBoxSupplier, "wwDBEdit5", header, "S_INVOICENO", 14, true)});
        // the installation that prices returns at the last purchase cost lets
        // the clerk untick it for this window's entries
        cbLPCOST = new QCheckBox("Item w/ LP COST", GroupBoxSupplier);
        cbLPCOST->setObjectName("cbLPCOST");
        grid->addWidget(cbLPCOST, grid->rowCount(), 0, 1, 2);
        if (auto *row = qobject_cast<QHBoxLayout *>(form.Panel4->layout()))
            row->insertWidget(row->indexOf(form.GroupBox5), GroupBoxSupplier);

        GroupBoxCurrency = ui::make<QGroupBox>(form.Panel4, "GroupBoxCurrency");
        GroupBoxCurrency->setTitle("Currency");
        auto *money = new QGridLayout(GroupBoxCurrency);
        wwDBLookupComboDlgCurr = lookup(GroupBoxCurrency, "wwDBLookupComboDlgCurr", *m_currencies, "M_CODE",
                                        {"M_CODE\t8\tCode", "M_DESC\t20\tDescription", "M_FOREIGN\t10\tForeign",
                                         "M_LOCAL\t10\tLocal"},
                                        110);
        wwDBLookupComboDlgCurr->setDataSource(&header, "S_CURRENCY");
        wwDBLookupComboDlgCurr->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { currencyChosen(box.text().trimmed()); });
        };
        SpeedButton1 = ui::makeButton(GroupBoxCurrency, "SpeedButton1", "=");
        SpeedButton1->setMaximumWidth(SpeedButton1->fontMetrics().averageCharWidth() * 5);
        SpeedButton1->setToolTip("Convert every line with the document's rate");
        connect(SpeedButton1, &QPushButton::clicked, this, [this] {
            ui::RunGuarded([&] { ReturnCurrencyRecompute(m_form, settings()); });
        });
        // the rate sits beside the currency and its "=", without a caption of its own
        TDBEdit *local = edit(GroupBoxCurrency, "wwDBEditLocal", header, "S_LOCAL", 10, false);
        local->setAlignment(Qt::AlignRight);
        ui::addFieldRow(money, {"Currency", ui::sideBySide(GroupBoxCurrency, {wwDBLookupComboDlgCurr, SpeedButton1, local}),
                                "LabelCurr"});
        TDBEdit *total = edit(GroupBoxCurrency, "wwDBEditTotlCurr", header, "S_LOCALCOSTTOTAL", 12, true);
        total->setAlignment(Qt::AlignRight);
        ui::addFieldRow(money, {"Total Currency", total, "LabelTotlCurr"});
        if (auto *row = qobject_cast<QHBoxLayout *>(form.Panel4->layout()))
            row->insertWidget(row->indexOf(form.GroupBox5), GroupBoxCurrency);

        // the input tax of the current line: picked, never typed
        wwDBLookupComboTaxI = lookup(form.GroupBox4, "wwDBLookupComboTaxI", *m_taxes, "M_TAX_SYMBOL",
                                     {"M_TAX_SYMBOL\t8\tSymbol", "M_DESC\t24\tGroupDesc", "M_RATE\t8\tRate"}, 90);
        wwDBLookupComboTaxI->edit()->setReadOnly(true);
        wwDBLookupComboTaxI->setDataSource(&dm.tblSLedger(), "S_GST_CODE_I");
        wwDBLookupComboTaxI->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { taxChosen(box.text().trimmed()); });
        };
        LabelTaxI = ui::makeLabel(form.GroupBox4, "LabelTaxI", "Line VAT/GST");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout())) {
            bar->insertWidget(1, LabelTaxI);
            bar->insertWidget(2, wwDBLookupComboTaxI);
        }
        // a header save that changed the supplier: the lines take it in the
        // save's own transaction
        auto &ledger = static_cast<documents::LedgerTable &>(header);
        ledger.aroundWrite = [this, saveHeader = ledger.aroundWrite](documents::LedgerTable::Write kind,
                                                                     const std::function<void()> &write) {
            if (kind != documents::LedgerTable::Write::Update || !m_partyChanged) {
                saveHeader(kind, write);
                return;
            }
            m_linesTookSupplier =
                SaveHeaderWithSupplier(m_form.dmMovement(), [&] { saveHeader(kind, write); });
        };
        header.afterPost = [this, previous = header.afterPost](db::Dataset &d) {
            if (previous)
                previous(d);
            m_partyChanged = false;
            TdmMovement &dm = m_form.dmMovement();
            if (std::exchange(m_linesTookSupplier, false) && dm.tblSLedger().active())
                dm.tblSLedger().refresh();
        };
        // the sums a line save or delete wrote into the header are shown
        db::Table &lines = dm.tblSLedger();
        const auto showSums = [this](db::Dataset &) {
            db::Table &h = m_form.dmMovement().tblMLedger();
            if (h.active() && h.state() == db::Dataset::State::Browse && !h.isEmpty())
                h.refresh();
        };
        lines.afterPost = [showSums, previous = lines.afterPost](db::Dataset &d) {
            if (previous)
                previous(d);
            showSums(d);
        };
        lines.afterDelete = [showSums, previous = lines.afterDelete](db::Dataset &d) {
            if (previous)
                previous(d);
            showSums(d);
        };
        showBoxes();
    }

    // The document's sums: the lines' depreciation, the sub-total with their
    // input tax, the depreciation of the whole return and its percentage,
    // the grand total; and the input tax by group ("VAT/GST", with
    // SHOW_GST_ALL). Worked from the lines, never typed.
    void buildSumBoxes()
    {
        TfrmMovement &form = m_form;
        auto *row = qobject_cast<QHBoxLayout *>(form.Panel4->layout());
        if (!row)
            return;
        db::Table &header = form.dmMovement().tblMLedger();
        const int ch = form.fontMetrics().averageCharWidth();
        const auto figure = [&](QWidget *parent, const QString &name, const QString &field) {
            auto *e = new TDBEdit(parent);
            e->setObjectName(name);
            e->setDataField(&header, field);
            e->setDatasetReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight);
            e->setFixedWidth(ch * 11);
            return e;
        };
        const auto shown = [&](QWidget *parent, const QString &name, int chars) {
            QLineEdit *e = ui::makeEdit(parent, name);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight);
            e->setFixedWidth(ch * chars);
            return e;
        };
        // The sums go into the "Status" group under the count, and the tax
        // panel under the supplier's group, so that the header keeps its
        // width on a 1366-pixel screen with every box the settings show.
        auto *status = qobject_cast<QVBoxLayout *>(form.GroupBox5->layout());
        auto *totals = new QGridLayout;
        totals->setContentsMargins(0, 0, 0, 0);
        ui::addFieldRow(totals, {"Item Dprc.", figure(form.GroupBox5, "DBEditItemDprc", "S_COSTDISC")});
        ui::addFieldRow(totals, {"Sub.Total", figure(form.GroupBox5, "DBEditSubTotal", "S_COSTTOTAL")});
        Percentage = shown(form.GroupBox5, "DBEditPercentage", 6);
        ui::addFieldRow(totals, {"Sub.Dprc.", ui::sideBySide(form.GroupBox5,
                                                             {figure(form.GroupBox5, "DBEditSubDprc", "S_COSTTTLDISC"),
                                                              Percentage, ui::makeLabel(form.GroupBox5, "LabelPct", "%")})});
        ui::addFieldRow(totals, {"Grd.Total", figure(form.GroupBox5, "DBEditGrdTotal", "S_COSTNETTTL")});
        if (status)
            status->insertLayout(std::max(0, status->count() - 1), totals);

        PanelGST = ui::make<QGroupBox>(form.Panel4, "PanelGST");
        PanelGST->setTitle("VAT/GST");
        auto *gst = new QGridLayout(PanelGST);
        for (const auto &[group, caption] : {std::pair{"S", "Standard-Rated : "}, std::pair{"Z", "Zero-Rated : "},
                                             std::pair{"E", "Exempted : "}, std::pair{"O", "Out-of-Scope : "}})
            ui::addFieldRow(gst, {caption, figure(PanelGST, QStringLiteral("DBEditGst%1").arg(group),
                                                  QStringLiteral("S_GST_AMT_%1_I").arg(group))});
        GstSubTotal = shown(PanelGST, "DBEditGstSubTotal", 11);
        ui::addFieldRow(gst, {"Sub-Total : ", GstSubTotal});
        GstAmount = shown(PanelGST, "DBEditGstAmt", 11);
        ui::addFieldRow(gst, {"VAT/GST Amt : ", GstAmount});
        if (GroupBoxSupplier && row->indexOf(GroupBoxSupplier) >= 0) {
            const int at = row->indexOf(GroupBoxSupplier);
            row->removeWidget(GroupBoxSupplier);
            auto *column = ui::make<QWidget>(form.Panel4, "SupplierColumn");
            auto *v = new QVBoxLayout(column);
            v->setContentsMargins(0, 0, 0, 0);
            v->addWidget(GroupBoxSupplier);
            v->addWidget(PanelGST);
            v->addStretch(1);
            row->insertWidget(at, column);
        } else {
            row->addWidget(PanelGST);
        }

        // the tax groups' figures by the amount picture
        const auto picture = [](db::Dataset &h) {
            if (AMT_PICTURE.isEmpty())
                return;
            for (const char *g : {"S", "Z", "E", "O"})
                for (const char *kind : {"AMT", "TAX"})
                    if (db::Field *f = h.findField(QStringLiteral("S_GST_%1_%2_I").arg(kind, g)))
                        f->setDisplayFormat(AMT_PICTURE);
        };
        picture(header);
        header.afterOpen = [picture, previous = header.afterOpen](db::Dataset &d) {
            if (previous)
                previous(d);
            picture(d);
        };
        for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
            connect(&header, signal, this, [this] { showHeaderSums(); });
        for (auto signal : {&db::Dataset::currentRowChanged, &db::Dataset::rowChanged})
            connect(&header, signal, this, [this](int) { showHeaderSums(); });
        showHeaderSums();
        showBoxes();
    }

    // The sums the header does not store: the tax groups' sub-total and tax,
    // and the depreciation of the whole return as a percentage.
    void showHeaderSums()
    {
        if (!GstSubTotal)
            return;
        db::Table &h = m_form.dmMovement().tblMLedger();
        if (!h.active() || h.row() < 0 || !h.findField("S_GST_AMT_S_I")) {
            for (QLineEdit *e : {GstSubTotal, GstAmount, Percentage})
                e->clear();
            return;
        }
        ShowTaxGroupSums(h, GstSubTotal, GstAmount, Percentage);
    }

    // The boxes the installation shows: currency with SHOW_CURRENCY_DELIVERY,
    // the line's tax with SHOW_GST_ALL.
    void showBoxes()
    {
        // the document currency's figures at the cost picture, its rate at four places
        db::Table &header = m_form.dmMovement().tblMLedger();
        if (db::Field *total = header.findField("S_LOCALCOSTTOTAL"))
            total->setDisplayFormat(COS_PICTURE.isEmpty() ? QStringLiteral("#,##0.00") : COS_PICTURE);
        if (db::Field *rate = header.findField("S_LOCAL"))
            rate->setDisplayFormat(QStringLiteral("#0.0000"));
        if (GroupBoxCurrency)
            GroupBoxCurrency->setVisible(settings().showCurrency);
        // ticked and shown (or unticked and hidden) when the setting is
        // first applied or changes; in between the clerk's untick stands
        if (cbLPCOST && m_lastPurchaseCostShown != settings().lastPurchaseCost) {
            m_lastPurchaseCostShown = settings().lastPurchaseCost;
            cbLPCOST->setChecked(settings().lastPurchaseCost);
            cbLPCOST->setVisible(settings().lastPurchaseCost);
        }
        if (wwDBLookupComboTaxI) {
            wwDBLookupComboTaxI->setVisible(settings().showGstAll);
            LabelTaxI->setVisible(settings().showGstAll);
        }
        if (PanelGST)
            PanelGST->setVisible(settings().showGstAll);
    }

    static QGridLayout *findGrid(QWidget *box, QWidget *member)
    {
        for (QGridLayout *grid : box->findChildren<QGridLayout *>())
            if (grid->indexOf(member) >= 0)
                return grid;
        if (QLayout *top = box->layout())
            for (int i = 0; i < top->count(); ++i)
                if (auto *grid = qobject_cast<QGridLayout *>(top->itemAt(i)->layout()))
                    if (grid->indexOf(member) >= 0)
                        return grid;
        return nullptr;
    }

    void supplierChosen(const QString &code, bool closeUp)
    {
        if (ReturnSupplierChosen(m_form, code, closeUp))
            m_partyChanged = true;
    }
    void currencyChosen(const QString &code) { ReturnCurrencyChosen(m_form, code); }
    void taxChosen(const QString &symbol) { ReturnLineTaxChosen(m_form, symbol); }

public:
    // The posting reads them from the kind's hooks; the window keeps them there.
    const ReturnSettings &settings()
    {
        const std::shared_ptr<ReturnHooks> hooks = ReturnHooksOf();
        return hooks ? hooks->returnSettings : m_settings;
    }
    // What an item entered here is priced by: the settings, with the last
    // purchase cost as the window's box says.
    ReturnSettings entrySettings()
    {
        ReturnSettings s = settings();
        if (cbLPCOST)
            s.lastPurchaseCost = cbLPCOST->isChecked();
        return s;
    }

private:
    void readSettings()
    {
        ui::RunGuarded([&] {
            m_settings = ReturnSettings::FromProgram(m_form.dmMovement().sys(), m_form.StoreCode);
            if (const std::shared_ptr<ReturnHooks> hooks = ReturnHooksOf())
                hooks->returnSettings = m_settings;
        });
        showBoxes();
    }
    ReturnSettings m_settings;
    TfrmMovement &m_form;
    QPushButton *BitBtn1 = nullptr;
    QCheckBox *cbLPCOST = nullptr;   // "Item w/ LP COST"
    std::optional<bool> m_lastPurchaseCostShown;   // the setting the box last took
    QGroupBox *GroupBoxSupplier = nullptr, *GroupBoxCurrency = nullptr, *PanelGST = nullptr;
    QLineEdit *GstSubTotal = nullptr, *GstAmount = nullptr, *Percentage = nullptr;
    QLabel *LabelTaxI = nullptr;
    db::Table *m_suppliers = nullptr, *m_currencies = nullptr, *m_taxes = nullptr;
    db::Database m_trading;
    QString m_tradingName;
    bool m_entering = false;
    bool m_partyChanged = false;
    bool m_linesTookSupplier = false;   // the save's lines took the new supplier
    ReturnByBox m_returnBy;
};

} // namespace

void RegisterReturnWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new ReturnWindowParts(form); };
    // a picked row keeps its extra barcode; a family parent opens the matrix
    extras.itemListClosed = [](TfrmMovement &form, const PickedListItem *picked) {
        auto *parts = dynamic_cast<ReturnWindowParts *>(form.findChild<QObject *>("ReturnWindowParts"));
        if (parts && picked)
            ReturnItemPicked(form, picked->plulinkid, picked->barcode, parts->entrySettings());
    };
    extras.applyIssueTax = [](TfrmMovement &form) {
        ReturnIssueTax(form, form.wwDBEditTaxCode->text(), form.wwDBEditTaxPct->text());
    };
    RegisterMovementWindowExtras("E", std::move(extras));
}

} // namespace movements
