#pragma once
// The marketplace parser service played by Python's http.server on
// 127.0.0.1 on a free port, for the marketplace tests and benchmarks.
//
// Under its root folder:
// - answers/<script>.json, e.g. answers/getOrdersParser.json:
//   {"columns": n, "quoted": [1, 2], "rows": [["a", "b", ...], ...]}
//   is answered as a "|" file built with Python's csv module: a header line
//   of n column names, then the rows, the values of the "quoted" columns
//   enclosed in double quotes, the others bare.
// - answers/<script>.txt is answered as it stands; answers/<script>.pdf as
//   a PDF document.
// - fail/<script> holding a status code makes that script answer it.
// Every request is appended to requests.jsonl as {"path": the raw path,
// "script": name without ".php/", "query": parse_qs of the query string,
// blanks kept}. Scripts without an answer file answer "OK".
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testsupport {

class MarketplaceServer {
public:
    bool start(const QString &root)
    {
        m_root = root;
        QDir().mkpath(root + "/answers");
        QDir().mkpath(root + "/fail");
        const QString script = R"PY(
import csv, io, json, os, sys, urllib.parse
from http.server import ThreadingHTTPServer, BaseHTTPRequestHandler
root = sys.argv[1]

class Bare(str):
    # csv's QUOTE_NONNUMERIC leaves a value bare when it looks like a number
    def __float__(self):
        return 0.0

def answer_csv(answer):
    out = io.StringIO()
    w = csv.writer(out, delimiter='|', quoting=csv.QUOTE_NONNUMERIC, lineterminator='\r\n')
    n = answer.get('columns', max([len(r) for r in answer['rows']] + [1]))
    w.writerow([Bare('col%d' % i) for i in range(n)])
    quoted = set(answer.get('quoted', []))
    for row in answer['rows']:
        w.writerow([str(v) if i in quoted else Bare(str(v)) for i, v in enumerate(row)])
    return out.getvalue().encode('utf-8')

class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        name = parts.path.strip('/').split('/')[0]
        if name.endswith('.php'):
            name = name[:-4]
        query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        with open(os.path.join(root, 'requests.jsonl'), 'a', encoding='utf-8') as f:
            f.write(json.dumps({'path': self.path, 'script': name, 'query': query}) + '\n')
        fail = os.path.join(root, 'fail', name)
        if os.path.exists(fail):
            code = int(open(fail).read().strip() or '500')
            self.send_response(code)
            self.end_headers()
            self.wfile.write(b'refused')
            return
        body, kind = b'OK', 'text/plain'
        base = os.path.join(root, 'answers', name)
        if os.path.exists(base + '.json'):
            body, kind = answer_csv(json.load(open(base + '.json', encoding='utf-8'))), 'text/csv'
        elif os.path.exists(base + '.txt'):
            body = open(base + '.txt', 'rb').read()
        elif os.path.exists(base + '.pdf'):
            body, kind = open(base + '.pdf', 'rb').read(), 'application/pdf'
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

s = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(root + "/server.log");
        m_process.start("/usr/bin/python3", {"-c", script, root});
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(10000);
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }
    ~MarketplaceServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The service's base address, ending in "/".
    QString baseUrl() const { return "http://127.0.0.1:" + QString::number(m_port) + "/"; }

    // The answer of a script (name without ".php/"): rows of values, the
    // given columns quoted.
    void setAnswer(const QString &script, const QVector<QStringList> &rows, const QList<int> &quoted,
                   int columns = 0)
    {
        QJsonArray jsonRows;
        for (const QStringList &row : rows)
            jsonRows.append(QJsonArray::fromStringList(row));
        QJsonArray jsonQuoted;
        for (int column : quoted)
            jsonQuoted.append(column);
        QJsonObject answer{{"rows", jsonRows}, {"quoted", jsonQuoted}};
        if (columns > 0)
            answer["columns"] = columns;
        write("answers/" + script + ".json", QJsonDocument(answer).toJson());
    }
    void setRawAnswer(const QString &script, const QByteArray &text, const QString &extension = "txt")
    {
        write("answers/" + script + "." + extension, text);
    }
    void clearAnswer(const QString &script)
    {
        for (const char *ext : {".json", ".txt", ".pdf"})
            QFile::remove(m_root + "/answers/" + script + ext);
    }
    void failScript(const QString &script, int status = 500) { write("fail/" + script, QByteArray::number(status)); }
    void healScript(const QString &script) { QFile::remove(m_root + "/fail/" + script); }

    // The requests received so far, in order.
    QVector<QJsonObject> requests() const
    {
        QVector<QJsonObject> out;
        QFile f(m_root + "/requests.jsonl");
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    QVector<QJsonObject> requestsOf(const QString &script) const
    {
        QVector<QJsonObject> out;
        for (const QJsonObject &r : requests())
            if (r["script"].toString() == script)
                out << r;
        return out;
    }
    // One decoded value of a request's query ("" when absent).
    static QString value(const QJsonObject &request, const QString &name)
    {
        const QJsonArray values = request["query"].toObject()[name].toArray();
        return values.isEmpty() ? QString() : values.first().toString();
    }
    void clearRequests() { QFile::remove(m_root + "/requests.jsonl"); }

private:
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(m_root + "/" + relative);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QProcess m_process;
    QString m_root;
    int m_port = 0;
};

} // namespace testsupport
