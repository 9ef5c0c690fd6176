/*
 * Gives each test a home and a work folder under its own temporary root, with HOME and
 * XDG_DATA_HOME pointing into it. SetUp keeps the old values and TearDown puts them back, so a
 * derived fixture must call both, SetUp before it uses a path. The listing helpers read the disk
 * afresh on each call.
 */
#include "fixture.h"

#include "platform/channels.h"
#include "platform/method_channel.h"
#include "services/files_channel.h"

#include <QDirIterator>

namespace pellara::test {

void FilesFixture::SetUp()
{
    // The static's initializer runs once per process, so later tests reuse the handler set by the
    // first.
    static const bool installed = [] {
        pellara::MethodChannel(pellara::channels::files, pellara::MethodChannel::End::host)
            .setMethodCallHandler(host::filesHandler());
        return true;
    }();
    (void)installed;
    ASSERT_TRUE(_root.isValid());
    _oldHome = qgetenv("HOME");
    _oldData = qgetenv("XDG_DATA_HOME");
    const QString home = _root.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    // The freedesktop home Trash: $XDG_DATA_HOME/Trash.
    const QString data = home + QStringLiteral("/.local/share");
    _trash = data + QStringLiteral("/Trash");
    ASSERT_TRUE(_trash.startsWith(_root.path())) << _trash.toStdString();
    _work = _root.path() + QStringLiteral("/w");
    ASSERT_TRUE(QDir().mkpath(_work));
}

void FilesFixture::TearDown()
{
    qputenv("HOME", _oldHome);
    qputenv("XDG_DATA_HOME", _oldData);
}

QStringList FilesFixture::names(const QString& folder) const
{
    // System brings in broken symlinks too, which the listing would otherwise leave out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QList<FileEntry> FilesFixture::entries(const QString& folder)
{
    QList<FileEntry> out;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& info : infos)
        out.append(
            FileEntry { info.fileName(), info.absoluteFilePath(), info.isDir(), info.size(), info.lastModified() });
    return out;
}

QStringList FilesFixture::trashFiles() const
{
    // Empty while the folder does not exist yet, as before the first item is trashed.
    return names(_trash + QStringLiteral("/files"));
}

QStringList FilesFixture::trashInfos() const
{
    return names(_trash + QStringLiteral("/info"));
}

} // namespace pellara::test
