/*
 * Keeps the links of the current measurement, checks who may change them and reports each saved or
 * deleted link to the window through a callback. The link table follows the caller's measurement
 * table, while the listing query is independent of it and spans all measurements. A deletion is
 * reported in two steps: its text is taken before the row goes and handed on afterwards.
 */
#include "masters/dm_Measurement.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"

MeasurementTitles ReadMeasurementTitles(const QString &appPath, const QString &languageCode)
{
    // The path must come without a trailing backslash: "C:\App" and "EN" give
    // C:\App\Language\JIX.EN.ini.
    const ini::IniFile language(appPath + "\\Language\\JIX." + languageCode + ".ini");
    MeasurementTitles t;
    // Each title is passed as its own default, so a missing key keeps the built-in text from the
    // struct.
    t.code = language.readString("DBGRID", "M_CODE", t.code);
    t.desc = language.readString("DBGRID", "M_DESC", t.desc);
    t.odesc = language.readString("DBGRID", "M_ODESC", t.odesc);
    t.qty = language.readString("DBGRID", "M_QTY", t.qty);
    t.qtyCode = language.readString("DBGRID", "M_QTYCODE", t.qtyCode);
    return t;
}

void SetQuantityField(db::Field &field)
{
    // the path every master box takes: the quantity digits, more refused
    SetRoundedField(field, QtyRoundDigits, QTY_PICTURE, QtyFormat, false);
}

TdmMeasurement::TdmMeasurement(db::Database app, db::Table &measurements) : m_app(app)
{
    m_links = std::make_unique<db::Table>(app, "MAS_MEASUREMENT_LINK");
    m_links->setObjectName("tblLink");
    m_links->setIndexFieldNames("M_CODE;M_QTYCODE");
    m_links->setMasterSource(&measurements, "M_CODE", "M_CODE");
    SetQuantityField(m_links->defineField("M_QTY"));
    m_links->beforeInsert = [this](db::Dataset &) { RefuseWhenReadOnly(); };
    m_links->beforeEdit = [this](db::Dataset &) { RefuseWhenReadOnly(); };
    m_links->beforeDelete = [this](db::Dataset &) { LinkBeforeDelete(); };
    m_links->afterPost = [this](db::Dataset &d) {
        if (onLinkChanged)
            onLinkChanged("Post", LinkLogText(d));
    };
    // The deleted row can no longer be read here, so the text kept by LinkBeforeDelete is
    // reported.
    m_links->afterDelete = [this](db::Dataset &) {
        if (onLinkChanged)
            onLinkChanged("Delete", m_deletingText);
    };
    m_links->onPostError = [](db::Dataset &, const db::DbError &e) {
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(DuplicateCodeMessage, e.engineCode());
        return db::ErrorAction::Fail;
    };

    // The left join keeps a link whose measurement no longer exists; its M_QTYDESC is then null.
    m_allLinks = std::make_unique<db::Query>(
        app, "SELECT L.M_CODE, L.M_QTY, L.M_QTYCODE, M.M_DESC AS M_QTYDESC FROM MAS_MEASUREMENT_LINK L "
             "LEFT JOIN MAS_MEASUREMENT M ON M.M_CODE = L.M_QTYCODE ORDER BY L.M_CODE, L.M_QTYCODE");
    m_allLinks->setObjectName("qryAllLinks");
}

TdmMeasurement::~TdmMeasurement() = default;

void TdmMeasurement::Open()
{
    // Only the detail table is opened; the listing query stays closed until its user opens it.
    m_links->open();
}

std::vector<QList<QVariant>> TdmMeasurement::Measurements()
{
    return db::rows(m_app, "Select M_CODE, M_DESC, M_ODESC From MAS_MEASUREMENT Order By M_Code");
}

void TdmMeasurement::DeleteLinks(const QString &code)
{
    // Runs as SQL beside the table, so neither LinkBeforeDelete nor onLinkChanged is called for
    // these rows.
    db::exec(m_app, "Delete From MAS_MEASUREMENT_LINK Where M_Code = ?", {code});
}

QString TdmMeasurement::LinkLogText(const db::Dataset &link)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", and 2.5 of BOX
    // gives "2.5 BOX". A null quantity leaves the text starting with the blank.
    const QString qty = link.fieldByName("M_QTY").isNull()
                            ? QString()
                            : QString::number(link.fieldByName("M_QTY").asFloat(), 'g', 15);
    return qty.trimmed() + " " + link.fieldByName("M_QTYCODE").asString();
}

void TdmMeasurement::RefuseWhenReadOnly() const
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
}

void TdmMeasurement::LinkBeforeDelete()
{
    // The read-only state is tested before the user's right, so a read-only window throws without
    // showing the denied message.
    RefuseWhenReadOnly();
    if (!UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    m_deletingText = LinkLogText(*m_links);
}
