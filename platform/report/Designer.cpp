/*
 * Lets the user edit a report template on screen: bands and elements become graphics items on a
 * page measured in mm, beside a property panel. While the dialog is open the elements live in the
 * items; buildScene takes them out of m_tpl and currentTemplate gathers them again for save().
 * Items report moves and resizes to the dialog, which marks the template changed and refreshes the
 * panel through showProperties. Edits in the panel travel the other way through panelEdited, and
 * m_loadingPanel tells filling the panel from editing it. designTemplate loads or starts a
 * template and runs the dialog.
 */
#include "platform/report/Designer.h"

#include "platform/report/Barcode.h"
#include "platform/report/Engine.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace report {

namespace {

constexpr double CaptionHeight = 4.5;   // mm strip above each band naming it
constexpr double Grid = 0.25;           // mm; positions snap to it
// Also the distance from an edge within which edgeAt still takes hold of it.
constexpr double Handle = 1.6;          // mm; size of a resize handle

double snap(double v)
{
    // 2.1 is 8.4 steps, rounded to 8, and becomes 2.0; 2.125 lies half way and becomes 2.25, since
    // std::round takes halves away from zero.
    return std::round(v / Grid) * Grid;
}

QString bandTitle(BandKind k)
{
    // Without a default case a compiler can warn about a kind that was left out; the empty text
    // after the switch serves only a value outside the enum.
    switch (k) {
    case BandKind::Title: return QObject::tr("Title");
    case BandKind::PageHeader: return QObject::tr("Page Header");
    case BandKind::ColumnHeader: return QObject::tr("Column Header");
    case BandKind::GroupHeader: return QObject::tr("Group Header");
    case BandKind::Detail: return QObject::tr("Detail");
    case BandKind::GroupFooter: return QObject::tr("Group Footer");
    case BandKind::Summary: return QObject::tr("Summary");
    case BandKind::PageFooter: return QObject::tr("Page Footer");
    }
    return QString();
}

QString kindTitle(ElementKind k)
{
    switch (k) {
    case ElementKind::Label: return QObject::tr("Label");
    case ElementKind::Field: return QObject::tr("Field");
    case ElementKind::System: return QObject::tr("System Value");
    case ElementKind::Line: return QObject::tr("Line");
    case ElementKind::Rect: return QObject::tr("Box");
    case ElementKind::Image: return QObject::tr("Image");
    case ElementKind::Memo: return QObject::tr("Memo");
    case ElementKind::CheckBox: return QObject::tr("Check Box");
    case ElementKind::Barcode: return QObject::tr("Barcode");
    case ElementKind::SubReport: return QObject::tr("Sub-report");
    }
    return QString();
}

QString namePrefix(ElementKind k)
{
    // uniqueName puts a number behind the prefix, as in ppLabel1.
    switch (k) {
    case ElementKind::Label: return QStringLiteral("ppLabel");
    case ElementKind::Field: return QStringLiteral("ppDBText");
    case ElementKind::System: return QStringLiteral("ppSystemVariable");
    case ElementKind::Line: return QStringLiteral("ppLine");
    case ElementKind::Rect: return QStringLiteral("ppShape");
    case ElementKind::Image: return QStringLiteral("ppImage");
    case ElementKind::Memo: return QStringLiteral("ppMemo");
    case ElementKind::CheckBox: return QStringLiteral("ppCheckBox");
    case ElementKind::Barcode: return QStringLiteral("ppBarCode");
    case ElementKind::SubReport: return QStringLiteral("ppSubReport");
    }
    return QStringLiteral("ppElement");
}

} // namespace

// ---- items -------------------------------------------------------------------------

class BandItem : public QGraphicsRectItem {
public:
    BandItem(const Band &b, int sub, const QString &subName, double width)
        : band(b), subReport(sub), subName(subName)
    {
        // The elements become child items. Copies left here would be saved twice, because
        // currentTemplate appends the children to this band.
        band.elements.clear();
        setRect(0, 0, width, b.height);
        setPen(QPen(QColor(170, 170, 170), 0));
        setBrush(Qt::white);
        // An element may reach beyond its band's edge and has to stay visible there.
        setFlag(ItemClipsChildrenToShape, false);
    }
    Band band;             // kind, height, group and visibility; elements are the children
    // From 0 on, the index in m_tpl.subReports by which currentTemplate puts the band back where
    // it came from.
    int subReport;         // -1: a band of the report itself
    QString subName;

    QString caption() const
    {
        // A hidden group header on City in the sub-report Lines reads "Lines: Group Header [City]
        // (hidden)".
        QString t = bandTitle(band.kind);
        if (!band.groupField.isEmpty())
            t += QStringLiteral(" [%1]").arg(band.groupField);
        if (subReport >= 0)
            t = subName + QStringLiteral(": ") + t;
        if (!band.visible)
            t += QObject::tr(" (hidden)");
        return t;
    }
    void setHeight(double h)
    {
        // The scene must hear of the change before boundingRect() gives a new answer. The bands
        // below do not move by themselves, so a caller follows up with layoutBands. A negative
        // height becomes 0.
        prepareGeometryChange();
        band.height = std::max(0.0, h);
        setRect(0, 0, rect().width(), band.height);
    }
    // The caption strip lies above y = 0, so that the elements' coordinates count from the top of
    // the band proper.
    QRectF boundingRect() const override { return rect().adjusted(0, -CaptionHeight, 0, 0); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *w) override
    {
        const QRectF strip(0, -CaptionHeight, rect().width(), CaptionHeight);
        p->fillRect(strip, QColor(225, 230, 240));
        // A pen of width 0 stays one pixel wide at any zoom.
        p->setPen(QPen(QColor(120, 130, 150), 0));
        p->drawLine(strip.bottomLeft(), strip.bottomRight());
        Font f;
        f.size = 8;
        // The widget painted on supplies the resolution; painting can also come without a widget,
        // and then 96 dpi is assumed.
        p->setFont(paintFont(f, w ? w->logicalDpiY() : 96));
        p->setPen(QColor(60, 60, 90));
        p->drawText(strip.adjusted(1, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, caption());
        p->fillRect(rect(), Qt::white);
        p->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        p->drawRect(rect());
    }
};

// One element on the page, drawn by kind and handled with the mouse. A left press on the right or
// bottom edge of a selected item starts a resize, any other press a drag. Moves and resizes reach
// the dialog through itemChanged, the end of a drag through itemDropped.
class ElementItem : public QGraphicsItem {
public:
    ElementItem(Designer *d, const Element &e) : designer(d), el(e)
    {
        // Placed before it reports moves: putting it where it was is no change.
        setPos(e.x, e.y);
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemIsFocusable);
        setAcceptHoverEvents(true);
        setZValue(1);
    }
    // Not owned. The dialog outlives its items, since its destructor clears the scene.
    Designer *designer;
    Element el;            // x, y follow pos(); the rest is the element's settings

    Element element() const
    {
        // The place is read from pos(), in the band's coordinates, and rounded to 0.01 mm: 12.3456
        // becomes 12.35. Read an element through here rather than from el when its position
        // matters.
        Element e = el;
        e.x = std::round(pos().x() * 100) / 100;
        e.y = std::round(pos().y() * 100) / 100;
        return e;
    }
    void setSize(double w, double h)
    {
        // Must come before the size changes, or the scene keeps an outdated area for the item. The
        // dialog is not told from here; callers report the change themselves.
        prepareGeometryChange();
        el.width = std::max(0.0, w);
        el.height = std::max(0.0, h);
        update();
    }
    QRectF box() const
    {
        // Lines are drawn along an edge; give them some body to grab.
        return QRectF(0, 0, std::max(el.width, 1.0), std::max(el.height, 1.0));
    }
    // Widened by a handle's size, so that the handles and the grabbing zone outside the box belong
    // to the item and mouse events there reach it.
    QRectF boundingRect() const override { return box().adjusted(-Handle, -Handle, Handle, Handle); }

    // Bits that can be combined: the corner is Right | Bottom, which is 3.
    enum Edge { None = 0, Right = 1, Bottom = 2 };
    int edgeAt(const QPointF &pt) const
    {
        // Only a selected item can be resized; a press on an unselected one selects and drags it.
        if (!isSelected())
            return None;
        const QRectF b = box();
        int edge = None;
        // For a box of 30 x 5 the point (30.5, 4.8) is 0.5 from the right edge and 0.2 from the
        // bottom, both within 1.6, so it takes hold of both.
        if (std::abs(pt.x() - b.right()) <= Handle && pt.y() >= -Handle && pt.y() <= b.bottom() + Handle)
            edge |= Right;
        if (std::abs(pt.y() - b.bottom()) <= Handle && pt.x() >= -Handle && pt.x() <= b.right() + Handle)
            edge |= Bottom;
        return edge;
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *w) override
    {
        const double dpi = w ? w->logicalDpiY() : 96;
        const QRectF r(0, 0, el.width, el.height);
        const Qt::Alignment h = el.align == Align::Center ? Qt::AlignHCenter
                              : el.align == Align::Right  ? Qt::AlignRight
                                                          : Qt::AlignLeft;
        p->setFont(paintFont(el.font, dpi));
        QPen pen(Qt::black);
        pen.setWidthF(el.lineWidth);
        switch (el.kind) {
        case ElementKind::Label:
            p->setPen(el.visible ? Qt::black : Qt::gray);
            // A label without text shows its name, so that it can still be seen and found on the
            // page.
            p->drawText(r, int(h | Qt::AlignVCenter), el.text.isEmpty() ? el.name : el.text);
            break;
        case ElementKind::Field:
            p->setPen(QColor(0, 0, 160));
            p->drawText(r, int(h | Qt::AlignVCenter),
                        (el.aggregate == Aggregate::Sum ? QStringLiteral("SUM ") : el.aggregate == Aggregate::Count ? QStringLiteral("COUNT ") : QString()) +
                            QStringLiteral("[%1]").arg(el.field.isEmpty() ? QObject::tr("no field") : el.field));
            break;
        case ElementKind::System: {
            // Indexed by the number of the SystemValue, so the order here must be that of the
            // enum; the same holds for the list of system values in buildPanel.
            static const char *names[] = {"<Print Date>", "<Print Time>", "<Print Date Time>", "<Page>", "<Pages>", "<Page N of M>"};
            p->setPen(QColor(0, 110, 0));
            p->drawText(r, int(h | Qt::AlignVCenter), QString::fromLatin1(names[int(el.system)]));
            break;
        }
        case ElementKind::Memo:
            p->setPen(QColor(0, 0, 160));
            p->drawText(r, int(h | Qt::AlignTop) | Qt::TextWordWrap,
                        el.field.isEmpty() ? el.text : QStringLiteral("[%1]").arg(el.field));
            // The dashed frame shows how much room the memo has, even when its text is short or
            // empty.
            p->setPen(QPen(QColor(150, 150, 220), 0, Qt::DashLine));
            p->drawRect(r);
            break;
        case ElementKind::Line:
            p->setPen(pen);
            // A line runs along the left or top edge of its box, so the other dimension does not
            // show in the drawing.
            el.vertical ? p->drawLine(r.topLeft(), r.bottomLeft()) : p->drawLine(r.topLeft(), r.topRight());
            break;
        case ElementKind::Rect:
            p->setPen(pen);
            p->drawRect(r);
            break;
        case ElementKind::CheckBox: {
            p->setPen(pen);
            // The largest square that fits, at the left and centred in height: in a box of 4 x 10
            // it is 4 wide and starts 3 below the top.
            const double s = std::min(r.width(), r.height());
            const QRectF b(0, (r.height() - s) / 2, s, s);
            p->drawRect(b);
            p->drawLine(b.topLeft() + QPointF(s * .2, s * .2), b.bottomRight() - QPointF(s * .2, s * .2));
            p->drawLine(b.bottomLeft() + QPointF(s * .2, -s * .2), b.topRight() + QPointF(-s * .2, s * .2));
            break;
        }
        case ElementKind::Barcode: {
            // Indexed by the number of the BarcodeType. A sample stands in when the value comes
            // from a field, is empty or cannot be encoded, so that bars are shown and not an error
            // text. The EAN samples are bodies without check digit; 590123412345 has the sum 83
            // and is drawn with a 7 added.
            static const QString samples[] = {QStringLiteral("9638507"), QStringLiteral("590123412345"), QStringLiteral("CODE128")};
            const QString data = !el.field.isEmpty() || el.text.isEmpty() || !barcodeError(el.barcode, el.text).isEmpty()
                                     ? samples[int(el.barcode)]
                                     : el.text;
            paintBarcode(*p, r, el.barcode, data, el.barcodeText, dpi);
            break;
        }
        case ElementKind::Image: {
            const QImage img = el.file.isEmpty() ? QImage() : readImageFile(el.file);
            if (!img.isNull()) {
                // Scaled to fit with its proportions kept, from the top left corner: a picture of
                // 800 x 400 in a box of 30 x 20 is drawn 30 x 15.
                p->drawImage(QRectF(QPointF(0, 0), QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio)), img);
            } else {
                p->setPen(QPen(Qt::gray, 0, Qt::DashLine));
                p->drawRect(r);
                p->drawText(r, Qt::AlignCenter, el.field.isEmpty() ? QObject::tr("Image") : QStringLiteral("[%1]").arg(el.field));
            }
            break;
        }
        case ElementKind::SubReport:
            p->fillRect(r, QColor(245, 240, 225));
            p->setPen(QPen(QColor(160, 130, 60), 0));
            p->drawRect(r);
            p->drawText(r, Qt::AlignCenter, QObject::tr("Sub-report: %1").arg(el.subReport));
            break;
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            const QRectF b = box();
            p->drawRect(b);
            p->setPen(QPen(QColor(0, 120, 215), 0));
            p->setBrush(QColor(0, 120, 215));
            const double s = Handle;
            // The squares mark the corner and the middles of two edges, but edgeAt accepts a press
            // anywhere along those edges.
            for (QPointF c : {b.bottomRight(), QPointF(b.right(), b.center().y()), QPointF(b.center().x(), b.bottom())})
                p->drawRect(QRectF(c.x() - s / 2, c.y() - s / 2, s, s));
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // The value returned for ItemPositionChange is where Qt puts the item, so snapping here
        // acts on each step of the drag.
        if (change == ItemPositionChange && m_dragging) {
            // Dragged by the mouse: onto the grid. Set from code: exactly there.
            QPointF pt = value.toPointF();
            return QPointF(snap(pt.x()), snap(pt.y()));
        }
        // Moves made from code arrive here as well, so a setPos that changes the place is enough
        // to mark the template changed.
        if (change == ItemPositionHasChanged)
            designer->itemChanged(this);
        else if (change == ItemSelectedHasChanged)
            designer->itemSelected(this);
        return QGraphicsItem::itemChange(change, value);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        const int edge = edgeAt(e->pos());
        setCursor(edge == (Right | Bottom) ? Qt::SizeFDiagCursor
                  : edge == Right          ? Qt::SizeHorCursor
                  : edge == Bottom         ? Qt::SizeVerCursor
                                           : Qt::SizeAllCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // A resize keeps the press from the base class, which would otherwise begin to move the
        // item.
        m_resizing = e->button() == Qt::LeftButton ? edgeAt(e->pos()) : None;
        if (m_resizing) {
            m_start = e->pos();
            m_startSize = QSizeF(el.width, el.height);
            e->accept();
            return;
        }
        m_dragging = true;
        QGraphicsItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resizing) {
            // The item stays in place while it is resized, so the distance can be taken in its own
            // coordinates. Each step starts from the size at the press, which keeps rounding from
            // adding up: 30 wide and pulled by 4.1 gives 34.1, snapped to 34.0.
            const QPointF d = e->pos() - m_start;
            const QSizeF before(el.width, el.height);
            // The width stops at 0.5 mm, while the height may go down to 0, as a horizontal line
            // needs none.
            setSize(m_resizing & Right ? snap(std::max(0.5, m_startSize.width() + d.x())) : el.width,
                    m_resizing & Bottom ? snap(std::max(0.0, m_startSize.height() + d.y())) : el.height);
            // Many mouse moves stay within one grid step and leave the size as it was; these are
            // not reported.
            if (QSizeF(el.width, el.height) != before)
                designer->itemChanged(this);
            return;
        }
        QGraphicsItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        const bool wasResizing = m_resizing != None;
        m_resizing = None;
        // Cleared before itemDropped, which may set a position in another band; with the flag
        // still on, that position would be snapped and the element would shift on the page.
        m_dragging = false;
        if (wasResizing)
            return;   // each step of the resize has been reported
        QGraphicsItem::mouseReleaseEvent(e);
        designer->itemDropped(this);
    }

private:
    int m_resizing = None;
    bool m_dragging = false;
    QPointF m_start;
    QSizeF m_startSize;
};

// ---- the dialog ------------------------------------------------------------------

Designer::Designer(Template tpl, const QString &path, const QStringList &availableFields, QWidget *parent)
    : QDialog(parent), m_tpl(std::move(tpl)), m_path(path)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(tr("ReportBuilder - %1").arg(QFileInfo(path).fileName()));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto *top = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    // Makes one button of the top row. The object name identifies it independently of the
    // translated text.
    auto tool = [&](const QString &name, const QString &text, auto slot) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    tool(QStringLiteral("btnSave"), tr("Save"), [this] { save(); });
    tools->addSpacing(10);
    tools->addWidget(new QLabel(tr("Add:"), this));
    const std::pair<ElementKind, const char *> adds[] = {
        {ElementKind::Label, "btnAddLabel"}, {ElementKind::Field, "btnAddField"},
        {ElementKind::System, "btnAddSystem"}, {ElementKind::Memo, "btnAddMemo"},
        {ElementKind::Line, "btnAddLine"}, {ElementKind::Rect, "btnAddBox"},
        {ElementKind::CheckBox, "btnAddCheckBox"}, {ElementKind::Barcode, "btnAddBarcode"},
        {ElementKind::Image, "btnAddImage"}};
    // The kind is copied into the lambda, because the loop variable and the array are gone by the
    // time of a click. Sub-reports have no button here.
    for (auto &[kind, name] : adds)
        tool(QString::fromLatin1(name), kindTitle(kind), [this, k = kind] { addElement(k); });
    tools->addSpacing(10);
    tool(QStringLiteral("btnDelete"), tr("Delete"), [this] { deleteSelected(); });
    tools->addStretch(1);
    // reject() leads to done(), where unsaved changes are asked about.
    tool(QStringLiteral("btnClose"), tr("Close"), [this] { reject(); });
    top->addLayout(tools);

    auto *split = new QSplitter(this);
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, split);
    m_view->setObjectName(QStringLiteral("pgDesign"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setRenderHint(QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setBackgroundBrush(QColor(128, 128, 128));
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Makes eventFilter see the view's resizes, which then refit the page.
    m_view->installEventFilter(this);
    auto *panelScroll = new QScrollArea(split);
    panelScroll->setWidgetResizable(true);
    // Has no parent yet; panelScroll takes ownership in setWidget.
    auto *panel = new QWidget;
    auto *panelRows = new QVBoxLayout(panel);
    buildPanel(panelRows, availableFields);
    panelRows->addStretch(1);   // the rows keep their heights in a tall panel
    panelScroll->setWidget(panel);
    split->addWidget(m_view);
    split->addWidget(panelScroll);
    split->setStretchFactor(0, 1);
    top->addWidget(split, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    top->addWidget(m_status);

    // Comes after the panel and the status label, which the items' reports make use of.
    buildScene();
    fitPage();
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &Designer::selectionChanged);
    resize(1100, 800);
    showProperties();
}

Designer::~Designer()
{
    // The items go before the panel they report to.
    disconnect(m_scene, nullptr, this, nullptr);
    // Removing items can still call itemChanged and itemSelected directly, without the signal just
    // disconnected; the flag makes both return at once.
    m_closing = true;
    m_scene->clear();
}

void Designer::fitPage()
{
    // The page's width fits the view, up to 1.25 times its real size.
    const double real = logicalDpiX() / 25.4 * 1.25;
    // maximumViewportSize() takes no account of a visible scroll bar, and its width is always set
    // aside. The scale therefore does not jump when the bar comes or goes.
    const double room = m_view->maximumViewportSize().width() - m_view->verticalScrollBar()->sizeHint().width() - 8;
    const double width = m_scene->sceneRect().width();
    // At 96 dpi real is about 4.72 pixels per mm. With 800 pixels of room for 210 mm the scale is
    // 3.81; a very narrow view stops at a quarter of real, and also keeps the scale positive when
    // room is negative.
    const double scale = width > 0 ? std::clamp(room / width, real / 4, real) : real;
    m_view->setTransform(QTransform::fromScale(scale, scale));
}

bool Designer::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, since the view has to handle its own resize too.
    if (watched == m_view && event->type() == QEvent::Resize)
        fitPage();
    return QDialog::eventFilter(watched, event);
}

// Makes the property controls and connects them. The signals are connected last, so that filling
// the lists is not taken for an edit.
void Designer::buildPanel(QVBoxLayout *rows, const QStringList &fields)
{
    QWidget *panel = rows->parentWidget();
    auto *form = new QFormLayout;
    rows->addLayout(form);
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    m_kind = new QLabel(panel);
    form->addRow(tr("Kind"), named(m_kind, "lblKind"));
    m_name = new QLineEdit(panel);
    form->addRow(tr("Name"), named(m_name, "edtName"));
    m_text = new QPlainTextEdit(panel);
    m_text->setMaximumHeight(70);
    form->addRow(tr("Text"), named(m_text, "edtText"));
    m_field = new QComboBox(panel);
    m_field->setEditable(true);
    // An empty first entry allows the field to be cleared.
    m_field->addItem(QString());
    m_field->addItems(fields);
    form->addRow(tr("Field"), named(m_field, "cbField"));
    m_dataset = new QLineEdit(panel);
    form->addRow(tr("Dataset"), named(m_dataset, "edtDataset"));
    m_format = new QComboBox(panel);
    m_format->setEditable(true);
    m_format->addItems({QString(), "##0", "##0.00", "#,##0.00", "#,##0.000", "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "hh:nn:ss"});
    form->addRow(tr("Format"), named(m_format, "cbFormat"));
    m_align = new QComboBox(panel);
    // showProperties and panelEdited convert between list index and enum number, so the entries
    // must stand in the order of the Align enum. The same holds for the system values, barcodes
    // and calculations below.
    m_align->addItems({tr("Left"), tr("Centre"), tr("Right")});
    form->addRow(tr("Alignment"), named(m_align, "cbAlign"));
    m_fontFamily = new QComboBox(panel);
    m_fontFamily->setEditable(true);
    m_fontFamily->addItems(QStringList{"Arial", "Courier New", "Times New Roman"} + QFontDatabase::families());
    form->addRow(tr("Font"), named(m_fontFamily, "cbFont"));
    m_fontSize = new QDoubleSpinBox(panel);
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    form->addRow(tr("Size"), named(m_fontSize, "spnFontSize"));
    auto *styles = new QHBoxLayout;
    m_bold = new QCheckBox(tr("Bold"), panel);
    m_italic = new QCheckBox(tr("Italic"), panel);
    m_underline = new QCheckBox(tr("Underline"), panel);
    styles->addWidget(named(m_bold, "chkBold"));
    styles->addWidget(named(m_italic, "chkItalic"));
    styles->addWidget(named(m_underline, "chkUnderline"));
    form->addRow(QString(), styles);
    // A spin box for a length in mm, shown to 0.01 as in ElementItem::element.
    auto mm = [&](const char *name, double lo, double hi) {
        auto *s = new QDoubleSpinBox(panel);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setDecimals(2);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_x = mm("spnLeft", -50, 500);
    m_y = mm("spnTop", -50, 500);
    m_w = mm("spnWidth", 0, 500);
    m_h = mm("spnHeight", 0, 500);
    form->addRow(tr("Left"), m_x);
    form->addRow(tr("Top"), m_y);
    form->addRow(tr("Width"), m_w);
    form->addRow(tr("Height"), m_h);
    m_visible = new QCheckBox(tr("Visible"), panel);
    m_stretch = new QCheckBox(tr("Stretch with text"), panel);
    form->addRow(QString(), named(m_visible, "chkVisible"));
    form->addRow(QString(), named(m_stretch, "chkStretch"));
    m_system = new QComboBox(panel);
    m_system->addItems({tr("Print date"), tr("Print time"), tr("Print date and time"), tr("Page number"),
                        tr("Page count"), tr("Page N of M")});
    form->addRow(tr("System value"), named(m_system, "cbSystem"));
    m_barcode = new QComboBox(panel);
    m_barcode->addItems({"EAN-8", "EAN-13", "Code 128"});
    form->addRow(tr("Barcode"), named(m_barcode, "cbBarcode"));
    m_aggregate = new QComboBox(panel);
    m_aggregate->addItems({tr("Value"), tr("Sum"), tr("Count")});
    form->addRow(tr("Calculation"), named(m_aggregate, "cbAggregate"));
    m_file = new QLineEdit(panel);
    form->addRow(tr("Picture file"), named(m_file, "edtFile"));
    m_bandHeight = mm("spnBandHeight", 0, 300);
    form->addRow(tr("Band height"), m_bandHeight);

    // Line edits report when typing is finished, so that a half-typed name is not checked for
    // duplicates. The text box and the editable lists report each change.
    for (QLineEdit *e : {m_name, m_dataset, m_file})
        connect(e, &QLineEdit::editingFinished, this, &Designer::panelEdited);
    connect(m_text, &QPlainTextEdit::textChanged, this, &Designer::panelEdited);
    for (QComboBox *c : {m_field, m_format, m_fontFamily})
        connect(c, &QComboBox::currentTextChanged, this, &Designer::panelEdited);
    for (QComboBox *c : {m_align, m_system, m_barcode, m_aggregate})
        connect(c, &QComboBox::currentIndexChanged, this, &Designer::panelEdited);
    for (QDoubleSpinBox *s : {m_fontSize, m_x, m_y, m_w, m_h})
        connect(s, &QDoubleSpinBox::valueChanged, this, &Designer::panelEdited);
    for (QCheckBox *c : {m_bold, m_italic, m_underline, m_visible, m_stretch})
        connect(c, &QCheckBox::toggled, this, &Designer::panelEdited);
    // Acts on the band that holds the selected element, and so does not go through panelEdited,
    // which changes the element alone. The loading check keeps showProperties from resizing the
    // band while it fills in the value.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (m_loadingPanel)
            return;
        ElementItem *it = selectedItem();
        if (auto *b = it ? static_cast<BandItem *>(it->parentItem()) : nullptr) {
            b->setHeight(h);
            layoutBands();
            markModified();
        }
    });
}

// Makes an item for each band and a child item for each element. The report's own bands come first
// in m_bands, followed by those of the sub-reports; layoutBands stacks them in this order and
// currentTemplate saves them in it.
void Designer::buildScene()
{
    const double w = m_tpl.pageWidth();
    auto addBands = [&](const std::vector<Band> &bands, int sub, const QString &subName) {
        for (const Band &b : bands) {
            auto *bi = new BandItem(b, sub, subName, w);
            m_scene->addItem(bi);
            m_bands.push_back(bi);
            for (const Element &e : b.elements) {
                auto *ei = new ElementItem(this, e);
                ei->setParentItem(bi);
            }
        }
    };
    addBands(m_tpl.bands, -1, QString());
    for (size_t i = 0; i < m_tpl.subReports.size(); ++i)
        addBands(m_tpl.subReports[i].bands, int(i), m_tpl.subReports[i].name);
    // From here on the items hold the elements. m_tpl keeps the page, the sub-reports and the
    // other settings.
    for (auto &b : m_tpl.bands)
        b.elements.clear();
    for (auto &s : m_tpl.subReports)
        for (auto &b : s.bands)
            b.elements.clear();
    layoutBands();
}

// Places the bands below one another, each under its caption strip and with 1 mm between them.
// Needed after a band is added or changes height. Elements move along as children, so their own
// positions stay the same and no change is reported.
void Designer::layoutBands()
{
    double y = 0;
    for (BandItem *b : m_bands) {
        // Bands 10 and 5 mm high start at 4.5 and at 4.5 + 10 + 1 + 4.5 = 20.
        y += CaptionHeight;
        b->setPos(0, y);
        y += b->band.height + 1;
    }
    const double w = m_tpl.pageWidth();
    // The margins lie outside the bands: x = 0 is the inner edge of the left margin, so the scene
    // starts at a negative x and y.
    m_scene->setSceneRect(-m_tpl.page.marginLeft, -m_tpl.page.marginTop, w + m_tpl.page.marginLeft + m_tpl.page.marginRight,
                          y + m_tpl.page.marginTop + m_tpl.page.marginBottom);
}

Template Designer::currentTemplate() const
{
    // The bands' elements live in the scene's items; the rest comes from the
    // template as loaded.
    Template out = m_tpl;
    // Emptied and filled again from m_bands, whose order becomes the order in the template.
    // Sub-reports stay in place, as the bands refer to them by index.
    out.bands.clear();
    for (auto &s : out.subReports)
        s.bands.clear();
    for (BandItem *bi : m_bands) {
        Band b = bi->band;
        // childItems() follows the stacking order. The elements share one Z value, so they come
        // out in the order in which they joined the band.
        for (QGraphicsItem *child : bi->childItems())
            if (auto *ei = dynamic_cast<ElementItem *>(child))
                b.elements.push_back(ei->element());
        if (bi->subReport < 0)
            out.bands.push_back(std::move(b));
        else
            out.subReports[size_t(bi->subReport)].bands.push_back(std::move(b));
    }
    return out;
}

ElementItem *Designer::findItem(const QString &name) const
{
    // Names are compared without regard to case and across all bands, those of sub-reports
    // included, so a name is meant to be used once in the whole template.
    for (BandItem *b : m_bands)
        for (QGraphicsItem *child : b->childItems())
            if (auto *ei = dynamic_cast<ElementItem *>(child))
                if (ei->el.name.compare(name, Qt::CaseInsensitive) == 0)
                    return ei;
    return nullptr;
}

ElementItem *Designer::selectedItem() const
{
    // Null when nothing or more than one element is selected. The panel and the single-element
    // setters then have nothing to work on.
    const auto sel = m_scene->selectedItems();
    return sel.size() == 1 ? dynamic_cast<ElementItem *>(sel.first()) : nullptr;
}

BandItem *Designer::bandOf(BandKind kind) const
{
    // Looks at the report's own bands and returns the first of the kind; with several group
    // headers that is the topmost one.
    for (BandItem *b : m_bands)
        if (b->band.kind == kind && b->subReport < 0)
            return b;
    return nullptr;
}

bool Designer::selectElement(const QString &name)
{
    ElementItem *it = findItem(name);
    // The old selection goes even when the name is not found.
    m_scene->clearSelection();
    if (!it)
        return false;
    it->setSelected(true);
    m_view->ensureVisible(it);
    return true;
}

QString Designer::selectedName() const
{
    ElementItem *it = selectedItem();
    return it ? it->el.name : QString();
}

Element Designer::selectedElement() const
{
    ElementItem *it = selectedItem();
    return it ? it->element() : Element();
}

bool Designer::moveElement(const QString &name, double x, double y)
{
    ElementItem *it = findItem(name);
    if (!it)
        return false;
    // Taken exactly as given, while resizeElement snaps to the grid.
    it->setPos(x, y);
    markModified();
    if (it == selectedItem())
        showProperties();
    return true;
}

bool Designer::resizeElement(const QString &name, double width, double height)
{
    ElementItem *it = findItem(name);
    if (!it)
        return false;
    // setSize does not report to the dialog, so the change is marked and the panel refreshed here.
    it->setSize(snap(width), snap(height));
    markModified();
    if (it == selectedItem())
        showProperties();
    return true;
}

void Designer::setText(const QString &text)
{
    // Without exactly one selected element nothing happens; the setters below follow the same
    // rule.
    if (ElementItem *it = selectedItem()) {
        it->el.text = text;
        it->update();
        markModified();
        showProperties();
    }
}

void Designer::setField(const QString &field)
{
    if (ElementItem *it = selectedItem()) {
        it->el.field = field;
        it->update();
        markModified();
        showProperties();
    }
}

void Designer::setFormat(const QString &format)
{
    if (ElementItem *it = selectedItem()) {
        // No repaint is needed, since ElementItem::paint does not show the format.
        it->el.format = format;
        markModified();
        showProperties();
    }
}

void Designer::setAlign(Align align)
{
    if (ElementItem *it = selectedItem()) {
        it->el.align = align;
        it->update();
        markModified();
        showProperties();
    }
}

void Designer::setFont(const Font &font)
{
    if (ElementItem *it = selectedItem()) {
        it->el.font = font;
        it->update();
        markModified();
        showProperties();
    }
}

bool Designer::renameSelected(const QString &name)
{
    ElementItem *it = selectedItem();
    if (!it || name.trimmed().isEmpty())
        return false;
    // The element may find itself here, which allows a change of case alone, such as ppLabel1 to
    // PPLABEL1.
    ElementItem *other = findItem(name.trimmed());
    if (other && other != it)
        return false;
    it->el.name = name.trimmed();
    markModified();
    showProperties();
    return true;
}

QString Designer::uniqueName(ElementKind kind) const
{
    // Takes the lowest free number: with ppLabel1 and ppLabel3 present the result is ppLabel2.
    for (int n = 1;; ++n) {
        const QString name = namePrefix(kind) + QString::number(n);
        if (!findItem(name))
            return name;
    }
}

QString Designer::addElement(ElementKind kind)
{
    // The new element goes to the selected element's kind of band, otherwise to Detail, or to the
    // first band's kind when there is no Detail. If there are no bands at all, the overload below
    // makes a Detail band.
    BandKind band = BandKind::Detail;
    if (ElementItem *it = selectedItem())
        band = static_cast<BandItem *>(it->parentItem())->band.kind;
    else if (!bandOf(band) && !m_bands.empty())
        band = m_bands.front()->band.kind;
    return addElement(kind, band, 2, 0.5);
}

QString Designer::addElement(ElementKind kind, BandKind band, double x, double y)
{
    BandItem *target = nullptr;
    // The selected element's own band is preferred when its kind fits. It may belong to a
    // sub-report or be a second group band, neither of which bandOf would find.
    if (ElementItem *sel = selectedItem()) {
        auto *b = static_cast<BandItem *>(sel->parentItem());
        if (b->band.kind == band)
            target = b;
    }
    if (!target)
        target = bandOf(band);
    if (!target) {
        // A band the template lacks is added in its printing place.
        Band b;
        b.kind = band;
        b.height = 10;
        auto *bi = new BandItem(b, -1, QString(), m_tpl.pageWidth());
        m_scene->addItem(bi);
        // Goes before the first band with a higher kind number and before those of sub-reports.
        // This needs the BandKind numbers to follow the printing order.
        auto pos = std::find_if(m_bands.begin(), m_bands.end(), [&](BandItem *o) { return o->subReport >= 0 || int(o->band.kind) > int(band); });
        m_bands.insert(pos, bi);
        target = bi;
        layoutBands();
    }
    Element e;
    e.kind = kind;
    e.name = uniqueName(kind);
    e.x = snap(x);
    e.y = snap(y);
    switch (kind) {
    case ElementKind::Label: e.text = tr("Label"); break;
    case ElementKind::Field: e.width = 30; break;
    case ElementKind::System: e.width = 40; break;
    case ElementKind::Memo: e.width = 60, e.height = 10, e.stretch = true; break;
    case ElementKind::Line: e.width = 50, e.height = 1; break;
    case ElementKind::Rect: e.width = 40, e.height = 15; break;
    case ElementKind::CheckBox: e.width = 4, e.height = 4; break;
    case ElementKind::Barcode: e.width = 40, e.height = 18; break;
    case ElementKind::Image: e.width = 30, e.height = 20; break;
    case ElementKind::SubReport: e.width = m_tpl.pageWidth(); break;
    }
    // The band grows to hold the element with 1 mm to spare: a box 15 high at y = 0.5 in a band of
    // 5 makes it 16.5 high.
    if (target->band.height < e.y + e.height) {
        target->setHeight(e.y + e.height + 1);
        layoutBands();
    }
    auto *item = new ElementItem(this, e);
    // Comes before the selection: the parent brings the item into the scene, and selectedItem()
    // asks the scene.
    item->setParentItem(target);
    m_scene->clearSelection();
    item->setSelected(true);
    markModified();
    return e.name;
}

bool Designer::deleteSelected()
{
    // A list of its own, so deleting items, which takes them out of the scene's selection, does
    // not disturb the loop. Several elements can be deleted at once.
    const auto sel = m_scene->selectedItems();
    bool any = false;
    for (QGraphicsItem *g : sel)
        if (auto *ei = dynamic_cast<ElementItem *>(g)) {
            delete ei;
            any = true;
        }
    if (any) {
        markModified();
        showProperties();
    }
    return any;
}

bool Designer::setBandHeight(BandKind band, double height)
{
    BandItem *b = bandOf(band);
    if (!b)
        return false;
    // Elements keep their positions when the band shrinks, even if they then lie below its edge.
    b->setHeight(snap(height));
    layoutBands();
    markModified();
    return true;
}

bool Designer::save()
{
    try {
        // Writing may fail with a ReportError. The template then still counts as changed, so
        // closing the dialog asks again.
        saveTemplate(currentTemplate(), m_path);
    } catch (const ReportError &e) {
        ui::showError(e.message());
        return false;
    }
    m_modified = false;
    m_saved = true;
    m_status->setText(tr("Saved to %1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

void Designer::markModified()
{
    m_modified = true;
    m_status->setText(tr("Changed"));
}

// Called by an item for each step of a move or resize, so the panel follows the mouse when a
// single element is selected.
void Designer::itemChanged(ElementItem *item)
{
    if (m_closing)
        return;
    if (item->isSelected() && item == selectedItem())
        showProperties();
    markModified();
}

void Designer::itemDropped(ElementItem *item)
{
    // An element dropped on another band moves into it, keeping its place on the page.
    const QPointF centre = item->mapToScene(item->box().center());
    auto *from = static_cast<BandItem *>(item->parentItem());
    for (BandItem *b : m_bands) {
        // The caption strip counts as part of the band. These areas do not overlap, so at most one
        // band can contain the centre.
        const QRectF area = b->mapRectToScene(b->rect().adjusted(0, -CaptionHeight, 0, 0));
        if (b != from && area.contains(centre)) {
            // Positions are relative to the band, so the place is noted in scene coordinates
            // before the parent changes and converted to the new band's afterwards. The setPos
            // reports the change.
            const QPointF scenePos = item->scenePos();
            item->setParentItem(b);
            item->setPos(b->mapFromScene(scenePos));
            break;
        }
    }
}

void Designer::itemSelected(ElementItem *item)
{
    // Choosing an element changes nothing in the template.
    if (!m_closing && item == selectedItem())
        showProperties();
}

// Also covers a selection that becomes empty or grows beyond one element, which itemSelected
// passes over.
void Designer::selectionChanged()
{
    showProperties();
}

// Fills the panel from the selected element. Without a single selection it shows the defaults of a
// new Element and disables the controls.
void Designer::showProperties()
{
    ElementItem *it = selectedItem();
    // The setters below fire the same signals as the user's edits; with the flag set panelEdited
    // ignores them, so half-filled values do not reach the element.
    m_loadingPanel = true;
    const Element e = it ? it->element() : Element();
    const bool on = it != nullptr;
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_text, m_field, m_dataset, m_format, m_align, m_fontFamily,
                                                        m_fontSize, m_bold, m_italic, m_underline, m_x, m_y, m_w, m_h,
                                                        m_visible, m_stretch, m_system, m_barcode, m_aggregate, m_file,
                                                        m_bandHeight})
        w->setEnabled(on);
    m_kind->setText(on ? kindTitle(e.kind) : tr("(nothing selected)"));
    m_name->setText(e.name);
    // setPlainText puts the cursor at the start and clears the undo history even for the same
    // text, which would disturb someone typing.
    if (m_text->toPlainText() != e.text)
        m_text->setPlainText(e.text);
    m_field->setCurrentText(e.field);
    m_dataset->setText(e.dataset);
    m_format->setCurrentText(e.format);
    m_align->setCurrentIndex(int(e.align));
    m_fontFamily->setCurrentText(e.font.family);
    m_fontSize->setValue(e.font.size);
    m_bold->setChecked(e.font.bold);
    m_italic->setChecked(e.font.italic);
    m_underline->setChecked(e.font.underline);
    m_x->setValue(e.x);
    m_y->setValue(e.y);
    m_w->setValue(e.width);
    m_h->setValue(e.height);
    m_visible->setChecked(e.visible);
    m_stretch->setChecked(e.stretch);
    m_system->setCurrentIndex(int(e.system));
    m_barcode->setCurrentIndex(int(e.barcode));
    m_aggregate->setCurrentIndex(int(e.aggregate));
    m_file->setText(e.file);
    if (on)
        m_bandHeight->setValue(static_cast<BandItem *>(it->parentItem())->band.height);
    // Only what the kind uses is offered.
    const bool text = e.kind == ElementKind::Label || e.kind == ElementKind::Memo || e.kind == ElementKind::Barcode ||
                      e.kind == ElementKind::System || e.kind == ElementKind::CheckBox;
    // These lines narrow down the controls enabled above, so they must come after that loop.
    m_text->setEnabled(on && text);
    const bool dataBound = e.kind == ElementKind::Field || e.kind == ElementKind::Memo || e.kind == ElementKind::Image ||
                           e.kind == ElementKind::CheckBox || e.kind == ElementKind::Barcode;
    m_field->setEnabled(on && dataBound);
    m_dataset->setEnabled(on && dataBound);
    m_system->setEnabled(on && e.kind == ElementKind::System);
    m_barcode->setEnabled(on && e.kind == ElementKind::Barcode);
    m_aggregate->setEnabled(on && e.kind == ElementKind::Field);
    m_stretch->setEnabled(on && e.kind == ElementKind::Memo);
    m_file->setEnabled(on && e.kind == ElementKind::Image);
    m_loadingPanel = false;
}

// Takes over the whole panel into the selected element, whichever control was edited. This relies
// on showProperties having filled the controls from the same element.
void Designer::panelEdited()
{
    if (m_loadingPanel)
        return;
    ElementItem *it = selectedItem();
    if (!it)
        return;
    // A copy, compared at the end to tell a real change from an edit that left everything as it
    // was.
    const Element before = it->element();
    Element &e = it->el;
    const QString newName = m_name->text().trimmed();
    // An empty name leaves the old one in force. A name used by another element is refused and the
    // old one put back, while the other values are still taken over.
    if (newName != e.name && !newName.isEmpty()) {
        ElementItem *other = findItem(newName);
        if (other && other != it) {
            ui::showWarning(tr("An element named \"%1\" already exists.").arg(newName));
            m_loadingPanel = true;
            m_name->setText(e.name);
            m_loadingPanel = false;
        } else {
            e.name = newName;
        }
    }
    e.text = m_text->toPlainText();
    e.field = m_field->currentText().trimmed();
    e.dataset = m_dataset->text().trimmed();
    e.format = m_format->currentText();
    // The list index is the enum number, see buildPanel.
    e.align = Align(m_align->currentIndex());
    e.font.family = m_fontFamily->currentText();
    e.font.size = m_fontSize->value();
    e.font.bold = m_bold->isChecked();
    e.font.italic = m_italic->isChecked();
    e.font.underline = m_underline->isChecked();
    e.visible = m_visible->isChecked();
    e.stretch = m_stretch->isChecked();
    e.system = SystemValue(m_system->currentIndex());
    e.barcode = BarcodeType(m_barcode->currentIndex());
    e.aggregate = Aggregate(m_aggregate->currentIndex());
    e.file = m_file->text().trimmed();
    m_loadingPanel = true;   // moving the item would reload the panel mid-edit
    // Typed values are not snapped, as no drag is going on: a left of 12.3 stays 12.3.
    it->setPos(m_x->value(), m_y->value());
    it->setSize(m_w->value(), m_h->value());
    m_loadingPanel = false;
    it->update();
    // A field left without typing (editing finished) is no change.
    if (!(it->element() == before))
        markModified();
}

void Designer::keyPressEvent(QKeyEvent *event)
{
    ElementItem *it = selectedItem();
    // True while the focus is in a control outside the view, where Delete and the arrow keys
    // belong to the text being edited. With no focus at all the keys act on the elements.
    const bool editing = m_text->hasFocus() || (QApplication::focusWidget() && QApplication::focusWidget() != m_view &&
                                                 !m_view->isAncestorOf(QApplication::focusWidget()));
    if (!editing) {
        if (event->key() == Qt::Key_Delete) {
            deleteSelected();
            return;
        }
        if (it) {
            // With Shift the step is one grid unit, otherwise 1 mm.
            const double step = event->modifiers() & Qt::ShiftModifier ? 0.25 : 1;
            QPointF d;
            switch (event->key()) {
            case Qt::Key_Left: d = {-step, 0}; break;
            case Qt::Key_Right: d = {step, 0}; break;
            case Qt::Key_Up: d = {0, -step}; break;
            case Qt::Key_Down: d = {0, step}; break;
            default: break;
            }
            if (!d.isNull()) {
                // The result is snapped, so an element off the grid gets onto it: from 2.1 one
                // step to the right leads to 3.1 and then 3.0. setPos reports the change to the
                // dialog.
                it->setPos(snap(it->pos().x() + d.x()), snap(it->pos().y() + d.y()));
                return;
            }
        }
    }
    // Tested outside the editing check, so the shortcut also works from the panel.
    if (event->matches(QKeySequence::Save)) {
        save();
        return;
    }
    // Escape is handled there and ends in done(), like the Close button.
    QDialog::keyPressEvent(event);
}

// The ways of closing the dialog meet here, so this is where unsaved changes are asked about.
// Returning without calling QDialog::done keeps it open: on Cancel, and when the save fails, so
// that the changes are not lost. No closes it and drops them.
void Designer::done(int result)
{
    if (m_modified) {
        const int answer = ui::Dialogs::instance().message(tr("Save the changes to the report template?"),
                                                           ui::MsgType::Confirmation, ui::Yes | ui::No | ui::Cancel,
                                                           windowTitle());
        if (answer == ui::Cancel)
            return;
        if (answer == ui::Yes && !save())
            return;
    }
    QDialog::done(result);
}

// ---- entry point ------------------------------------------------------------------

bool designTemplate(const QString &path, QWidget *parent, const QStringList &availableFields)
{
    Template tpl;
    if (QFileInfo::exists(path)) {
        // Nothing is caught here, so an exception from loading reaches the caller before a dialog
        // appears.
        tpl = loadTemplate(path);
    } else {
        // For a path that does not exist a starting template with five empty bands is offered. No
        // file is written until the user saves.
        tpl.name = QFileInfo(path).completeBaseName();
        for (BandKind k : {BandKind::Title, BandKind::ColumnHeader, BandKind::Detail, BandKind::Summary, BandKind::PageFooter}) {
            Band b;
            b.kind = k;
            b.height = k == BandKind::Detail ? 5 : 10;
            tpl.bands.push_back(b);
        }
    }
    Designer d(tpl, path, availableFields, parent);
    d.setWindowState(d.windowState() | Qt::WindowMaximized);
    d.exec();
    // The dialog's own result is not used, since a template can be saved and the dialog then
    // closed with reject().
    return d.saved();
}

} // namespace report
