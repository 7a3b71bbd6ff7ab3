// The listings of the user window: the choice between them, the users with
// their stores, and the users group by group.
#include "frm_User.h"

#include "platform/ui/Layout.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Built once and shared by the dialog's constructor and GroupLayout, so both work from the same
// definition. It has the columns of a user, not of a group, because GroupLayout turns the default
// detail line into the user line.
const MasterListingDef &UserByGroupListing()
{
    static const MasterListingDef listing{"User By Group", "User By Group.rtm", "User Listing By Group",
                                          UserListingColumns()};
    return listing;
}

// An element of one line's height.
report::Element LineElement(report::ElementKind kind, const QString &name, double x, double width)
{
    report::Element e;
    e.kind = kind;
    e.name = name;
    e.x = x;
    e.width = width;
    e.height = 5;
    return e;
}

report::Element FieldElement(const QString &name, const QString &field, double x, double width)
{
    report::Element e = LineElement(report::ElementKind::Field, name, x, width);
    e.field = field;
    return e;
}

// The bands of a sub-report printed where the element stands.
report::Element SubReportElement(const QString &name, const QString &subReport, double x, double y, double width)
{
    report::Element e = LineElement(report::ElementKind::SubReport, name, x, width);
    e.subReport = subReport;
    e.y = y;
    return e;
}
} // namespace

// ---- the choice --------------------------------------------------------------------------

TdlgUserFilter::TdlgUserFilter(TfrmUser &window, QWidget *parent) : ui::ModalDialog(parent), m_window(window)
{
    setObjectName("dlgUserFilter");
    setWindowTitle("Filter");
    auto *layout = new QVBoxLayout(this);
    rbUser = ui::make<QRadioButton>(this, "rbUser");
    rbUser->setText("User Listing");
    rbUserGroup = ui::make<QRadioButton>(this, "rbUserGroup");
    rbUserGroup->setText("User Listing By Group");
    rbUser->setChecked(true);
    layout->addWidget(rbUser);
    layout->addWidget(rbUserGroup);
    OKBtn = ui::makeButton(this, "OKBtn", "OK");
    CancelBtn = ui::makeButton(this, "CancelBtn", "Cancel");
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgUserFilter::OKBtnClick()
{
    // Each listing lives only for its branch, so its destructor has undone its changes to the user
    // table before another can be chosen. This dialog stays open afterwards.
    if (rbUser->isChecked()) {
        TdlgUserDoc doc(m_window, this);
        doc.exec();
    } else {
        TdlgUserDocG doc(m_window, this);
        doc.exec();
    }
}

// Puts the window's user table back in code order when the choice is closed, whichever listings
// were printed.
void TdlgUserFilter::FormClose(bool &)
{
    RunGuarded([&] { m_window.tblUser().setIndexFieldNames("M_CODE"); });
}

// ---- users with their stores ---------------------------------------------------------------

TdlgUserDoc::TdlgUserDoc(TfrmUser &window, QWidget *parent)
    : TdlgMasterDoc(UserDef().listing, &window.tblUser(), parent), m_stores(window.data().AllUserStores()),
      m_scrollOff(window.tblUser(), db::ScrollHandlers)
{
    // The report walks the window's own user table, so m_scrollOff holds off its scroll handlers
    // for as long as the dialog lives.
    setObjectName("dlgUserDoc");
}

TdlgUserDoc::~TdlgUserDoc() = default;

// The plain user listing with a sub-report under each user's line. The sub-report takes the
// UserStore rows whose M_USERCODE equals the user's M_CODE: under user "AB" come the rows with
// M_USERCODE "AB".
report::Template TdlgUserDoc::StoreLayout()
{
    report::Template tpl = DefaultLayout(UserDef().listing);
    report::Band *detail = tpl.band(report::BandKind::Detail);
    // The sub-report starts at y 5 and is 5 high, so the band has to reach 10.
    detail->height = 10;
    // Indented by 10 and narrowed by the same 10, so it ends at the right page edge: on a width of
    // 200 it runs from 10 to 200.
    detail->elements.push_back(SubReportElement("ppSubStores", "Stores", 10, 5, tpl.pageWidth() - 10));

    report::SubReport stores;
    stores.name = "Stores";
    stores.dataset = "UserStore";
    stores.masterField = "M_CODE";
    stores.detailField = "M_USERCODE";
    report::Band line;
    line.kind = report::BandKind::Detail;
    line.height = 5;
    line.elements.push_back(FieldElement("ppDBStore", "M_STORE", 0, 25));
    line.elements.push_back(FieldElement("ppDBStoreDesc", "StoreDesc", 27, 75));
    stores.bands.push_back(line);
    tpl.subReports.push_back(stores);
    return tpl;
}

void TdlgUserDoc::PrepareReport(report::Report &report)
{
    TdlgMasterDoc::PrepareReport(report);
    // The name must be the one StoreLayout gives as the dataset of its sub-report, or the store
    // lines have no rows to print.
    report.addDetail("UserStore", m_stores.get());
}

// ---- users by group -------------------------------------------------------------------------

TdlgUserDocG::TdlgUserDocG(TfrmUser &window, QWidget *parent)
    : TdlgMasterDoc(UserByGroupListing(), &window.data().tblUserGroup(), parent), m_users(window.tblUser()),
      m_order(window.tblUser().indexFieldNames()), m_scrollOff(window.tblUser(), db::ScrollHandlers)
{
    setObjectName("dlgUserDocG");
    // the users group by group, and the window's grid stays where it is
    RunGuarded([&] { m_users.setIndexFieldNames("M_USERGROUP;M_CODE"); });
    m_usersOff = std::make_unique<db::DisableControls>(m_users);
}

// Takes back the constructor's steps in reverse: the controls are released first, then the order
// that m_order kept from before the change returns.
TdlgUserDocG::~TdlgUserDocG()
{
    m_usersOff.reset();
    RunGuarded([&] { m_users.setIndexFieldNames(m_order); });
}

// Turns the default layout inside out: the main rows are now the groups, and the detail line made
// for a user moves into a sub-report that picks the users whose M_USERGROUP equals the group's
// M_CODE.
report::Template TdlgUserDocG::GroupLayout()
{
    report::Template tpl = DefaultLayout(UserByGroupListing());
    auto detail = std::find_if(tpl.bands.begin(), tpl.bands.end(),
                               [](const report::Band &b) { return b.kind == report::BandKind::Detail; });

    // the user lines are printed by the sub-report of each group
    report::SubReport users;
    users.name = "Users";
    users.dataset = "Users";
    users.masterField = "M_CODE";
    users.detailField = "M_USERGROUP";
    // Copied before the band's elements are replaced below; after that the user columns would be
    // gone.
    users.bands.push_back(*detail);
    tpl.subReports.push_back(users);
    detail->elements = {SubReportElement("ppSubUsers", "Users", 0, 0, tpl.pageWidth())};

    // a break per group, headed by its code and description
    report::Band header;
    header.kind = report::BandKind::GroupHeader;
    header.groupField = "M_CODE";
    header.height = 7;
    // These fields come from the group table, so M_CODE is the group's code here, not a user's.
    // The description starts at 27, leaving a gap of 2 after the code's 25.
    for (report::Element e : {FieldElement("ppDBGroupCode", "M_CODE", 0, 25),
                              FieldElement("ppDBGroupDesc", "M_DESC", 27, 100)}) {
        e.y = 1;
        e.font.bold = true;
        header.elements.push_back(e);
    }
    // Inserting before the detail band puts the header above the users. It may also move the bands
    // in memory, so detail must not be used after this line.
    tpl.bands.insert(detail, header);
    return tpl;
}

void TdlgUserDocG::PrepareReport(report::Report &report)
{
    TdlgMasterDoc::PrepareReport(report);
    // Hands over the window's user table itself, which the constructor has sorted by group and
    // then by code.
    report.addDetail("Users", &m_users);
}
