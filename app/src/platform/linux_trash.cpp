/*
 * Lists, restores, erases and empties the Trash by running the common Trash functions inside
 * runAsync and translating between their byte strings and Qt types. Each listed item carries its
 * Trash folder and that folder's top, so restore and erase can find it again without any state
 * kept here. Listing and emptying instead work out the folders anew on each call. Error codes
 * become AppErrors with a text, except in contents, where an unreadable folder becomes a line in
 * problems.
 */
#include "platform/linux_trash.h"

#include "common/errno_text.h"
#include "common/trash.h"
#include "common/trash_can.h"
#include "core/app_error.h"
#include "core/path_bytes.h"
#include "platform/run_async.h"

#include <QDir>
#include <QStorageInfo>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace pellara {

namespace {

// Paths cross to the common code through here and come back through text, so a name shown in a
// listing is encoded by the same pair when it is restored or erased.
std::string bytes(const QString& path)
{
    return encodePath(path).toStdString();
}

QString text(const std::string& path)
{
    return decodePath(QByteArray::fromStdString(path));
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
QString lastName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Adds the full stop, so messages that end with a reason need none of their own.
QString reason(int error)
{
    return QString::fromUtf8(common::errnoText(error)) + QLatin1Char('.');
}

// Tries the form with dashes in the date first, then the one without. A text that fits neither
// gives an invalid QDateTime, and the item is still listed.
QDateTime deletionDate(const std::string& recorded)
{
    const QString date = QString::fromStdString(recorded);
    for (const QString& format : { QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyyMMddTHH:mm:ss") }) {
        const QDateTime at = QDateTime::fromString(date, format);
        if (at.isValid())
            return at;
    }
    return {};
}

TrashedItem itemOf(const common::TrashFolder& trash, const common::TrashedEntry& entry)
{
    TrashedItem item;
    item.trashFolder = text(trash.folder);
    item.trashTop = text(trash.top);
    item.trashedName = text(entry.name);
    item.originalPath = text(entry.originalPath);
    item.deletedAt = deletionDate(entry.deletionDate);
    item.isDir = entry.kind == common::TrashedKind::folder;
    item.isLink = entry.kind == common::TrashedKind::link;
    item.size = qint64(entry.size);
    return item;
}

// Undoes what itemOf stored, so both fields must reach restore and erase unchanged.
common::TrashFolder folderOf(const TrashedItem& item)
{
    return { bytes(item.trashFolder), bytes(item.trashTop) };
}

// The user id goes along because the freedesktop layout uses it to name a volume's Trash folder.
std::vector<common::TrashFolder> foldersNow(const QString& homeTrash, const QStringList& tops)
{
    std::vector<std::string> volumes;
    for (const QString& top : tops)
        volumes.push_back(bytes(top));
    return common::trashFolders(bytes(homeTrash), volumes, ::getuid());
}

} // namespace

LinuxTrash::LinuxTrash()
    : _homeTrash([] {
        // An empty HOME counts as unset and falls back to Qt's home folder.
        const QString home = qEnvironmentVariableIsEmpty("HOME") ? QDir::homePath() : qEnvironmentVariable("HOME");
        return text(common::homeTrash(bytes(home)));
    })
    , _volumeTops([] {
        QStringList tops;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            tops << volume.rootPath();
        return tops;
    })
{
}

// The fixed path is wrapped in a function so that both constructors feed the same code. volumeTops
// gets called inside runAsync, so it must work off the caller's thread.
LinuxTrash::LinuxTrash(QString homeTrash, std::function<QStringList()> volumeTops)
    : _homeTrash([homeTrash] { return homeTrash; })
    , _volumeTops(std::move(volumeTops))
{
}

// The home Trash is worked out before the work is handed over. The function holds copies and not
// this object, so it does not depend on the object's lifetime.
QFuture<TrashContents> LinuxTrash::contents() const
{
    // The mounts are read on the pool too: a volume that does not answer stalls only that.
    return runAsync([home = _homeTrash(), volumeTops = _volumeTops] {
        TrashContents contents;
        for (const common::TrashFolder& trash : foldersNow(home, volumeTops())) {
            const common::TrashListing listing = common::listTrash(trash);
            // One unreadable Trash does not hide the others: its problem is noted and the loop
            // goes on.
            if (listing.error) {
                contents.problems << QStringLiteral("Não foi possível ler a Lixeira em “%1”: %2")
                                         .arg(text(trash.folder), reason(listing.error));
                continue;
            }
            for (const common::TrashedEntry& entry : listing.entries)
                contents.items << itemOf(trash, entry);
        }
        return contents;
    });
}

QFuture<QString> LinuxTrash::restore(const TrashedItem& item) const
{
    return runAsync([item] {
        const common::TrashResult done = common::restoreTrashed(folderOf(item), bytes(item.trashedName));
        if (!done.error)
            return text(done.path);
        const QString name = item.name();
        // ENOENT and EINVAL have these meanings only in the "read" step; from another step the
        // same codes fall through to the messages below.
        if (done.step == "read" && done.error == ENOENT)
            throw AppError(QStringLiteral("“%1” não está mais na Lixeira.").arg(name));
        if (done.step == "read" && done.error == EINVAL)
            throw AppError(QStringLiteral("O registro de “%1” na Lixeira está ilegível.").arg(name));
        // Here the text names the folder in subject, not the item.
        if (done.step == "mkdir")
            throw AppError(QStringLiteral("Não foi possível recriar a pasta “%1”: %2")
                               .arg(text(done.subject), reason(done.error)));
        throw AppError(QStringLiteral("Não foi possível restaurar “%1”: %2").arg(name, reason(done.error)));
    });
}

QFuture<void> LinuxTrash::erase(const TrashedItem& item) const
{
    return runAsync([item] {
        const common::TrashResult done = common::eraseTrashed(folderOf(item), bytes(item.trashedName));
        if (done.error)
            throw AppError(
                QStringLiteral("Não foi possível excluir “%1” permanentemente: %2").arg(item.name(), reason(done.error)));
    });
}

QFuture<void> LinuxTrash::empty() const
{
    return runAsync([home = _homeTrash(), volumeTops = _volumeTops] {
        std::optional<common::TrashResult> first;
        for (const common::TrashFolder& trash : foldersNow(home, volumeTops())) {
            const common::TrashResult done = common::emptyTrash(trash);
            // A failure does not stop the loop, and the first one is kept for the message. If the
            // second and third of three folders fail, all three are still tried and the text names
            // what stayed in the second.
            if (done.error && !first)
                first = done;
        }
        if (first)
            throw AppError(QStringLiteral("Não foi possível esvaziar a Lixeira por completo: “%1” ficou. %2")
                               .arg(lastName(text(first->subject)), reason(first->error)));
    });
}

} // namespace pellara
