// Every host test runs with HOME and the XDG folders in a temporary folder.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TempHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        _dir = std::make_unique<QTemporaryDir>();
        const QByteArray root = QFile::encodeName(_dir->path());
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        QDir().mkpath(_dir->path() + "/.local/share");
    }
    void TearDown() override { _dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

[[maybe_unused]] ::testing::Environment* const tempHome = ::testing::AddGlobalTestEnvironment(new TempHome);

} // namespace
