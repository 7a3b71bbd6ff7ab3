#pragma once
// The columns of the movement windows' header list and line grid, and the
// settings the windows read when they are created or shown, as data; the
// windows lay themselves out from them.
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace ini { class IniFile; }

namespace movements {

struct GridColumn {
    QString field;
    int width;        // characters
    QString title;    // as stored, leading blanks included; empty: the field's name
};

// The header list and the line grid of a kind (letters A C E N O).
std::vector<GridColumn> HeaderListColumns(const QString &letter);
std::vector<GridColumn> LineGridColumns(const QString &letter);

enum class SettingTime { Creation, Showing };

struct WindowSetting {
    QString key;
    QString defaultValue;
    bool upper;           // the value read is upper-cased before its test
    QString kinds;        // letters of the kinds that read it
    SettingTime when;
};

// Every setting of Setup.ini [GENERAL] the windows read, with its default.
const std::vector<WindowSetting> &WindowSettings();

// The values a kind's window reads (key -> value, upper-cased where the
// setting says so; a missing key gives its default).
std::map<QString, QString> ReadWindowSettings(const QString &letter, const ini::IniFile &setup);

// The line-grid fields the settings hide (program settings ATTRIBUTE_SIZE
// and a GST switch included in `values` under their names).
QStringList HiddenLineFields(const QString &letter, const std::map<QString, QString> &values);

// The supplier list of UNCUT_SOH_SUPPLIER: the comma-separated fields,
// trimmed, up to the first empty one and at most 100, then "NORMAL_END".
QStringList UncutSohSuppliers(const QString &value);

// The line fields a kind's grid computes or looks up rather than reads
// from the line: the item's unit, ALU, other description and serial flag for
// every kind, and a kind's own figures (the adjustment's new balance, store
// balance and value).
struct CalculatedLineField {
    QString name;
    bool number;
};
std::vector<CalculatedLineField> LineCalculatedFields(const QString &letter);

// SHOW_ITEM_DISCOUNT_DEPRECIATE: true for a whole number other than 0.
bool ShowsItemDepreciation(const QString &value);

} // namespace movements
