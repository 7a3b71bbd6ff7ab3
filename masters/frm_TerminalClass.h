#pragma once
// Terminal classes (MAS_WSCLASS, application database): the codes a
// terminal's M_WSCLASS holds. Descriptions of 20 characters; a title click
// reorders the grid only by code or description.
#include "shell/frm_MasterFile.h"

const MasterFileDef &TerminalClassDef();

class TdlgTerminalClassDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgTerminalClassDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(TerminalClassDef().listing, dataset, parent)
    {
        setObjectName("dlgTerminalClassDoc");
    }
};

class TfrmTerminalClass : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmTerminalClass(QWidget *parent = nullptr) : TfrmMasterFile(TerminalClassDef(), parent) {}

protected:
    TdlgMasterDoc *CreateListing() override { return new TdlgTerminalClassDoc(&tblMaster()); }
};
