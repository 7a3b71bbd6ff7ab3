/*
 * Builds a row of four code pickers and a tick box, each picker fed by its own query on a master
 * table, and hands the picked codes back as one linkage value. The constructor opens the queries
 * first, because the boxes are built on them, and then lines the widgets up. The queries stay
 * members of the bar. No filtering happens here: a window takes the widgets through name() and
 * asks linkage() for the codes.
 */
#include "items/LinkageFilterBar.h"

#include "items/ItemToolWidgets.h"
#include "platform/db/Query.h"
#include "platform/ui/Layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

LinkageFilterBar::LinkageFilterBar(QWidget *parent, db::Database app, const QString &hintPrefix,
                                   const QString &tickCaption, std::initializer_list<QWidget *> leading)
{
    // A table name cannot be bound as a query parameter, so it is put into the text; the names
    // passed are the literals below.
    const auto master = [&app](const char *name, const char *table) {
        auto q = std::make_unique<db::Query>(
            app, QStringLiteral("SELECT M_CODE, M_DESC, M_ODESC FROM %1 ORDER BY M_CODE").arg(table));
        q->setObjectName(name);
        q->open();
        return q;
    };
    m_brand = master("tblBrand", "MAS_BRAND");
    m_category = master("tblCategory", "MAS_CATEGORY");
    m_group = master("tblGroup", "MAS_GROUP");
    m_department = master("tblDepartment", "MAS_DEPARTMENT");
    cbBrand = LinkageBox(parent, "cbBrand", hintPrefix + "Brand", *m_brand);
    cbCategory = LinkageBox(parent, "cbCategory", hintPrefix + "Category", *m_category);
    cbGroup = LinkageBox(parent, "cbGroup", hintPrefix + "Group", *m_group);
    cbDepartment = LinkageBox(parent, "cbDepartment", hintPrefix + "Department", *m_department);
    CheckBox1 = ui::makeCheckBox(parent, "CheckBox1", tickCaption);
    layout = new QHBoxLayout;
    for (QWidget *w : leading)
        layout->addWidget(w);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(cbBrand), static_cast<QWidget *>(cbCategory),
                       static_cast<QWidget *>(cbGroup), static_cast<QWidget *>(cbDepartment),
                       static_cast<QWidget *>(CheckBox1)})
        layout->addWidget(w);
    layout->addStretch(1);
}

// Defined here, where db::Query is a complete type: the header only declares it, and unique_ptr
// cannot delete it there.
LinkageFilterBar::~LinkageFilterBar() = default;

taxflags::Linkage LinkageFilterBar::linkage() const
{
    return {cbBrand->currentText(), cbCategory->currentText(), cbGroup->currentText(), cbDepartment->currentText()};
}

void LinkageFilterBar::name(QComboBox *&brand, QComboBox *&category, QComboBox *&group, QComboBox *&department,
                            QCheckBox *&tick) const
{
    brand = cbBrand;
    category = cbCategory;
    group = cbGroup;
    department = cbDepartment;
    tick = CheckBox1;
}
