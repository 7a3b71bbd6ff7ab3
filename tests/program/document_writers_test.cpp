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
#include "tests/support/ProgramSources.h"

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

// Folders that are not the program, and hidden ones.
// (The database layer is the program's: a writer placed there is read too.)
const QStringList NotTheProgram = testsupport::NotTheProgram + QStringList{"."};

// Tables besides the registered kinds' own header and line tables.
const QStringList FurtherDocumentTables{"STK_MLEDGER", "STK_SLEDGER", "STK_SLEDGER_SN"};
const QStringList BalanceTables{"STK_MOVEMENT", "STK_MOVEMENT_SN"};

// Writers allowed outside the owning layers: a file and the table it may
// write ("*": any of them; "?": a table its statements do not name, taken
// from elsewhere), and why.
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
    // statements whose table comes from elsewhere
    {"platform/db/Table.cpp", "?",
     "the table dataset's writes of the table it is bound to; a document or balance table refuses them unless"
     " its owning layer bound it (db::GuardedTables)"},
    {"platform/db/LocalTable.cpp", "?", "the local work tables (SQLite, in the user's work folder)"},
    {"period/PeriodClose.cpp", "?",
     "period closing purges the rows dated up to the closing from the tables of its purge steps (the posted"
     " ledger's history among them); each table is a constant of its step"},
    {"items/ItemTools.cpp", "?", "the item copy tool's item-master tables, each a constant of its table list"},
    {"pricetools/PluExcel.cpp", "?",
     "tables a price file names, taken only from the application database's catalogue (TableNames); the"
     " document and balance tables are in the stock database"},
    {"pricetools/ExelUtilRun.cpp", "?",
     "tables a price file names, taken only from the application database's catalogue (TableNames)"},
    {"sales/MarketplaceImport.cpp", "?", "the marketplace's own order tables (POS_ONLINESALES and its lines)"},
    {"receiving/ReceivingTransit.cpp", "?", "the text of the transit statement, shown to the user and never run"},
    {"receiving/ReceivingBulkTools.cpp", "?", "the text of the GST total's statement, shown with its error, never run"},
    {"masters/dm_StoreReOrder.cpp", "?", "a progress line (\"CHECK Update <store>\"), not a statement"},
    {"shell/DbUpgrade.cpp", "?", "the upgrade log's lines (\"< Update <number> ... Reading\"), not statements"},
};

// ---- reading the sources --------------------------------------------------------

// A string literal of the source: where it starts and ends, and its text
// as the program sees it (escapes of quotes and backslashes undone; a raw
// string as written, over as many lines as it takes).
struct Literal {
    qsizetype start = 0;
    qsizetype end = 0;   // one past the closing quote
    QString text;
};

// The text with comments blanked (line breaks kept, so offsets keep their
// lines), and its string literals, raw strings included.
QString withoutComments(const QString &text, std::vector<Literal> *literals = nullptr)
{
    QString out = text;
    const auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        if (c == '/' && next == '/') {
            for (; i < out.size() && out.at(i) != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && next == '*') {
            out[i] = ' ';
            out[++i] = ' ';
            for (++i; i < out.size(); ++i) {
                if (out.at(i) == '*' && i + 1 < out.size() && out.at(i + 1) == '/') {
                    out[i] = ' ';
                    out[++i] = ' ';
                    break;
                }
                if (out.at(i) != '\n')
                    out[i] = ' ';
            }
        } else if (c == '"' && i > 0 && out.at(i - 1) == 'R' && (i < 2 || !isIdent(out.at(i - 2)) ||
                                                                  out.at(i - 2) == '8' || out.at(i - 2) == 'u' ||
                                                                  out.at(i - 2) == 'U' || out.at(i - 2) == 'L')) {
            // R"delimiter( ... )delimiter", over any number of lines
            const qsizetype open = out.indexOf('(', i + 1);
            if (open < 0)
                break;
            const QString closing = ")" + out.mid(i + 1, open - i - 1) + "\"";
            const qsizetype close = out.indexOf(closing, open + 1);
            const qsizetype end = close < 0 ? out.size() : close + closing.size();
            if (literals)
                literals->push_back({i, end, out.mid(open + 1, (close < 0 ? out.size() : close) - open - 1)});
            i = end - 1;
        } else if (c == '"') {
            Literal lit{i, i, QString()};
            for (++i; i < out.size() && out.at(i) != '"' && out.at(i) != '\n'; ++i) {
                if (out.at(i) == '\\' && i + 1 < out.size()) {
                    ++i;
                    const QChar e = out.at(i);
                    lit.text += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e == 'r' ? QChar('\r') : e;
                } else {
                    lit.text += out.at(i);
                }
            }
            lit.end = i + 1;
            if (literals)
                literals->push_back(lit);
        } else if (c == '\'') {
            // a character, or a digit separator (1'000)
            if (i > 0 && out.at(i - 1).isDigit())
                continue;
            for (++i; i < out.size() && out.at(i) != '\'' && out.at(i) != '\n'; ++i)
                if (out.at(i) == '\\')
                    ++i;
        }
    }
    return out;
}

struct Finding {
    QString file;
    int line = 0;
    QString table;      // the table named, or what stands for it (an expression, a placeholder)
    QString statement;  // the verb and what follows, shortened
    bool literalTable = true;   // false: the table is not written in the statement's text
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

// Writing statements whose table is a document or balance table, and every
// writing statement whose table the text does not name: an expression joined
// to it, a placeholder (%1), a quoted identifier that names one of the
// tables. A writer of another table names it in its text; one that takes it
// from elsewhere is found, wherever it stands, and is either an owning
// layer's or listed with its reason.
std::vector<Finding> writersIn(const QString &file, const QString &text, const QSet<QString> &tables)
{
    static const QRegularExpression verbs(
        R"re(\b(UPDATE\s+OR\s+INSERT\s+INTO|INSERT\s+INTO|UPDATE|DELETE\s+FROM|MERGE\s+INTO)\b(\s*)("[^"]*"|[A-Za-z_][A-Za-z_0-9$]*|%L?[0-9]+|\{[0-9]*\}|\?)?)re",
        QRegularExpression::CaseInsensitiveOption);
    // what joins an expression to a literal: `+ x`, `) + x` (QStringLiteral), `.arg(`
    static const QRegularExpression followedBy(R"re(^\s*\)?\s*\+\s*([A-Za-z_:][A-Za-z_0-9_.:>()\-]*))re");
    std::vector<Literal> literals;
    const QString code = withoutComments(text, &literals);
    std::vector<Finding> found;
    for (size_t l = 0; l < literals.size();) {
        // adjacent literals joined, as the compiler joins them
        QString joined = literals[l].text;
        const qsizetype start = literals[l].start;
        qsizetype end = literals[l].end;
        size_t k = l + 1;
        for (; k < literals.size(); ++k) {
            const QString between = code.mid(end, literals[k].start - end);
            // prefixes of the next literal (u8, L, R ...) may stand between
            if (!QRegularExpression(R"(^\s*(u8|u|U|L)?R?$)").match(between).hasMatch())
                break;
            joined += literals[k].text;
            end = literals[k].end;
        }
        l = k;
        const int line = int(code.left(start).count('\n')) + 1;
        for (auto verb = verbs.globalMatch(joined); verb.hasNext();) {
            const auto v = verb.next();
            const QString token = v.captured(3);
            const QString statement = joined.mid(v.capturedStart(), 60).simplified();
            if (token.isEmpty()) {
                // the literal ends with the verb: the table is what is joined to it
                if (v.capturedEnd() != joined.size() || v.captured(2).isEmpty())
                    continue;
                const auto expr = followedBy.match(code.mid(end, 160));
                if (expr.hasMatch())
                    found.push_back({file, line, expr.captured(1), v.captured(1).simplified() + " " + expr.captured(1),
                                     false});
                continue;
            }
            if (token.startsWith('"')) {
                const QString named = token.mid(1, token.size() - 2).toUpper();
                if (tables.contains(named))
                    found.push_back({file, line, token, statement, false});
                continue;
            }
            if (token.startsWith('%') || token.startsWith('{') || token == "?") {
                found.push_back({file, line, token, statement, false});
                continue;
            }
            if (tables.contains(token.toUpper()))
                found.push_back({file, line, token.toUpper(), statement});
        }
    }
    return found;
}

bool allowed(const Finding &f)
{
    for (const QString &layer : OwningLayers)
        if (f.file.startsWith(layer))
            return true;
    for (const AllowedWriter &a : AllowedWriters) {
        if (f.file != a.file)
            continue;
        const QString table = a.table;
        if (table == "*" || (f.literalTable ? f.table.compare(table, Qt::CaseInsensitive) == 0 : table == "?"))
            return true;
    }
    return false;
}

// The tree read: the program's own, or a scratch copy named by
// DOCUMENT_WRITERS_SOURCE (a copy with a writer planted in it, to see the
// check fail on it).
QString sourceRoot()
{
    const QString scratch = qEnvironmentVariable("DOCUMENT_WRITERS_SOURCE");
    return scratch.isEmpty() ? QStringLiteral(DRAVLIN_SOURCE_DIR) : scratch;
}

std::vector<Finding> writersOfTheProgram(const QSet<QString> &tables)
{
    std::vector<Finding> found;
    for (const testsupport::SourceFile &source : testsupport::ReadSources(sourceRoot(), NotTheProgram).files)
        for (Finding &f : writersIn(source.file, source.text, tables))
            found.push_back(std::move(f));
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
                         "db::exec(stk, \"INSERT INTO STK_MOVEMENT_LYR (S_STORE) VALUES (?)\");\n"
                         "db::exec(stk, \"MERGE INTO ap_srf USING x\");\n"  // line 10
                         "ui::showInfo(\"Confirm To UPDATE The Document ?\");\n"
                         "db::exec(stk, \"UPDATE MAS_STOCK SET M_DESC = ?\", {d});\n";
    const std::vector<Finding> found = writersIn("x.cpp", text, tables);
    QStringList got;
    for (const Finding &f : found)
        got << QString::number(f.line) + " " + f.table;
    EXPECT_EQ(got, (QStringList{"4 STK_SLEDGER", "6 STK_MOVEMENT", "8 doc.kind().lineTable", "10 AP_SRF"}));
    EXPECT_FALSE(allowed({"movements/NewTool.cpp", 1, "STK_SLEDGER", {}}));
    EXPECT_FALSE(allowed({"sales/SalesMoney.cpp", 1, "STK_SLEDGER", {}})) << "only its header totals";
    EXPECT_TRUE(allowed({"documents/dm_StkMain.cpp", 1, "STK_SLEDGER", {}}));
    EXPECT_TRUE(allowed({"stock/StockLedger.cpp", 1, "STK_MOVEMENT", {}}));
}

// A writing statement whose table its text does not name is a writer
// wherever it stands, the database layer included: a table from a variable,
// a placeholder filled later, a quoted identifier, a raw string over lines.
TEST(DocumentWriters, AStatementWhoseTableIsNotInItsTextIsAWriter)
{
    const QSet<QString> tables{"STK_SLEDGER", "STK_MOVEMENT"};
    const QString text =
        "db::exec(stk, \"UPDATE \" + table + \" SET S_QTY = 1\");\n"                         // line 1
        "db::exec(stk, QStringLiteral(\"DELETE FROM \") + m_lines + \" WHERE S_ID = ?\");\n"   // line 2
        "db::exec(stk, QString(\"UPDATE %1 SET S_QTY = 1\").arg(t));\n"                      // line 3
        "db::exec(stk, \"INSERT INTO \\\"STK_SLEDGER\\\" (S_ID) VALUES (?)\", {id});\n"      // line 4
        "db::exec(stk, R\"sql(UPDATE\n"                                                      // line 5
        "    STK_MOVEMENT SET S_BALANCE = 0)sql\");\n"
        "db::exec(stk, R\"(DELETE FROM\n"                                                   // line 7
        " STK_SLEDGER WHERE S_REMARK = '// kept')\");\n"
        "db::exec(stk, \"INSERT INTO \\\"MAS_STOCK\\\" (M_CODE) VALUES (?)\", {c});\n"        // not one of them
        "db::exec(stk, \"UPDATE STK_MOVEMENT_LYR SET S_BALANCE = 0\");\n";
    QStringList got;
    for (const Finding &f : writersIn("platform/db/Sql.cpp", text, tables))
        got << QString::number(f.line) + " " + f.table + (f.literalTable ? "" : " (not in the text)");
    EXPECT_EQ(got, (QStringList{"1 table (not in the text)", "2 m_lines (not in the text)", "3 %1 (not in the text)",
                                "4 \"STK_SLEDGER\" (not in the text)", "5 STK_MOVEMENT", "7 STK_SLEDGER"}));
    // the database layer's own writers are read and listed one by one
    EXPECT_FALSE(allowed({"platform/db/Sql.cpp", 1, "table", {}, false}));
    EXPECT_TRUE(allowed({"platform/db/Table.cpp", 1, "quoteIdentifier(m_tableName)", {}, false}));
    EXPECT_FALSE(allowed({"platform/db/Table.cpp", 1, "STK_SLEDGER", {}})) << "a named table is not its to write";
    EXPECT_FALSE(allowed({"sales/NewTool.cpp", 1, "%1", {}, false}));
}

// The document module's writes by key are the document layer's: no other
// subsystem reaches them without a DocumentWriter.
TEST(DocumentWriters, TheModulesWritesByKeyStayInTheDocumentLayer)
{
    QStringList faults;
    static const QRegularExpression named(R"(\bLayerWrites\b)");
    // every file but the document layer's, the tests' included
    const testsupport::SourceFiles sources = testsupport::ReadSources(
        sourceRoot(), {".", "build", "documents/", "tests/program/document_writers_test.cpp"});
    for (const testsupport::SourceFile &source : sources.files) {
        const QString code = withoutComments(source.text);
        if (code.contains(named) || code.contains("LayerWrites.h"))
            faults << source.file;
    }
    const int read = int(sources.files.size());
    EXPECT_GT(read, 100);
    EXPECT_TRUE(faults.isEmpty()) << "the document layer's writes by key used outside documents/:\n"
                                  << faults.join('\n').toStdString();
}
