#pragma once
// Store regions (MAS_REGION): the codes a store's M_REGION holds. Differs from
// the pattern's model in its frame: a title panel above tabs without headers,
// "Grid View" and "Form View" buttons below them, Enter moving on like Tab in
// the three edits, and a "#3  " Cancel log line.
#include "shell/frm_MasterFile.h"

class QLabel;
class QPushButton;

const MasterFileDef &StoreRegionDef();

class TdlgStoreRegionDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgStoreRegionDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(StoreRegionDef().listing, dataset, parent)
    {
        setObjectName("dlgStoreRegionDoc");
    }
};

class TfrmStoreRegion : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmStoreRegion(QWidget *parent = nullptr);

    QLabel *PanelTitle = nullptr;          // "Store Region"
    QPushButton *btnGridView = nullptr;    // "Grid View"
    QPushButton *btnFormView = nullptr;    // "Form View"

    // Browse tab, unless a record is being edited or inserted.
    void btnGridViewClick();
    // Record tab.
    void btnFormViewClick();

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgStoreRegionDoc(&tblMaster()); }
};
