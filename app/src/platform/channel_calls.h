#pragma once
// Calls on App's end of the host's channels, and the shapes their answers are read in.

#include <QFuture>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace pellara {

QFuture<QVariant> callHost(const QString& channel, const QString& method, const QVariant& arguments = {});

QFuture<void> ignoreValue(QFuture<QVariant> future);
// Bytes, or empty for any other answer.
QFuture<QByteArray> bytesOrEmpty(QFuture<QVariant> future);
// Text, or none for any other answer.
QFuture<std::optional<QString>> textOrNone(QFuture<QVariant> future);
// The texts of a list (other elements skipped); empty for anything else.
QStringList textsOf(const QVariant& value);

} // namespace pellara
