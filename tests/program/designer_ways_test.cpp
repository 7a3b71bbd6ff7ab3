// Every way into the report designer asks the designer's right, because
// every way calls OpenReportDesigner. This test reads the program's sources
// (every .cpp and .h outside tests/, bench/ and build folders, comments
// left out) and fails, naming file and line, on a way into the designer
// that goes around it: a report::Designer made, designTemplate called, or
// the installed output's design called, anywhere but in the report engine
// (platform/report/) and in OpenReportDesigner's own file.
#include "tests/support/ProgramSources.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// the designer itself, and the one function every way calls
const QStringList Allowed{"platform/report/", "shell/dlg_Report.cpp"};

// The ways into the designer other than OpenReportDesigner.
const QRegularExpression DesignerWay(
    QStringLiteral(R"((\bDesigner\b(\s+\w+)?\s*[({])|(new\s+(report::)?Designer\b)|(\bdesignTemplate\s*\()|)"
                   R"((ReportOutput::instance\s*\(\s*\)\s*\.\s*design\s*\())"));

// "file:line: text" of each way found in the text.
QStringList waysIn(const QString &file, const QString &text)
{
    QStringList found;
    const QString code = testsupport::CodeOf(text, testsupport::Literals::Kept);
    QRegularExpressionMatchIterator it = DesignerWay.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int line = int(code.left(m.capturedStart()).count('\n')) + 1;
        found << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(m.captured().simplified());
    }
    return found;
}

} // namespace

TEST(DesignerWays, EveryWayIntoTheDesignerGoesThroughOpenReportDesigner)
{
    QStringList found;
    const testsupport::SourceFiles sources =
        testsupport::ReadSources(DRAVLIN_SOURCE_DIR, testsupport::NotTheProgram + Allowed);
    ASSERT_TRUE(sources.unreadable.isEmpty()) << sources.unreadable.join('\n').toStdString();
    for (const testsupport::SourceFile &source : sources.files)
        found += waysIn(source.file, source.text);
    const int read = int(sources.files.size());
    EXPECT_GT(read, 300) << "the source tree was not found";
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The reading finds each form of a way in, and skips comments and the one
// function's calls.
TEST(DesignerWays, TheReadingFindsEachFormAndSkipsCommentsAndTheOneFunction)
{
    const struct {
        const char *text;
        int ways;
    } cases[] = {
        {"report::Designer designer(tpl, path, {}, this);", 1},
        {"report::Designer d{tpl, path, {}, this};", 1},
        {"auto *d = new report::Designer(tpl, path, {});", 1},
        {"report::designTemplate(file, this, {});", 1},
        {"ReportOutput::instance().design(os::findFile(file), this, {});", 1},
        {"ReportOutput::instance ( ) . design (file, this, {});", 1},
        {"// report::Designer designer(tpl, path, {}, this);", 0},
        {"/* ReportOutput::instance().design(file, this, {}); */", 0},
        {"OpenReportDesigner(os::findFile(file), this, DesignerFields());", 0},
        {"QPushButton *BtnDesigner = nullptr;", 0},
        {"const QStringList fields = DesignerFields();", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(waysIn("x.cpp", QString::fromUtf8(c.text)).size(), c.ways) << c.text;
}
