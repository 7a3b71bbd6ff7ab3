#pragma once
// The lookup component `TLookupDialog` and its search window `TfrmLookupDlg`.
//
// The window shows the lookup dataset in a grid and searches it as the user
// types: for a query by running it again with a WHERE condition and an
// ORDER BY on the search column (the database does the search, so a lookup
// over a large table never reads it whole), for a table by a locate the
// database answers. After a choice the component holds the chosen row's
// values, and a query is put back to its own SQL text, standing on the
// chosen row.
#include "platform/ui/ModalDialog.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class Dataset;
class Field;
class Query;
}
namespace ui {
class DatasetModel;
}

class TfrmLookupDlg;
using LookupWindowEvent = std::function<void(TfrmLookupDlg &)>;
using LookupCloseEvent = std::function<void(TfrmLookupDlg &, bool &canClose)>;

// ---- columns, filters and query texts ------------------------------------------------

// One grid column: field name, width in characters, title, and the optional
// fourth item ("F").
struct LookupColumn {
    QString field;
    int width = 0;
    QString title;
    QString extra;
};

// A line of `Selected` as the component keeps it: "#9" and tabs become
// commas, the line is split as a comma text (at commas and unquoted blanks),
// the items are trimmed and joined again by tabs.
QString NormaliseSelectedLine(const QString &line);
// A kept line split into its column.
LookupColumn ParseSelectedLine(const QString &line);
// One column per visible field: width min(40, display width + 2), title the
// display label with "_" as blanks in proper case.
QList<LookupColumn> DefaultLookupColumns(const db::Dataset &dataset);

// The WHERE condition of a search: match "E" exact, "B" begin, anything else
// partial, on the upper-cased search field. The typed text goes in as the
// bound parameter `LookupSearchParam`, upper-cased, so "%", "_", quotes and
// backslashes are searched for as the characters typed. The begin and exact
// forms are those the case-insensitive indexes of the item table serve.
inline const QString LookupSearchParam = QStringLiteral("LOOKUP_SEARCH");
struct LookupCondition {
    QString sql;     // the condition, naming :LOOKUP_SEARCH
    QString value;   // what the parameter takes
};
LookupCondition LookupFilter(const QString &field, const QString &text, const QString &match);
// The kept SQL with the filter merged into its WHERE clause (or a WHERE of
// its own) and ordered by the order field.
QString LookupQueryText(const QString &keptSql, const QString &filter, const QString &orderField);

// Pixel width of a column of `characters` in the grid's font.
int LookupColumnPixels(const QTableView *grid, int characters);
// Client size of the window for the grid's column widths in pixels and its
// indicator column: sum of each width plus one, plus 38; height 0.6 times the
// width; both limited to the screen less 16 pixels.
QSize LookupClientSize(const QList<int> &columnPixels, int indicatorPixels, const QSize &screen);

// ---- the properties both components publish -----------------------------------------

class TLookupProperties {
public:
    virtual ~TLookupProperties() = default;

    db::Dataset *LookupTable = nullptr;
    const QStringList &Selected() const { return m_selected; }
    void setSelected(const QStringList &lines);
    QString Caption = QStringLiteral("Trimming Search Record");
    QString UserButton1Caption;
    QString UserButton2Caption;
    bool PartialSearch = true;
    bool DefaultFocus = true;
    QString DefaultMatch = QStringLiteral("P");
    QString DefaultFieldSearch;
    QString RegistryID = QStringLiteral("LookupDialog");
    bool RegistryWrite = false;
    QString RegistryPath = QStringLiteral("Software\\Dravlin\\BackOffice");
    QString SetupIniID = QStringLiteral("LookupDialog");
    bool SetupIniWrite = false;
    QString SetupIniPath = QStringLiteral("Setup.Ini");
    LookupWindowEvent OnUserButton1Click;
    LookupWindowEvent OnUserButton2Click;
    LookupWindowEvent OnInitDialog;
    LookupCloseEvent OnCloseDialog;

    // After a choice: the chosen row's value of the field (name compared
    // upper-cased). Leaves value untouched and returns false when nothing was
    // chosen yet or the field is not among the stored ones.
    bool GetFieldValue(const QString &fieldName, QVariant &value) const;
    const QStringList &ChosenFieldNames() const { return m_fieldNames; }
    const QVariantList &ChosenValues() const { return m_values; }

protected:
    // Runs the search window over LookupTable (which must be set); true when
    // the user chose a row.
    bool RunSearch(QWidget *parent);

private:
    void storeChosenRow(const db::Dataset &dataset);
    void relocate(db::Dataset &dataset) const;

    QStringList m_selected;
    QStringList m_fieldNames;   // upper case, in field order
    QVariantList m_values;
};

// The non-visual lookup: Execute opens the search window.
class TLookupDialog : public QObject, public TLookupProperties {
    Q_OBJECT
public:
    explicit TLookupDialog(QObject *parent = nullptr);
    // True when the user chose a row. Without a lookup table: the error
    // "No lookup table specified !" and false.
    bool Execute(QWidget *parent = nullptr);
};

// ---- the search window -----------------------------------------------------------------

class TfrmLookupDlg : public ui::ModalDialog {
    Q_OBJECT
public:
    TfrmLookupDlg(TLookupProperties &owner, const QList<LookupColumn> &columns, QWidget *parent = nullptr);
    ~TfrmLookupDlg() override;

    db::Dataset &dataset() const { return *m_dataset; }
    const QList<LookupColumn> &columns() const { return m_columns; }
    // Working state.
    const QString &SearchField() const { return m_searchField; }
    const QString &FilterText() const { return m_filter; }
    const QString &FilterValue() const { return m_filterValue; }
    const QString &SavedSql() const { return m_savedSql; }
    const QString &MatchLetter() const { return m_match; }

    QLabel *lblSearch = nullptr;
    QLineEdit *edtSearchChr = nullptr;
    QCheckBox *cxCheckBoxFocus = nullptr;
    QTableView *grdLookup = nullptr;
    QComboBox *cboSearchBy = nullptr;
    QRadioButton *rbPartial = nullptr;
    QRadioButton *rbBegin = nullptr;
    QRadioButton *rbExact = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnUser1 = nullptr;
    QPushButton *btnUser2 = nullptr;

    // ---- handlers ----
    void cboSearchByChange();
    // Keys of the search box; true when the key was taken.
    bool edtSearchChrKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void btnOKClick();      // also Enter and double click in the grid
    void btnCancelClick();
    void rbMatchClick();    // any of the three match buttons
    void cxCheckBoxFocusClick();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void fitToColumns();
    void selectSearchColumn(int index, bool runQuery);
    void runQuery();
    void locateInTable();
    void saveSettings();
    QString columnTitle(const QString &field) const;

    TLookupProperties &m_owner;
    db::Dataset *m_dataset;
    db::Query *m_query;
    QList<LookupColumn> m_columns;
    ui::DatasetModel *m_model = nullptr;
    QString m_searchField;
    QString m_filter;
    QString m_filterValue;   // the search text bound to the filter's parameter
    QString m_savedSql;
    QString m_match;
    QString m_searchFieldUpper;
    bool m_focus = true;
    bool m_textChanged = true;
    bool m_shownOnce = false;
};
