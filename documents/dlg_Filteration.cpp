/*
 * Builds the window that narrows a supplier item list by five From/To code ranges and keeps the
 * answer for the next opening. The constructor fills the boxes from the list's codes and from the
 * caller's FilterState; it holds list and state by reference, so both must outlive the window.
 * View hands the ranges to the list and then stores them in that state, while Cancel leaves the
 * list as it was.
 */
#include "dlg_Filteration.h"

#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The position in this table is the range number used throughout: it goes to FilterCodes() and
// indexes the from and to arrays, so the order here must match theirs.
const char *const RangeCaptions[] = {"Brand", "Category", "Group", "Department", "Shelf"};
}

TdlgFilteration::TdlgFilteration(documents::SupplierItem &list, FilterState &state, QWidget *parent)
    : ui::ModalDialog(parent), m_list(list), m_state(state)
{
    setWindowTitle("Filteration");
    auto *layout = new QVBoxLayout(this);
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "With Filteration");
    layout->addWidget(CheckBox1);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel("From", this), 0, 1);
    grid->addWidget(new QLabel("To", this), 0, 2);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(ui::makeLabel(this, QString("Label%1").arg(i + 1), RangeCaptions[i]), i + 1, 0);
        const QStringList codes = m_list.FilterCodes(i);
        for (auto [boxes, column, name] : {std::tuple{&From, 1, "From"}, {&To, 2, "To"}}) {
            QComboBox *box = ui::make<QComboBox>(this, QString("%1%2").arg(name).arg(i + 1));
            box->setEditable(true);
            box->addItem(QString());
            box->addItems(codes);
            box->setMinimumContentsLength(i == 4 ? 20 : 8);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            (*boxes)[size_t(i)] = box;
            grid->addWidget(box, i + 1, column);
        }
        // unfilled, the "To" bound is the highest code of the list
        if (!m_state.remembered && !codes.isEmpty())
            m_state.values.to[size_t(i)] = codes.last();
    }
    layout->addLayout(grid);
    // Set after the loop, because the loop tests it for each of the five ranges; setting it inside
    // would fill the first To bound alone.
    m_state.remembered = true;
    CheckBox1->setChecked(m_state.checked);
    for (size_t i = 0; i < 5; ++i) {
        From[i]->setCurrentText(m_state.values.from[i]);
        To[i]->setCurrentText(m_state.values.to[i]);
    }
    BitBtn1 = ui::makeButton(this, "BitBtn1", "View");
    BitBtn1->setIcon(ui::themeIcon({"edit-find", "system-search"}, QStyle::SP_FileDialogContentsView));
    BitBtn1->setDefault(true);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Called directly because setChecked() above ran before the connection was made; without it
    // the boxes would start enabled even with the tick off.
    CheckBox1Click();
}

void TdlgFilteration::CheckBox1Click()
{
    // disabled boxes are greyed by the style
    for (size_t i = 0; i < 5; ++i) {
        From[i]->setEnabled(CheckBox1->isChecked());
        To[i]->setEnabled(CheckBox1->isChecked());
    }
}

void TdlgFilteration::BitBtn1Click()
{
    // Read whether the filter is ticked or not, so bounds typed earlier come back at the next
    // opening even after it was switched off.
    documents::FilterRanges ranges;
    for (size_t i = 0; i < 5; ++i) {
        ranges.from[i] = From[i]->currentText().trimmed();
        ranges.to[i] = To[i]->currentText().trimmed();
    }
    const bool checked = CheckBox1->isChecked();
    ui::RunGuarded([&] {
        m_list.ApplyFilter(checked, ranges, REPORT_WITH_FILTER_CRITERIA.trimmed().toUpper() == "T");
    });
    m_state.checked = checked;
    m_state.values = ranges;
    accept();
}
