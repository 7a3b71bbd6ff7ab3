#pragma once

// Benchmarks that measure a reader's peak memory run it in a child process
// of the bench itself ("--child KIND PATH"), which prints its figures one a
// line; and the UTF-16 files the readers must refuse by name.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <optional>

namespace bench {

// The child's lines, or nothing when it failed or printed fewer than `lines`.
inline std::optional<QList<QByteArray>> childReport(const QString &kind, const QString &path, int lines)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child", kind, path});
    p.waitForFinished(-1);
    const QList<QByteArray> out = p.readAllStandardOutput().split('\n');
    if (p.exitCode() != 0 || out.size() < lines)
        return std::nullopt;
    return out;
}

// A UTF-16 (little-endian, with its mark) file holding the text.
inline QString writeUtf16File(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("\xff\xfe");
    f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return path;
}

} // namespace bench
