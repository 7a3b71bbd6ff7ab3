#pragma once
// "Exel Utilities": a four-page wizard that updates item data in bulk from
// spreadsheet files (comma-separated text or workbooks). Page 1 chooses the
// folder and the update kind, page 2 the files of the kind's prefix, page 3
// the lines, page 4 shows each statement as it runs. One run per opening;
// Close is refused while the run is under way.
#include "platform/ui/ModalDialog.h"
#include "pricetools/ExelUtilRun.h"

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TfrmStock;

// What the window takes from the item window: its connections, the tax box
// the cost kinds measure profit with, and moving it to an item.
struct ExelUtilHost {
    db::Database app, his;
    std::function<exelutil::WorkingPrice()> working;
    std::function<void(const QString &code)> moveToItem;
};
ExelUtilHost ExelUtilHostOf(TfrmStock &form);

class TdlgExelUtil : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgExelUtil(ExelUtilHost host, QWidget *parent = nullptr);

    // ---- handlers ----
    void BitBtn1Click();   // "Back"
    void BitBtn2Click();   // "Next"
    void BitBtn3Click();   // "Close"
    void Button1Click();   // "TickAll" of the files
    void Button2Click();   // "TickAll" of the lines
    void ListFiles(const QString &prefix);
    bool ExtractLines();   // false when a file could not be read

    int page() const;      // 1 .. 4
    bool running() const { return m_running; }
    exelutil::Kind selectedKind() const;
    const std::vector<sheetfiles::InputLine> &lines() const { return m_lines; }
    QString folder() const;

    QStackedWidget *PageControl1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLabel *Label8 = nullptr;
    QListWidget *CheckListBox1 = nullptr, *CheckListBox2 = nullptr, *ListBoxField = nullptr, *ListBox4 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    QLabel *lblKind2 = nullptr, *lblKind3 = nullptr, *lblKind4 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    void showPage(int page);
    void runKind();

    ExelUtilHost m_host;
    std::vector<sheetfiles::InputLine> m_lines;
    bool m_running = false;
};
