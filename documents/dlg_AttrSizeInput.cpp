#include "dlg_AttrSizeInput.h"

#include "dm_StkMain.h"
#include "frm_StkMain.h"

#include "platform/db/Field.h"
#include "platform/numbers/Numbers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {

// A cell editor that keeps what was typed however it is left: Esc too
// closes it with the value stored, and the cell shows it in the picture.
// What is typed goes through the one number conversion with the matrix's
// bounds: a figure beyond them, a minus where the kind takes none, or no
// number at all is refused with a message naming the cell, and the cell
// stays open with the keys; nothing is clamped or dropped in silence.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QString picture, numbers::Allowed allowed, std::function<QString(const QModelIndex &)> cellName,
                 QObject *parent)
        : QStyledItemDelegate(parent), m_picture(std::move(picture)), m_allowed(allowed),
          m_cellName(std::move(cellName))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        m_editing = index;
        auto *edit = ui::makeEdit(parent, QString());
        edit->setAlignment(Qt::AlignRight);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QLineEdit *>(editor);
        const double value = documents::MatrixCellValue(index.data().toString());
        edit->setText(value == 0 ? QString() : QLocale::c().toString(value, 'f', qMax(0, m_allowed.decimals)));
        edit->selectAll();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (const std::optional<double> value = typed(static_cast<QLineEdit *>(editor), index))
            model->setData(index, db::formatFloat(m_picture, *value));
    }
    // The value of an editor, or empty after its refusal was shown.
    std::optional<double> typed(QLineEdit *edit, const QModelIndex &index) const
    {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            return 0.0;
        try {
            return numbers::convert(text, m_allowed, m_cellName(index));
        } catch (const numbers::Refused &refused) {
            ui::showError(refused.text());
            edit->selectAll();
            edit->setFocus(Qt::OtherFocusReason);
            return std::nullopt;
        }
    }
    QModelIndex editing() const { return m_editing; }

    // Return in a cell: what follows once its value is kept.
    std::function<void()> returned;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *editor = qobject_cast<QLineEdit *>(object);
            if (editor && !typed(editor, m_editing))
                return true;   // refused: the cell stays open for its correction
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (key != Qt::Key_Escape && returned)
                returned();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QString m_picture;
    numbers::Allowed m_allowed;
    std::function<QString(const QModelIndex &)> m_cellName;
    mutable QPersistentModelIndex m_editing;
};

// Return on the matrix (no cell being typed) moves on as in a cell.
class ReturnMovesOn : public QObject {
public:
    ReturnMovesOn(std::function<void()> next, QObject *parent) : QObject(parent), m_next(std::move(next)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        m_next();
        return true;
    }

private:
    std::function<void()> m_next;
};

} // namespace

TdlgAttrSizeInput::TdlgAttrSizeInput(TdmStkMain &dm, const QString &id, const QString &parentCode, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_id(id)
{
    setObjectName("dlgAttrSizeInput");
    setWindowTitle("Attribute & Size Input");
    m_header = dm.Header(id);
    const documents::RegisteredKind *kind = documents::FindKind(m_header.letter);
    m_rules = kind && kind->kind.matrixRules ? kind->kind.matrixRules.get() : &documents::PlainMatrixRules();
    m_layout = documents::MatrixLayout::Of(dm.app(), parentCode);

    auto *outer = new QVBoxLayout(this);
    StringGrid1 = ui::make<QTableWidget>(this, "StringGrid1");
    StringGrid1->setColumnCount(int(m_layout.sizes.size()));
    StringGrid1->setRowCount(int(m_layout.attributes.size()));
    StringGrid1->setHorizontalHeaderLabels(m_layout.sizes);
    StringGrid1->setVerticalHeaderLabels(m_layout.attributes);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(qMax(60, fontMetrics().horizontalAdvance("0,000,000.000") + 8));
    StringGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // a cost is never below 0; quantities as the kind allows
    const numbers::Allowed allowed{costMode() ? CosDecimals : QtyDecimals,
                                   costMode() ? 0 : m_rules->minimumFor(m_header), m_rules->maximum};
    auto *cells = new CellDelegate(picture(), allowed,
                                   [this](const QModelIndex &cell) {
                                       return m_layout.attributes.value(cell.row()) + " / " +
                                              m_layout.sizes.value(cell.column());
                                   },
                                   StringGrid1);
    StringGrid1->setItemDelegate(cells);
    outer->addWidget(StringGrid1, 1);

    Label1 = ui::makeLabel(this, "Label1", "Writing");
    Label1->hide();
    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->hide();
    outer->addWidget(Label1);
    outer->addWidget(ProgressBar1);

    BitBtn3 = ui::makeButton(this, "BitBtn3", "Clear");
    BitBtn3->setIcon(ui::themeIcon({"edit-clear", "edit-clear-all"}, QStyle::SP_DialogResetButton));
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    // By keys: Return moves through the cells row by row, and from the last
    // one to OK, which Return presses; Return never clears the matrix.
    for (QPushButton *button : {BitBtn3, BitBtn2})
        button->setAutoDefault(false);
    BitBtn1->setDefault(true);
    const auto nextCell = [this] {
        const QModelIndex at = StringGrid1->currentIndex();
        int row = at.isValid() ? at.row() : 0, column = at.isValid() ? at.column() + 1 : 0;
        if (column >= StringGrid1->columnCount()) {
            column = 0;
            ++row;
        }
        if (row >= StringGrid1->rowCount())
            BitBtn1->setFocus(Qt::TabFocusReason);
        else
            StringGrid1->setCurrentCell(row, column);
    };
    cells->returned = nextCell;
    StringGrid1->installEventFilter(new ReturnMovesOn(nextCell, StringGrid1));

    BitBtn3Click();
    if (StringGrid1->rowCount() > 0 && StringGrid1->columnCount() > 0)
        StringGrid1->setCurrentCell(0, 0);
    StringGrid1->setFocus(Qt::OtherFocusReason);
    // the whole matrix when it fits the screen, else scrolling
    const int width = StringGrid1->verticalHeader()->sizeHint().width() + StringGrid1->horizontalHeader()->length() + 40;
    const int height = StringGrid1->horizontalHeader()->sizeHint().height() + StringGrid1->verticalHeader()->length() +
                       fontMetrics().height() * 6;
    resize(qBound(586, width, 1300), qBound(282, height, 700));
}

TdlgAttrSizeInput::~TdlgAttrSizeInput() = default;

bool TdlgAttrSizeInput::Show(TdmStkMain &dm, const QString &id, const QString &parentCode, QWidget *parent)
{
    // One matrix at a time: a second request for the same key while one is
    // open (the code's box left as the matrix takes the focus) opens none.
    static bool open = false;
    if (open)
        return false;
    auto *form = qobject_cast<TfrmStkMain *>(parent);
    // however it ends, once the caller has shown the lines written: the
    // window is in front again with the keys after its last line
    const auto back = qScopeGuard([form = QPointer<TfrmStkMain>(form)] {
        if (form)
            QTimer::singleShot(0, form, [form] {
                if (form)
                    form->ReturnToLines(true);
            });
    });
    // the code's box closes without handing the parent's code over again
    if (form)
        form->CloseLineEditor();
    std::unique_ptr<TdlgAttrSizeInput> dialog;
    if (!ui::RunGuarded([&] { dialog = std::make_unique<TdlgAttrSizeInput>(dm, id, parentCode, parent); }))
        return false;
    if (dialog->layout().isEmpty()) {
        ui::showError("Attribute And Size Blank !\r\nYou should assign the Attribute and Size first.");
        return false;
    }
    open = true;
    const auto closed = qScopeGuard([] { open = false; });
    return dialog->exec() == QDialog::Accepted;
}

QString TdlgAttrSizeInput::picture() const
{
    return costMode() ? COS_PICTURE : QTY_PICTURE;
}

QString TdlgAttrSizeInput::cellText(int column, int row) const
{
    const QTableWidgetItem *item = StringGrid1->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

void TdlgAttrSizeInput::setCellText(int column, int row, const QString &text)
{
    StringGrid1->item(row - 1, column - 1)->setText(text);
}

void TdlgAttrSizeInput::BitBtn3Click()
{
    const QString zero = db::formatFloat(picture(), 0);
    for (int j = 0; j < StringGrid1->columnCount(); ++j)
        for (int i = 0; i < StringGrid1->rowCount(); ++i) {
            auto *item = new QTableWidgetItem(zero);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGrid1->setItem(i, j, item);
        }
}

void TdlgAttrSizeInput::BitBtn1Click()
{
    // a value still being typed counts
    if (auto *editor = StringGrid1->findChild<QLineEdit *>(); editor && editor->isVisible()) {
        // a refused value is corrected first: nothing is written
        auto *cells = static_cast<CellDelegate *>(StringGrid1->itemDelegate());
        if (!cells->typed(editor, cells->editing()))
            return;
        emit StringGrid1->itemDelegate()->commitData(editor);
        emit StringGrid1->itemDelegate()->closeEditor(editor);
    }
    std::vector<std::vector<double>> cells(size_t(StringGrid1->columnCount()));
    for (int j = 1; j <= StringGrid1->columnCount(); ++j)
        for (int i = 1; i <= StringGrid1->rowCount(); ++i)
            cells[size_t(j - 1)].push_back(documents::MatrixCellValue(cellText(j, i)));
    Label1->setText("Writing");
    Label1->show();
    ProgressBar1->setRange(0, 0);
    ProgressBar1->show();
    bool written = false;
    ui::RunGuarded([&] {
        const documents::MatrixDocument document =
            documents::MatrixDocument::Read(m_dm.sys(), m_dm.app(), m_dm.stk(), m_dm.Store, m_header);
        const std::vector<documents::LineInput> lines = documents::MatrixLines(
            m_layout, cells, document, *m_rules, documents::PasteSettings::FromSetupIni());
        // the line the parent's code was typed into gives way to the matrix's lines
        db::Table &pending = m_dm.tblSLedger();
        if (lines.empty()) {
            written = true;
            return;
        }
        if (pending.active() && pending.inEditMode())
            pending.cancel();
        written = m_dm.AddLines(m_id, m_header.status, lines);
        if (written && pending.active())
            pending.refresh();
    });
    Label1->hide();
    ProgressBar1->hide();
    if (written)
        accept();
}

void TdlgAttrSizeInput::BitBtn2Click()
{
    db::Table &pending = m_dm.tblSLedger();
    if (pending.active() && pending.inEditMode())
        ui::RunGuarded([&] { pending.cancel(); });
    reject();
}
