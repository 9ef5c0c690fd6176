#pragma once
// Strict readers of the engine's JSON records: a missing key or a value of another type is
// an AppError naming the key, never a silent default.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace pellara::json_fields {

[[noreturn]] void typeError(const QString& key, const char* expected);
QJsonObject object(const QJsonValue& json);
QString text(const QJsonObject& o, const QString& key);
bool truth(const QJsonObject& o, const QString& key);
double number(const QJsonObject& o, const QString& key);
// Any JSON number cut to an integer; whole numbers keep their full 64-bit value.
qint64 integer(const QJsonObject& o, const QString& key);

} // namespace pellara::json_fields
