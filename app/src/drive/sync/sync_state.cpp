/*
 * Turns the per-folder sync record into JSON and back, and puts it on disk so that a crash leaves
 * the old file or the new one, not a mix. Loading reads the bytes and hands them to the parser,
 * which fills the maps; saving serialises the maps and sends two files through one
 * write-then-rename routine. Changes to the maps, including a name added by folderFor, stay in
 * memory until save is called.
 */
#include "sync_state.h"

#include "drive/drive_errors.h"
#include "drive/sync/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pellara::drive {

namespace {

using ordered_json = nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A wrong type throws instead of being converted, so _read handles it in the same catch as broken
// JSON.
QString text(const ordered_json& value)
{
    if (!value.is_string())
        throw std::invalid_argument("not a text");
    return QString::fromStdString(value.get<std::string>());
}

// A number written as 12.0 is parsed as floating point and is refused too.
qint64 integer(const ordered_json& value)
{
    if (!value.is_number_integer())
        throw std::invalid_argument("not an integer");
    return value.get<qint64>();
}

// Takes the error number as an argument because clean-up between the failing call and this one may
// overwrite errno.
[[noreturn]] void fail(const QString& path, int error)
{
    throw FileSystemError(QStringLiteral("não foi possível gravar o estado da sincronização"), path,
        QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

ordered_json SyncEntry::toJson() const
{
    // The values carry no keys, so their order must match the positions that fromJson reads.
    return ordered_json::array({ utf8(fileId), utf8(workspaceId), utf8(checksum), size, modified });
}

SyncEntry SyncEntry::fromJson(const ordered_json& list)
{
    if (!list.is_array() || list.size() != 5)
        throw std::invalid_argument("an entry has five values");
    return { text(list[0]), text(list[1]), text(list[2]), integer(list[3]), integer(list[4]) };
}

QString SyncState::_file() const
{
    return root + QStringLiteral("/.pellara/sync-state.json");
}

SyncState SyncState::load(const QString& root)
{
    SyncState state(root);
    QFile file(state._file());
    // A file that cannot be opened for any reason gives the same empty state as a missing one.
    if (!file.open(QIODevice::ReadOnly))
        return state;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error is checked before the bytes
    // are believed.
    if (file.error() != QFileDevice::NoError)
        return state;
    state._read(bytes);
    return state;
}

void SyncState::_read(const QByteArray& bytes)
{
    SyncState& state = *this;
    try {
        // The whole text is parsed first: a syntax error throws before any map is touched, while a
        // missing key or a wrong type can leave earlier sections filled.
        const ordered_json json = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
        for (const auto& [id, folder] : json.at("workspaces").items())
            state.workspaces.insert(QString::fromStdString(id), text(folder));
        const ordered_json& files = json.at("files");
        // items() also walks an array, with "0", "1" and so on as keys, which would pass for
        // paths.
        if (!files.is_object())
            throw std::invalid_argument("files is not an object");
        for (const auto& [path, entry] : files.items())
            state.files.insert(QString::fromStdString(path), SyncEntry::fromJson(entry));
        const ordered_json& excluded = json.at("ai_excluded");
        if (!excluded.is_array())
            throw std::invalid_argument("ai_excluded is not a list");
        for (const auto& path : excluded)
            state.aiExcluded.insert(text(path));
    } catch (const std::exception&) {
        // The entries go as a whole rather than in part; folder names already read stay, so
        // folderFor keeps answering with them.
        state.files.clear();
    }
}

std::string SyncState::stateJson() const
{
    ordered_json json = ordered_json::object();
    json["workspaces"] = ordered_json::object();
    for (const auto& [id, folder] : workspaces)
        json["workspaces"][utf8(id)] = utf8(folder);
    json["files"] = ordered_json::object();
    for (const auto& [path, entry] : files)
        json["files"][utf8(path)] = entry.toJson();
    json["ai_excluded"] = ordered_json::array();
    for (const QString& path : aiExcluded)
        json["ai_excluded"].push_back(utf8(path));
    // The replace handler puts a substitute character for invalid UTF-8, where the default would
    // throw in the middle of a save.
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void SyncState::save() const
{
    // The state goes first. If it throws, the list for outside readers is left as it was.
    _write(_file(), stateJson());
    ordered_json excluded = ordered_json::object();
    excluded["paths"] = ordered_json::array();
    for (const QString& path : aiExcluded)
        excluded["paths"].push_back(utf8(path));
    _write(root + QStringLiteral("/.pellara/ai-excluded.json"),
        excluded.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void SyncState::_write(const QString& file, const std::string& json)
{
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("não foi possível criar a pasta"), folder);
    // The temporary file sits in the target's own folder so that the rename stays on one file
    // system, where it is atomic.
    const QByteArray temporary = QFile::encodeName(file + QStringLiteral(".tmp"));
    // O_TRUNC discards what an interrupted save left behind; O_NOFOLLOW makes the open fail if the
    // temporary name is a symbolic link.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        fail(file, errno);
    size_t done = 0;
    while (done < json.size()) {
        // One call may take fewer bytes than asked: if 4096 of 10000 are taken, the next round
        // starts at byte 4096.
        const ssize_t n = ::write(fd, json.data() + done, json.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail(file, error);
        }
        done += size_t(n);
    }
    // The content must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(file, error);
    }
    ::close(fd);
    if (::rename(temporary.constData(), QFile::encodeName(file).constData()) != 0)
        fail(file, errno);
    // Syncing the folder makes the rename itself durable. It is best effort: the new file is
    // already in place, so a failure here is not reported.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString SyncState::folderFor(const QString& workspaceId, const QString& label)
{
    // A known workspace keeps its folder even when its label has changed since.
    if (const QString* folder = workspaces.find(workspaceId))
        return *folder;
    QSet<QString> taken;
    for (const auto& [id, folder] : workspaces)
        taken.insert(folder.toLower());
    const QString folder = uniqueName(safeName(label), taken);
    workspaces.insert(workspaceId, folder);
    return folder;
}

} // namespace pellara::drive
