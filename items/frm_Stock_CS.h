#pragma once
// `TfrmStock_CS`, "Stock - Attribute & Size": the matrix of one attribute-
// and-size parent. "Setup" picks the master the lists come from (or shows the
// item's own lists once created), "Matrix" shows one field of every child in
// an attribute x size grid and edits it in the cell, "Linear" lists the
// children with all their fields; below, the price rows of the selected child.
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableView;
class QWidget;
class TDBNavigator;
class TdmStock;
class ColourSizeMatrix;

// One choice of what the matrix shows.
struct MatrixChoice {
    enum Kind { Names, Coordinate, Cost, Text, Qty, Rate, Whole, YesNo };
    QString caption;
    QString field;       // of the child; empty for the first two
    Kind kind;
    QString disabledBy;  // Setup.ini [GENERAL] switch that refuses the choice
    QString message;     // shown when it does
};
// The 19 choices, in the order they are offered.
const std::vector<MatrixChoice> &MatrixChoices();
// A child's value as the matrix cell shows it for the choice.
QString MatrixCellText(const MatrixChoice &choice, const QVariant &value);

// A cell painted in given colours unless highlighted; `oddRows` paints odd
// rows in the second background (the master lists' striping).
class ColourCellDelegate : public QStyledItemDelegate {
public:
    ColourCellDelegate(QColor text, QColor background, QObject *parent, QColor oddBackground = QColor());

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QColor m_text, m_background, m_odd;
};

// The matrix: attributes down, sizes across, one text per child ("Nil" where
// the child does not exist). Edits go to `write`, which saves the child.
class CSMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLayout(const QStringList &attributes, const QStringList &sizes);
    void setTexts(std::vector<QString> texts);   // attribute-major is not used: [ (c-1)*rows + (r-1) ]
    QString text(int r, int c) const;            // attribute r, size c, both from 1
    void setText(int r, int c, const QString &text);
    void setEditable(bool editable);
    void setChoice(int choice) { m_choice = choice; }
    int choice() const { return m_choice; }
    const QStringList &attributes() const { return m_attributes; }
    const QStringList &sizes() const { return m_sizes; }

    std::function<bool(int r, int c, const QVariant &value)> write;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QStringList m_attributes, m_sizes;
    std::vector<QString> m_texts;
    bool m_editable = false;
    int m_choice = 0;
};

class TfrmStock_CS : public ui::ModalDialog {
    Q_OBJECT
public:
    // The window of the data module's current item (a parent).
    explicit TfrmStock_CS(TdmStock &dm, QWidget *parent = nullptr);
    ~TfrmStock_CS() override;

    // The matrix operations of the parent (create, add a line, write a child).
    ColourSizeMatrix &operations() { return *m_matrix; }

    // ---- state ----
    int LastMatrixCol = 1, LastMatrixRow = 1, LastMatrixChoice = 0;
    QString ParentCode, ParentLink, ParentCS;   // the snapshot of the parent

    db::Table *tblStock3 = nullptr;        // the children (the data module's)
    db::Table *tblStockPrice3 = nullptr;   // the current child's price rows (the data module's)
    db::Query *tblColorSize = nullptr;     // the masters
    db::Query *tblStockCS = nullptr;       // the item's layout row

    // ---- controls ----
    QTabWidget *TabControl1 = nullptr;
    QWidget *Panel12 = nullptr, *Panel18 = nullptr;
    QTableView *wwDBGrid4 = nullptr, *wwDBGrid5 = nullptr, *wwDBGrid1 = nullptr, *dbgStockPrice3 = nullptr;
    QPlainTextEdit *mmRow = nullptr, *mmColumn = nullptr, *mmRowLayout = nullptr, *mmColLayout = nullptr;
    QPushButton *BitBtn17 = nullptr, *BitBtn1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *choices = nullptr;
    QTableView *StringGrid1 = nullptr;
    CSMatrixModel *matrix = nullptr;
    QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    TDBNavigator *wwDBNavigator10 = nullptr, *wwDBNavigator12 = nullptr;
    QLineEdit *edtLockStock = nullptr, *edtLockPrice = nullptr;
    QWidget *pnlPrice = nullptr;

    // ---- handlers ----
    void ReadParentFields();
    void ShowItemLayout();
    void BitBtn26Click();                  // fill the matrix for the current choice
    void StringGrid1SelectCell(int c, int r);
    void TrackBar1Change();
    void DefaultMatrixSize1Click();
    void pmiAddRowClick(bool attribute);
    void LockColumn(QTableView *grid, QLineEdit *count, int step);
    int lockedColumns(QTableView *grid) const;
    // Writes an edited value of the current choice to the child of (c, r);
    // false when nothing was written.
    bool WriteCell(int r, int c, const QVariant &value);

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSetup(QWidget *page);
    void buildMatrix(QWidget *page);
    void buildLinear(QWidget *page);
    void buildPrices(QWidget *host);
    void showFaces();
    void BitBtn17Click();
    void log(const QString &action);
    bool switchOn(const QString &key) const;

    TdmStock &m_dm;
    std::unique_ptr<ColourSizeMatrix> m_matrix;
    // Rights refused on the module's children datasets while this window is open.
    std::shared_ptr<bool> m_refuseChildren, m_refusePrices;
    QHash<QString, bool> m_display;
    bool m_canChange = false;
    bool m_filling = false;
};

// `TdlgCSModify`, "Attribute & Size Modification": the name of the attribute
// or size to append (at most 10 characters).
class TdlgCSModify : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgCSModify(const QString &status, QWidget *parent = nullptr);
    QLineEdit *Edit1 = nullptr;
    QString text() const;
};

// Opens the window for the data module's current item (one at a time).
void ShowStockColourSize(TdmStock &dm, QWidget *parent);

class TfrmStock;
class QPushButton;
// The item form's "Attr && Size" and "P with P" buttons open these windows.
void WireColourSizeTools(TfrmStock &form, QPushButton *attrSize, QPushButton *pwp);
