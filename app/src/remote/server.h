#pragma once
// A saved SSH server ("servidor" in the interface): its record, validation and JSON form.

#include "platform/ssh.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace pellara {

struct Server {
    QString name; // the user's label (a hand-edited file may hold two of one name)
    QString host; // IP address or DNS name
    QString user; // login name on the server
    int port = 22;
    QString key; // full path of the private key, or empty for none

    // The message of the first rule that fails (name, address, user, port, key), none when valid.
    std::optional<QString> problem() const;

    // What ssh needs to reach the server.
    SshTarget target() const { return { host, user, port, key }; }

    // {"name","host","user","port","key"}, in that order.
    nlohmann::ordered_json toJson() const;
    // Reads one object: name, host and user must be strings; port and key may be absent
    // or null (22, empty). Throws AppError on anything else.
    static Server fromJson(const nlohmann::ordered_json& json);

    bool operator==(const Server&) const = default;
};

} // namespace pellara
