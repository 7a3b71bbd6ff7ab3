/*
 * Packs files into zip archives and unpacks them through libzip. The archive handle sits in a
 * ZipPtr that discards it, so an exception on the way leaves without writing the pending changes;
 * only WriteZip() releases the handle, to close it for real. Names pass unsafeName() in both
 * directions, and are stored in code page 437 when packing. ExtractZip() takes each entry through
 * the name tests, the declared size, the copy and the commit, and sorts it into the lists of its
 * result. Refused entries are skipped and reported, while read and write errors end the run with
 * FileError.
 */
#include "ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <zip.h>

namespace files {

namespace {

// the upper half of code page 437
const char16_t kCp437High[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// zip_close() would write the pending changes; zip_discard() drops them. That makes it the right
// end for a handle given up halfway and for one that was only read.
struct ZipDiscard {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// Turns the code zip_open() reports into text. There is no archive handle to ask when opening
// fails, so a temporary error object is made from the code; its text is copied before
// zip_error_fini() releases it.
QString openError(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString reason = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return reason;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A name that points at the root or a drive, or climbs out with "..".
bool unsafeName(const QString &name)
{
    // Both separators count on every platform, since an archive may come from a system that uses
    // the other one.
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\'))
        return true;
    // Any second character ":" is taken for a drive, so "C:\x" and the drive-relative "C:x" are
    // both refused.
    if (name.size() >= 2 && name.at(1) == ':')
        return true;
    // Only a whole part counts: "a/../b" is refused, "a..b/c" passes.
    const QStringList parts = QString(name).replace('\\', '/').split('/');
    for (const QString &part : parts)
        if (part == "..")
            return true;
    return false;
}

} // namespace

// Works on UTF-16 units: ASCII stays as it is, and any other unit is looked up in the table, where
// index i stands for byte 0x80 + i. "é" is at index 2 and becomes 0x82; the euro sign is not in
// the table and becomes "_". A character outside the basic plane consists of two units and gives
// "__".
QByteArray ToCodePage437(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        char mapped = '_';
        for (int i = 0; i < 128; ++i)
            if (kCp437High[i] == u) {
                mapped = char(0x80 + i);
                break;
            }
        out.append(mapped);
    }
    return out;
}

void WriteZip(const QString &archivePath, const QString &baseFolder, const QStringList &relativeNames)
{
    // libzip writes a temporary file beside the archive and renames it on
    // close, so a failed run leaves no half archive under the final name
    int code = 0;
    ZipPtr zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip)
        throw FileError("Cannot create " + native(archivePath) + ": " + openError(code));
    const QDir base(baseFolder);
    for (const QString &relative : relativeNames) {
        // Zip names use "/", so "sub\a.txt" is stored as "sub/a.txt"; the same form is used to
        // find the file under the base folder.
        const QString stored = QString(relative).replace('\\', '/');
        if (unsafeName(stored))
            throw FileError("Cannot add " + relative + " to " + native(archivePath) + ": no relative name");
        const QString path = base.filePath(stored);
        // Start 0 and length -1 mean the whole file. libzip reads the content only in zip_close(),
        // so the files must stay in place until then.
        zip_source_t *source = zip_source_file(zip.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!source)
            throw FileError("Cannot add " + native(path) + " to " + native(archivePath) + ": "
                            + QString::fromLocal8Bit(zip_strerror(zip.get())));
        const QByteArray name = ToCodePage437(stored);
        // On success the archive takes over the source; only after a failure is it still ours to
        // free. With the overwrite flag a name listed twice replaces its earlier entry instead of
        // failing.
        const zip_int64_t index = zip_file_add(zip.get(), name.constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(source);
            throw FileError("Cannot add " + native(path) + " to " + native(archivePath) + ": "
                            + QString::fromLocal8Bit(zip_strerror(zip.get())));
        }
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (relativeNames.isEmpty()) {
        // libzip writes nothing for an empty archive; an empty archive is
        // still an archive to send: the 22-byte end record alone
        zip.reset();
        QSaveFile file(archivePath);
        // The 18 bytes not listed are zero: no entries, a directory of size and offset 0, and no
        // comment.
        static const char empty[22] = {'P', 'K', 5, 6};
        if (!file.open(QIODevice::WriteOnly) || file.write(empty, 22) != 22 || !file.commit())
            throw FileError("Cannot create " + native(archivePath) + ": " + file.errorString());
        return;
    }
    // zip_close() frees the handle only when it succeeds, so the ZipPtr must let go of it first.
    // After a failure the handle is still alive: its error text is read, then it is discarded.
    zip_t *raw = zip.release();
    if (zip_close(raw) != 0) {
        const QString reason = QString::fromLocal8Bit(zip_strerror(raw));
        zip_discard(raw);
        QFile::remove(archivePath);
        throw FileError("Cannot write " + native(archivePath) + ": " + reason);
    }
}

namespace {

// ZIP_CHECKCONS compares the local headers with the central directory, so an archive that
// contradicts itself fails here rather than halfway through the extraction.
ZipPtr openForReading(const QString &archivePath)
{
    int code = 0;
    ZipPtr zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip)
        throw FileError("Cannot read " + native(archivePath) + ": " + openError(code));
    return zip;
}

} // namespace

// Names come in archive order and include folder entries, which end in "/".
QStringList ZipEntryNames(const QString &archivePath)
{
    ZipPtr zip = openForReading(archivePath);
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // without the UTF-8 flag libzip turns code page 437 into UTF-8
        const char *name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names << QString::fromUtf8(name ? name : "");
    }
    return names;
}

ZipExtraction ExtractZip(const QString &archivePath, const QString &folder,
                         const std::function<bool(const QString &name)> &accept, qint64 maxEntryBytes)
{
    ZipPtr zip = openForReading(archivePath);
    // Absolute and without a trailing "/", so that root + '/' works as a prefix below: with the
    // root "/data/in", the path "/data/in2/x" does not match.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    ZipExtraction result;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = QString::fromUtf8(raw ? raw : "");
        const QString relative = QString(name).replace('\\', '/');
        const QString target = QDir::cleanPath(root + '/' + relative);
        // accept() is asked last, so it sees only names that passed the other tests, with "/"
        // separators. Folder entries are refused because folders are made as the files need them.
        if (unsafeName(name) || relative.endsWith('/') || !target.startsWith(root + '/')
            || (accept && !accept(relative))) {
            result.refused << name;
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw FileError("Cannot read " + name + " in " + native(archivePath));
        // maxEntryBytes must not be negative: as an unsigned number it would become a huge limit.
        if (st.size > zip_uint64_t(maxEntryBytes)) {
            result.refused << name;
            result.tooLarge << name;
            continue;
        }
        // The result is not tested because a folder that could not be made shows up when the file
        // is opened.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Data goes to a temporary file until commit(), so an older file of this name stays
        // untouched if the entry fails or is refused.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw FileError("Cannot write " + native(target) + ": " + out.errorString());
        // Declared after the archive handle and therefore closed before it, as libzip needs.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> in(zip_fopen_index(zip.get(), zip_uint64_t(i), 0),
                                                             zip_fclose);
        if (!in)
            throw FileError("Cannot read " + name + " in " + native(archivePath) + ": "
                            + QString::fromLocal8Bit(zip_strerror(zip.get())));
        char buffer[65536];
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
            if (n < 0)   // a damaged entry, a wrong checksum among them
                throw FileError("Cannot read " + name + " in " + native(archivePath) + ": "
                                + QString::fromLocal8Bit(zip_file_strerror(in.get())));
            if (n == 0)
                break;
            // Counted before writing. With a limit of 100,000 bytes, a first block of 65,536 is
            // written; a second one as large brings the total to 131,072 and ends the loop
            // unwritten.
            total += zip_uint64_t(n);
            if (total > zip_uint64_t(maxEntryBytes))
                break;   // more than it declared: refused below, nothing kept
            if (out.write(buffer, n) != n)
                throw FileError("Cannot write " + native(target) + ": " + out.errorString());
        }
        if (total > zip_uint64_t(maxEntryBytes)) {
            out.cancelWriting();
            result.refused << name;
            result.tooLarge << name;
            continue;
        }
        // Within the limit the entry must still give exactly the number of bytes it declared, or
        // the file is not committed.
        if (total != st.size)
            throw FileError("Cannot read " + name + " in " + native(archivePath) + ": incomplete");
        if (!out.commit())
            throw FileError("Cannot write " + native(target) + ": " + out.errorString());
        result.written << relative;
    }
    return result;
}

} // namespace files
