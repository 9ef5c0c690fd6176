#pragma once
// The stand-in's drive: items of every workspace in memory, indexed by id and by parent,
// their contents as files in a folder, and the item table saved beside them a moment after
// changes (one write for a burst of them) and when the store goes.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace drive_service {

struct Item {
    std::string id;
    std::string workspace; // "personal" or the X-Workspace-ID value
    std::string parentId; // "" at the top level
    std::string name;
    bool folder = false;
    std::int64_t size = 0;
    std::int64_t createdMs = 0;
    std::string checksum; // lower-case SHA-256
    bool trashed = false;
    std::int64_t updatedMs = 0; // last change of the content
};

std::string sha256Hex(const std::string& bytes);
std::string isoTime(std::int64_t ms);

class Store {
public:
    // Loads the item table from `folder` when one is there.
    explicit Store(std::string folder);
    // Saves what is not saved yet.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Writes the item table now when it has unsaved changes.
    void flush();
    // How long after a change the table is written.
    static constexpr std::chrono::milliseconds saveDelay { 200 };

    std::vector<Item> children(const std::string& workspace, const std::string& parentId, bool withTrashed) const;
    std::optional<Item> find(const std::string& id) const;
    std::optional<std::string> content(const std::string& id) const;
    std::int64_t usedBytes() const;

    // Fail with an error text on a missing parent or item of another workspace.
    Item addFile(const std::string& workspace, const std::string& parentId, const std::string& name,
        const std::string& bytes, std::optional<std::int64_t> createdMs = {});
    Item addFolder(const std::string& workspace, const std::string& parentId, const std::string& name);
    // Same id, new content.
    Item replaceContent(const std::string& id, const std::string& bytes);
    void rename(const std::string& id, const std::string& name);
    void move(const std::string& id, const std::string& parentId);
    void trash(const std::string& id);

    // By path of names below the workspace's top ("a/b.txt"); trashed items are not found.
    std::optional<Item> atPath(const std::string& workspace, const std::string& path) const;
    // Creates missing folders; returns the id of the last ("" for the top).
    std::string folderPath(const std::string& workspace, const std::string& path);
    // Every live item of a workspace with its path.
    nlohmann::json dump(const std::string& workspace, bool withTrashed = false) const;

private:
    // Workspace and parent id: the items of one folder (or of a workspace's top).
    using Siblings = std::pair<std::string, std::string>;

    void _load();
    std::string _newId();
    std::int64_t _now();
    void _checkParent(const std::string& workspace, const std::string& parentId) const;
    void _insert(const Item& item);
    void _setParent(Item& item, const std::string& parentId);
    // Under _mutex: the table changed; the saver writes it soon.
    void _changed();
    void _saveLoop();
    std::string _pathOf(const Item& item) const;

    std::string _folder;
    mutable std::recursive_mutex _mutex;
    std::map<std::string, Item> _items;
    std::map<Siblings, std::set<std::string>> _children; // ids, in creation order
    std::uint64_t _next = 1;
    std::int64_t _lastMs = 0;
    std::uint64_t _version = 0; // changes so far

    std::mutex _writeMutex; // one write of the table at a time; taken before _mutex
    std::uint64_t _savedVersion = 0; // under _writeMutex

    std::mutex _saverMutex;
    std::condition_variable _saverWake;
    bool _pending = false; // a change the saver has not taken yet
    bool _stopping = false;
    std::thread _saver; // last: starts once everything above is built
};

} // namespace drive_service
