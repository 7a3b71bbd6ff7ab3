#pragma once
// A field of a dataset: one column of the current record, with its
// definition (name, type, size, required, formats) and its handlers.
//
// A field reads and writes the dataset's current record buffer; it holds no
// value of its own. Data fields come from the table or the query; calculated
// fields are filled per row by the dataset's onCalcFields handler; lookup
// fields take their value from another dataset by key.
#include "platform/numbers/Numbers.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace db {

class Dataset;

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(Dataset &dataset, const QString &name, QMetaType::Type type, FieldKind kind);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    Dataset &dataset() const { return *m_dataset; }
    const QString &name() const { return m_name; }
    int index() const { return m_index; }
    FieldKind kind() const { return m_kind; }
    bool isData() const { return m_kind == FieldKind::Data; }

    QMetaType::Type type() const { return m_type; }
    bool isString() const { return m_type == QMetaType::QString; }
    bool isNumeric() const;
    bool isDateTime() const;
    // CHAR(n): the engine pads the value with blanks up to the size.
    bool fixedChar() const { return m_fixedChar; }
    int size() const { return m_size; }            // characters for text, 0 otherwise
    // A width of the program's own (a code length the installation sets) in
    // place of the column's; kept when the dataset opens or opens again.
    void setSize(int size)
    {
        m_size = size;
        m_sizeFixed = true;
    }
    int precision() const { return m_precision; }  // decimals of a NUMERIC
    // What a number typed into the field may be: the decimals set here, else
    // those of its edit picture, else of its display picture, else its
    // column's scale (none for a whole-number column); the range set here,
    // else what its column holds. Typed text (setText) is refused beyond it.
    numbers::Allowed allowedNumber() const;
    void setDecimals(int decimals) { m_decimals = decimals; }
    void setNumberRange(double minimum, double maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Read-only: set here, or a column only the program changes (the
    // dataset's programColumns, which no setReadOnly(false) undoes), or a
    // dataset that only shows its rows.
    bool readOnly() const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Formats written as the forms write them: "##0.000", "#,##0.00", "dd/mm/yyyy".
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    // Caption shown in grids; the name unless set.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // ---- value of the current record ----
    bool isNull() const;
    QVariant asVariant() const;
    QVariant value() const { return asVariant(); }
    QString asString() const;     // as stored (CHAR values keep their blanks)
    QString asTrimmed() const;    // trailing blanks removed
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    // The value the record had when it was read (before this edit).
    QVariant oldValue() const;

    // Sets the value in the record buffer; the dataset must be in Edit or
    // Insert. The value is converted to the field's type (DatasetError when it
    // cannot be); an empty text is stored as null, as the engine layer this
    // program was written against did. Fires onValidate then onChange.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

    // Text for a grid or label: onGetText, else the value in the display format.
    QString displayText() const;
    // Text for an editor: onGetText(displayText=false), else the edit format.
    QString editText() const;
    // Sets the value from a text typed by the user: onSetText, else parsed by type
    // (dates day/month/year; numbers through the one conversion, refused with
    // numbers::Refused beyond allowedNumber()).
    void setText(const QString &text);

    // ---- handlers ----
    std::function<void(Field &)> onValidate;   // throw to refuse the value
    std::function<void(Field &)> onChange;
    std::function<QString(const Field &, bool displayText)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;

    // ---- lookup definition ----
    // The value is resultField of the row of lookupDataset whose lookupKeyFields
    // equal this dataset's keyFields ("A;B" for several).
    void setLookup(Dataset *lookupDataset, const QString &keyFields, const QString &lookupKeyFields,
                   const QString &resultField);
    Dataset *lookupDataset() const { return m_lookupDataset; }
    const QString &keyFields() const { return m_keyFields; }
    const QString &lookupKeyFields() const { return m_lookupKeyFields; }
    const QString &lookupResultField() const { return m_lookupResultField; }

    // Converts a value to this field's type; throws DatasetError when it cannot
    // (a number that is not finite, or beyond what the column holds, cannot).
    QVariant convert(const QVariant &value) const;
    // Formats a value of this field's type as displayText does (no handler).
    QString format(const QVariant &value, bool forDisplay = true) const;

private:
    // What the column's type holds (whole-number columns their integer's range).
    numbers::Allowed columnRange() const;
    friend class Dataset;
    friend class Table;
    friend class Query;
    Dataset *m_dataset;
    QString m_name;
    QMetaType::Type m_type;
    FieldKind m_kind;
    int m_index = -1;
    int m_size = 0;
    bool m_sizeFixed = false;
    int m_precision = 0;
    double m_columnLargest = 0;   // what the column holds, from its type (0: no bound of its own)
    int m_decimals = -2;   // unset
    double m_minimum = 0, m_maximum = -1;   // unset while minimum > maximum
    bool m_fixedChar = false;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_programOwned = false;   // one of the dataset's programColumns
    bool m_visible = true;
    bool m_autoCreated = false;    // made by open() from the metadata, not defined by code
    QString m_displayFormat;
    QString m_editFormat;
    QString m_displayLabel;
    Dataset *m_lookupDataset = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

// ---- formatting helpers shared by fields, grids and reports ----

// Formats a number by a picture such as "##0.000", "#,##0.00", "0;(0);-"
// (sections positive;negative;zero, quoted literals kept).
QString formatFloat(const QString &format, double value);
// Formats a date/time by a picture written with d, m, y, h, n (minutes), s, z
// and "am/pm": "dd/mm/yyyy", "dd/mm/yy hh:nn".
QString formatDateTime(const QString &format, const QDateTime &value);
// Parses day/month/year text ("31/12/2024", "31/12/24", "31-12-2024"); invalid when it cannot.
QDate parseDate(const QString &text);
// Parses a day/month/year date with an optional time.
QDateTime parseDateTime(const QString &text);

} // namespace db
