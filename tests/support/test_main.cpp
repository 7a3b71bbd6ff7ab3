#include "platform/ui/InterfaceFont.h"
#include "shell/StateSnapshots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every test finds the program's registries and settings as the one before
// found them: what a test registers or sets is put back when it ends, so a
// test program run as one process behaves as its tests do one by one.
class StateKeeper : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override { m_restore = TakeStateSnapshot(); }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (m_restore)
            m_restore();
        m_restore = nullptr;
    }

private:
    StateRestorer m_restore;
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test program keeps the program's own data folder (work tables and
    // files under the user's data folder) apart: test programs run side by
    // side must not share, or remove, one another's work files.
    QTemporaryDir dataHome;
    if (dataHome.isValid())
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Windows are measured in the font the program draws them in.
    ui::useInterfaceFont();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateKeeper);
    return RUN_ALL_TESTS();
}
