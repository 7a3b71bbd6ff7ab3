#pragma once
// A master kept in its Browse grid instead of on a Record tab (the
// pattern's grid editing), with the cell editor always open on the current
// cell, Enter inside a cell going on to the next one, the Delete key, and
// code cells typing upper case. Everything else is the master-file pattern's.
#include "shell/frm_MasterFile.h"

class TfrmGridMaster : public TfrmMasterFile {
    Q_OBJECT
public:
    // def is taken as kept in the grid whatever it says.
    explicit TfrmGridMaster(const MasterFileDef &def, QWidget *parent = nullptr);
};
