#pragma once
// A map that keeps insertion order (re-inserting a key keeps its place), with constant-time
// lookup and removal, and a set of paths in code-unit order. Both count their changes
// (`revision`), so a state knows whether it changed since it was last saved.

#include <QHash>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <list>
#include <set>
#include <utility>

namespace pellara::drive {

template <typename V> class OrderedMap {
public:
    using Pair = std::pair<QString, V>;
    using const_iterator = typename std::list<Pair>::const_iterator;

    OrderedMap() = default;
    OrderedMap(const OrderedMap& other) { *this = other; }
    // A std::list keeps its nodes when moved, so the index stays valid.
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(const OrderedMap& other)
    {
        if (this != &other) {
            clear();
            for (const Pair& pair : other)
                insert(pair.first, pair.second);
            _revision = other._revision;
        }
        return *this;
    }

    // Inserting the value a key already has changes nothing.
    void insert(const QString& key, V value)
    {
        if (const auto found = _index.find(key); found != _index.end()) {
            if (!((*found)->second == value)) {
                (*found)->second = std::move(value);
                ++_revision;
            }
            return;
        }
        _pairs.emplace_back(key, std::move(value));
        _index.insert(key, std::prev(_pairs.end()));
        ++_revision;
    }
    bool remove(const QString& key)
    {
        const auto found = _index.find(key);
        if (found == _index.end())
            return false;
        _pairs.erase(*found);
        _index.erase(found);
        ++_revision;
        return true;
    }
    bool contains(const QString& key) const { return _index.contains(key); }
    const V* find(const QString& key) const
    {
        const auto found = _index.constFind(key);
        return found == _index.constEnd() ? nullptr : &(*found)->second;
    }
    // The pair as stored (stable while it is in the map).
    const Pair* findPair(const QString& key) const
    {
        const auto found = _index.constFind(key);
        return found == _index.constEnd() ? nullptr : &**found;
    }
    void clear()
    {
        if (!_pairs.empty())
            ++_revision;
        _pairs.clear();
        _index.clear();
    }
    void reserve(qsizetype size) { _index.reserve(size); }
    qsizetype size() const { return qsizetype(_pairs.size()); }
    bool isEmpty() const { return _pairs.empty(); }
    QList<QString> keys() const
    {
        QList<QString> out;
        out.reserve(size());
        for (const Pair& pair : _pairs)
            out.append(pair.first);
        return out;
    }
    const_iterator begin() const { return _pairs.begin(); }
    const_iterator end() const { return _pairs.end(); }
    std::uint64_t revision() const { return _revision; }

private:
    std::list<Pair> _pairs;
    QHash<QString, typename std::list<Pair>::iterator> _index;
    std::uint64_t _revision = 0;
};

class PathSet {
public:
    using const_iterator = std::set<QString>::const_iterator;

    PathSet() = default;
    PathSet(std::initializer_list<QString> paths)
        : _paths(paths)
    {
    }

    void insert(const QString& path) { _revision += _paths.insert(path).second ? 1 : 0; }
    void erase(const QString& path) { _revision += _paths.erase(path); }
    bool contains(const QString& path) const { return _paths.count(path) > 0; }
    size_t size() const { return _paths.size(); }
    bool empty() const { return _paths.empty(); }
    const_iterator begin() const { return _paths.begin(); }
    const_iterator end() const { return _paths.end(); }
    std::uint64_t revision() const { return _revision; }
    bool operator==(const PathSet& other) const { return _paths == other._paths; }

private:
    std::set<QString> _paths;
    std::uint64_t _revision = 0;
};

} // namespace pellara::drive
