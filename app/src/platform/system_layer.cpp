/*
 * Routes each system call of the application to the facility in place at the moment of the call.
 * systemLayer() hands out one router without state of its own; its overrides ask use() for the
 * matching pointer in installed() and fall back to linuxFacilities() when that pointer is null.
 * setSystemFacilities() and setSystemLayer() rewrite that shared table, which has no lock, so it
 * is to be changed while no other thread calls through the router. The bodies of the facilities'
 * non-pure methods also live here, for implementations that don't override them.
 */
#include "platform/system_layer.h"

#include "core/async.h"
#include "platform/linux_environment.h"
#include "platform/linux_files.h"
#include "platform/linux_keychain.h"
#include "platform/linux_pictures.h"
#include "platform/linux_preview.h"
#include "platform/linux_processes.h"
#include "platform/linux_requests.h"
#include "platform/linux_search.h"
#include "platform/linux_trash.h"
#include "platform/ssh.h"
#include "platform/updater.h"

#include <QDesktopServices>

#include <pwd.h>
#include <unistd.h>

namespace pellara {

namespace {

// Starts with nine null pointers, so until something is installed every call goes to the Linux
// facilities. The reference is not const because setSystemFacilities() assigns through it.
SystemFacilities& installed()
{
    static SystemFacilities facilities;
    return facilities;
}

const SystemFacilities& linuxFacilities()
{
    // The objects are built once, on the first call, and live until the program exits, so the
    // addresses in the table below stay valid.
    static const LinuxEnvironment environment;
    static const LinuxFiles files;
    static const LinuxPictures pictures;
    static const LinuxPreview preview;
    static const LinuxKeychain keychain;
    static const LinuxSearch search;
    static const LinuxRequests requests;
    static const LinuxProcesses processes;
    static const LinuxTrash trash;
    // Filled by position: the order must follow the fields of SystemFacilities.
    static const SystemFacilities facilities { &environment, &files, &pictures, &preview, &keychain, &search, &requests,
        &processes, &trash };
    return facilities;
}

// The installed facility of one kind, else the Linux one.
template <typename F> const F& use(const F* SystemFacilities::*kind)
{
    // `kind` is a pointer to a member, so one template serves all nine fields. After
    // setSystemFacilities({ .search = &fake }), use(&SystemFacilities::search) gives the fake
    // while use(&SystemFacilities::files) finds null and gives the Linux object.
    const F* chosen = installed().*kind;
    return chosen ? *chosen : *(linuxFacilities().*kind);
}

// What systemLayer() returns: each call goes to the facility in place at that moment.
class RoutedSystem final : public SystemLayer {
public:
    QString home() const override { return use(&SystemFacilities::environment).home(); }
    QString shell() const override { return use(&SystemFacilities::environment).shell(); }
    QFuture<void> setEnvForApps(const QString& name, const QString& value) const override
    {
        return use(&SystemFacilities::environment).setEnvForApps(name, value);
    }
    // Methods that have a default body need their override here too: without it the router would
    // run the base class's body and pass over the installed facility's own version.
    QString loginShell() const override { return use(&SystemFacilities::environment).loginShell(); }
    QFuture<QStringList> loginPath(const QString& shell) const override
    {
        return use(&SystemFacilities::environment).loginPath(shell);
    }
    bool openUrl(const QUrl& url) const override { return use(&SystemFacilities::environment).openUrl(url); }

    QFuture<void> copy(const QString& from, const QString& to) const override
    {
        return use(&SystemFacilities::files).copy(from, to);
    }
    QFuture<void> move(const QString& from, const QString& to) const override
    {
        return use(&SystemFacilities::files).move(from, to);
    }
    QFuture<std::optional<QString>> trash(const QString& path) const override
    {
        return use(&SystemFacilities::files).trash(path);
    }
    QFuture<void> untrash(const QString& trashedPath, const QString& to) const override
    {
        return use(&SystemFacilities::files).untrash(trashedPath, to);
    }
    QFuture<void> eraseFile(const QString& path) const override { return use(&SystemFacilities::files).eraseFile(path); }

    QFuture<QByteArray> icon(const QString& path) const override { return use(&SystemFacilities::pictures).icon(path); }
    QFuture<QByteArray> thumbnail(const QString& path) const override
    {
        return use(&SystemFacilities::pictures).thumbnail(path);
    }

    QFuture<void> preview(const QStringList& paths, int index) const override
    {
        return use(&SystemFacilities::preview).preview(paths, index);
    }
    QFuture<void> airDrop(const QStringList& paths) const override
    {
        return use(&SystemFacilities::preview).airDrop(paths);
    }

    QFuture<std::optional<QString>> readSecret(const QString& key) const override
    {
        return use(&SystemFacilities::keychain).readSecret(key);
    }

    QFuture<QStringList> searchByName(const QString& folder, const QString& name) const override
    {
        return use(&SystemFacilities::search).searchByName(folder, name);
    }

    void onFilesOpened(std::function<void(const QStringList&)> handler) const override
    {
        // The handler goes to the facility in place now; one installed later does not receive it.
        use(&SystemFacilities::requests).onFilesOpened(std::move(handler));
    }
    void onUpdateCheckRequested(std::function<void()> callback) const override
    {
        use(&SystemFacilities::requests).onUpdateCheckRequested(std::move(callback));
    }

    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override
    {
        return use(&SystemFacilities::processes).startCompanion(executable, environment, pid);
    }
    QFuture<QString> createSshKey(const QString& serverName) const override
    {
        return use(&SystemFacilities::processes).createSshKey(serverName);
    }
    QFuture<void> installUpdate(const QString& archive, const QString& version) const override
    {
        return use(&SystemFacilities::processes).installUpdate(archive, version);
    }

    QFuture<TrashContents> contents() const override { return use(&SystemFacilities::trash).contents(); }
    QFuture<QString> restore(const TrashedItem& item) const override
    {
        return use(&SystemFacilities::trash).restore(item);
    }
    QFuture<void> erase(const TrashedItem& item) const override { return use(&SystemFacilities::trash).erase(item); }
    QFuture<void> empty() const override { return use(&SystemFacilities::trash).empty(); }
};

} // namespace

QFuture<QString> SystemProcesses::createSshKey(const QString& serverName) const
{
    // The home folder comes through the router, so an installed environment facility also decides
    // where the key is written.
    return Ssh::createKey(systemLayer().home(), serverName);
}

QFuture<void> SystemProcesses::installUpdate(const QString& archive, const QString& version) const
{
    // The temporary Updater may end here: install() gives its task copies of the key, the folder
    // and the running version.
    return Updater().install(archive, version);
}

bool SystemEnvironment::openUrl(const QUrl& url) const
{
    return QDesktopServices::openUrl(url);
}

QString SystemEnvironment::loginShell() const
{
    // The account's own shell: SHELL may be left over from whoever started the session.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell)
        return QString::fromLocal8Bit(pw->pw_shell);
    // Reached when the account has no entry or an empty shell field. An unset and an empty SHELL
    // both read as empty here, and both give "/bin/sh".
    const QByteArray shell = qgetenv("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : QString::fromLocal8Bit(shell);
}

QFuture<void> SystemFiles::untrash(const QString&, const QString&) const
{
    // The error travels in the future instead of being thrown at the caller.
    return failedFuture<void>(AppError(QStringLiteral("Operação indisponível neste sistema.")));
}

QFuture<void> SystemFiles::eraseFile(const QString&) const
{
    return failedFuture<void>(AppError(QStringLiteral("Operação indisponível neste sistema.")));
}

const SystemLayer& systemLayer()
{
    // The router holds no pointers itself, so a caller may keep this reference across a change of
    // facilities.
    static const RoutedSystem routed;
    return routed;
}

void setSystemFacilities(const SystemFacilities& facilities)
{
    // Replaces the whole table: installing { .files = &b } after { .search = &a } puts search back
    // to the Linux one. Only pointers are copied, so the objects must outlive their use.
    installed() = facilities;
}

void setSystemLayer(const SystemLayer* layer)
{
    if (!layer)
        return setSystemFacilities({});
    // One pointer converts to nine different base classes. `layer` must not be the router from
    // systemLayer(), whose calls would then come back to itself without end.
    setSystemFacilities({ layer, layer, layer, layer, layer, layer, layer, layer, layer });
}

} // namespace pellara
