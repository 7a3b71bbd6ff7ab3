#pragma once
// A master kept in its Browse grid instead of on a Record tab: the window has
// only the Browse tab, and its grid edits in place (cell editor always open,
// Enter to the next cell, Insert and Delete keys, upper-case code cells). A
// new record starts in the grid's first column. Everything else is the
// master-file pattern's.
#include "shell/frm_MasterFile.h"

class TfrmGridMaster : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmGridMaster(const MasterFileDef &def, QWidget *parent = nullptr);

    void Edit1Click() override {}   // there is no Record tab

protected:
    void BeforeInsert() override;
    // Puts a grid's cursor in the first column of its current row and focuses it.
    static void FocusFirstColumn(QTableView *grid);
};
