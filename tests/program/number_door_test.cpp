// Every text that becomes a number goes through the one conversion of
// platform/numbers (numbers::convert and its kin), which knows the column's
// range, sign and decimals. This test reads the program's sources (every
// .cpp and .h outside tests/, bench/ and build folders) and fails, naming
// file and line, where text is turned into a number another way:
//
// - QString's own conversions (toDouble, toInt, toLongLong, ... with or
//   without an ok flag) on an expression that is text: a variable or
//   parameter declared QString, QByteArray, QStringView or std::string in
//   the file; the result of a text function (Qt's trimmed(), mid(), text(),
//   section(), captured(), toString(), ... and every function the program
//   itself declares returning text, learnt from its sources: an import
//   row's field(), a profile's ReportIni()); an element of a QStringList (a
//   declared list or the result of split()); a variant made of text
//   (QVariant(text).toDouble(), or a QVariant declared from a text);
// - the C and C++ library's conversions (atof, atoi, strtod, std::stod,
//   sscanf, ...) and QLocale's toDouble/toInt.
//
// A value a dataset or a workbook already holds as a number converts as it
// is (a QVariant's toDouble is not text). The few conversions of text that
// is no number a user or a file brings (a hexadecimal colour, the engine's
// version, the kernel's memory figures) are listed below, each with its
// expression and its reason, so that any other conversion in the same file
// still fails.
#include "tests/support/ProgramSources.h"

#include <climits>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// Folders that are not the program, and the door itself.
const QStringList NotTheProgram = testsupport::NotTheProgram + QStringList{"platform/numbers/"};

struct AllowedConversion {
    const char *file;
    const char *expression;   // the converting expression as written, spaces removed
    const char *reason;
};

const AllowedConversion AllowedConversions[] = {
#include "number_door_allowed.inc"
};

struct Finding {
    QString file;
    int line = 0;
    QString expression;
};

// The start of the parenthesised group that ends just before `end` (at a
// ')' or ']'), or -1.
qsizetype groupStart(const QString &code, qsizetype end)
{
    const QChar close = code.at(end);
    const QChar open = close == ')' ? '(' : '[';
    int depth = 0;
    for (qsizetype i = end; i >= 0; --i) {
        if (code.at(i) == close)
            ++depth;
        else if (code.at(i) == open && --depth == 0)
            return i;
    }
    return -1;
}

// The identifier that ends at `end` (exclusive), skipping blanks before it.
QString identifierBefore(const QString &code, qsizetype end, qsizetype *start = nullptr)
{
    qsizetype i = end;
    while (i > 0 && code.at(i - 1).isSpace())
        --i;
    const qsizetype last = i;
    while (i > 0 && (code.at(i - 1).isLetterOrNumber() || code.at(i - 1) == '_'))
        --i;
    if (start)
        *start = i;
    return code.mid(i, last - i);
}

// The names of the functions the program declares returning text (QString,
// QByteArray, QStringView, std::string, by value or reference), less those a
// name shares with a function returning something else (a dataset's value(),
// a row's field() of a grid): a conversion of their result is a conversion
// of text.
QSet<QString> textFunctionsOf(const QStringList &texts)
{
    static const QRegularExpression declaration(
        R"re((?:^|[;{}]|\n)\s*(?:static\s+|inline\s+|virtual\s+|constexpr\s+|friend\s+|explicit\s+)*)re"
        R"re((?:const\s+)?([A-Za-z_][\w:]*(?:<[^<>;(){}]*>)?)\s*(?:const\s*)?[&*]*\s+)re"
        R"re((?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*\)\s*(?:const\s*)?)re"
        R"re((?:override\s*|noexcept\s*|final\s*)*(?=[{;]|->))re");
    static const QSet<QString> textTypes{"QString", "QByteArray", "QStringView", "QLatin1String", "std::string",
                                          "QStringRef"};
    static const QSet<QString> notTypes{"return", "else", "new", "delete", "throw", "case", "goto", "co_return",
                                         "using", "typedef", "namespace", "class", "struct", "enum", "operator"};
    QSet<QString> text, other;
    for (const QString &source : texts) {
        const QString code = testsupport::CodeOf(source, testsupport::Literals::Blanked);
        for (auto it = declaration.globalMatch(code); it.hasNext();) {
            const auto m = it.next();
            const QString type = m.captured(1);
            if (notTypes.contains(type))
                continue;
            (textTypes.contains(type) ? text : other).insert(m.captured(2));
        }
    }
    return text - other;
}

// The program's own text functions, once learnt (set by the tests before
// they read the program).
QSet<QString> &programTextFunctions()
{
    static QSet<QString> names;
    return names;
}

std::vector<Finding> conversionsIn(const QString &file, const QString &text)
{
    static const QSet<QString> qtTextFunctions{
        "trimmed", "simplified", "mid", "left", "right", "section", "text", "captured", "remove", "replace",
        "toString", "toUpper", "toLower", "chopped", "sliced", "first", "last", "toStdString", "toLatin1",
        "toUtf8", "displayText", "currentText", "toPlainText", "GetField", "ReadString", "readString", "arg",
        "leftJustified", "rightJustified", "QString", "QStringLiteral", "QLatin1String", "QByteArray",
        "fromUtf8", "fromLatin1", "readLine", "readAll", "cell", "typed", "str"};
    const QSet<QString> textFunctions = qtTextFunctions + programTextFunctions();
    // a variant made of a text: QVariant v(text), QVariant v = text
    static const QRegularExpression variantDeclaration(
        R"re(\bQVariant\s+([A-Za-z_]\w*)\s*(?:\(\s*([A-Za-z_]\w*)\s*\)|\{\s*([A-Za-z_]\w*)\s*\}|=\s*([A-Za-z_]\w*)\s*;))re");
    static const QRegularExpression textDeclaration(
        R"re(\b(?:QString|QByteArray|QStringView|QLatin1String|std::string|QStringRef)\s*(?:&|&&)?\s*([A-Za-z_]\w*)\s*(?=[=;,)({]))re");
    static const QRegularExpression listDeclaration(
        R"re(\b(?:QStringList|QList<QString>|QVector<QString>|std::vector<QString>)\s*(?:&|&&)?\s*([A-Za-z_]\w*))re");
    static const QRegularExpression splitResult(R"re(\b([A-Za-z_]\w*)\s*=[^;]*\.split\()re");
    static const QRegularExpression conversions(
        R"re(\.\s*(toDouble|toFloat|toInt|toUInt|toLong|toULong|toLongLong|toULongLong|toShort|toUShort)\s*\(|)re"
        R"re(\b(strtod|strtof|strtold|strtol|strtoll|strtoul|strtoull|atof|atoi|atol|atoll|sscanf|std::sto[a-z]+|from_chars)\s*\()re");
    static const QRegularExpression localeConversion(
        R"re(\bQLocale(?:::\w+)?\s*(?:\([^()]*\))?\s*\.\s*to(Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)\s*\()re");

    const QString code = testsupport::CodeOf(text, testsupport::Literals::Blanked);
    QSet<QString> texts;
    QSet<QString> lists;
    for (auto m = textDeclaration.globalMatch(code); m.hasNext();)
        texts.insert(m.next().captured(1));
    for (auto m = listDeclaration.globalMatch(code); m.hasNext();)
        lists.insert(m.next().captured(1));
    for (auto m = splitResult.globalMatch(code); m.hasNext();)
        lists.insert(m.next().captured(1));
    for (auto m = variantDeclaration.globalMatch(code); m.hasNext();) {
        const auto v = m.next();
        const QString from = v.captured(2) + v.captured(3) + v.captured(4);
        if (texts.contains(from))
            texts.insert(v.captured(1));
    }

    std::vector<Finding> found;
    auto add = [&](qsizetype from, qsizetype to) {
        const int line = int(code.left(to).count('\n')) + 1;
        QString expression = text.mid(from, to - from);
        expression.remove(QRegularExpression("\\s"));
        found.push_back({file, line, expression});
    };
    for (auto it = conversions.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // the expression ends at the call's closing parenthesis
        qsizetype close = code.indexOf(')', m.capturedEnd());
        if (close < 0)
            close = m.capturedEnd();
        if (!m.captured(2).isEmpty()) {
            add(m.capturedStart(), close + 1);
            continue;
        }
        qsizetype end = m.capturedStart();
        while (end > 0 && code.at(end - 1).isSpace())
            --end;
        if (end == 0)
            continue;
        const QChar last = code.at(end - 1);
        qsizetype from = -1;
        if (last == ')') {
            const qsizetype open = groupStart(code, end - 1);
            if (open < 0)
                continue;
            qsizetype nameStart = 0;
            const QString function = identifierBefore(code, open, &nameStart);
            if (textFunctions.contains(function)) {
                from = nameStart;
            } else if (function == "QVariant" || function == "fromValue") {
                // QVariant(text).toDouble(): a variant of a text, or of a
                // text function's result
                const QString inside = code.mid(open + 1, end - 1 - open - 1).trimmed();
                static const QRegularExpression call(R"re(([A-Za-z_]\w*)\s*\()re");
                QString head = inside;
                if (const auto c = call.match(inside); c.hasMatch() && c.capturedStart() == 0)
                    head = c.captured(1);
                if (texts.contains(inside) || textFunctions.contains(head) || inside.startsWith('"') ||
                    inside.startsWith("QStringLiteral") || inside.endsWith(".text()"))
                    from = nameStart;
                else {
                    // the last name of a chain: QVariant(row.field(2))
                    static const QRegularExpression lastCall(R"re(\.\s*([A-Za-z_]\w*)\s*\([^()]*\)\s*$)re");
                    if (const auto l = lastCall.match(inside); l.hasMatch() && textFunctions.contains(l.captured(1)))
                        from = nameStart;
                }
            } else if (function == "at" || function == "value" || function == "operator") {
                // list.at(i).toInt()
                qsizetype dot = nameStart;
                while (dot > 0 && code.at(dot - 1).isSpace())
                    --dot;
                if (dot > 0 && code.at(dot - 1) == '.') {
                    qsizetype objectStart = 0;
                    const QString object = identifierBefore(code, dot - 1, &objectStart);
                    if (lists.contains(object))
                        from = objectStart;
                }
            }
        } else if (last == ']') {
            const qsizetype open = groupStart(code, end - 1);
            qsizetype objectStart = 0;
            if (open >= 0 && lists.contains(identifierBefore(code, open, &objectStart)))
                from = objectStart;
        } else {
            qsizetype nameStart = 0;
            const QString name = identifierBefore(code, end, &nameStart);
            if (texts.contains(name))
                from = nameStart;
        }
        if (from >= 0)
            add(from, close + 1);
    }
    for (auto it = localeConversion.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        add(m.capturedStart(), m.capturedEnd());
    }
    return found;
}

bool allowed(const Finding &f)
{
    for (const AllowedConversion &a : AllowedConversions)
        if (f.file == QLatin1String(a.file) && f.expression.startsWith(QLatin1String(a.expression)))
            return true;
    return false;
}

// The program's sources, its text functions learnt from them (the door's
// own files included: a text function of the door is still text).
const testsupport::SourceFiles &programSources()
{
    static const testsupport::SourceFiles sources = [] {
        testsupport::SourceFiles all = testsupport::ReadSources(DRAVLIN_SOURCE_DIR, testsupport::NotTheProgram);
        QStringList texts;
        for (const testsupport::SourceFile &s : all.files)
            texts << s.text;
        programTextFunctions() = textFunctionsOf(texts);
        return testsupport::ReadSources(DRAVLIN_SOURCE_DIR, NotTheProgram);
    }();
    return sources;
}

std::vector<Finding> conversionsOfTheProgram()
{
    std::vector<Finding> found;
    for (const testsupport::SourceFile &source : programSources().files)
        for (const Finding &finding : conversionsIn(source.file, source.text))
            if (!allowed(finding))
                found.push_back(finding);
    return found;
}

}  // namespace

TEST(NumberDoor, NoProgramFileTurnsTextIntoANumberAnotherWay)
{
    const std::vector<Finding> found = conversionsOfTheProgram();
    QStringList lines;
    for (const Finding &f : found)
        lines << QString("%1:%2: %3").arg(f.file).arg(f.line).arg(f.expression);
    EXPECT_TRUE(found.empty()) << "text turned into a number outside numbers:: (use numbers::convert, fromFile, "
                                  "whole, setting or read with the column's bounds):\n"
                               << lines.join('\n').toStdString();
}

TEST(NumberDoor, TheCheckFindsEachShapeOfConversion)
{
    // a scratch program file: each line converts text another way
    const QString scratch = R"src(
        double a(const QString &text) { return text.toDouble(); }
        int b(QLineEdit *box) { return box->text().trimmed().toInt(); }
        double c(const QString &line) { return GetField(line, ",", 2).toDouble(); }
        double d(const QStringList &cells) { return cells.at(2).toDouble(); }
        double e(const QString &line) { const auto parts = line.split(','); return parts[1].toDouble(); }
        double f(const char *s) { return atof(s); }
        double g(const std::string &s) { return std::stod(s); }
        double h(const QString &s) { return QLocale::system().toDouble(s); }
        qlonglong i(const QString &s) { bool ok; return s.mid(2, 4).toLongLong(&ok); }
        double j(const QString &text) { return QVariant(text).toDouble(); }
        double k(const QString &text) { QVariant v(text); return v.toDouble(); }
        double l(const ImportRow &row) { bool ok; return row.field(2).toDouble(&ok); }
        int m(const QString &s) { return ReportIni(AppPath, s, "REPORT_COUNT", QString(), "RC").toInt(); }
        double n(const ImportRow &row) { return QVariant(row.field(2)).toDouble(); }
    )src";
    // the program's own text functions, as the program declares them
    programTextFunctions() = textFunctionsOf({R"src(
        QString ImportRow::field(int n) const { return cells.value(n); }
        QString ReportIni(const QString &folder, const QString &section, const QString &key,
                          const QString &value, const QString &mode);
        QVariant Dataset::value(int row) const;
        QString value(const QString &key) const;
    )src"});
    EXPECT_TRUE(programTextFunctions().contains("field"));
    EXPECT_TRUE(programTextFunctions().contains("ReportIni"));
    // a name declared returning a variant too is no text function
    EXPECT_FALSE(programTextFunctions().contains("value"));
    const std::vector<Finding> found = conversionsIn("scratch.cpp", scratch);
    QSet<int> lines;
    for (const Finding &f : found)
        lines.insert(f.line);
    for (int line = 2; line <= 15; ++line)
        EXPECT_TRUE(lines.contains(line)) << "line " << line << " of the scratch file was not found";

    // values that are numbers already, and the door itself, pass
    const QString sound = R"src(
        double a(const db::Row &row) { return row.at(2).toDouble(); }
        double b(const QVariant &v) { return v.toDouble(); }
        double c(const QString &text) { return numbers::convert(text, numbers::LineQuantity, "Quantity"); }
        QString d() { return "x.toDouble()"; } // text.toInt() in a comment
        double e(const Dataset &ds) { return ds.value(3).toDouble(); }
        double f(double x) { return QVariant(x).toDouble(); }
    )src";
    EXPECT_TRUE(conversionsIn("sound.cpp", sound).empty());
    programTextFunctions().clear();
}

// ---- the door itself, over the one table of bad texts ------------------------------

#include "platform/numbers/Dates.h"
#include "platform/numbers/Numbers.h"
#include "tests/support/BadInputs.h"

TEST(NumberDoor, EveryBadQuantityIsRefusedNamingTheRowAndQuotingLittle)
{
    const numbers::Allowed quantity{3, -numbers::LargestQuantity, numbers::LargestQuantity};
    for (const QString &text : badinputs::Quantities()) {
        try {
            numbers::fromFile(text, quantity, "Quantity", 12);
            ADD_FAILURE() << "taken: " << text.left(40).toStdString();
        } catch (const numbers::Refused &e) {
            EXPECT_TRUE(e.text().contains("Row 12, Quantity")) << e.text().toStdString();
            EXPECT_TRUE(badinputs::quotesAtMostAShortPart(e.text())) << e.text().left(200).toStdString();
        }
        EXPECT_FALSE(numbers::accepted(text, quantity).has_value()) << text.left(40).toStdString();
    }
    // what a line takes still goes through, at its decimals
    EXPECT_DOUBLE_EQ(numbers::fromFile(" 9999999 ", quantity, "Quantity", 1), 9999999.0);
    EXPECT_DOUBLE_EQ(numbers::fromFile("-1.25", quantity, "Quantity", 1), -1.25);
    EXPECT_DOUBLE_EQ(numbers::fromFile("1,234.5", quantity, "Quantity", 1), 1234.5);
}

TEST(NumberDoor, WholeNumbersAndSettingsKeepTheirBounds)
{
    for (const QString &text : badinputs::Numbers() + QStringList{"1.5", "", "2147483648"}) {
        bool ok = true;
        numbers::readWhole(text, &ok, INT_MIN, INT_MAX);
        EXPECT_FALSE(ok) << text.left(40).toStdString();
        EXPECT_THROW(numbers::whole(text, 0, INT_MAX, "Total Count"), numbers::Refused) << text.left(40).toStdString();
        // a setting the door refuses reads as its default
        EXPECT_EQ(numbers::setting("Test COUNT", text, 7, 0, 1000), 7) << text.left(40).toStdString();
    }
    for (const QString &text : badinputs::Numbers() + QStringList{"", "100.01", "-1"})
        EXPECT_DOUBLE_EQ(numbers::setting("Test RATE", text, 2.5, numbers::Allowed{2, 0, 100}), 2.5) << text.left(40).toStdString();
    EXPECT_EQ(numbers::whole(" 42 ", 0, 100, "Total Count"), 42);
    EXPECT_EQ(numbers::setting("Test COUNT", "12", 7, 0, 100), 12);
    EXPECT_DOUBLE_EQ(numbers::setting("Test RATE", "12.5", 0.0, numbers::Allowed{2, 0, 100}), 12.5);
}

TEST(DateDoor, EveryBadDateMonthAndYearIsRefused)
{
    for (const QString &text : badinputs::Dates())
        EXPECT_FALSE(dates::parse(text).isValid()) << text.left(40).toStdString();
    for (const QString &text : badinputs::MonthPeriods())
        EXPECT_FALSE(dates::monthYear(text).isValid()) << text.toStdString();
    for (const QString &text : badinputs::Years())
        EXPECT_FALSE(dates::year(text).has_value()) << text.toStdString();
    EXPECT_EQ(dates::parse("29/02/2024"), QDate(2024, 2, 29));
    EXPECT_EQ(dates::parse("5-3-24"), QDate(2024, 3, 5));
    EXPECT_EQ(dates::parse("2024-03-05"), QDate(2024, 3, 5));
    EXPECT_EQ(dates::monthYear("2/2024"), QDate(2024, 2, 1));
    EXPECT_EQ(dates::year("9999"), 9999);
    const QString message = dates::refusal(QString(5000, '1'), "Now Closing Month", "month");
    EXPECT_TRUE(message.contains("'Now Closing Month'"));
    EXPECT_TRUE(badinputs::quotesAtMostAShortPart(message));
}
