// The supplier return note's own parts on the movement window: its settings
// for the posting, "Auto C/N No." (held notes too), the depreciation
// entries, the issue-tax "=" (held notes only), "Excel In", the supplier,
// currency and line-tax pickers, the currency "=", the cost boxes, the
// header's sums with their tax groups, and the item picked from the list.
#include "MovementLineTools.h"
#include "ReturnWindowTools.h"
#include "SupplierReturnPosting.h"
#include "SupplierReturnRules.h"
#include "frm_Movement.h"

#include "documents/dlg_DiscountPerc.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace movements {
namespace {

bool editing(const db::Dataset &ds)
{
    return ds.state() == db::Dataset::State::Edit || ds.state() == db::Dataset::State::Insert;
}

// The figures of the note's header as the installation pictures them, in the
// list and in the boxes alike (the boxes show a field's edit text).
void pictureHeaderFigures(db::Dataset &header)
{
    const auto picture = [&header](const QStringList &fields, const QString &format) {
        if (format.isEmpty())
            return;
        for (const QString &name : fields)
            if (db::Field *f = header.findField(name)) {
                f->setDisplayFormat(format);
                f->setEditFormat(format);
            }
    };
    picture({"S_QTY"}, QTY_PICTURE);
    picture({"S_COSTDISC", "S_COSTTOTAL", "S_COSTTTLDISC", "S_COSTNETTTL", "S_LOCALCOSTTOTAL"}, COS_PICTURE);
    QStringList groups;
    for (const char *g : {"S", "Z", "E", "O"})
        groups << QStringLiteral("S_GST_AMT_%1_I").arg(g) << QStringLiteral("S_GST_TAX_%1_I").arg(g);
    picture(groups, AMT_PICTURE);
}

// A read-only box beside a picker: the name of the code picked.
QLineEdit *nameBox(QWidget *parent, const QString &name)
{
    QLineEdit *edit = ui::makeEdit(parent, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// The label of a field grid whose buddy is the control.
QLabel *captionOf(QWidget *group, QWidget *control)
{
    for (QLabel *label : group->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label;
    return nullptr;
}

// Moves the caption/control rows of one field grid to the end of another.
void moveFieldRows(QGridLayout *from, QGridLayout *to)
{
    const int rows = from->rowCount();
    for (int r = 0; r < rows; ++r) {
        QLayoutItem *caption = from->itemAtPosition(r, 0);
        QLayoutItem *control = from->itemAtPosition(r, 1);
        if (!caption || !control || !caption->widget() || !control->widget())
            continue;
        QWidget *label = caption->widget(), *box = control->widget();
        from->removeWidget(label);
        from->removeWidget(box);
        const int at = to->count() == 0 ? 0 : to->rowCount();
        to->addWidget(label, at, 0);
        to->addWidget(box, at, 1);
    }
}

QGridLayout *fieldGridOf(QWidget *group)
{
    const QList<QGridLayout *> grids = group->findChildren<QGridLayout *>();
    return grids.isEmpty() ? nullptr : grids.front();
}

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
        buildPickers();
        buildPeople();
        addHeaderBoxes();
        showSettings();

        // the header's figures by the pictures, on every opening
        db::Table &header = dm.tblMLedger();
        pictureHeaderFigures(header);
        header.afterOpen = [previous = header.afterOpen](db::Dataset &ds) {
            if (previous)
                previous(ds);
            pictureHeaderFigures(ds);
        };
        for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
            connect(&header, signal, this, [this] { showHeaderSums(); });
        for (auto signal : {&db::Dataset::currentRowChanged, &db::Dataset::rowChanged})
            connect(&header, signal, this, [this](int) {
                showHeaderSums();
                showUserName();
            });
        connect(&header, &db::Dataset::rowsReset, this, [this] { showUserName(); });
        showHeaderSums();
        showUserName();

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
        // The supplier picker is the note's party box: fixed once the note
        // has lines where the installation says so, the focus going on to
        // "Return By".
        form.PartyBox = wwDBLookupCombo6;
        form.PartyNext = wwDBLookupCombo9;

        // the store box may change: the settings follow the store shown
        connect(&header, &db::Dataset::currentRowChanged, this, [this] {
            readSettings();
            showSettings();
        });
    }

    // The line's item list closed: nothing picked cancels the line being
    // written; an attribute-and-size parent stops (the note has no matrix);
    // otherwise the item goes through the note's entry rule.
    void itemPicked(const PickedListItem *picked)
    {
        TdmMovement &dm = m_form.dmMovement();
        db::Table &lines = dm.tblSLedger();
        if (!picked) {
            if (editing(lines))
                lines.cancel();
            return;
        }
        if (dm.ItemChangeRefused(lines.state() == db::Dataset::State::Edit, lines["S_PLULINKID"].asTrimmed())) {
            lines.cancel();
            return;
        }
        if (picked->csRow == -1 && picked->csCol == -1)
            return;
        const ReturnItemEntry entry = EnterSupplierReturnItem(dm, dm.CurrentId, picked->plucode, picked->csRow,
                                                              picked->csCol, picked->barcode, lastPurchaseCost());
        if (entry.outcome != ReturnItemEntry::Outcome::Accepted) {
            if (editing(lines))
                lines.cancel();
            return;
        }
        if (!editing(lines))
            lines.edit();
        WriteEnteredItem(lines, entry, true);
    }

    // The "=" beside the currency: the lines converted at the note's rate;
    // the progress bar stays half a second after the last line.
    void SpeedButton1Click()
    {
        TdmMovement &dm = m_form.dmMovement();
        QPointer<QProgressBar> bar(m_form.ProgressBar1);
        auto done = std::move(dm.onProgressDone);
        dm.onProgressDone = [bar] {
            QTimer::singleShot(500, bar, [bar] {
                if (!bar)
                    return;
                bar->hide();
                bar->setValue(0);
            });
        };
        try {
            ReturnCurrencyRecompute(m_form, settings());
        } catch (...) {
            dm.onProgressDone = std::move(done);
            throw;
        }
        dm.onProgressDone = std::move(done);
    }

private:
    // The box starts as the installation's setting and shows only with it on.
    std::optional<bool> lastPurchaseCost() const
    {
        return cbLPCOST ? std::optional<bool>(cbLPCOST->isChecked()) : std::nullopt;
    }

    // The supplier (in place of the plain party box), the currency with its
    // "=" and the input tax of the current line.
    void buildPickers()
    {
        TfrmMovement &form = m_form;
        TdmMovement &dm = form.dmMovement();
        db::Table &header = dm.tblMLedger();
        const ReturnLookupTables tables = MakeReturnLookupTables(dm.app(), this);
        m_suppliers = tables.suppliers;
        const auto lookup = MakeReturnLookupBox;

        wwDBLookupCombo6 = lookup(form.GroupBox3, "wwDBLookupCombo6", *m_suppliers, "M_CODE",
                                  {"M_CODE\t10\tCode", "M_DESC\t40\tDescription", "M_ODESC\t30\tOther Description"},
                                  120);
        wwDBLookupCombo6->setDataSource(&header, "S_SUPPLIER");
        SupplierName = nameBox(form.GroupBox3, "SupplierName");
        SupplierRow = ui::sideBySide(form.GroupBox3, {wwDBLookupCombo6, SupplierName});
        wwDBLookupCombo6->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { wwDBLookupCombo6CloseUp(box.text().trimmed(), true); });
        };
        connect(wwDBLookupCombo6->edit(), &QLineEdit::editingFinished, this, [this] {
            const QString code = wwDBLookupCombo6->text().trimmed();
            if (!code.isEmpty())
                ui::RunGuarded([&] { wwDBLookupCombo6CloseUp(code, false); });
        });

        wwDBLookupComboDlgCurr = lookup(form.Panel4, "wwDBLookupComboDlgCurr", *tables.currencies, "M_CODE",
                                        {"M_CODE\t8\tCode", "M_DESC\t20\tDescription", "M_FOREIGN\t10\tForeign",
                                         "M_LOCAL\t10\tLocal"},
                                        90);
        wwDBLookupComboDlgCurr->setDataSource(&header, "S_CURRENCY");
        wwDBLookupComboDlgCurr->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { wwDBLookupComboDlgCurrCloseUp(box.text().trimmed()); });
        };
        SpeedButton1 = ui::makeButton(form.Panel4, "SpeedButton1", "=");
        SpeedButton1->setMaximumWidth(SpeedButton1->fontMetrics().averageCharWidth() * 5);
        SpeedButton1->setToolTip("Convert every line at the note's rate");
        connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::RunGuarded([&] { SpeedButton1Click(); }); });

        // the input tax of the current line: picked, never typed
        wwDBLookupComboTaxI = lookup(form.GroupBox4, "wwDBLookupComboTaxI", *tables.taxes, "M_TAX_SYMBOL",
                                     {"M_TAX_SYMBOL\t8\tSymbol", "M_DESC\t24\tGroupDesc", "M_RATE\t8\tRate"}, 80);
        wwDBLookupComboTaxI->edit()->setReadOnly(true);
        wwDBLookupComboTaxI->setDataSource(&dm.tblSLedger(), "S_GST_CODE_I");
        wwDBLookupComboTaxI->OnCloseUp = [this](TLookupComboDg &box, db::Dataset *, bool modified) {
            if (modified)
                ui::RunGuarded([&] { wwDBLookupComboTaxICloseUp(box.text().trimmed()); });
        };
        LabelTaxI = ui::makeLabel(form.GroupBox4, "LabelTaxI", "Line VAT/GST");
        if (auto *bar = qobject_cast<QHBoxLayout *>(form.GroupBox4->layout())) {
            bar->insertWidget(2, LabelTaxI);
            bar->insertWidget(3, wwDBLookupComboTaxI);
        }
    }

    TDBEdit *figure(QWidget *parent, const QString &name, const QString &field)
    {
        auto *edit = new TDBEdit(parent);
        edit->setObjectName(name);
        edit->setDataField(&m_form.dmMovement().tblMLedger(), field);
        edit->setDatasetReadOnly(true);   // worked from the lines and the depreciation
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * 13);
        return edit;
    }
    QLineEdit *shownSum(QWidget *parent, const QString &name)
    {
        QLineEdit *edit = ui::makeEdit(parent, name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * 13);
        return edit;
    }

    // The note's own header boxes beside the shared ones: the supplier's
    // papers and the currency, the cost boxes, the sums and their tax groups.
    void addHeaderBoxes()
    {
        TfrmMovement &form = m_form;
        auto *header = qobject_cast<QHBoxLayout *>(form.Panel4->layout());
        if (!header)
            return;
        db::Table &h = form.dmMovement().tblMLedger();
        const auto group = [&](const QString &name, const QString &title) {
            auto *box = ui::make<QGroupBox>(form.Panel4, name);
            box->setTitle(title);
            header->addWidget(box);
            return new QGridLayout(box);
        };
        const auto typed = [&](QWidget *parent, const QString &name, const QString &field, int chars) {
            auto *edit = new TDBEdit(parent);
            edit->setObjectName(name);
            edit->setDataField(&h, field);
            edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
            return edit;
        };

        // the boxes of the cost an item enters with
        {
            cbLPCOST = new QCheckBox("Item w/ LP COST", form.GroupBox3);
            cbLPCOST->setObjectName("cbLPCOST");
            cbLPCOST->setChecked(m_settings.lastPurchaseCost);
            cbLPCOST->setVisible(m_settings.lastPurchaseCost);
            const auto toDataModule = [this](bool ticked) {
                if (auto *note = dynamic_cast<TdmSupplierReturn *>(&m_form.dmMovement()))
                    note->ItemWithLpCost = ticked;
            };
            toDataModule(cbLPCOST->isChecked());
            connect(cbLPCOST, &QCheckBox::toggled, this, toDataModule);
            Panel12 = ui::make<QWidget>(form.GroupBox3, "Panel12");
            auto *row = new QHBoxLayout(Panel12);
            row->setContentsMargins(0, 0, 0, 0);
            DBCheckBox1 = new QCheckBox("WAREHOUSE COSTING", Panel12);
            DBCheckBox1->setObjectName("DBCheckBox1");
            row->addWidget(DBCheckBox1);
            Panel12->setEnabled(false);   // the store's setting, shown
        }
        arrangePeople();

        QGridLayout *papers = group("Panel7", "Supplier Papers");
        ui::addFieldRow(papers, {"Supp INV", typed(form.Panel4, "DBEditSuppInv", "S_CUSTOMER", 14)});
        TDBEdit *creditNote = typed(form.Panel4, "DBEditCnInv", "S_INVOICENO", 14);
        creditNote->setDatasetReadOnly(true);   // given, never typed
        ui::addFieldRow(papers, {"C/N INV", creditNote});
        TDBEdit *gstNo = typed(form.Panel4, "DBEditGstNo", "S_GST_NO", 14);
        gstNo->setDatasetReadOnly(true);   // the supplier's
        ui::addFieldRow(papers, {"VAT/GST No.", gstNo});
        // the note's currency, where the installation shows it
        LabelCurrency = ui::makeLabel(form.Panel4, "LabelCurrency", "Currency");
        CurrencyRow = ui::sideBySide(form.Panel4, {wwDBLookupComboDlgCurr, SpeedButton1});
        papers->addWidget(LabelCurrency, papers->rowCount(), 0);
        papers->addWidget(CurrencyRow, papers->rowCount() - 1, 1);
        LabelLocal = ui::makeLabel(form.Panel4, "LabelLocal", "Local");
        wwDBEditLocal = typed(form.Panel4, "wwDBEditLocal", "S_LOCAL", 10);
        wwDBEditLocal->setAlignment(Qt::AlignRight);
        papers->addWidget(LabelLocal, papers->rowCount(), 0);
        papers->addWidget(wwDBEditLocal, papers->rowCount() - 1, 1);
        LabelTotlCurr = ui::makeLabel(form.Panel4, "LabelTotlCurr", "Total Currency");
        wwDBEditTotlCurr = figure(form.Panel4, "wwDBEditTotlCurr", "S_LOCALCOSTTOTAL");
        papers->addWidget(LabelTotlCurr, papers->rowCount(), 0);
        papers->addWidget(wwDBEditTotlCurr, papers->rowCount() - 1, 1);
        // what the supplier is to be told with the goods
        // (the header's memo, moved beside the supplier's papers)
        DBMemoSpecial = form.DBMemoSpecial;
        QLabel *special = captionOf(form.GroupBox3, DBMemoSpecial);
        DBMemoSpecial->setParent(form.Panel4);
        special->setParent(form.Panel4);
        special->setWordWrap(false);   // the papers' captions are wide enough
        DBMemoSpecial->show();
        special->show();
        papers->addWidget(special, papers->rowCount(), 0, Qt::AlignTop);
        papers->addWidget(DBMemoSpecial, papers->rowCount() - 1, 1);
        papers->setRowStretch(papers->rowCount(), 1);

        QGridLayout *totals = group("Panel6", "Totals");
        ui::addFieldRow(totals, {"Item Dprc.", figure(form.Panel4, "DBEditItemDprc", "S_COSTDISC")});
        ui::addFieldRow(totals, {"Sub.Total", figure(form.Panel4, "DBEditSubTotal", "S_COSTTOTAL")});
        ui::addFieldRow(totals, {"Sub.Dprc.", figure(form.Panel4, "DBEditSubDprc", "S_COSTTTLDISC")});
        Percentage = shownSum(form.Panel4, "DBEditPercentage");
        Percentage->setFixedWidth(Percentage->fontMetrics().averageCharWidth() * 8);
        ui::addFieldRow(totals, {"%", Percentage});
        ui::addFieldRow(totals, {"Grd.Total", figure(form.Panel4, "DBEditGrdTotal", "S_COSTNETTTL")});
        totals->setRowStretch(totals->rowCount(), 1);

        // The tax figures in two columns of three: as high as the other
        // groups' half, so that the panel and the lines below it keep their
        // room in the main window's area.
        QGridLayout *gst = group("PanelGST", "VAT/GST");
        PanelGST = qobject_cast<QGroupBox *>(gst->parentWidget());
        std::vector<std::pair<QString, QWidget *>> figures;
        for (const auto &[group, caption] : {std::pair{"S", "Standard-Rated"}, std::pair{"Z", "Zero-Rated"},
                                             std::pair{"E", "Exempted"}, std::pair{"O", "Out-of-Scope"}})
            figures.push_back({caption, figure(form.Panel4, QStringLiteral("DBEditGst%1").arg(group),
                                               QStringLiteral("S_GST_AMT_%1_I").arg(group))});
        GstSubTotal = shownSum(form.Panel4, "DBEditGstSubTotal");
        figures.push_back({"Sub-Total", GstSubTotal});
        GstAmount = shownSum(form.Panel4, "DBEditGstAmt");
        figures.push_back({"VAT/GST Amt", GstAmount});
        for (int i = 0; i < int(figures.size()); ++i) {
            auto *label = new QLabel(figures[size_t(i)].first);
            label->setBuddy(figures[size_t(i)].second);
            gst->addWidget(label, i % 3, (i / 3) * 2);
            gst->addWidget(figures[size_t(i)].second, i % 3, (i / 3) * 2 + 1);
        }
        gst->setRowStretch(3, 1);
        header->addStretch(1);
    }

    // "Return By" (a user picked from the list, with the user's name) and
    // "User Posting" (the user who locked or posted the note, shown).
    void buildPeople()
    {
        TfrmMovement &form = m_form;
        db::Table &header = form.dmMovement().tblMLedger();
        const int ch = form.fontMetrics().averageCharWidth();
        m_returnBy = MakeReturnByBox(form.GroupBox3, form.dmMovement().app(), header, this);
        wwDBLookupCombo9 = m_returnBy.combo;
        ReturnByName = m_returnBy.name;
        ReturnByRow = m_returnBy.row;

        DBEditUserPost = form.DBEditUserPost;   // the header's, shown
        DBEditUserPost->setFixedWidth(ch * 10);
    }

    // The header's groups, to fit a 1366-pixel screen with every box the
    // installation shows: "Document" takes the status and the count, so the
    // shared "Status" group goes; "Details" holds the people, the remarks and
    // the cost boxes.
    void arrangePeople()
    {
        TfrmMovement &form = m_form;
        QGridLayout *doc = fieldGridOf(form.GroupBox1), *status = fieldGridOf(form.GroupBox5);
        if (doc && status) {
            moveFieldRows(status, doc);
            form.GroupBox5->hide();
            if (auto *box = qobject_cast<QVBoxLayout *>(form.GroupBox1->layout()))
                box->addStretch(1);   // the rows start at the top, as in the other groups
        }
        QGridLayout *details = fieldGridOf(form.GroupBox3);
        if (!details)
            return;
        QWidget *prepareBy = form.GroupBox3->findChild<QWidget *>("DBEdit5");
        QWidget *remarks = form.GroupBox3->findChild<QWidget *>("DBEdit6");
        QLabel *supplierCaption = form.PartyEdit ? captionOf(form.GroupBox3, form.PartyEdit) : nullptr;
        QLabel *prepareCaption = captionOf(form.GroupBox3, prepareBy);
        QLabel *remarksCaption = captionOf(form.GroupBox3, remarks);
        while (QLayoutItem *item = details->takeAt(0))
            delete item;   // the widgets stay; the rows are laid again below
        if (form.PartyEdit)
            form.PartyEdit->hide();   // the supplier picker takes its field
        // user codes and the status letters in boxes of their size
        if (prepareBy)
            prepareBy->setMaximumWidth(DBEditUserPost->width());
        if (QWidget *status = form.GroupBox1->findChild<QWidget *>("DBEdit7"))
            status->setMaximumWidth(form.fontMetrics().averageCharWidth() * 6);
        int row = 0;
        const auto add = [&](QLabel *caption, QWidget *control) {
            if (!caption || !control)
                return;
            caption->setBuddy(control);
            details->addWidget(caption, row, 0);
            details->addWidget(control, row++, 1);
        };
        add(supplierCaption, SupplierRow);
        add(ui::makeLabel(form.GroupBox3, "LabelReturnBy", "Return By"), ReturnByRow);
        add(prepareCaption, prepareBy);
        add(captionOf(form.GroupBox3, DBEditUserPost), DBEditUserPost);
        add(remarksCaption, remarks);
        details->addWidget(ui::sideBySide(form.GroupBox3, {cbLPCOST, Panel12}), row++, 0, 1, 2);
        if (auto *box = qobject_cast<QVBoxLayout *>(form.GroupBox3->layout()))
            box->addStretch(1);
    }

    void showUserName() { ShowReturnByName(m_returnBy, m_form.dmMovement().tblMLedger()); }

    // The input side's taxable sum and tax over the four groups, and the
    // sub-total depreciation as a percentage, from the header shown.
    void showHeaderSums()
    {
        if (!GstSubTotal)
            return;
        db::Table &h = m_form.dmMovement().tblMLedger();
        if (!h.active() || h.row() < 0) {
            for (QLineEdit *e : {GstSubTotal, GstAmount, Percentage})
                e->clear();
            return;
        }
        ShowTaxGroupSums(h, GstSubTotal, GstAmount, Percentage);
    }

    // What the installation shows of the pickers and boxes.
    void showSettings()
    {
        const bool currency = m_settings.showCurrency;
        for (QWidget *w : std::initializer_list<QWidget *>{LabelCurrency, CurrencyRow, LabelLocal, wwDBEditLocal,
                                                           LabelTotlCurr, wwDBEditTotlCurr})
            if (w)
                w->setVisible(currency);
        if (wwDBLookupComboTaxI) {
            wwDBLookupComboTaxI->setVisible(m_settings.showGstAll);
            LabelTaxI->setVisible(m_settings.showGstAll);
        }
        if (PanelGST)
            PanelGST->setVisible(m_settings.showGstAll);
        if (DBCheckBox1)
            DBCheckBox1->setChecked(m_settings.warehouseCosting);
        if (db::Field *rate = m_form.dmMovement().tblMLedger().findField("S_LOCAL"))
            rate->setDisplayFormat(QStringLiteral("#0.0000"));
    }

    void wwDBLookupCombo6CloseUp(const QString &code, bool closeUp)
    {
        if (ReturnSupplierChosen(m_form, code, closeUp))
            showSupplierName();
    }
    void wwDBLookupComboDlgCurrCloseUp(const QString &code) { ReturnCurrencyChosen(m_form, code); }
    void wwDBLookupComboTaxICloseUp(const QString &symbol) { ReturnLineTaxChosen(m_form, symbol); }

    void showSupplierName()
    {
        if (!SupplierName)
            return;
        db::Table &h = m_form.dmMovement().tblMLedger();
        const QString code = h.active() && h.row() >= 0 ? h["S_SUPPLIER"].asTrimmed() : QString();
        if (!m_suppliers->active())
            m_suppliers->open();
        SupplierName->setText(!code.isEmpty() && m_suppliers->locate("M_CODE", code)
                                  ? m_suppliers->fieldByName("M_DESC").asTrimmed()
                                  : QString());
        SupplierName->setCursorPosition(0);
    }

public:
    // The posting reads them from the kind's hooks; the window keeps them there.
    const ReturnSettings &settings()
    {
        const std::shared_ptr<SupplierReturnHooks> hooks = SupplierReturnHooksOf();
        return hooks ? hooks->returnSettings : m_settings;
    }

private:
    void readSettings()
    {
        ui::RunGuarded([&] {
            m_settings = ReturnSettings::FromProgram(m_form.dmMovement().sys(), m_form.StoreCode);
            if (const std::shared_ptr<SupplierReturnHooks> hooks = SupplierReturnHooksOf())
                hooks->returnSettings = m_settings;
            showSupplierName();
        });
    }
    ReturnSettings m_settings;
    TfrmMovement &m_form;
    QPushButton *BitBtn1 = nullptr;
    TLookupComboDg *wwDBLookupCombo6 = nullptr, *wwDBLookupComboDlgCurr = nullptr, *wwDBLookupComboTaxI = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QLineEdit *SupplierName = nullptr;
    QLabel *LabelTaxI = nullptr, *LabelCurrency = nullptr, *LabelLocal = nullptr, *LabelTotlCurr = nullptr;
    QWidget *CurrencyRow = nullptr, *Panel12 = nullptr;
    TDBEdit *wwDBEditLocal = nullptr, *wwDBEditTotlCurr = nullptr;
    TDBMemo *DBMemoSpecial = nullptr;
    QCheckBox *cbLPCOST = nullptr, *DBCheckBox1 = nullptr;
    QLineEdit *GstSubTotal = nullptr, *GstAmount = nullptr, *Percentage = nullptr;
    db::Table *m_suppliers = nullptr;
    ReturnByBox m_returnBy;
    TLookupComboDg *wwDBLookupCombo9 = nullptr;   // "Return By"
    QLineEdit *ReturnByName = nullptr;
    TDBEdit *DBEditUserPost = nullptr;
    QWidget *SupplierRow = nullptr, *ReturnByRow = nullptr;
    QGroupBox *PanelGST = nullptr;
    int m_designedHeaderHeight = 0;
    bool m_tallHeader = false;
};

SupplierReturnWindowParts *partsOf(TfrmMovement &form)
{
    return dynamic_cast<SupplierReturnWindowParts *>(form.findChild<QObject *>("SupplierReturnWindowParts"));
}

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
    extras.itemListClosed = [](TfrmMovement &form, const PickedListItem *picked) {
        if (SupplierReturnWindowParts *parts = partsOf(form))
            parts->itemPicked(picked);
    };
    RegisterMovementWindowExtras("N", std::move(extras));
}

} // namespace movements
