#pragma once
// One item of a remote folder, as read from the listing and size scripts.

#include <QDateTime>
#include <QString>
#include <optional>

namespace pellara {

struct Entry {
    QString name; // any character but NUL and "/"; never "." or ".."
    bool isDir = false; // a real folder, not a link to one
    qint64 size = 0; // bytes
    std::optional<QDateTime> modified; // local time; none when the listing gave 0

    bool operator==(const Entry&) const = default;
};

} // namespace pellara
