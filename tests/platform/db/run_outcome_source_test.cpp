// What a run tells after a failed commit is made in one place (db::failedRun
// in platform/db): rolled back, committed after all, or not known. This test
// reads the program's sources (every .cpp and .h outside tests/, bench/,
// build folders and platform/db) and fails, naming file and line, on a run
// that writes the roll-back texts of its own: the log word "Roll Back" or the
// line "The database will be roll back." as a string literal, or the old
// helper that only appended that line. A run that did would say "roll back"
// of a commit the server may have completed.
#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

const QStringList NotTheProgram{"tests/", "bench/", "build", "schema/", "scripts/", "platform/db/"};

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

// The text with comments blanked (line breaks kept, so offsets keep their lines).
QString withoutComments(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = Line;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = Block;
                out[i] = ' ';
            } else if (c == '"') {
                state = String;
            } else if (c == '\'') {
                state = Char;
            }
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                out[i] = ' ';
                out[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case String:
        case Char:
            if (c == '\\')
                ++i;
            else if ((state == String && c == '"') || (state == Char && c == '\'') || c == '\n')
                state = Code;
            break;
        }
    }
    return out;
}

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
    const QString code = withoutComments(text);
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
    int read = 0;
    const QString root = QDir(DRAVLIN_SOURCE_DIR).absolutePath();
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (std::any_of(NotTheProgram.begin(), NotTheProgram.end(),
                        [&](const QString &folder) { return relative.startsWith(folder); }))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        found << findings(relative, QString::fromUtf8(file.readAll()));
        ++read;
    }
    EXPECT_GT(read, 200) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "Runs that tell a roll-back of their own (db::failedRun makes it from the "
                                    "commit's outcome):\n"
                                 << found.join("\n").toStdString();
}
