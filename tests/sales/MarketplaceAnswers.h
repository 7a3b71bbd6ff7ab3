#pragma once
// Answer files of the marketplace service for the import tests and the
// benchmark: "|" lines of a given width, the listed columns in double quotes
// (as the service sends texts), a header line first.
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QString AnswerLine(const QMap<int, QString> &values, int columns, const QList<int> &quoted)
{
    QStringList fields;
    for (int c = 0; c < columns; ++c) {
        const QString v = values.value(c);
        fields << (quoted.contains(c) ? "\"" + v + "\"" : v);
    }
    return fields.join('|');
}

inline void WriteAnswer(const QString &path, const QStringList &lines, int columns)
{
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << "col" + QString::number(c);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((QStringList{header.join('|')} + lines).join("\r\n").toUtf8() + "\r\n");
}

// The stripped columns of the two answers (quoted by the service).
inline const QList<int> OrderQuoted{1, 2, 4, 5, 9, 11, 12, 20, 21, 24, 25, 26, 27, 28, 29, 30,
                                    33, 34, 37, 38, 39, 40, 41, 42, 43};
inline const QList<int> ItemQuoted{3, 4, 5, 19, 22, 23, 24, 25, 26, 27, 31, 32};
constexpr int OrderWidth = 46;
constexpr int ItemWidth = 38;

// An order line: id, number, status and any further columns.
inline QString OrderLine(const QString &orderId, const QString &number, const QString &status,
                         QMap<int, QString> more = {})
{
    more[0] = orderId;
    more[3] = number;
    more[19] = status;
    for (int c : {7, 17, 18})
        if (!more.contains(c))
            more[c] = "0";
    if (!more.contains(14))
        more[14] = "1";
    return AnswerLine(more, OrderWidth, OrderQuoted);
}

// An item line: item id, order id, SKU, shipping type (column 6 as it
// stands), status and any further columns.
inline QString ItemLine(const QString &itemId, const QString &orderId, const QString &sku, const QString &type,
                        const QString &status, QMap<int, QString> more = {})
{
    more[0] = itemId;
    more[2] = orderId;
    more[4] = sku;
    more[6] = type;
    more[18] = status;
    for (int c : {7, 8, 10, 11, 12, 13, 14})
        if (!more.contains(c))
            more[c] = "0";
    if (!more.contains(31))
        more[31] = "2019-05-03 14:10:00";
    return AnswerLine(more, ItemWidth, ItemQuoted);
}

} // namespace testsupport
