#pragma once
// Store groups (MAS_STORETYPE): the codes a store's M_TYPE holds. The model
// of the master-file pattern, with nothing of its own.
#include "shell/frm_MasterFile.h"

const MasterFileDef &StoreGroupDef();

class TdlgStoreGroupDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgStoreGroupDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(StoreGroupDef().listing, dataset, parent)
    {
        setObjectName("dlgStoreGroupDoc");
    }
};

class TfrmStoreGroup : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmStoreGroup(QWidget *parent = nullptr) : TfrmMasterFile(StoreGroupDef(), parent) {}

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgStoreGroupDoc(&tblMaster()); }
};
