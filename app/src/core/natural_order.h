#pragma once
// The one order of names, as people read them, in every view, in search results and in the
// remote and drive browsers: folders first, then names compared by the user's locale with
// numbers by value ("foto 2" before "foto 10"), letter case ignored and accents folded
// ("Área de Trabalho" before "Projetos"). Names the collation finds equal ("a" and "A") are
// ordered by their characters, so the order is total and the same on every run.

#include "core/file_entry.h"

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace pellara {

// The user's locale for collation; without one (the C or POSIX locale, as in services and
// test sessions) Portuguese (Brazil), the language of the interface.
QLocale collationLocale();

// Not to be shared between threads: give each one its own.
class NaturalOrder {
public:
    explicit NaturalOrder(const QLocale& locale = collationLocale());

    // Negative, zero or positive; zero only for identical texts.
    int compare(const QString& a, const QString& b) const;
    // Folders before files, then by name.
    bool lessThan(bool aIsFolder, const QString& a, bool bIsFolder, const QString& b) const
    {
        if (aIsFolder != bIsFolder)
            return aIsFolder;
        return compare(a, b) < 0;
    }
    bool operator()(const FileEntry& a, const FileEntry& b) const { return lessThan(a.isDir, a.name, b.isDir, b.name); }

    // Sorts `items` in this order, each name's collation key made once (long listings sort
    // in a fraction of the time of pairwise comparisons). `isFolder(item)` and `name(item)`
    // read an item.
    template <typename T, typename IsFolder, typename Name> void sort(QList<T>& items, IsFolder isFolder, Name name) const
    {
        struct Key {
            bool folder;
            QCollatorSortKey key;
            qsizetype index;
        };
        std::vector<Key> keys;
        keys.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            keys.push_back({ bool(isFolder(items.at(i))), _collator.sortKey(name(items.at(i))), i });
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            if (a.folder != b.folder)
                return a.folder;
            if (const int order = a.key.compare(b.key))
                return order < 0;
            return name(items.at(a.index)) < name(items.at(b.index));
        });
        QList<T> sorted;
        sorted.reserve(items.size());
        for (const Key& k : keys)
            sorted.append(std::move(items[k.index]));
        items = std::move(sorted);
    }
    void sort(QList<FileEntry>& entries) const
    {
        sort(entries, [](const FileEntry& e) { return e.isDir; }, [](const FileEntry& e) -> const QString& { return e.name; });
    }

private:
    QCollator _collator;
};

} // namespace pellara
