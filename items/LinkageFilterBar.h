#pragma once
// The filter bar of the item tools that narrow the item list by linkage: the
// brand, category, group and department boxes over their master tables, then
// the tick box that applies them.
#include "items/StockTaxable.h"
#include "platform/db/Connection.h"

#include <QString>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QWidget;
namespace db {
class Query;
}

class LinkageFilterBar {
public:
    // The four master lists read from `app`; the boxes' hints are their
    // names after `hintPrefix` ("Filter Brand" or "Brand"); the tick box
    // is "CheckBox1" with `tickCaption`. `leading` widgets come first.
    LinkageFilterBar(QWidget *parent, db::Database app, const QString &hintPrefix, const QString &tickCaption,
                     std::initializer_list<QWidget *> leading = {});
    ~LinkageFilterBar();

    QComboBox *cbBrand = nullptr, *cbCategory = nullptr, *cbGroup = nullptr, *cbDepartment = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    // The leading widgets, the boxes and the tick box, then a stretch.
    QHBoxLayout *layout = nullptr;

    // The codes the boxes show now.
    taxflags::Linkage linkage() const;
    // Hands the boxes and the tick box to a window's own names of them.
    void name(QComboBox *&brand, QComboBox *&category, QComboBox *&group, QComboBox *&department,
              QCheckBox *&tick) const;

private:
    std::unique_ptr<db::Query> m_brand, m_category, m_group, m_department;
};
