#pragma once
// The measurements the items are counted and packed in, kept in their grid,
// with each measurement's links to other measurements in a grid below. The
// column titles come from the language file. Saving a link stamps the
// measurement file as saving a measurement does.
#include "masters/dm_Measurement.h"
#include "masters/frm_GridMaster.h"

#include <memory>

class QTableView;

MasterFileDef MeasurementDef(const MeasurementTitles &titles = MeasurementTitles());

class TfrmMeasurement : public TfrmGridMaster {
    Q_OBJECT
public:
    TfrmMeasurement();
    ~TfrmMeasurement() override;

    TdmMeasurement &data() { return *m_data; }
    db::Table &tblLink() { return m_data->tblLink(); }
    QTableView *dbgLink = nullptr;
    TDBNavigator *navLink = nullptr;

protected:
    std::vector<db::Database> DependentConnections() const override { return {masterConnection()}; }
    void DeleteDependents(const QString &code) override;
    void AfterDelete() override;
    TdlgMasterDoc *CreateListing() override;

private:
    void LinkChanged(const QString &action, const QString &text);
    std::unique_ptr<TdmMeasurement> m_data;
};

// Each measurement with its links below it.
class TdlgMeasurementDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgMeasurementDoc(TfrmMeasurement &window, QWidget *parent = nullptr);
    static report::Template MeasurementLayout();

protected:
    report::Template Layout() const override { return MeasurementLayout(); }
    void PrepareReport(report::Report &report) override;

private:
    TfrmMeasurement &m_window;
};
