// Every text that becomes a number goes through the one conversion of
// platform/numbers (numbers::convert and its kin), which knows the column's
// range, sign and decimals. This test reads the program's sources (every
// .cpp and .h outside tests/, bench/ and build folders) and fails, naming
// file and line, where text is turned into a number another way:
//
// - QString's own conversions (toDouble, toInt, toLongLong, ... with or
//   without an ok flag) on an expression that is text: a variable or
//   parameter declared QString, QByteArray, QStringView or std::string in
//   the file; the result of a text function (trimmed(), mid(), text(),
//   GetField(), section(), captured(), toString(), ...); an element of a
//   QStringList (a declared list or the result of split());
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

std::vector<Finding> conversionsIn(const QString &file, const QString &text)
{
    static const QSet<QString> textFunctions{
        "trimmed", "simplified", "mid", "left", "right", "section", "text", "captured", "remove", "replace",
        "toString", "toUpper", "toLower", "chopped", "sliced", "first", "last", "toStdString", "toLatin1",
        "toUtf8", "displayText", "currentText", "toPlainText", "GetField", "ReadString", "readString", "arg",
        "leftJustified", "rightJustified", "QString", "QStringLiteral", "QLatin1String", "QByteArray",
        "fromUtf8", "fromLatin1", "readLine", "readAll", "cell", "typed", "str"};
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

std::vector<Finding> conversionsOfTheProgram()
{
    std::vector<Finding> found;
    for (const testsupport::SourceFile &source : testsupport::ReadSources(DRAVLIN_SOURCE_DIR, NotTheProgram).files)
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
    )src";
    const std::vector<Finding> found = conversionsIn("scratch.cpp", scratch);
    QSet<int> lines;
    for (const Finding &f : found)
        lines.insert(f.line);
    for (int line = 2; line <= 10; ++line)
        EXPECT_TRUE(lines.contains(line)) << "line " << line << " of the scratch file was not found";

    // values that are numbers already, and the door itself, pass
    const QString sound = R"src(
        double a(const db::Row &row) { return row.at(2).toDouble(); }
        double b(const QVariant &v) { return v.toDouble(); }
        double c(const QString &text) { return numbers::convert(text, numbers::LineQuantity, "Quantity"); }
        QString d() { return "x.toDouble()"; } // text.toInt() in a comment
    )src";
    EXPECT_TRUE(conversionsIn("sound.cpp", sound).empty());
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
