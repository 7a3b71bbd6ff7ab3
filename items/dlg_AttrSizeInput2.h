#pragma once
// `TdlgAttrSizeInput2`, "Attribute & Size Input": when the code of an
// attribute-and-size parent is typed as a package component or as an item of
// a purchase-with-purchase offer, the code alone does not say which child is
// meant, so the user fills an attribute x size grid instead:
//  - "PKG": a quantity per child; every child above zero becomes a component;
//  - "PWPAMT": for a price level, each child's single-unit price; every cell
//    whose price is changed (shown with " >>") becomes an offer line.
// The dialog writes the rows itself on OK, replacing this item's earlier rows
// in one transaction.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class PwpRules;
class PackageRules;

inline const QString NoPriceLevelMessage = QStringLiteral("No Price Level !\r\nPlease define the price level.");
inline const QString NilCell = QStringLiteral("Nil");
inline const QString ChangedSuffix = QStringLiteral(" >>");

// The attributes (rows) and sizes (columns) of a parent's layout row, read by
// item code; empty lists when the item has none.
struct AttrSizeLayout {
    QStringList attributes, sizes;
};
AttrSizeLayout ReadAttrSizeLayout(db::Database app, const QString &itemCode);

// An item's three codes.
struct ItemKey {
    QString plucode, linkcode, plulinkid;
};

// A cell's number: separators removed, a trailing " >>" ignored.
double AttrSizeCellValue(const QString &cellText);

// One child written by the grid: the child's codes and the cell's number.
struct AttrSizeLine {
    QString linkcode, plulinkid;
    double value = 0;
};
// Replaces the package's components of `itemCode` by the lines (quantity =
// value), all or none.
void ReplacePackageComponents(db::Database app, const ItemKey &package, const QString &itemCode,
                              const std::vector<AttrSizeLine> &lines);

class TdlgAttrSizeInput2 : public ui::ModalDialog {
    Q_OBJECT
public:
    // mode "PKG" or "PWPAMT"; the layout of `itemCode` is read from the
    // application connection.
    TdlgAttrSizeInput2(db::Database app, const QString &mode, const QString &itemCode, QWidget *parent = nullptr);

    // Package mode: the package the components are written to, and the
    // package window's component rules that store them (without them the
    // rows are replaced directly).
    ItemKey package;
    PackageRules *packageRules = nullptr;
    // Offer mode: the offer written to.
    QString offerCode;
    // Called once the rows are written (the caller refreshes its lists).
    std::function<void()> written;
    // The activity log's user and caption for the offer lines written.
    QString user, logCaption;

    const QString Mode;
    const QString ItemCode;
    int InputGridCol = 1, InputGridRow = 1;

    QTableWidget *StringGrid1 = nullptr;
    QComboBox *wwDBLookupCombo1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr, *ProgressBar2 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *Button1 = nullptr;

    const AttrSizeLayout &layout() const { return m_layout; }
    // Cell text of attribute r, size c (both from 1).
    QString cell(int r, int c) const;
    void setCell(int r, int c, const QString &text);
    // What leaving the in-cell editor does with a typed value.
    void CellEdited(int r, int c, double value);

    void BitBtn3Click();                  // "&Reset All"
    void wwDBLookupCombo1CloseUp();       // price level chosen
    void Button1Click();                  // "Copy To &All"
    bool BitBtn1Click();                  // "&OK": true when written and closed

private:
    void ShowLayout();
    void fitColumns();
    bool writeOffer();
    bool writePackage();
    QString picture() const;
    QString format(double value) const;
    QString childCondition() const;
    bool locateChild(int r, int c, QString *linkcode, QString *plulinkid) const;
    void reportMissing(int r, int c) const;

    db::Database m_app;
    AttrSizeLayout m_layout;
    std::vector<std::vector<QString>> m_shadow;   // prices as loaded, [r][c]
};

// The hooks of the package and offer code checks: open the dialog for the
// code, non-modal, freeing itself when closed.
void ShowAttrSizeForPackage(db::Database app, const ItemKey &package, const QString &itemCode, QWidget *parent,
                            std::function<void()> written = {});
// The same for the package window: the rows are stored through its rules.
void ShowAttrSizeForPackage(PackageRules &rules, db::Database app, const ItemKey &package, const QString &itemCode,
                            QWidget *parent, std::function<void()> written = {});
void ShowAttrSizeForOffer(PwpRules &rules, const QString &itemCode, QWidget *parent);
