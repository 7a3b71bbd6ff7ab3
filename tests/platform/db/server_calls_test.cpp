// Every call into the client library that may wait on a server's answer
// runs under the one network watch (fb::onServer or a fb::ServerCall scope),
// so that no call waits on a silent network past its bound: the layer's
// sources are read, and each call of the library's waiting methods must sit
// inside a watch. The few that may not are named here, with why.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// The functions whose calls are not watched, and why.
const QStringList Unwatched = {
    "attachBounded",            // the embedded engine only: no network, bounded by the engine wait
    "Attachment::create",       // making a database (set-up), never during a user's work
    "serverRunsStatementOf",    // the watch's own look, bounded by its wait and shut with the call
    "endProgramsAttachments",   // the watch's own ending of this program's connections, made only on a
                                // server that has just answered its look
    "attachForTheWatch",        // the watch's own connection for those two
    "Transaction::cutCommit",   // a test's cut of a commit
};

// The function a position of the text lies in: the name before the "(" of
// the last line starting in column 0 that opens a definition.
QString enclosingFunction(const QString &text, qsizetype at)
{
    static const QRegularExpression definition(QStringLiteral(R"(^[A-Za-z][^\n;]*?([A-Za-z_:~]+)\()"),
                                               QRegularExpression::MultilineOption);
    QString name;
    auto it = definition.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > at)
            break;
        name = m.captured(1);
    }
    return name;
}

// Whether the call at `at` sits inside a watch: walking back, a
// "ServerCall" scope at the same or an enclosing depth, or inside the
// lambda of an "onServer(" call.
bool watched(const QString &text, qsizetype at)
{
    int depth = 0;   // < 0: inside a block opened before
    for (qsizetype i = at; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == '}')
            ++depth;
        else if (c == '{')
            --depth;
        if (c == '\n' || i == 0) {
            const qsizetype end = text.indexOf('\n', i + 1);
            const QString line = text.mid(i + (i ? 1 : 0), end < 0 ? -1 : end - i - (i ? 1 : 0));
            if (depth <= 0 && line.contains(QLatin1String("ServerCall watch")))
                return true;
            if (depth < 0 && line.contains(QLatin1String("onServer(")))
                return true;
            // the start of the function: nothing further back counts
            if (!line.isEmpty() && !line.front().isSpace() && line.front() != '}' && line.front() != '/' &&
                line.front() != '#' && depth < 0)
                return false;
        }
    }
    return false;
}

} // namespace

TEST(ServerCalls, EveryCallThatWaitsOnTheServerIsWatched)
{
    const QDir dir(QStringLiteral(DRAVLIN_SOURCE_DIR "/platform/db"));
    // the library's methods that go to the server and wait for its answer
    static const QRegularExpression call(QStringLiteral(
        R"(->\s*(attachDatabase|createDatabase|detach|startTransaction|start|prepare|execute|openCursor|fetchNext|)"
        R"(getInfo|commit|rollback|free|close|reconnectTransaction|openBlob|createBlob|getSegment|putSegment)\s*\(\s*)"
        R"((st|status\(\)|fb::threadStatus\(\)|threadStatus\(\)|fb::status\(\))(?=[,)\s]))"));
    QStringList unwatched, seen;
    int calls = 0;
    for (const QString &name : dir.entryList({"*.cpp"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.contains(QLatin1String("firebird/Interface.h")))
            continue;
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString function = enclosingFunction(text, m.capturedStart());
            const int line = int(text.left(m.capturedStart()).count('\n')) + 1;
            ++calls;
            if (Unwatched.contains(function)) {
                seen << function;
                continue;
            }
            if (!watched(text, m.capturedStart()))
                unwatched << QString("%1:%2 %3 in %4").arg(name).arg(line).arg(m.captured(1), function);
        }
    }
    EXPECT_GT(calls, 20) << "the client library's calls were not found";
    EXPECT_TRUE(unwatched.isEmpty()) << "calls on the server outside the network watch:\n"
                                     << unwatched.join("\n").toStdString();
    for (const QString &function : Unwatched)
        EXPECT_TRUE(seen.contains(function)) << function.toStdString() << " is named unwatched but makes no call";
}
