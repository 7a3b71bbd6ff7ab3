#pragma once
// The small masters of the tills: shifts (with their start and end times on
// the Record tab), and premiums, money notes, price levels and exchange rates,
// which are typed straight into their Browse grid. Rates, amounts and
// exchange rates are stored rounded to their digits as they are typed.
#include "shell/frm_MasterFile.h"

const MasterFileDef &ShiftDef();
const MasterFileDef &PremiumDef();
const MasterFileDef &MoneyNoteDef();
const MasterFileDef &PriceLevelDef();
const MasterFileDef &ForexDef();

// The words the price-level grid shows for the cost basis it stores.
inline const QStringList CostTypeCodes{"U", "W"};
inline const QStringList CostTypeWords{"UNIT COST", "WAREHOUSE COST"};

// ---- shifts --------------------------------------------------------------------------------

class TdlgShiftDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgShiftDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(ShiftDef().listing, dataset, parent)
    {
        setObjectName("dlgShiftDoc");
    }
};

class TfrmShift : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmShift(QWidget *parent = nullptr);

    TDBEdit *edtStartTime = nullptr;   // "Start Time", hh:mm
    TDBEdit *edtEndTime = nullptr;     // "End Time"

protected:
    // A new shift runs from 00:00 to 23:59.
    void NewRecord() override;
    void RefreshRecord() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgShiftDoc(&tblMaster()); }
};

// ---- premiums ------------------------------------------------------------------------------

class TdlgPremiumDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgPremiumDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(PremiumDef().listing, dataset, parent)
    {
        setObjectName("dlgPremiumDoc");
    }

protected:
    void PrepareReport(report::Report &report) override;
};

class TfrmPremium : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmPremium(QWidget *parent = nullptr);

protected:
    void NewRecord() override;   // rate 0
    TdlgMasterDoc *CreateListing() override { return new TdlgPremiumDoc(&tblMaster()); }
};

// ---- money notes ---------------------------------------------------------------------------

class TdlgMoneyNoteDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgMoneyNoteDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(MoneyNoteDef().listing, dataset, parent)
    {
        setObjectName("dlgMoneyNoteDoc");
    }

protected:
    void PrepareReport(report::Report &report) override;
};

// Keyed by the description, which stays editable on existing notes.
class TfrmMoneyNote : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmMoneyNote(QWidget *parent = nullptr);

protected:
    void NewRecord() override;   // amount 0
    TdlgMasterDoc *CreateListing() override { return new TdlgMoneyNoteDoc(&tblMaster()); }
};

// ---- price levels --------------------------------------------------------------------------

class TdlgPriceLevelDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgPriceLevelDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(PriceLevelDef().listing, dataset, parent)
    {
        setObjectName("dlgPriceLevelDoc");
    }
};

class TfrmPriceLevel : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmPriceLevel(QWidget *parent = nullptr);

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgPriceLevelDoc(&tblMaster()); }
};

// ---- exchange rates ------------------------------------------------------------------------

class TdlgForexDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgForexDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(ForexDef().listing, dataset, parent)
    {
        setObjectName("dlgForexDoc");
    }

protected:
    void PrepareReport(report::Report &report) override;
};

class TfrmForex : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmForex(QWidget *parent = nullptr);

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgForexDoc(&tblMaster()); }
};
