/*
 * Turns a server record into JSON and back, and reports the first of its fields that breaks a
 * rule. Reading is strict about types: each value is checked before it is converted, and a
 * mismatch throws an AppError that names the field, so text() only meets strings. Reading does not
 * apply the rules of problem(), so a record with a blank name loads without error.
 */
#include "remote/server.h"

#include "core/app_error.h"

#include <limits>

namespace pellara {

namespace {

QString text(const nlohmann::ordered_json& json)
{
    return QString::fromStdString(json.get<std::string>());
}

AppError malformed(const char* what)
{
    return AppError(QStringLiteral("um registro de servidor está malformado (%1).").arg(QLatin1String(what)));
}

} // namespace

std::optional<QString> Server::problem() const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Dê um nome para o servidor.");
    return target().problem();
}

nlohmann::ordered_json Server::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name.toStdString();
    json["host"] = host.toStdString();
    json["user"] = user.toStdString();
    json["port"] = port;
    json["key"] = key.toStdString();
    return json;
}

Server Server::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        throw malformed("não é um objeto");
    Server server;
    // Pairing each key with its member pointer gives the three required strings one check: an
    // absent key, a null or a number all throw.
    for (auto [field, member] :
        { std::pair { "name", &Server::name }, { "host", &Server::host }, { "user", &Server::user } }) {
        const auto it = json.find(field);
        if (it == json.end() || !it->is_string())
            throw malformed(field);
        server.*member = text(*it);
    }
    if (const auto it = json.find("port"); it != json.end() && !it->is_null()) {
        if (!it->is_number_integer())
            throw malformed("port");
        long long port = 0;
        // The parser keeps non-negative integers as unsigned, so each kind has its own range check
        // before narrowing to int: 70000 fits and is kept, while 3000000000 is above 2147483647
        // and throws.
        if (it->is_number_unsigned()) {
            const auto value = it->get<unsigned long long>();
            if (value > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
                throw malformed("port");
            port = static_cast<long long>(value);
        } else {
            port = it->get<long long>();
            if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max())
                throw malformed("port");
        }
        server.port = static_cast<int>(port);
    }
    if (const auto it = json.find("key"); it != json.end() && !it->is_null()) {
        if (!it->is_string())
            throw malformed("key");
        server.key = text(*it);
    }
    return server;
}

} // namespace pellara
