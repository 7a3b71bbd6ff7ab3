#pragma once
// The end-user report designer: the template's bands drawn on a page, its
// elements selected, dragged, resized with handles, added and deleted with
// the mouse, their text, field, font, alignment and format edited in a
// property panel, and the template saved to its file.
//
// Every action of the mouse and the panel also has a method, so that code
// and tests can drive the designer as a user would.
#include "platform/report/Report.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;

namespace report {

class BandItem;
class ElementItem;

class Designer : public QDialog {
    Q_OBJECT
public:
    Designer(Template tpl, const QString &path, const QStringList &availableFields, QWidget *parent = nullptr);
    ~Designer() override;

    // The template as shown now (positions and properties of every element).
    Template currentTemplate() const;
    const QString &path() const { return m_path; }
    bool modified() const { return m_modified; }
    bool saved() const { return m_saved; }

    // ---- selection and editing, as the mouse and the panel do them ----
    bool selectElement(const QString &name);      // false when there is none
    QString selectedName() const;                 // empty when nothing is selected
    Element selectedElement() const;              // the selected element's properties
    bool moveElement(const QString &name, double x, double y);        // mm in its band
    bool resizeElement(const QString &name, double width, double height);
    void setText(const QString &text);            // of the selected element
    void setField(const QString &field);
    void setFormat(const QString &format);
    void setAlign(Align align);
    void setFont(const Font &font);
    bool renameSelected(const QString &name);     // false when the name is taken
    // Adds an element of the kind to the band of the selection (or the detail
    // band) at a free spot and selects it; returns its new name.
    QString addElement(ElementKind kind);
    QString addElement(ElementKind kind, BandKind band, double x, double y);
    bool deleteSelected();
    bool setBandHeight(BandKind band, double height);

    // Writes the file; an error box (and false) when it cannot.
    bool save();

    QGraphicsView *view() const { return m_view; }

    // Called by the items: moved or resized (by the mouse, the keys or code),
    // chosen, dropped.
    void itemChanged(ElementItem *item);
    void itemSelected(ElementItem *item);
    void itemDropped(ElementItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildScene();
    void layoutBands();
    void buildPanel(QVBoxLayout *rows, const QStringList &fields);
    void fitPage();
    void selectionChanged();
    void showProperties();
    void panelEdited();
    ElementItem *selectedItem() const;
    ElementItem *findItem(const QString &name) const;
    BandItem *bandOf(BandKind kind) const;
    QString uniqueName(ElementKind kind) const;
    void markModified();

    Template m_tpl;           // page, names and sub-report settings; bands' elements live in the items
    QString m_path;
    bool m_modified = false;
    bool m_saved = false;
    bool m_loadingPanel = false;
    bool m_closing = false;
    QGraphicsScene *m_scene;
    QGraphicsView *m_view;
    std::vector<BandItem *> m_bands;
    QLabel *m_status;
    // property panel
    QLineEdit *m_name;
    QLabel *m_kind;
    QPlainTextEdit *m_text;
    QComboBox *m_field;
    QLineEdit *m_dataset;
    QComboBox *m_format;
    QComboBox *m_align;
    QComboBox *m_fontFamily;
    QDoubleSpinBox *m_fontSize;
    QCheckBox *m_bold, *m_italic, *m_underline, *m_visible, *m_stretch;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h, *m_bandHeight;
    QComboBox *m_system, *m_barcode, *m_aggregate;
    QLineEdit *m_file;
};

} // namespace report
