/*
 * Keeps the pairs in a linked list for order and a hash from each key to its list position for
 * lookup. Every change updates both, so each list entry has exactly one index entry. This works
 * because list iterators stay valid while other entries come and go.
 */
#pragma once
// A map that keeps insertion order (re-inserting a key keeps its place), with constant-time
// lookup and removal.

#include <QHash>
#include <QString>

#include <list>
#include <utility>

namespace pellara::drive {

template <typename V> class OrderedMap {
public:
    using Pair = std::pair<QString, V>;
    using const_iterator = typename std::list<Pair>::const_iterator;

    OrderedMap() = default;
    // The copy must build its own index, as copied iterators would point into the other map's
    // list. Declaring the copy operations also leaves out implicit moves, so std::move on a map
    // copies it.
    OrderedMap(const OrderedMap& other) { *this = other; }
    OrderedMap& operator=(const OrderedMap& other)
    {
        if (this != &other) {
            clear();
            for (const Pair& pair : other)
                insert(pair.first, pair.second);
        }
        return *this;
    }

    void insert(const QString& key, V value)
    {
        // The value is overwritten in place, so pointers from find() stay valid and show the new
        // value.
        if (const auto found = _index.find(key); found != _index.end()) {
            (*found)->second = std::move(value);
            return;
        }
        _pairs.emplace_back(key, std::move(value));
        _index.insert(key, std::prev(_pairs.end()));
    }
    bool remove(const QString& key)
    {
        const auto found = _index.find(key);
        if (found == _index.end())
            return false;
        // The list entry goes first, because its iterator is read from the index entry erased
        // next.
        _pairs.erase(*found);
        _index.erase(found);
        return true;
    }
    bool contains(const QString& key) const { return _index.contains(key); }
    // The pointer holds until its key is removed or the map is cleared, assigned to or destroyed.
    const V* find(const QString& key) const
    {
        const auto found = _index.constFind(key);
        return found == _index.constEnd() ? nullptr : &(*found)->second;
    }
    void clear()
    {
        _pairs.clear();
        _index.clear();
    }
    qsizetype size() const { return _pairs.size(); }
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

private:
    std::list<Pair> _pairs;
    QHash<QString, typename std::list<Pair>::iterator> _index;
};

} // namespace pellara::drive
