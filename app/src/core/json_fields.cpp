/*
 * Looks a key up, tests the type of the value found and only then converts it. A missing key
 * yields an undefined value, which fails the same type test, so one check covers both cases. The
 * keyed readers fail through typeError, while object has no key to name and throws its own
 * message.
 */
#include "core/json_fields.h"

#include "core/app_error.h"

#include <cmath>
#include <limits>

namespace pellara::json_fields {

[[noreturn]] void typeError(const QString& key, const char* expected)
{
    throw AppError(QStringLiteral("Resposta inesperada do engine: \"%1\" deveria ser %2.")
                       .arg(key, QString::fromLatin1(expected)));
}

QJsonObject object(const QJsonValue& json)
{
    if (!json.isObject())
        throw AppError(QStringLiteral("Resposta inesperada do engine: objeto esperado."));
    return json.toObject();
}

QString text(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        typeError(key, "texto");
    return v.toString();
}

bool truth(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        typeError(key, "verdadeiro ou falso");
    return v.toBool();
}

double number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        typeError(key, "número");
    return v.toDouble();
}

// Any JSON number cut to an integer; whole numbers keep their full 64-bit value.
qint64 integer(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        typeError(key, "número");
    // The smallest qint64 marks "not a whole number in range": 2.7 returns it and is cut to 2
    // below. A real value equal to the marker also goes through the double, which holds it
    // exactly.
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min())
        return exact;
    return static_cast<qint64>(std::trunc(v.toDouble()));
}

} // namespace pellara::json_fields
