#pragma once
// The links of the measurements (how many of another measurement one of
// them holds) and the rules of a link: the typed quantity goes through the
// quantity rounding, a link needs the right to delete, and every saved link
// stamps the measurement file.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QString>
#include <functional>
#include <memory>

// The column titles of the measurement window, from the language file
// (AppPath\Language\JIX.<language>.ini, section DBGRID), with their defaults.
struct MeasurementTitles {
    QString code = QStringLiteral("Code");
    QString desc = QStringLiteral("Description");
    QString odesc = QStringLiteral("Other Description");
    QString qty = QStringLiteral("Quantity");
    QString qtyCode = QStringLiteral("Measurement");
};
MeasurementTitles ReadMeasurementTitles(const QString &appPath, const QString &languageCode);

// A typed quantity: converted to a number (refused with the parser's error
// when it is not one) and rounded with the quantity digits when the general
// rounding is on.
void SetQuantityField(db::Field &field);

class TdmMeasurement {
public:
    // measurements: the window's table, which the links follow.
    TdmMeasurement(db::Database app, db::Table &measurements);
    ~TdmMeasurement();
    TdmMeasurement(const TdmMeasurement &) = delete;
    TdmMeasurement &operator=(const TdmMeasurement &) = delete;

    db::Table &tblLink() { return *m_links; }        // detail of the measurement by M_CODE
    // Every link with the description of the measurement it names, by
    // measurement: what the listing prints under each measurement.
    db::Query &qryAllLinks() { return *m_allLinks; }

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void Open();
    // Every measurement by code: code, description, other description.
    std::vector<QList<QVariant>> Measurements();
    // Deletes every link of a measurement (part of the measurement's delete).
    void DeleteLinks(const QString &code);
    // The text of a link's log line: the quantity as its shortest decimal, a
    // blank and the linked measurement.
    static QString LinkLogText(const db::Dataset &link);

    // Called after a link was saved ("Post") or deleted ("Delete").
    std::function<void(const QString &action, const QString &text)> onLinkChanged;

private:
    void RefuseWhenReadOnly() const;
    void LinkBeforeDelete();

    db::Database m_app;
    std::unique_ptr<db::Table> m_links;
    std::unique_ptr<db::Query> m_allLinks;
    bool m_readOnly = false;
    QString m_deletingText;
};
