// The masters built on the pattern with nothing but their definitions, and
// the store-region window's own frame.
#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"

#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The lambda fills the definition once, on the first call; later calls hand out the same object,
// so the reference stays valid until the program ends.
const MasterFileDef &StoreGroupDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Store Group", "StoreGroup", "MAS_STORETYPE", "POSSYS", "CoStoreTypeDB",
                        "CoStoreTypeStk", "STORET");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        // The empty braces are the listing's column list, which a master such as Payment fills
        // with columns of its own.
        d.listing = {"Store Group", "Store Type.rtm", "Store Group Listing", {}};
        return d;
    }();
    return def;
}

const MasterFileDef &StoreRegionDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Store Region", "Region", "MAS_REGION", "POSSYS", "CoRegionDB",
                        "CoRegionStk", "REGION");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        d.listing = {"Store Region", "Region.rtm", "Store Region Listing", {}};
        d.logCancel = true;
        return d;
    }();
    return def;
}

const MasterFileDef &TerminalClassDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Terminal Class", "TerminalClass", "MAS_WSCLASS", "POSAPP", "CoTerminalClassDB",
                        "CoTerminalClassStk", "TERMCL");
        // M_ODESC is not among the sort fields here, so a click on its grid title leaves the order
        // as it is.
        d.sortFields = {"M_CODE", "M_DESC"};
        d.listing = {"Terminal Class", "Terminal Class.rtm", "Terminal Class Listing", {}};
        return d;
    }();
    return def;
}

// ---- store regions -------------------------------------------------------------------------

TfrmStoreRegion::TfrmStoreRegion(QWidget *parent) : TfrmMasterFile(StoreRegionDef(), parent)
{
    // The cast is unchecked, so the base window must keep a QVBoxLayout as its outermost layout.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    PanelTitle = ui::makeLabel(this, "PanelTitle", "Store Region");
    QFont big = PanelTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    PanelTitle->setFont(big);
    PanelTitle->setAlignment(Qt::AlignCenter);
    // The title takes the index of PageControl1 and pushes it down one place. PageControl1 must
    // already be in the layout: indexOf would otherwise give -1, and the title would land at the
    // bottom.
    outer->insertWidget(outer->indexOf(PageControl1), PanelTitle);

    btnGridView = ui::makeButton(this, "btnGridView", "Grid View");
    btnFormView = ui::makeButton(this, "btnFormView", "Form View");
    auto *bottom = new QWidget(this);
    bottom->setObjectName("PanelBottom");
    bottom->setLayout(ui::buttonRow({btnGridView, btnFormView}, Qt::AlignLeft));
    outer->addWidget(bottom);
    connect(btnGridView, &QPushButton::clicked, this, [this] { btnGridViewClick(); });
    connect(btnFormView, &QPushButton::clicked, this, [this] { btnFormViewClick(); });

    // With the tab bar hidden, a click on a tab cannot get round the check in btnGridViewClick.
    PageControl1->tabBar()->hide();
    ui::EnterToTab::install(TabSheet2);
    showRecordTab();
}

void TfrmStoreRegion::btnGridViewClick()
{
    // While a record is being inserted or changed the button does nothing and shows no message;
    // the user saves or cancels first.
    if (tblMaster().inEditMode())
        return;
    PageControl1->setCurrentWidget(TabSheet1);
}

void TfrmStoreRegion::btnFormViewClick()
{
    showRecordTab();
}
