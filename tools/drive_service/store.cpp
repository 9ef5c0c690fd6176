/*
 * Keeps a tree of files and folders in two maps, one by id and one by workspace and parent, and
 * mirrors it to disk. Public calls that use the maps lock the recursive _mutex, and private
 * helpers rely on the caller holding it. Each mutation ends in _changed(), which raises _version
 * and wakes the saver thread; that thread later calls flush(), which writes the table if _version
 * has moved past _savedVersion. File contents bypass this delay and go to one blob per id during
 * the call itself.
 */
#include "store.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace drive_service {

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // Each byte gives two digits, high half first: 0xaf becomes "af", so a SHA-256 digest comes
    // out as 64 characters.
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Renders UTC with the milliseconds kept: 1700000000123 gives "2023-11-14T22:13:20.123Z".
std::string isoTime(std::int64_t ms)
{
    const std::time_t seconds = ms / 1000;
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    char full[64];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, int(ms % 1000));
    return full;
}

namespace {

// These keys are the saved format that _load() reads back, so a key renamed here must be renamed
// there too.
nlohmann::json toJson(const Item& item)
{
    return { { "id", item.id }, { "workspace", item.workspace }, { "parent_id", item.parentId }, { "name", item.name },
        { "folder", item.folder }, { "size", item.size }, { "created", item.createdMs }, { "checksum", item.checksum },
        { "trashed", item.trashed }, { "updated", item.updatedMs } };
}

} // namespace

Store::Store(std::string folder)
    : _folder(std::move(folder))
{
    fs::create_directories(fs::path(_folder) / "blobs");
    // Loading runs before the saver thread exists, so it can fill the maps without taking _mutex.
    _load();
    _saver = std::thread([this] { _saveLoop(); });
}

void Store::_load()
{
    std::ifstream in(fs::path(_folder) / "items.json");
    if (!in)
        return;
    // With exceptions off, malformed JSON yields a discarded value, which is not an object, so the
    // store starts empty.
    const auto table = nlohmann::json::parse(in, nullptr, false);
    if (!table.is_object())
        return;
    _next = table.value("next", std::uint64_t(1));
    for (const auto& j : table.value("items", nlohmann::json::array())) {
        // A row without "updated" takes its creation time; any other missing key throws out of the
        // constructor.
        Item item { j.at("id"), j.at("workspace"), j.at("parent_id"), j.at("name"), j.at("folder"), j.at("size"),
            j.at("created"), j.at("checksum"), j.at("trashed"), j.value("updated", j.at("created").get<std::int64_t>()) };
        // Carries the newest saved time forward, so _now() stays ahead of loaded items even if the
        // clock has since gone back.
        _lastMs = std::max({ _lastMs, item.createdMs, item.updatedMs });
        _insert(item);
    }
}

Store::~Store()
{
    {
        // Setting the flag under the mutex keeps the saver from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard lock(_saverMutex);
        _stopping = true;
    }
    _saverWake.notify_all();
    _saver.join();
    // The saver may leave with a change still unwritten, so the last write happens here, once the
    // thread has ended.
    flush();
}

std::string Store::_newId()
{
    char id[32];
    // Zero padding makes text order match numeric order up to eight digits, which is what keeps
    // the id sets in creation order: 9 and 10 become "it00000009" and "it00000010".
    std::snprintf(id, sizeof id, "it%08llu", static_cast<unsigned long long>(_next++));
    return id;
}

std::int64_t Store::_now()
{
    // Strictly increasing, so the creation order of the stand-in's items is never a tie.
    const auto now
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    // With _lastMs at 1000, a clock reading of 990 gives 1001 and a reading of 1500 gives 1500.
    _lastMs = std::max<std::int64_t>(_lastMs + 1, now);
    return _lastMs;
}

void Store::_insert(const Item& item)
{
    _items[item.id] = item;
    _children[{ item.workspace, item.parentId }].insert(item.id);
}

void Store::_setParent(Item& item, const std::string& parentId)
{
    // The lookup needs the old parentId, so it must come before the assignment below. The entry is
    // taken to exist, because _insert() indexes every item.
    const auto old = _children.find({ item.workspace, item.parentId });
    old->second.erase(item.id);
    if (old->second.empty())
        _children.erase(old);
    item.parentId = parentId;
    _children[{ item.workspace, item.parentId }].insert(item.id);
}

void Store::_changed()
{
    ++_version;
    {
        // Taken while the caller holds _mutex, so the order is _mutex, then _saverMutex.
        std::lock_guard lock(_saverMutex);
        _pending = true;
    }
    _saverWake.notify_one();
}

void Store::_saveLoop()
{
    std::unique_lock lock(_saverMutex);
    for (;;) {
        _saverWake.wait(lock, [this] { return _pending || _stopping; });
        if (_stopping)
            return;
        // Changes that follow within the delay go out in the same write.
        _saverWake.wait_for(lock, saveDelay, [this] { return _stopping; });
        // Cleared before the write, so a change arriving during flush() sets it again and gets
        // another round.
        _pending = false;
        // flush() takes _mutex, while _changed() takes _saverMutex with _mutex held; keeping this
        // lock across the call could deadlock the two.
        lock.unlock();
        flush();
        lock.lock();
    }
}

void Store::flush()
{
    const std::lock_guard write(_writeMutex);
    std::string text;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(_mutex);
        if (_version == _savedVersion)
            return;
        // The version and the text are captured under one lock so they match; the slow disk write
        // then runs without blocking other calls on _mutex.
        version = _version;
        nlohmann::json items = nlohmann::json::array();
        for (const auto& [id, item] : _items)
            items.push_back(toJson(item));
        text = nlohmann::json { { "next", _next }, { "items", items } }.dump();
    }
    const fs::path path = fs::path(_folder) / "items.json";
    {
        // Written under a temporary name and then renamed, so items.json is not left half-written
        // if the process dies midway.
        std::ofstream out(path.string() + ".tmp", std::ios::trunc);
        out << text;
    }
    std::error_code error;
    fs::rename(path.string() + ".tmp", path, error);
    if (error) {
        std::cerr << "não foi possível gravar " << path.string() << ": " << error.message() << std::endl;
        // _savedVersion stays behind, so the next flush() tries again.
        return;
    }
    // Records the captured version, not _version, which may have grown during the write.
    _savedVersion = version;
}

std::vector<Item> Store::children(const std::string& workspace, const std::string& parentId, bool withTrashed) const
{
    std::lock_guard lock(_mutex);
    std::vector<Item> out;
    const auto siblings = _children.find({ workspace, parentId });
    if (siblings == _children.end())
        return out;
    for (const std::string& id : siblings->second) {
        const Item& item = _items.at(id);
        if (withTrashed || !item.trashed)
            out.push_back(item);
    }
    return out;
}

std::optional<Item> Store::find(const std::string& id) const
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find(id);
    if (it == _items.end())
        return std::nullopt;
    return it->second;
}

// An empty file gives an empty string; nullopt means no blob could be opened, as for a folder,
// which gets none.
std::optional<std::string> Store::content(const std::string& id) const
{
    std::ifstream in(fs::path(_folder) / "blobs" / id, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::int64_t Store::usedBytes() const
{
    std::lock_guard lock(_mutex);
    std::int64_t total = 0;
    // Looks only at each item's own flag, so a file inside a trashed folder still counts.
    for (const auto& [id, item] : _items)
        if (!item.trashed)
            total += item.size;
    return total;
}

void Store::_checkParent(const std::string& workspace, const std::string& parentId) const
{
    if (parentId.empty())
        return;
    const auto it = _items.find(parentId);
    if (it == _items.end() || !it->second.folder || it->second.workspace != workspace || it->second.trashed)
        throw std::invalid_argument("parent not found");
}

Item Store::addFile(const std::string& workspace, const std::string& parentId, const std::string& name,
    const std::string& bytes, std::optional<std::int64_t> createdMs)
{
    std::lock_guard lock(_mutex);
    // Checked first, so a refused parent uses up no id and leaves no blob behind.
    _checkParent(workspace, parentId);
    // _now() runs even when a creation time is given, so _lastMs advances either way.
    const std::int64_t created = createdMs.value_or(_now());
    Item item { _newId(), workspace, parentId, name, false, std::int64_t(bytes.size()), created, sha256Hex(bytes),
        false, created };
    {
        std::ofstream out(fs::path(_folder) / "blobs" / item.id, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    _insert(item);
    _changed();
    return item;
}

Item Store::addFolder(const std::string& workspace, const std::string& parentId, const std::string& name)
{
    std::lock_guard lock(_mutex);
    _checkParent(workspace, parentId);
    const std::int64_t created = _now();
    Item item { _newId(), workspace, parentId, name, true, 0, created, "", false, created };
    _insert(item);
    _changed();
    return item;
}

Item Store::replaceContent(const std::string& id, const std::string& bytes)
{
    std::lock_guard lock(_mutex);
    // An unknown id throws std::out_of_range here, before any blob is touched.
    Item& item = _items.at(id);
    {
        std::ofstream out(fs::path(_folder) / "blobs" / item.id, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    item.size = std::int64_t(bytes.size());
    item.checksum = sha256Hex(bytes);
    item.updatedMs = _now();
    _changed();
    return item;
}

void Store::rename(const std::string& id, const std::string& name)
{
    std::lock_guard lock(_mutex);
    _items.at(id).name = name;
    _changed();
}

void Store::move(const std::string& id, const std::string& parentId)
{
    std::lock_guard lock(_mutex);
    Item& item = _items.at(id);
    _checkParent(item.workspace, parentId);
    // Climbs from the target to the top. Moving A into its own child B visits B, then A, and
    // throws; a cycle would make the parent walks in _pathOf() and dump() endless.
    for (std::string up = parentId; !up.empty(); up = _items.at(up).parentId)
        if (up == id)
            throw std::invalid_argument("a folder cannot move into itself");
    _setParent(item, parentId);
    _changed();
}

void Store::trash(const std::string& id)
{
    std::lock_guard lock(_mutex);
    // Only the flag changes: the item keeps its place in _children and its blob, and a folder's
    // contents are not marked.
    _items.at(id).trashed = true;
    _changed();
}

// Resolves one name per step: "a/b.txt" finds "a" at the top, then "b.txt" under its id. Among
// live siblings with the same name the lowest id wins. An empty path gives nullopt.
std::optional<Item> Store::atPath(const std::string& workspace, const std::string& path) const
{
    std::lock_guard lock(_mutex);
    std::string parent;
    std::optional<Item> found;
    std::stringstream segments(path);
    for (std::string name; std::getline(segments, name, '/');) {
        found.reset();
        if (const auto siblings = _children.find({ workspace, parent }); siblings != _children.end())
            for (const std::string& id : siblings->second)
                if (const Item& item = _items.at(id); item.name == name && !item.trashed) {
                    found = item;
                    break;
                }
        if (!found)
            return std::nullopt;
        parent = found->id;
    }
    return found;
}

std::string Store::folderPath(const std::string& workspace, const std::string& path)
{
    // Held across the whole walk, so no other thread can create the same folder between the lookup
    // and addFolder(); both lock again, which the recursive mutex allows.
    std::lock_guard lock(_mutex);
    std::string parent;
    std::string sofar;
    std::stringstream segments(path);
    for (std::string name; std::getline(segments, name, '/');) {
        // Empty segments are skipped, so "/a//b/" means the same as "a/b".
        if (name.empty())
            continue;
        sofar += (sofar.empty() ? "" : "/") + name;
        const auto existing = atPath(workspace, sofar);
        parent = existing ? existing->id : addFolder(workspace, parent, name).id;
    }
    return parent;
}

std::string Store::_pathOf(const Item& item) const
{
    std::string path = item.name;
    for (std::string up = item.parentId; !up.empty();) {
        // Safe to look up because items are never erased from _items, only flagged as trashed.
        const Item& parent = _items.at(up);
        path = parent.name + "/" + path;
        up = parent.parentId;
    }
    return path;
}

nlohmann::json Store::dump(const std::string& workspace, bool withTrashed) const
{
    std::lock_guard lock(_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [id, item] : _items) {
        if (item.workspace != workspace)
            continue;
        // An item is live only if it and all its ancestors are untrashed. A file in a trashed
        // folder is therefore left out, or reported with "trashed" true when withTrashed is set.
        bool live = !item.trashed;
        for (std::string up = item.parentId; !up.empty(); up = _items.at(up).parentId)
            live = live && !_items.at(up).trashed;
        if (!live && !withTrashed)
            continue;
        out.push_back({ { "id", item.id }, { "path", _pathOf(item) }, { "folder", item.folder },
            { "checksum", item.checksum }, { "size", item.size }, { "trashed", !live } });
    }
    return out;
}

} // namespace drive_service
