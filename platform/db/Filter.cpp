/*
 * Turns a filter expression into a tree, then uses that tree in two ways: as an SQL condition with
 * bound values, or as a test on one row in memory. The Filter constructor runs the Parser, which
 * builds the nodes and collects the names of the fields used. toSql walks the tree through nodeSql
 * and operandSql and gives up with false when a part has no SQL form. evaluate walks it through
 * nodeEval and operandValue and leaves the ordering of two values to compareValues. The two walks
 * must give a node the same meaning, so a new kind of node needs a case in both.
 */
#include "Filter.h"
#include "Dataset.h"
#include "Field.h"

#include <QDateTime>

namespace db {

// One struct serves for every kind, and the kind decides which members count. And, Or and Compare
// have two kids; Not, IsNull and Func have one; FieldRef and Literal have none. The walkers index
// kids without checking, so the parser must keep to these counts. A Literal with an unset value
// stands for NULL, and negate matters only to IsNull.
struct Filter::Node {
    enum Kind { And, Or, Not, Compare, IsNull, FieldRef, Literal, Func };
    Kind kind;
    QString text;   // operator, field name or function name
    QVariant value; // literal
    bool negate = false;
    std::vector<std::unique_ptr<Node>> kids;
    explicit Node(Kind k) : kind(k) {}
};

namespace {

// A fresh Token is End, which is how advance reports the end of the text. A String token holds its
// text without the outer quotes.
struct Token {
    enum Type { End, Name, String, Number, Op, LParen, RParen, Comma } type = End;
    QString text;
};

// Recursive descent with one token of lookahead; the call chain parseOr, parseAnd, parseNot,
// parseComparison, parseOperand sets the precedence, loosest first. Each of these starts with
// m_tok on its first token and leaves it on the first token it did not use. "A = 1 or B = 2 and C
// = 3" thus becomes Or(A = 1, And(B = 2, C = 3)).
class Parser {
public:
    // Reads the first token at once, so bad text can throw here, before parse is called. The
    // fields list is written through without a null check and must outlive the parser.
    Parser(const QString &text, QStringList *fields) : m_text(text), m_fields(fields) { advance(); }

    std::unique_ptr<Filter::Node> parse()
    {
        auto node = parseOr();
        // In "A = 1 B = 2" the tree is complete after the 1 and B is left over. Without this test
        // the rest of the expression would be dropped silently.
        if (m_tok.type != Token::End)
            error("unexpected '" + m_tok.text + "'");
        return node;
    }

private:
    [[noreturn]] void error(const QString &what) const
    {
        throw DatasetError("Filter expression incorrectly formatted: " + what + " in \"" + m_text + "\"");
    }

    void advance()
    {
        const QString &s = m_text;
        while (m_pos < s.size() && s.at(m_pos).isSpace())
            ++m_pos;
        // Reset before the end test, so that calls at the end of the text leave End and not the
        // previous token.
        m_tok = Token();
        if (m_pos >= s.size())
            return;
        const QChar c = s.at(m_pos);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    error("unterminated text");
                if (s.at(m_pos) == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // The other kind of quote is an ordinary character here.
                    if (m_pos + 1 < s.size() && s.at(m_pos + 1) == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += s.at(m_pos++);
            }
            m_tok = {Token::String, value};
        } else if (c == QLatin1Char('[')) {
            // Brackets let a name hold characters the plain form stops at, such as the blank in
            // [Due Date].
            const int end = s.indexOf(QLatin1Char(']'), m_pos);
            if (end < 0)
                error("unterminated field name");
            m_tok = {Token::Name, s.mid(m_pos + 1, end - m_pos - 1).trimmed()};
            m_pos = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < s.size() && s.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            // Takes any run of digits and dots, so "1.2.3" is one token; parseOperand refuses it
            // when the conversion fails.
            while (m_pos < s.size() && (s.at(m_pos).isDigit() || s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Number, s.mid(start, m_pos - start)};
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            // The dot belongs to the name, so "T.CODE" reaches the callbacks as one field name.
            while (m_pos < s.size() && (s.at(m_pos).isLetterOrNumber() || s.at(m_pos) == QLatin1Char('_')
                                        || s.at(m_pos) == QLatin1Char('$') || s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Name, s.mid(start, m_pos - start)};
        } else if (c == QLatin1Char('(')) {
            ++m_pos;
            m_tok = {Token::LParen, "("};
        } else if (c == QLatin1Char(')')) {
            ++m_pos;
            m_tok = {Token::RParen, ")"};
        } else if (c == QLatin1Char(',')) {
            ++m_pos;
            m_tok = {Token::Comma, ","};
        } else {
            // The two-character operators must come before "<" and ">". Otherwise "<=" would be
            // read as "<" and the "=" left behind would be refused as an operand.
            static const char *ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
            for (const char *op : ops) {
                const QLatin1StringView v(op);
                if (s.mid(m_pos, v.size()) == v) {
                    m_pos += int(v.size());
                    // "!=" is folded into "<>" here, so the later code tests for one spelling
                    // only.
                    m_tok = {Token::Op, QString(v) == "!=" ? QStringLiteral("<>") : QString(v)};
                    return;
                }
            }
            error(QString("unexpected character '") + c + "'");
        }
    }

    // Keywords are plain Name tokens matched in any case where the grammar expects them; a quoted
    // 'and' is a String and does not match.
    bool isWord(const char *word) const
    {
        return m_tok.type == Token::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Filter::Node> parseOr()
    {
        auto left = parseAnd();
        // The loop groups from the left: "A or B or C" becomes Or(Or(A, B), C). parseAnd does the
        // same.
        while (isWord("or")) {
            advance();
            auto node = std::make_unique<Filter::Node>(Filter::Node::Or);
            node->kids.push_back(std::move(left));
            node->kids.push_back(parseAnd());
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Filter::Node> parseAnd()
    {
        auto left = parseNot();
        while (isWord("and")) {
            advance();
            auto node = std::make_unique<Filter::Node>(Filter::Node::And);
            node->kids.push_back(std::move(left));
            node->kids.push_back(parseNot());
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Filter::Node> parseNot()
    {
        if (isWord("not")) {
            advance();
            auto node = std::make_unique<Filter::Node>(Filter::Node::Not);
            // Calls itself, so "not not" is accepted, and takes in a whole comparison: "not A = 1"
            // negates A = 1, not A.
            node->kids.push_back(parseNot());
            return node;
        }
        return parseComparison();
    }

    std::unique_ptr<Filter::Node> parseComparison()
    {
        // For an opening parenthesis parseOperand goes back to parseOr, so the result may already
        // be a whole condition. It is then returned as it stands, since "(A = 1)" needs no
        // operator after it.
        auto left = parseOperand();
        if (left->kind == Filter::Node::And || left->kind == Filter::Node::Or || left->kind == Filter::Node::Not
            || left->kind == Filter::Node::Compare || left->kind == Filter::Node::IsNull)
            return left;   // a parenthesised condition
        if (isWord("is")) {
            advance();
            auto node = std::make_unique<Filter::Node>(Filter::Node::IsNull);
            if (isWord("not")) {
                node->negate = true;
                advance();
            }
            if (!isWord("null"))
                error("NULL expected after IS");
            advance();
            node->kids.push_back(std::move(left));
            return node;
        }
        if (m_tok.type != Token::Op)
            error("comparison expected");
        const QString op = m_tok.text;
        advance();
        auto right = parseOperand();
        // "= NULL" and "<> NULL" mean IS [NOT] NULL
        if (right->kind == Filter::Node::Literal && right->value.isNull() && (op == "=" || op == "<>")) {
            // Only equality is rewritten. "A < NULL" stays a Compare, which nodeEval answers with
            // false because a null cannot be compared.
            auto node = std::make_unique<Filter::Node>(Filter::Node::IsNull);
            node->negate = op == "<>";
            node->kids.push_back(std::move(left));
            return node;
        }
        auto node = std::make_unique<Filter::Node>(Filter::Node::Compare);
        node->text = op;
        node->kids.push_back(std::move(left));
        node->kids.push_back(std::move(right));
        return node;
    }

    std::unique_ptr<Filter::Node> parseOperand()
    {
        if (m_tok.type == Token::LParen) {
            advance();
            auto inner = parseOr();
            if (m_tok.type != Token::RParen)
                error("')' expected");
            advance();
            return inner;
        }
        if (m_tok.type == Token::String) {
            auto node = std::make_unique<Filter::Node>(Filter::Node::Literal);
            node->value = m_tok.text;
            advance();
            return node;
        }
        if (m_tok.type == Token::Number) {
            auto node = std::make_unique<Filter::Node>(Filter::Node::Literal);
            bool ok = false;
            // The dot picks the type: "10" becomes a 64-bit integer, "10.0" a double. An integer
            // too large for 64 bits clears ok and is refused, not wrapped.
            if (m_tok.text.contains(QLatin1Char('.')))
                node->value = m_tok.text.toDouble(&ok);
            else
                node->value = m_tok.text.toLongLong(&ok);
            if (!ok)
                error("bad number " + m_tok.text);
            advance();
            return node;
        }
        if (m_tok.type == Token::Name) {
            const QString name = m_tok.text;
            advance();
            // Tested before functions and fields; the Literal is returned with its value unset,
            // which is what marks it as NULL.
            if (name.compare("null", Qt::CaseInsensitive) == 0) {
                auto node = std::make_unique<Filter::Node>(Filter::Node::Literal);
                return node;
            }
            if (m_tok.type == Token::LParen) {
                const QString fn = name.toUpper();
                // operandSql writes the function name straight into the SQL, and operandValue
                // treats whatever is not UPPER or LOWER as TRIM. A name added here therefore needs
                // its own branch there.
                if (fn != "UPPER" && fn != "LOWER" && fn != "TRIM")
                    error("unknown function " + name);
                advance();
                auto node = std::make_unique<Filter::Node>(Filter::Node::Func);
                node->text = fn;
                // The argument is itself an operand, so calls nest: UPPER(TRIM(NAME)).
                node->kids.push_back(parseOperand());
                if (m_tok.type != Token::RParen)
                    error("')' expected");
                advance();
                return node;
            }
            auto node = std::make_unique<Filter::Node>(Filter::Node::FieldRef);
            // Names are kept in upper case, so "Name" and "NAME" are listed once and the callbacks
            // receive the upper-case form.
            node->text = name.toUpper();
            if (!m_fields->contains(node->text))
                m_fields->append(node->text);
            return node;
        }
        error(m_tok.type == Token::End ? QString("unexpected end") : "unexpected '" + m_tok.text + "'");
    }

    QString m_text;
    int m_pos = 0;
    Token m_tok;
    // Not owned; points at the Filter's own list.
    QStringList *m_fields;
};

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Removes blanks only, not tabs or other white space, because blanks are what pads a CHAR value.
QString rtrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Bool counts as a number, so true compares equal to 1.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A literal compared with a field takes the field's type (a date typed as
// day/month/year text goes to the database as a date).
QVariant literalFor(const QVariant &literal, QMetaType::Type fieldType)
{
    // Text that cannot be read as the field's type is handed back unchanged, so the caller has a
    // value to bind or compare in every case.
    if (literal.isNull() || !isText(literal))
        return literal;
    const QString s = literal.toString();
    switch (fieldType) {
    case QMetaType::QDate: {
        const QDate d = parseDate(s);
        return d.isValid() ? QVariant(d) : literal;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = parseDateTime(s);
        return dt.isValid() ? QVariant(dt) : literal;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        bool ok = false;
        // Gives a double even for a whole-number field, so '1.5' keeps its fraction.
        const double d = s.trimmed().toDouble(&ok);
        return ok ? QVariant(d) : literal;
    }
    default:
        return literal;
    }
}

// Looks through function calls to the field inside, so UPPER(NAME) takes the type of NAME. Gives
// nullptr when the innermost operand is not a field.
const Filter::Node *fieldOf(const Filter::Node *n)
{
    while (n && n->kind == Filter::Node::Func)
        n = n->kids.front().get();
    return n && n->kind == Filter::Node::FieldRef ? n : nullptr;
}

// Holds references to the caller's callbacks, so it must not outlive the toSql call that builds
// it.
struct SqlContext {
    const std::function<QString(const QString &)> &column;
    const std::function<QMetaType::Type(const QString &)> &typeOf;
    bool ci;
    bool partial;
    QVariantList *values;
};

// Writes one operand and reports its type. otherType is the type of the field on the other side,
// which a literal here should take. False means that the field has no column or that the node is a
// condition, not an operand.
bool operandSql(const Filter::Node *n, const SqlContext &ctx, QMetaType::Type otherType, QString *out,
                QMetaType::Type *type)
{
    switch (n->kind) {
    case Filter::Node::FieldRef: {
        const QString col = ctx.column(n->text);
        if (col.isEmpty())
            return false;
        *out = col;
        *type = ctx.typeOf(n->text);
        return true;
    }
    case Filter::Node::Literal:
        *out = QStringLiteral("?");
        // The value is bound, not written into the SQL, so quotes in it need no escaping. The type
        // reported next is that of the literal as typed: '31/12/2024' against a date field is
        // bound as a date but reported as text.
        ctx.values->append(literalFor(n->value, otherType));
        *type = QMetaType::Type(n->value.typeId());
        return true;
    case Filter::Node::Func: {
        QString inner;
        if (!operandSql(n->kids.front().get(), ctx, otherType, &inner, type))
            return false;
        *out = n->text + "(" + inner + ")";
        return true;
    }
    default:
        return false;
    }
}

// And, Or, Not and Compare are wrapped in parentheses, so the tree's grouping holds whatever the
// precedence in SQL. One part without an SQL form makes the whole condition fail, since leaving it
// out would change which rows match.
bool nodeSql(const Filter::Node *n, const SqlContext &ctx, QString *out)
{
    switch (n->kind) {
    case Filter::Node::And:
    case Filter::Node::Or: {
        QString a, b;
        // Left before right, in the order the text is joined: values are bound by position and
        // must follow the order of the "?" marks.
        if (!nodeSql(n->kids[0].get(), ctx, &a) || !nodeSql(n->kids[1].get(), ctx, &b))
            return false;
        *out = "(" + a + (n->kind == Filter::Node::And ? " AND " : " OR ") + b + ")";
        return true;
    }
    case Filter::Node::Not: {
        QString a;
        if (!nodeSql(n->kids[0].get(), ctx, &a))
            return false;
        *out = "(NOT " + a + ")";
        return true;
    }
    case Filter::Node::IsNull: {
        QString a;
        QMetaType::Type t;
        if (!operandSql(n->kids[0].get(), ctx, QMetaType::UnknownType, &a, &t))
            return false;
        *out = a + (n->negate ? " IS NOT NULL" : " IS NULL");
        return true;
    }
    case Filter::Node::Compare: {
        const Filter::Node *l = n->kids[0].get();
        const Filter::Node *r = n->kids[1].get();
        const Filter::Node *lf = fieldOf(l);
        const Filter::Node *rf = fieldOf(r);
        // Both types are looked up before either operand is written, because a literal on one side
        // is converted to the type of the field on the other.
        const QMetaType::Type lt = lf ? ctx.typeOf(lf->text) : QMetaType::UnknownType;
        const QMetaType::Type rt = rf ? ctx.typeOf(rf->text) : QMetaType::UnknownType;
        // "Name = 'Sm*'" compares the start
        if (ctx.partial && (n->text == "=" || n->text == "<>") && r->kind == Filter::Node::Literal
            && isText(r->value) && r->value.toString().endsWith(QLatin1Char('*'))) {
            QString a;
            QMetaType::Type t;
            if (!operandSql(l, ctx, QMetaType::QString, &a, &t))
                return false;
            // With ci set, "Name = 'Sm*'" gives (UPPER(NAME) STARTING WITH ?) with SM bound. The
            // column and the prefix must both be raised, or they would not meet.
            QString prefix = r->value.toString();
            prefix.chop(1);
            if (ctx.ci) {
                a = "UPPER(" + a + ")";
                prefix = prefix.toUpper();
            }
            ctx.values->append(prefix);
            *out = (n->text == "<>" ? "(NOT " : "(") + a + " STARTING WITH ?)";
            return true;
        }
        QString a, b;
        QMetaType::Type ta, tb;
        if (!operandSql(l, ctx, rt, &a, &ta) || !operandSql(r, ctx, lt, &b, &tb))
            return false;
        // UPPER is added only where text is compared: a text field on either side, or text on
        // both. A date field against '31/12/2024' is left alone, because its own type is not text.
        const bool textCompare = (lt == QMetaType::QString || rt == QMetaType::QString)
                                 || (ta == QMetaType::QString && tb == QMetaType::QString);
        if (ctx.ci && textCompare) {
            a = "UPPER(" + a + ")";
            b = "UPPER(" + b + ")";
        }
        *out = "(" + a + " " + n->text + " " + b + ")";
        return true;
    }
    default:
        return false;
    }
}

// Computes an operand for the current row, asking the value callback for fields. It is the
// in-memory counterpart of operandSql.
QVariant operandValue(const Filter::Node *n, const std::function<QVariant(const QString &)> &value)
{
    switch (n->kind) {
    case Filter::Node::FieldRef:
        return value(n->text);
    case Filter::Node::Literal:
        return n->value;
    case Filter::Node::Func: {
        const QVariant v = operandValue(n->kids.front().get(), value);
        // A null passes through the function unchanged. Turned into text it would become an empty
        // string, and "UPPER(NAME) is null" would no longer hold.
        if (v.isNull())
            return v;
        if (n->text == "UPPER")
            return v.toString().toUpper();
        if (n->text == "LOWER")
            return v.toString().toLower();
        return v.toString().trimmed();
    }
    default:
        return QVariant();
    }
}

bool nodeEval(const Filter::Node *n, const std::function<QVariant(const QString &)> &value, bool ci, bool partial)
{
    switch (n->kind) {
    case Filter::Node::And:
        return nodeEval(n->kids[0].get(), value, ci, partial) && nodeEval(n->kids[1].get(), value, ci, partial);
    case Filter::Node::Or:
        return nodeEval(n->kids[0].get(), value, ci, partial) || nodeEval(n->kids[1].get(), value, ci, partial);
    case Filter::Node::Not:
        return !nodeEval(n->kids[0].get(), value, ci, partial);
    case Filter::Node::IsNull: {
        const QVariant v = operandValue(n->kids[0].get(), value);
        const bool null = v.isNull() || !v.isValid();
        return n->negate ? !null : null;
    }
    case Filter::Node::Compare: {
        const Filter::Node *r = n->kids[1].get();
        QVariant a = operandValue(n->kids[0].get(), value);
        if (partial && (n->text == "=" || n->text == "<>") && r->kind == Filter::Node::Literal && isText(r->value)
            && r->value.toString().endsWith(QLatin1Char('*'))) {
            // Answered before the prefix test, because a null would otherwise count as not
            // starting with the prefix and satisfy "<>".
            if (a.isNull())
                return false;
            QString prefix = r->value.toString();
            prefix.chop(1);
            const bool starts = a.toString().startsWith(prefix, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return n->text == "=" ? starts : !starts;
        }
        QVariant b = operandValue(r, value);
        // Here the type comes from the other side's actual value, where nodeSql asks for the
        // field's type. Only literals are converted; a field's value is compared as it came.
        if (n->kids[0]->kind == Filter::Node::Literal)
            a = literalFor(a, QMetaType::Type(b.typeId()));
        if (r->kind == Filter::Node::Literal)
            b = literalFor(b, QMetaType::Type(a.typeId()));
        bool comparable = false;
        const int c = compareValues(a, b, ci, &comparable);
        // Must come before the operators: c is 0 for two nulls or an unreadable date, and "="
        // would take that for equality. A comparison that cannot be made is false for every
        // operator, "<>" included.
        if (!comparable)
            return false;
        if (n->text == "=") return c == 0;
        if (n->text == "<>") return c != 0;
        if (n->text == "<") return c < 0;
        if (n->text == ">") return c > 0;
        if (n->text == "<=") return c <= 0;
        if (n->text == ">=") return c >= 0;
        return false;
    }
    default:
        return false;
    }
}

} // namespace

Filter::Filter(const QString &expression)
{
    // parse returns a node or throws, so a constructed Filter has a tree, and toSql and evaluate
    // use m_root without a null check.
    Parser parser(expression, &m_fields);
    m_root = parser.parse();
}

// Defaulted here, where Node is a complete type, so that destroying the tree can see all of it.
Filter::~Filter() = default;

bool Filter::toSql(const std::function<QString(const QString &)> &column,
                   const std::function<QMetaType::Type(const QString &)> &typeOf, bool caseInsensitive,
                   bool partialCompare, QString *sql, QVariantList *values) const
{
    // Gathered locally and handed over at the end, so a false result leaves sql and values
    // untouched even if some literals were already collected. On success the caller's list is
    // replaced, not added to.
    QVariantList collected;
    SqlContext ctx{column, typeOf, caseInsensitive, partialCompare, &collected};
    QString out;
    if (!nodeSql(m_root.get(), ctx, &out))
        return false;
    *sql = out;
    *values = collected;
    return true;
}

bool Filter::evaluate(const std::function<QVariant(const QString &)> &value, bool caseInsensitive,
                      bool partialCompare) const
{
    return nodeEval(m_root.get(), value, caseInsensitive, partialCompare);
}

// Returns -1, 0 or 1. The order of the tests matters: nulls first, then two numbers, then dates,
// then a number against text, and plain text last. comparable may be null when only the order is
// wanted.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive, bool *comparable)
{
    if (comparable)
        *comparable = true;
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn) {
        // Reported as not comparable, yet the result still gives an order: a null comes before any
        // value, and two nulls are equal.
        if (comparable)
            *comparable = false;
        return an && bn ? 0 : (an ? -1 : 1);
    }
    if (isNumber(a) && isNumber(b)) {
        // Integers are compared as 64-bit values, because a double cannot tell 9007199254740993
        // from 9007199254740992.
        if ((a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    // One date is enough to compare both sides as date and time. A date alone counts as midnight,
    // so 31/12/2024 10:00 is greater than the date 31/12/2024, and text is read as day/month/year.
    if (isDate(a) || isDate(b)) {
        const auto toDt = [](const QVariant &v) {
            if (v.typeId() == QMetaType::QDate)
                return QDateTime(v.toDate(), QTime(0, 0));
            if (v.typeId() == QMetaType::QString)
                return parseDateTime(v.toString());
            return v.toDateTime();
        };
        const QDateTime x = toDt(a), y = toDt(b);
        if (!x.isValid() || !y.isValid()) {
            if (comparable)
                *comparable = false;
            return 0;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumber(a) != isNumber(b)) {
        bool ok = false;
        // Only the text side passes &ok, so ok tells whether that text is a number. "12" equals
        // 12, while "abc" leaves ok false and falls through to the text comparison.
        const double x = isNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&ok);
        const double y = isNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&ok);
        if (ok)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Trailing blanks are dropped on both sides, so a CHAR(5) value "AB   " equals "AB"; leading
    // blanks still count.
    const QString x = rtrim(a.toString()), y = rtrim(b.toString());
    const int c = x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace db
