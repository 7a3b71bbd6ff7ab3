#pragma once
// The program's own source files, for the tests that read them to hold a
// rule over every file (one door for numbers, one place for a run's
// outcome, the owners of the document tables): every .cpp and .h of the
// tree but the folders that are not the program, and the code of a file with
// its comments blanked.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// Folders of the tree that hold no program code: the tests, benchmarks,
// build folders, the schema and the scripts.
inline const QStringList NotTheProgram{"tests/", "bench/", "build", "schema/", "scripts/"};

struct SourceFile {
    QString file;   // the path from the tree's root ("documents/dm_StkMain.cpp")
    QString text;
};

struct SourceFiles {
    std::vector<SourceFile> files;
    QStringList unreadable;   // files found that would not open
};

// Every .cpp and .h below `root` whose path from it starts with none of
// `skipped`, with its text.
inline SourceFiles ReadSources(const QString &root, const QStringList &skipped)
{
    const QDir dir(root);
    SourceFiles out;
    QDirIterator it(dir.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = dir.relativeFilePath(path);
        bool skip = false;
        for (const QString &prefix : skipped)
            skip = skip || file.startsWith(prefix);
        if (skip)
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.unreadable << path;
            continue;
        }
        out.files.push_back({file, QString::fromUtf8(f.readAll())});
    }
    return out;
}

// What string and character literals keep when a source's code is read.
enum class Literals { Kept, Blanked };

// The text with comments blanked, and the contents of string and character
// literals too when `literals` says so; line breaks are kept, so that an
// offset keeps its line.
inline QString CodeOf(const QString &text, Literals literals)
{
    const bool blank = literals == Literals::Blanked;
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
            if (c == '\\') {
                // an escape: the character after it does not end the literal
                if (blank)
                    out[i] = ' ';
                if (i + 1 < out.size() && out.at(i + 1) != '\n') {
                    ++i;
                    if (blank)
                        out[i] = ' ';
                }
            } else if ((state == String && c == '"') || (state == Char && c == '\'') || c == '\n') {
                state = Code;
            } else if (blank) {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

} // namespace testsupport
