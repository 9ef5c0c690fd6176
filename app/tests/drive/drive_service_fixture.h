#pragma once
// The local drive service stand-in, started per test, with blocking helpers for its control
// routes (the cloud shaped and read back by path).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "test_support.h"

#include <QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace pellara::test {

class DriveService {
public:
    // Extra command-line arguments after --data and --port.
    explicit DriveService(QStringList arguments = {});
    ~DriveService();

    QString url() const { return _url; }
    static inline const QString token = QStringLiteral("tok-teste");

    QByteArray raw(const QByteArray& method, const QString& path, const QJsonValue& body = {});
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = {});
    void config(const QJsonObject& settings) { control("POST", QStringLiteral("/_control/config"), settings); }
    void fault(const QJsonObject& rule) { control("POST", QStringLiteral("/_control/faults"), rule); }
    void clearFaults() { control("DELETE", QStringLiteral("/_control/faults")); }
    // Drive and accounts requests since the faults were last cleared.
    int requests();
    // Bytes that flood faults got out since then.
    qint64 floodedBytes();
    // A file at `path` (folders made); replaces the content of one already there. Returns its id.
    QString put(const QString& path, const QByteArray& data, const QString& workspace = QStringLiteral("personal"));
    // A second file at `path` beside any already there (the service allows twins). Returns its id.
    QString putNew(const QString& path, const QByteArray& data, const QString& workspace = QStringLiteral("personal"));
    // path → content of every live file of the workspace.
    QMap<QString, QByteArray> files(const QString& workspace = QStringLiteral("personal"));
    // path → sorted contents of the live files there (twins included).
    QMap<QString, QList<QByteArray>> versions(const QString& workspace = QStringLiteral("personal"));
    QJsonArray dump(const QString& workspace = QStringLiteral("personal"), bool withTrashed = false);
    // Contents of every file the service holds, its trash included.
    QList<QByteArray> everyContent(const QString& workspace = QStringLiteral("personal"));

private:
    QTemporaryDir _data;
    QProcess _process;
    // One for all control requests: making one per request costs a thread's start and join.
    QNetworkAccessManager _http;
    QString _url;
};

namespace detail {
template <typename T> struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>* outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// Runs a coroutine to its end on the event loop and returns its result (rethrowing its error).
template <typename T> T run(QCoro::Task<T>&& task, int limitMs = 60000)
{
    detail::Outcome<T> outcome;
    auto settling = detail::settle<T>(std::move(task), &outcome);
    if (!waitUntil([&] { return outcome.done; }, limitMs))
        throw std::runtime_error("coroutine did not finish in time");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The message of the `Error` that `fn` raises; a test failure (and "") when it raises
// nothing or something else.
template <typename Error, typename Fn> QString failureOf(Fn&& fn)
{
    try {
        fn();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace pellara::test
