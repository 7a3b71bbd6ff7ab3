// Only the document and ledger layers write a document's tables. This test
// reads the program's sources (every .cpp and .h outside tests/, bench/ and
// build folders) and fails, naming file and line, on SQL text that writes
// (INSERT INTO, UPDATE, UPDATE OR INSERT INTO, DELETE FROM, MERGE INTO) a
// header or line table of a registered document kind, their serial table, or
// a balance table, anywhere but in documents/ and stock/ and the few writers
// listed below with their reasons.
//
// What counts as SQL text: a string literal (adjacent literals joined, as
// the compiler joins them) in which a writing verb is followed by one of the
// tables, in any case; or a literal ending in a writing verb followed by
// `+ expression` where the expression names a kind's table (headerTable,
// lineTable) or a ledger. Comments are not read.
#include "app/ProgramFeatures.h"
#include "documents/DocumentKind.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// ---- what is checked and who may write --------------------------------------

// The layers that own the tables: the document layer (headers, lines,
// serials, the posting engine) and the stock ledger (balances).
const QStringList OwningLayers{"documents/", "stock/"};

// Folders that are not the program.
const QStringList NotTheProgram{"tests/", "bench/", "build", "schema/", "scripts/", "platform/db/"};

// Tables besides the registered kinds' own header and line tables.
const QStringList FurtherDocumentTables{"STK_MLEDGER", "STK_SLEDGER", "STK_SLEDGER_SN"};
const QStringList BalanceTables{"STK_MOVEMENT", "STK_MOVEMENT_SN"};

// Writers allowed outside the owning layers: a file and the table it may
// write ("*": any of them), and why.
struct AllowedWriter {
    const char *file;
    const char *table;
    const char *reason;
};

const AllowedWriter AllowedWriters[] = {
    {"movements/MovementHooks.cpp", "*",
     "the movement kinds' posting hooks: the posted status copied into the lines, run by the posting engine"
     " inside its transaction after its conditional status change"},
    {"movements/SupplierReturnPosting.cpp", "*",
     "the supplier return note's posting hooks: the posted note copied into the ledger and its own tables"
     " emptied inside the engine's transaction; its Back and Erase extras"},
    {"purchasing/PurchaseHooks.cpp", "STK_MLEDGER",
     "the order's hooks: header totals (called by the document layer inside its guarded write) and the"
     " posting's header values inside the engine's transaction"},
    {"receiving/ReceivingKind.cpp", "STK_MLEDGER",
     "the receiving hooks' header totals, called by the document layer inside its guarded write"},
    {"receiving/ReceivingPosting.cpp", "*",
     "the receiving posting's hooks: the orders it receives (due and sent quantities, settlement) inside the"
     " engine's transaction"},
    {"sales/SalesPosting.cpp", "*",
     "the sales kinds' posting hooks: sent and due quantities of the orders delivered, settlement, the"
     " invoice number, inside the engine's transaction"},
    {"shell/dlg_DatabaseTool.cpp", "STK_MLEDGER",
     "the administrator's maintenance tool: the approval group stamped on a user's headers, a column no"
     " posting, total or line reads"},
    {"sales/SalesMoney.cpp", "STK_MLEDGER",
     "the sales kinds' header totals, called by the document layer inside its guarded write"},
};

// ---- reading the sources --------------------------------------------------------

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

struct Finding {
    QString file;
    int line = 0;
    QString table;      // the table named, or the expression naming it
    QString statement;  // the verb and what follows, shortened
};

QStringList documentTables()
{
    QStringList tables = FurtherDocumentTables;
    for (const QString &letter : documents::RegisteredLetters()) {
        const documents::DocumentKind &kind = documents::FindKind(letter)->kind;
        tables << kind.headerTable.toUpper() << kind.lineTable.toUpper();
    }
    tables << BalanceTables;
    tables.removeDuplicates();
    return tables;
}

std::vector<Finding> writersIn(const QString &file, const QString &text, const QSet<QString> &tables)
{
    static const QRegularExpression literals(R"re("(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*)re");
    static const QRegularExpression verbs(
        R"re(\b(UPDATE\s+OR\s+INSERT\s+INTO|INSERT\s+INTO|UPDATE|DELETE\s+FROM|MERGE\s+INTO)\s+("?[A-Za-z_][A-Za-z_0-9$]*"?)?)re",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression followedBy(R"re(^\s*\+\s*([A-Za-z_][A-Za-z_0-9_.>()\-]*))re");
    static const QRegularExpression kindTable("headerTable|lineTable|ledger", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression joints(R"re("\s*")re");
    const QString code = withoutComments(text);
    std::vector<Finding> found;
    for (auto lit = literals.globalMatch(code); lit.hasNext();) {
        const auto m = lit.next();
        // the literal's text as the compiler joins it
        QString joined = m.captured(0);
        joined.replace(joints, QString());
        joined = joined.mid(1, joined.size() - 2);
        for (auto verb = verbs.globalMatch(joined); verb.hasNext();) {
            const auto v = verb.next();
            const int line = int(code.left(m.capturedStart()).count('\n')) + 1;
            const QString named = v.captured(2).remove('"').toUpper();
            if (!named.isEmpty() && tables.contains(named)) {
                found.push_back({file, line, named, joined.mid(v.capturedStart(), 60).simplified()});
                continue;
            }
            // "UPDATE " + kind.lineTable + ...
            if (named.isEmpty() && v.capturedEnd() == joined.size()) {
                const auto expr = followedBy.match(code.mid(m.capturedEnd(), 120));
                if (expr.hasMatch() && expr.captured(1).contains(kindTable))
                    found.push_back({file, line, expr.captured(1), v.captured(1).simplified() + " " + expr.captured(1)});
            }
        }
    }
    return found;
}

bool allowed(const Finding &f)
{
    for (const QString &layer : OwningLayers)
        if (f.file.startsWith(layer))
            return true;
    for (const AllowedWriter &a : AllowedWriters)
        if (f.file == a.file && (QString(a.table) == "*" || f.table.compare(a.table, Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

std::vector<Finding> writersOfTheProgram(const QSet<QString> &tables)
{
    const QDir root(DRAVLIN_SOURCE_DIR);
    std::vector<Finding> found;
    QDirIterator it(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = root.relativeFilePath(path);
        bool skipped = file.startsWith('.');
        for (const QString &folder : NotTheProgram)
            skipped = skipped || file.startsWith(folder);
        if (skipped)
            continue;
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        for (Finding &f : writersIn(file, QString::fromUtf8(source.readAll()), tables))
            found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return found;
}

QSet<QString> tableSet()
{
    const QStringList tables = documentTables();
    return QSet<QString>(tables.begin(), tables.end());
}

} // namespace

TEST(DocumentWriters, OnlyTheDocumentAndLedgerLayersWriteADocumentsTables)
{
    RegisterProgramFeatures();
    const QSet<QString> tables = tableSet();
    // the registry gave the kinds' own tables (the supplier return note keeps
    // its own until posted)
    ASSERT_GE(documents::RegisteredLetters().size(), 11);
    ASSERT_TRUE(tables.contains("AP_SRF") && tables.contains("AP_SRF_DETAIL"));

    QStringList faults;
    int seen = 0;
    for (const Finding &f : writersOfTheProgram(tables)) {
        ++seen;
        if (!allowed(f))
            faults << QString("%1:%2: %3 (%4)").arg(f.file).arg(f.line).arg(f.statement, f.table);
    }
    // the owning layers' own writers were found: the reading works
    EXPECT_GT(seen, 20);
    EXPECT_TRUE(faults.isEmpty()) << "document or balance tables written outside documents/ and stock/:\n"
                                  << faults.join('\n').toStdString();
}

// The reading itself, on text made for it: what is a writer and what is not.
TEST(DocumentWriters, TheReadingFindsWritersByLiteralAndByTheKindsTableAndSkipsComments)
{
    const QSet<QString> tables{"STK_SLEDGER", "STK_MOVEMENT", "AP_SRF"};
    const QString text = "// UPDATE STK_SLEDGER in a comment\n"
                         "/* DELETE FROM STK_SLEDGER\n  in a block */\n"
                         "db::exec(stk, \"update Stk_SLedger SET S_QTY = 1\");\n"        // line 4
                         "db::exec(stk, \"SELECT 1 FROM STK_SLEDGER\");\n"
                         "db::exec(stk, \"UPDATE \"\n  \"STK_MOVEMENT SET S_BALANCE = 0\");\n"  // line 6
                         "db::exec(stk, \"UPDATE \" + doc.kind().lineTable + \" SET S_QTY = 1\");\n"  // line 8
                         "db::exec(stk, \"UPDATE \" + other + \" SET S_QTY = 1\");\n"
                         "db::exec(stk, \"INSERT INTO STK_MOVEMENT_LYR (S_STORE) VALUES (?)\");\n"
                         "db::exec(stk, \"MERGE INTO ap_srf USING x\");\n";  // line 11
    const std::vector<Finding> found = writersIn("x.cpp", text, tables);
    QStringList got;
    for (const Finding &f : found)
        got << QString::number(f.line) + " " + f.table;
    EXPECT_EQ(got, (QStringList{"4 STK_SLEDGER", "6 STK_MOVEMENT", "8 doc.kind().lineTable", "11 AP_SRF"}));
    EXPECT_FALSE(allowed({"movements/NewTool.cpp", 1, "STK_SLEDGER", {}}));
    EXPECT_FALSE(allowed({"sales/SalesMoney.cpp", 1, "STK_SLEDGER", {}})) << "only its header totals";
    EXPECT_TRUE(allowed({"documents/dm_StkMain.cpp", 1, "STK_SLEDGER", {}}));
    EXPECT_TRUE(allowed({"stock/StockLedger.cpp", 1, "STK_MOVEMENT", {}}));
}
