/*
 * Asks Firebird for a statement's access plan by preparing the statement without executing it. The
 * text first passes through positional, which swaps named parameters for the "?" markers the
 * engine accepts; the plan is then read from the prepared statement, which is freed.
 */
#include "platform/db/Plan.h"

#include "platform/db/Errors.h"
#include "platform/db/FbClient.h"
#include "platform/db/Statements.h"

#include <firebird/Interface.h>

namespace db {

namespace {

// The statement with each ":NAME" outside quotes and comments as "?".
QString positional(const QString &s)
{
    QString out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            // A doubled quote is stepped over as a pair, so 'it''s :X' ends at its last quote and
            // keeps :X as text. With no closing quote, j reaches n and the rest is copied
            // unchanged.
            while (j < n && !(s.at(j) == c && (j + 1 >= n || s.at(j + 1) != c)))
                j += s.at(j) == c ? 2 : 1;
            out += s.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            const int end = int(s.indexOf(QLatin1Char('\n'), i));
            out += s.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            out += s.mid(i, end < 0 ? -1 : end + 2 - i);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && (s.at(i + 1).isLetter() || s.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') || s.at(j) == QLatin1Char('$')))
                ++j;
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QString statementPlan(const Database &db, const QString &sql)
{
    detail::ConnectionData &d = detail::data(db);
    Firebird::IStatement *statement = nullptr;
    Firebird::ThrowStatusWrapper *st = fb::threadStatus();
    try {
        const QByteArray text = positional(sql).toUtf8();
        // under the network watch as every call that waits on a server
        statement = fb::onServer(d.attached(), [&] {
            return d.attached().handle()->prepare(st, d.readIn().handle(), unsigned(text.size()), text.constData(), 3,
                                                  0);
        });
        const char *plan = statement->getPlan(st, false);
        // Copied into a QString before free, because the plan text belongs to the statement.
        const QString result = QString::fromUtf8(plan ? plan : "").trimmed();
        fb::onServer(d.attached(), [&] { statement->free(st); });
        return result;
    } catch (const Firebird::FbException &e) {
        // Null when prepare itself threw; after a later failure the reference has to be dropped
        // here.
        if (statement)
            statement->release();
        fb::raise(e.getStatus(), sql);
    }
}

} // namespace db
