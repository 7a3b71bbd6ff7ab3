/*
 * Supplies the look of the main window: icons found by name, a painted logo, a start rectangle
 * fitted to the screen, and the backdrop behind the MDI child windows. An icon request goes
 * through one of two static tables to a shared lookup, which hands the theme names and a style
 * picture to `ui::themeIcon`. The logo is drawn with a painter in proportions of its width, so it
 * needs no image file. The backdrop keeps the picture and logo it is given and redraws them at
 * each paint, with a gradient standing in while no picture is set.
 */
#include "MainLook.h"

#include "platform/ui/Icons.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

struct Picture {
    QStringList names;               // theme names, the first the theme has wins
    QStyle::StandardPixmap fallback; // without the theme
};

using PictureTable = QHash<QString, Picture>;

// Pictures of the main window's tiles, one per group or command.
const PictureTable &Tiles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Keys match case-sensitively; a key entered twice would keep its later entry.
    static const PictureTable table = {
        {"PanelStore", {{"go-home", "user-home"}, QStyle::SP_DirHomeIcon}},
        {"PanelSecurity", {{"security-high", "changes-prevent"}, QStyle::SP_VistaShield}},
        {"PanelStaff", {{"system-users"}, QStyle::SP_DirIcon}},
        {"PanelPOS", {{"accessories-calculator"}, QStyle::SP_ComputerIcon}},
        {"PanelMaintenance", {{"package-x-generic", "emblem-package"}, QStyle::SP_DriveHDIcon}},
        {"PanelDistribution", {{"mail-send-receive", "network-transmit-receive"}, QStyle::SP_ArrowRight}},
        {"PanelInventory", {{"system-file-manager", "folder-documents"}, QStyle::SP_DirOpenIcon}},
        {"PanelStockReport", {{"x-office-spreadsheet"}, QStyle::SP_FileDialogDetailedView}},
        {"PanelSalesReport", {{"x-office-presentation"}, QStyle::SP_FileDialogInfoView}},
        {"PanelViewAll", {{"view-fullscreen", "view-restore"}, QStyle::SP_TitleBarMaxButton}},
    };
    return table;
}

// Pictures of the navigation items: what each window keeps or does.
const PictureTable &Items()
{
    using S = QStyle;
    // The group headings only help the reader: the hash keeps no order, and each item name must be
    // unique across all the groups.
    static const PictureTable table = {
        // Store Setup
        {"biStoreRegion", {{"mark-location", "network-workgroup"}, S::SP_DirLinkIcon}},
        {"biStoreGroup", {{"network-workgroup"}, S::SP_DirIcon}},
        {"biTerminalClass", {{"computer"}, S::SP_ComputerIcon}},
        {"biStore", {{"go-home", "user-home"}, S::SP_DirHomeIcon}},
        {"biStoreDetail", {{"document-properties"}, S::SP_FileDialogInfoView}},
        {"biStoreExpenses", {{"x-office-spreadsheet"}, S::SP_FileDialogDetailedView}},
        // Security Setup
        {"biUserGroup", {{"system-users"}, S::SP_DirIcon}},
        {"biGroupAccess", {{"changes-prevent", "security-high"}, S::SP_VistaShield}},
        {"biUser", {{"avatar-default", "user-info"}, S::SP_FileIcon}},
        // Staff Management
        {"biEmployeeClass", {{"x-office-address-book"}, S::SP_FileDialogListView}},
        {"biEmployeeGroup", {{"system-users"}, S::SP_DirIcon}},
        {"biEmployee", {{"user-info", "avatar-default"}, S::SP_FileIcon}},
        {"biHolidaySetup", {{"x-office-calendar"}, S::SP_FileDialogDetailedView}},
        {"biLeaveReason", {{"appointment-missed"}, S::SP_MessageBoxInformation}},
        {"biEmployeeReport", {{"x-office-document"}, S::SP_FileIcon}},
        // POS Setup
        {"biShiftwork", {{"appointment-soon"}, S::SP_BrowserReload}},
        {"biPayment", {{"accessories-calculator"}, S::SP_DialogApplyButton}},
        {"biPaymentVoucher", {{"emblem-documents"}, S::SP_FileIcon}},
        {"biDiscount", {{"emblem-new"}, S::SP_ArrowDown}},
        {"biPremium", {{"trophy-gold", "starred"}, S::SP_DialogYesButton}},
        {"biMoneyNote", {{"emblem-default"}, S::SP_DialogOkButton}},
        {"biForeignExchange", {{"preferences-desktop-locale"}, S::SP_BrowserReload}},
        {"biPromotion", {{"emblem-favorite"}, S::SP_DialogYesButton}},
        {"biVoucher", {{"emblem-mail", "mail-message-new"}, S::SP_FileIcon}},
        // Stock Maintenance
        {"biPriceLevel", {{"view-sort-descending"}, S::SP_ArrowDown}},
        {"biBrand", {{"starred"}, S::SP_DialogYesButton}},
        {"biCategory", {{"folder"}, S::SP_DirIcon}},
        {"biGroup", {{"folder-open"}, S::SP_DirOpenIcon}},
        {"biDepartment", {{"folder-documents"}, S::SP_DirIcon}},
        {"biAttributeSize", {{"preferences-desktop-theme", "preferences-desktop-appearance"}, S::SP_DesktopIcon}},
        {"biMeasurement", {{"zoom-fit-best"}, S::SP_TitleBarMaxButton}},
        {"biStock", {{"package-x-generic"}, S::SP_DriveHDIcon}},
        {"biProductStoreReOrder", {{"media-playlist-repeat", "view-refresh"}, S::SP_BrowserReload}},
        // Stock Distribution
        {"biCustomerGroup", {{"system-users"}, S::SP_DirIcon}},
        {"biCustomerClass", {{"x-office-address-book"}, S::SP_FileDialogListView}},
        {"biCustomer", {{"contact-new", "avatar-default"}, S::SP_FileIcon}},
        {"biQuotation", {{"x-office-document"}, S::SP_FileIcon}},
        {"biSalesOrder", {{"document-new"}, S::SP_FileIcon}},
        {"biDeliveryOrder", {{"mail-send", "document-send"}, S::SP_ArrowRight}},
        {"biCustomerPointAdjust", {{"semi-starred", "starred"}, S::SP_DialogYesButton}},
        // Stock Inventory
        {"biSupplier", {{"emblem-package", "package-x-generic"}, S::SP_DriveHDIcon}},
        {"biPurchaseOrder", {{"text-x-generic"}, S::SP_FileIcon}},
        {"biStockReceive", {{"folder-download", "go-down"}, S::SP_ArrowDown}},
        {"biStockReturn", {{"edit-undo"}, S::SP_ArrowBack}},
        {"biSupplierReturn", {{"document-revert"}, S::SP_ArrowBack}},
        {"biStockAdjust", {{"preferences-system"}, S::SP_FileDialogDetailedView}},
        {"biStockTransfer", {{"network-transmit", "go-next"}, S::SP_ArrowForward}},
        {"biInternalBillingNote", {{"printer", "document-print"}, S::SP_FileIcon}},
        {"biProduction", {{"applications-engineering", "system-run"}, S::SP_CommandLink}},
        {"biStockTakePreListing", {{"edit-find"}, S::SP_FileDialogContentsView}},
        {"biStockTakePreparation", {{"edit-select-all"}, S::SP_FileDialogListView}},
        {"biStockTake", {{"tools-check-spelling", "emblem-default"}, S::SP_DialogApplyButton}},
    };
    return table;
}

// `otherwise` serves only names absent from the table; a listed name uses its own `fallback`. So
// "PanelStaff" asks for "system-users" with SP_DirIcon behind it, while an unlisted tile passes an
// empty name list and SP_DesktopIcon.
QIcon pictureOf(const PictureTable &table, const QString &name, QStyle::StandardPixmap otherwise)
{
    const auto it = table.constFind(name);
    if (it == table.cend())
        return ui::themeIcon(QStringList{}, otherwise);
    return ui::themeIcon(it->names, it->fallback);
}

const QColor Navy(0x1c, 0x2a, 0x6b);
const QColor Blue(0x34, 0x51, 0xb2);
const QColor Gold(0xf0, 0xc0, 0x00);

// The mark: a shop's roof over three rising bars, on a rounded navy tile.
void paintMark(QPainter &p, const QRectF &r)
{
    // Every measure below is a fraction of the width alone, so `r` must be square or the drawing
    // will not fit its height.
    const qreal s = r.width();
    QLinearGradient tile(r.topLeft(), r.bottomRight());
    tile.setColorAt(0, Blue);
    tile.setColorAt(1, Navy);
    p.setPen(QPen(QColor(255, 255, 255, 90), s * 0.02));
    p.setBrush(tile);
    // The inset of 0.01 is half the pen width of 0.02, which keeps the outline inside `r`. With a
    // side of 200 the pen is 4 wide and the inset 2.
    p.drawRoundedRect(r.adjusted(s * 0.01, s * 0.01, -s * 0.01, -s * 0.01), s * 0.18, s * 0.18);

    // the roof
    QPainterPath roof;
    // With a side of 100 at the origin the roof runs from (16, 42) up to (50, 17) and down to (84,
    // 42).
    roof.moveTo(r.left() + s * 0.16, r.top() + s * 0.42);
    roof.lineTo(r.center().x(), r.top() + s * 0.17);
    roof.lineTo(r.right() - s * 0.16, r.top() + s * 0.42);
    p.setPen(QPen(Gold, s * 0.075, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tile's gradient brush is still set here, and drawPath would fill the open roof with it
    // as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(roof);

    // three bars, rising to the right, on one floor line
    const qreal floor = r.top() + s * 0.80;
    const qreal barWidth = s * 0.12;
    const qreal heights[] = {0.16, 0.25, 0.34};
    // Without this the bars would get the roof's thick gold outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        // With a side of 100 the bars start at 27, 44 and 61, each 12 wide, so the row spans 27 to
        // 73 and is centred. Their tops lie at 64, 55 and 46 over the floor at 80.
        const qreal x = r.left() + s * (0.27 + 0.17 * i);
        p.drawRoundedRect(QRectF(x, floor - s * heights[i], barWidth, s * heights[i]), s * 0.02, s * 0.02);
    }
    p.setPen(QPen(Gold, s * 0.035, Qt::SolidLine, Qt::RoundCap));
    // The line is drawn 0.035 below the floor and is 0.035 thick, which leaves a gap of half its
    // thickness under the bars.
    p.drawLine(QPointF(r.left() + s * 0.22, floor + s * 0.035), QPointF(r.right() - s * 0.22, floor + s * 0.035));
}

} // namespace

QIcon TileIcon(const QString &tile)
{
    return pictureOf(Tiles(), tile, QStyle::SP_DesktopIcon);
}

QIcon NavItemIcon(const QString &item)
{
    return pictureOf(Items(), item, QStyle::SP_FileIcon);
}

QPixmap ProgramLogo(int width, const QString &title, bool markOnly)
{
    // Alone, the mark fills the full width and the title is ignored; with a title it takes two
    // fifths, so a width of 300 gives a mark of 120.
    const int markSide = markOnly ? width : width * 2 / 5;
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    // Widths under 96 would give less than 8 pixels, so the size stops there; a width of 60 would
    // otherwise yield 5.
    font.setPixelSize(qMax(8, width / 12));
    const QFontMetrics metrics(font);
    // One and a half line heights: a quarter above the title, the line itself, and a quarter
    // below, which takes the shadow's offset.
    const int textHeight = markOnly ? 0 : metrics.height() * 3 / 2;
    QPixmap logo(width, markSide + textHeight);
    // A new pixmap's contents are undefined until filled.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 2.0 keeps the half pixel when the spare width is odd.
    paintMark(p, QRectF((width - markSide) / 2.0, 0, markSide, markSide));
    if (!markOnly) {
        p.setFont(font);
        const QRect text(0, markSide + metrics.height() / 4, width, metrics.height());
        p.setPen(QColor(0, 0, 0, 140));
        // The shadow goes first so that the white title covers it.
        p.drawText(text.translated(2, 2), Qt::AlignHCenter | Qt::AlignVCenter, title);
        p.setPen(Qt::white);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, title);
    }
    return logo;
}

// The result includes the window frame, around a design area of 1022 by 720. Width and height are
// limited separately to the available space. With margins of 1, 30, 1 and 1 the size is 1024 by
// 751, placed at (448, 144) on a free area of 1920 by 1040.
QRect MainWindowFrame(const QRect &available, const QMargins &frame)
{
    const QSize design(1022 + frame.left() + frame.right(), 720 + frame.top() + frame.bottom());
    const QSize size = design.boundedTo(available.size());
    QRect placed(QPoint(), size);
    placed.moveCenter(available.center());
    return placed;
}

// ---- TBackgroundPanel ---------------------------------------------------------------------

TBackgroundPanel::TBackgroundPanel(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("Panel0"));
    // QMdiArea keeps its scroll bars off by default; with these policies a child window moved
    // beyond the edge can still be scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// A fixed hint, independent of the open child windows, so their sizes do not stop a layout from
// shrinking the area.
QSize TBackgroundPanel::minimumSizeHint() const
{
    return {200, 150};
}

void TBackgroundPanel::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // The viewport is what gets painted, so it is the widget to refresh. A null picture brings the
    // gradient back.
    viewport()->update();
}

void TBackgroundPanel::setLogo(const QPixmap &logo)
{
    // A null logo removes it from the backdrop.
    m_logo = logo;
    viewport()->update();
}

// As a scroll area, this receives the viewport's paint events and must paint on the viewport. The
// base handler is not called, so QMdiArea's own background brush is not drawn.
void TBackgroundPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    if (!m_picture.isNull()) {
        // The picture is stretched to the whole area without keeping its proportions.
        p.drawPixmap(area, m_picture);
    } else {
        // The gradient spans the whole area though only the exposed part is filled, so a partial
        // repaint matches the colours around it.
        QLinearGradient sky(area.topLeft(), area.bottomLeft());
        sky.setColorAt(0, QColor(0x24, 0x32, 0x5c));
        sky.setColorAt(1, QColor(0x0c, 0x12, 0x2c));
        p.fillRect(event->rect(), sky);
    }
    if (!m_logo.isNull()) {
        // The logo keeps its own size; one larger than the area is cut at the edges.
        QRect place(QPoint(), m_logo.size());
        place.moveCenter(area.center());
        p.drawPixmap(place.topLeft(), m_logo);
    }
}
