// What a run tells after a failed commit is made in one place (db::failedRun
// in platform/db): rolled back, committed after all, or not known. This test
// reads the program's sources (every .cpp and .h outside tests/, bench/,
// build folders and platform/db) and fails, naming file and line, on a run
// that writes the roll-back texts of its own: the log word "Roll Back" or the
// line "The database will be roll back." as a string literal, or the old
// helper that only appended that line. A run that did would say "roll back"
// of a commit the server may have completed.
#include "tests/support/ProgramSources.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// (platform/db itself makes the texts)
const QStringList NotTheProgram = testsupport::NotTheProgram + QStringList{"platform/db/"};

// Texts allowed outside platform/db: a file, the literal, and why.
struct Allowed {
    const char *file;
    const char *literal;
    const char *reason;
};
const Allowed AllowedTexts[] = {
    {"documents/DocumentPosting.cpp", "The database will be roll back.",
     "the posting engine's exported roll-back line, which its tests compare with; its messages are made by"
     " db::failedRun"},
};

struct Rule {
    QRegularExpression pattern;
    const char *why;
};

// The findings of the rules in one source text, as "file:line: why".
QStringList findings(const QString &file, const QString &text)
{
    static const Rule rules[] = {
        {QRegularExpression(R"("Roll Back")"), "the log word of a roll-back written by the run itself"},
        {QRegularExpression(R"("[^"\n]*will be roll back)", QRegularExpression::CaseInsensitiveOption),
         "the roll-back line written by the run itself"},
        {QRegularExpression(R"(\bRolledBackText\s*\()"), "the roll-back text made without the commit's outcome"},
    };
    QStringList found;
    const QString code = testsupport::CodeOf(text, testsupport::Literals::Kept);
    for (const Rule &rule : rules) {
        auto it = rule.pattern.globalMatch(code);
        while (it.hasNext()) {
            const auto m = it.next();
            const bool allowed = std::any_of(std::begin(AllowedTexts), std::end(AllowedTexts), [&](const Allowed &a) {
                return file == a.file && code.mid(m.capturedStart(), 200).contains(a.literal);
            });
            if (allowed)
                continue;
            const int line = int(code.left(m.capturedStart()).count('\n')) + 1;
            found << QString("%1:%2: %3").arg(file).arg(line).arg(rule.why);
        }
    }
    return found;
}

} // namespace

// The rules themselves find what they are for, and pass a run that asks the
// one place.
TEST(RunOutcomeSource, TheRulesFindARunThatWritesItsOwnRollBack)
{
    EXPECT_EQ(findings("a.cpp", "    TryWriteStockLog(\"#3  \", user, caption, \"Roll Back\", AppPath, id);\n").size(), 1);
    EXPECT_EQ(findings("a.cpp", "ui::showError(e.text() + \"\\r\\nThe database will be roll back.\");").size(), 1);
    EXPECT_EQ(findings("a.cpp", "ui::showError(db::RolledBackText(e));").size(), 1);
    EXPECT_TRUE(findings("a.cpp", "// logs \"Roll Back\"\nconst db::RunOutcome o = db::failedRun(e);\n"
                                  "log(o.logWord); ui::showOutcome(o);")
                    .isEmpty());
    EXPECT_TRUE(findings("a.cpp", "ui::confirm(\"Roll Back all cleared records to error records ?\");").isEmpty());
}

TEST(RunOutcomeSource, NoRunWritesRollBackOfItsOwn)
{
    QStringList found;
    const testsupport::SourceFiles sources = testsupport::ReadSources(DRAVLIN_SOURCE_DIR, NotTheProgram);
    ASSERT_TRUE(sources.unreadable.isEmpty()) << sources.unreadable.join('\n').toStdString();
    for (const testsupport::SourceFile &source : sources.files)
        found << findings(source.file, source.text);
    const int read = int(sources.files.size());
    const QString root = QDir(DRAVLIN_SOURCE_DIR).absolutePath();
    EXPECT_GT(read, 200) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "Runs that tell a roll-back of their own (db::failedRun makes it from the "
                                    "commit's outcome):\n"
                                 << found.join("\n").toStdString();
}
