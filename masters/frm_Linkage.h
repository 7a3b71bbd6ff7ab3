#pragma once
// The item classifications, each kept in its Browse grid: brands,
// categories, groups (with their purchasers) and departments, the linkages
// every item carries, and the attribute-and-size templates.
//
// A linkage table keeps two rows that are never deleted: the default
// linkage and the NPLU linkage named by Setup.ini. Each time a linkage
// window is shown, a user who may change masters gets the missing ones made.
#include "masters/dm_Linkage.h"
#include "masters/frm_GridMaster.h"

#include <memory>

class QTableView;

const MasterFileDef &BrandDef();
const MasterFileDef &CategoryDef();
const MasterFileDef &GroupDef();
const MasterFileDef &DepartmentDef();
const MasterFileDef &ColorSizeDef();

class TfrmLinkage : public TfrmGridMaster {
    Q_OBJECT
public:
    // defaultKey: the Setup.ini [GENERAL] key of the window's default row.
    TfrmLinkage(const MasterFileDef &def, const QString &defaultKey, QWidget *parent = nullptr);

    // Reads the two protected codes and, with CHGMAS, makes the missing rows.
    void CheckDefaultRows();
    // The codes read when the window was last shown.
    const std::vector<LinkageDefaultRow> &protectedRows() const { return m_protected; }

protected:
    void FormShow() override;
    void BeforeDelete() override;

private:
    QString m_defaultKey;
    std::vector<LinkageDefaultRow> m_protected;
};

class TfrmBrand : public TfrmLinkage {
    Q_OBJECT
public:
    TfrmBrand();
};

class TfrmCategory : public TfrmLinkage {
    Q_OBJECT
public:
    TfrmCategory();
};

class TfrmDepartment : public TfrmLinkage {
    Q_OBJECT
public:
    TfrmDepartment();
};

class TfrmGroup : public TfrmLinkage {
    Q_OBJECT
public:
    TfrmGroup();
    ~TfrmGroup() override;

    TdmGroupPurchaser &purchasers() { return *m_purchasers; }
    db::Table &tblPurchaser() { return m_purchasers->tblPurchaser(); }
    QWidget *pnlPurchaser = nullptr;     // shown when GROUP_PURCHASER_ENABLE is "T"
    QTableView *dbgPurchaser = nullptr;
    TDBNavigator *navPurchaser = nullptr;

protected:
    std::vector<db::Database> DependentConnections() const override { return {masterConnection()}; }
    void DeleteDependents(const QString &code) override;
    void AfterDelete() override;

private:
    std::unique_ptr<TdmGroupPurchaser> m_purchasers;
};

// "Attribute & Size Listing": the lists print one entry per line.
class TdlgColorSizeDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgColorSizeDoc(db::Dataset *dataset, QWidget *parent = nullptr);
    static report::Template ColorSizeLayout();

protected:
    report::Template Layout() const override { return ColorSizeLayout(); }
};

class TfrmColorSize : public TfrmGridMaster {
    Q_OBJECT
public:
    TfrmColorSize();

protected:
    TdlgMasterDoc *CreateListing() override;
};
