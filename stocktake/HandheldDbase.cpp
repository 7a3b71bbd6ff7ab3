/*
 * Turns the dBase tables of the handheld into records and writes the validated or posted states
 * back into them. Reading opens the table read-only and keeps the table's record order; writing
 * takes one state per record in that same order, so a caller hands back the states in the
 * positions it got the records. Changes are made in a copy beside the file, which then takes the
 * file's place. Table errors leave both methods as DataFileError. The class keeps no data of its
 * own, so one shared instance serves the callers.
 */
#include "HandheldPosting.h"
#include "shell/NumberBounds.h"

#include "platform/files/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace handheld {

namespace {
class DbaseAccess : public DataFileAccess {
public:
    std::vector<Record> read(const QString &path) override
    {
        try {
            files::DbfTable table(path, files::DbfTable::Mode::ReadOnly);
            // These three fields must exist; SN, PRICE and COST may be missing, and their members
            // of Record then keep their initial values.
            table.requireFields({"CODE", "QUANTITY", "UPDATED"});
            const bool sn = table.hasField("SN");
            const bool price = table.hasField("PRICE");
            const bool cost = table.hasField("COST");
            // A receiving file's PRICE is posted as the line's cost when the
            // cost follows the price: it keeps as many decimals as a cost
            // keeps (the posting rounds it to the figure it becomes).
            const numbers::Allowed asPrice = bounds::Price(), asCost = bounds::Cost();
            // Takes the larger number of decimals and the smaller maximum: decimals of 2 and 4
            // with maxima of 1000 and 500 give 4 and 500. A negative number of decimals on either
            // side is carried over as -1, since std::max(-1, 4) would give 4 and lose it.
            const numbers::Allowed priceBounds{
                asPrice.decimals < 0 || asCost.decimals < 0 ? -1 : std::max(asPrice.decimals, asCost.decimals), 0,
                std::min(asPrice.maximum, asCost.maximum)};
            std::vector<Record> records;
            const QVector<int> numbers = table.records();
            records.reserve(size_t(numbers.size()));
            for (int n : numbers) {
                Record r;
                r.code = table.readString(n, "CODE");
                r.quantity = table.readNumber(n, "QUANTITY", bounds::Quantity());
                r.updated = table.readString(n, "UPDATED");
                if (sn)
                    r.sn = table.readString(n, "SN");
                if (price)
                    r.price = table.readNumber(n, "PRICE", priceBounds);
                if (cost)
                    r.cost = table.readNumber(n, "COST", bounds::Cost());
                records.push_back(r);
            }
            return records;
        } catch (const files::DbfError &e) {
            throw DataFileError(e.text().toStdString());
        }
    }

    // states[i] belongs to the i-th record the table lists, not to the record whose number is i.
    void writeStates(const QString &path, const std::vector<QString> &states) override
    {
        const QFileInfo info(path);
        // The copy lies in the same folder so that the rename at the end stays within one file
        // system.
        const QString copy = info.dir().filePath("~" + info.fileName() + ".tmp");
        // QFile::copy does not overwrite, so a copy left by an earlier run would make this one
        // fail.
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            throw DataFileError(("Cannot write " + path).toStdString());
        try {
            files::DbfTable table(copy, files::DbfTable::Mode::ReadWrite);
            const QVector<int> numbers = table.records();
            // With another number of records the positions no longer match the states. The
            // exception passes through the catch-all below, which removes the copy.
            if (size_t(numbers.size()) != states.size())
                throw DataFileError(("The records of " + path + " have changed.").toStdString());
            for (int i = 0; i < numbers.size(); ++i)
                if (table.readString(numbers[i], "UPDATED") != states[size_t(i)])
                    table.writeString(numbers[i], "UPDATED", states[size_t(i)]);
            // Closed before the rename, so that the finished copy is no longer open when it takes
            // the file's name.
            table.close();
        } catch (const files::DbfError &e) {
            QFile::remove(copy);
            throw DataFileError(e.text().toStdString());
        } catch (...) {
            QFile::remove(copy);
            throw;
        }
        // the copy replaces the file in one step: it holds the old states or all new ones
        std::error_code error;
        // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do.
        std::filesystem::rename(copy.toStdString(), path.toStdString(), error);
        if (error) {
            QFile::remove(copy);
            throw DataFileError(("Cannot write " + path + ": " + QString::fromStdString(error.message())).toStdString());
        }
    }
};
} // namespace

std::shared_ptr<DataFileAccess> DbaseFiles()
{
    static auto files = std::make_shared<DbaseAccess>();
    return files;
}

} // namespace handheld
