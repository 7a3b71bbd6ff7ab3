#include "HandheldPosting.h"

namespace handheld {

namespace {
// Until the dBase layer is in: every file reads as unreadable.
class NoDbase : public DataFileAccess {
public:
    std::vector<Record> read(const QString &path) override
    {
        throw DataFileError(("Invalid Data File !\r\n" + path).toStdString());
    }
    void writeStates(const QString &path, const std::vector<QString> &) override
    {
        throw DataFileError(("Invalid Data File !\r\n" + path).toStdString());
    }
};
} // namespace

std::shared_ptr<DataFileAccess> DbaseFiles()
{
    static auto files = std::make_shared<NoDbase>();
    return files;
}

} // namespace handheld
