/*
 * Talks to the Drive service over HTTP: one class lists and downloads, the other sends changes.
 * Reads go through _get, which waits for the head of the answer and turns a status other than 200
 * into an exception before a body is handed on. Writes wait for the head, read the answer with
 * _readAnswer and let _decode judge it. The calls are coroutines that suspend while the network
 * works, and a reply is owned by the coroutine or stream that reads it.
 */
#include "http_remote.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/http_wait.h"
#include "drive/service_request.h"
#include "drive/service_urls.h"
#include "drive/sync/sha256.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent>

namespace pellara::drive {

namespace {

constexpr qint64 chunkBytes = 256 * 1024;

// The types matter to the callers: downloadWorkspaces lists a workspace whose tree ends in
// WorkspaceForbidden apart from the failures, and goes on with the others.
[[noreturn]] void raiseStatus(int status)
{
    if (status == 403)
        throw WorkspaceForbidden();
    if (status == 401)
        throw DriveUnauthorized();
    throw HttpStatusError(status, QStringLiteral("o servidor respondeu %1").arg(status) + redirectNote(status));
}

[[noreturn]] void notAsInTheCloud(QNetworkReply* reply)
{
    reply->abort();
    throw FormatError(QStringLiteral("o conteúdo baixado não confere com o da nuvem"));
}

// A download's body chunk by chunk; fails with TimeoutError after a silence, and as soon as
// it passes its declared size.
class ReplyStream : public ByteStream {
public:
    ReplyStream(std::unique_ptr<QNetworkReply> reply, int silenceMs, qint64 declaredSize)
        : _reply(std::move(reply))
        , _silenceMs(silenceMs)
        , _left(declaredSize)
    {
    }
    QCoro::Task<std::optional<QByteArray>> next() override
    {
        for (;;) {
            // Asked before isFinished(), because a finished reply can still hold unread bytes.
            if (_reply->bytesAvailable() > 0) {
                QByteArray chunk = _reply->read(chunkBytes);
                // Counted before the chunk is handed on. With 300000 bytes declared, a chunk of
                // 262144 leaves 37856; 40000 more would give -2144 and fail. A body shorter than
                // declared ends here like a complete one.
                _left -= chunk.size();
                if (_left < 0)
                    notAsInTheCloud(_reply.get());
                co_return chunk;
            }
            if (_reply->isFinished()) {
                // A broken connection also finishes the reply; without this test the part received
                // so far would pass for the whole body.
                throwIfBroken(_reply.get());
                co_return std::nullopt;
            }
            QNetworkReply* reply = _reply.get();
            const bool active = co_await waitActivity(reply, _silenceMs);
            if (!active) {
                _reply->abort();
                throw TimeoutError();
            }
        }
    }

private:
    std::unique_ptr<QNetworkReply> _reply;
    int _silenceMs;
    qint64 _left; // bytes the declared size still allows
};

// A file read for an upload, hashing exactly the bytes the network takes from it. It goes out
// once (see OnceBody): a lost answer is never followed by a second upload.
class HashingFile : public OnceBody {
public:
    explicit HashingFile(const QString& path)
        : _file(path)
    {
    }
    // Two devices are opened: the file itself, and this wrapper, through which the network reads
    // and whose readData does the hashing.
    bool openFile()
    {
        if (!_file.open(QIODevice::ReadOnly))
            return false;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return _file.size(); }
    QString digest()
    {
        if (_digest.isEmpty())
            _digest = _hash.hex();
        return _digest;
    }
    // Whether the digest covers the whole file, read once from its start.
    bool whole() const { return _hashed == _file.size() && _inOrder; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // The position before the read has to equal the bytes hashed so far. Reads of 16384 bytes
        // at 0 and at 16384 are in order; a further read at 0 clears _inOrder for good, since the
        // digest would then cover those bytes twice.
        const qint64 at = _file.pos();
        const qint64 n = _file.read(data, max);
        if (n > 0) {
            _inOrder = _inOrder && at == _hashed;
            _hash.add(QByteArrayView(data, n));
            _hashed += n;
        }
        return n;
    }

private:
    QFile _file;
    Sha256 _hash;
    QString _digest;
    qint64 _hashed = 0;
    bool _inOrder = true;
};

// `data` of a JSON answer as a list (empty when absent); FormatError when unreadable.
QJsonArray listData(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return QJsonArray();
    if (!data.isArray())
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    return data.toArray();
}

QList<DriveItem> itemsOf(const QJsonArray& list)
{
    QList<DriveItem> items;
    items.reserve(list.size());
    for (const QJsonValue& value : list) {
        // One bad item fails the whole listing: if skipped, it would be missing from the tree, and
        // the sync would take its file as gone from the cloud.
        if (!value.isObject())
            throw FormatError(QStringLiteral("item do Drive ilegível"));
        items.append(DriveItem::fromJson(value.toObject()));
    }
    return items;
}

struct Decoded {
    QList<DriveItem> items;
    std::exception_ptr failure; // raised again on the UI thread
};

// Listings are decoded on two threads of their own: enough to keep up with the network, and
// few enough that the memory each thread's allocator keeps stays small.
QThreadPool& decoders()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace

HttpSyncRemote::HttpSyncRemote(QString token, QString baseUrl)
    : _token(std::move(token))
    , _baseUrl(std::move(baseUrl))
    , _http(std::make_unique<QNetworkAccessManager>())
{
    // Replies are held in unique_ptrs here; deleted by the manager as well, they would be freed
    // twice.
    _http->setAutoDeleteReplies(false);
}

HttpSyncRemote::~HttpSyncRemote() = default;

QNetworkRequest HttpSyncRemote::_request(
    const QString& workspaceId, const QString& path, int transferLimitMs, const QMap<QString, QString>& query) const
{
    QUrl url = serviceUrl(_baseUrl, path);
    if (!query.isEmpty()) {
        QUrlQuery q;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            q.addQueryItem(it.key(), it.value());
        url.setQuery(q);
    }
    QNetworkRequest request = serviceRequest(url, transferLimitMs);
    request.setRawHeader("X-Auth-Token", _token.toUtf8());
    // The personal workspace is addressed by leaving the header out.
    if (workspaceId != QLatin1String("personal"))
        request.setRawHeader("X-Workspace-ID", workspaceId.toUtf8());
    return request;
}

QCoro::Task<std::unique_ptr<QNetworkReply>> HttpSyncRemote::_get(
    QString workspaceId, QString path, QMap<QString, QString> query)
{
    // One request serves both listings and downloads, so its transfer limit is the largest of the
    // three; a smaller one could end a phase before that phase's own limit.
    const int transferLimitMs = std::max({ headLimitMs, readLimitMs, silenceLimitMs });
    const QNetworkRequest request = _request(workspaceId, path, transferLimitMs, query);
    std::unique_ptr<QNetworkReply> reply = sendGet(*_http, request);
    QNetworkReply* pending = reply.get();
    co_await waitHead(pending, headLimitMs);
    const int status = statusOf(pending);
    // Even another 2xx status is refused here. On return the caller has a reply whose body it
    // still has to read.
    if (status != 200) {
        co_await readStart(pending, readLimitMs, errorBytesLimit); // read and thrown away
        raiseStatus(status);
    }
    co_return reply;
}

QCoro::Task<QByteArray> HttpSyncRemote::_listBody(QString workspaceId, QString path, QMap<QString, QString> query)
{
    std::unique_ptr<QNetworkReply> reply = co_await _get(workspaceId, path, query);
    QNetworkReply* pending = reply.get();
    const QByteArray body = co_await readWhole(pending, readLimitMs, listingLimitBytes);
    co_return body;
}

QCoro::Task<QJsonArray> HttpSyncRemote::_list(QString workspaceId, QString path, QMap<QString, QString> query)
{
    const QByteArray body = co_await _listBody(workspaceId, path, query);
    co_return listData(body);
}

QCoro::Task<QList<DriveItem>> HttpSyncRemote::children(QString workspaceId, std::optional<QString> parentId)
{
    // Without a parent the parameter is left out, not sent empty.
    QMap<QString, QString> query;
    if (parentId)
        query.insert(QStringLiteral("parent_id"), *parentId);
    const QString path = QStringLiteral("/api/v1/items");
    const QByteArray body = co_await _listBody(workspaceId, path, query);
    // A listing of a large folder takes long to decode: that is done off the UI thread.
    QFuture<Decoded> decoding = QtConcurrent::run(&decoders(), [body] {
        Decoded out;
        // QtConcurrent passes on an exception not derived from QException as QUnhandledException.
        // Carried as a pointer, it keeps its type, and the caller can still catch a FormatError.
        try {
            out.items = itemsOf(listData(body));
        } catch (...) {
            out.failure = std::current_exception();
        }
        return out;
    });
    Decoded decoded = co_await settled(std::move(decoding));
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    co_return std::move(decoded.items);
}

QCoro::Task<std::unique_ptr<ByteStream>> HttpSyncRemote::download(QString workspaceId, QString id, qint64 declaredSize)
{
    // Encoded so that an id stays one path segment: "a/b" becomes "a%2Fb".
    const QString path = QStringLiteral("/api/v1/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id))
        + QStringLiteral("/download");
    std::unique_ptr<QNetworkReply> reply = co_await _get(workspaceId, path);
    // A missing length header reads as 0 and passes; ReplyStream then does the counting. A
    // declared excess fails before any of the body is read.
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > declaredSize)
        notAsInTheCloud(reply.get());
    std::unique_ptr<ByteStream> stream
        = std::make_unique<ReplyStream>(std::move(reply), silenceLimitMs, declaredSize);
    co_return stream;
}

QCoro::Task<QSet<QString>> HttpSyncRemote::aiExclusions(QString workspaceId)
{
    const QString path = QStringLiteral("/api/v1/ai/exclusions");
    const QJsonArray list = co_await _list(workspaceId, path);
    QSet<QString> ids;
    for (const QJsonValue& value : list) {
        // Ids may come as strings, numbers or other JSON, and end as text. Seventeen significant
        // digits are enough to give back a double exactly, and 42 still becomes "42". Other values
        // are written as a one-element array, which QJsonDocument can hold, and then lose the
        // brackets: [true] becomes true.
        if (value.isString())
            ids.insert(value.toString());
        else if (value.isDouble())
            ids.insert(QString::number(value.toDouble(), 'g', 17));
        else
            ids.insert(QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact))
                           .mid(1)
                           .chopped(1));
    }
    co_return ids;
}

QJsonValue HttpUploadRemote::_decode(int status, const QByteArray& text)
{
    if (status >= 200 && status <= 299) {
        // An empty answer is a success without data, enough for rename, move and trash, which
        // ignore the result.
        if (text.isEmpty())
            return QJsonValue::Undefined;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatError(QStringLiteral("resposta do Drive ilegível"));
        // Both shapes of answer give the same value: {"success":true,"data":{"id":"7"}} and a bare
        // {"id":"7"} yield {"id":"7"}.
        if (document.isObject() && document.object().contains(QLatin1String("success")))
            return document.object().value(QLatin1String("data"));
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    if (status == 507)
        throw HttpStatusError(status, QStringLiteral("sem espaço no Drive"));
    raiseStatus(status);
}

// A refused change surfaces as an exception from _decode, so callers that drop the result still
// learn of it.
QCoro::Task<QJsonValue> HttpUploadRemote::_send(
    QByteArray method, QString workspaceId, QString path, std::optional<QJsonObject> body)
{
    QNetworkRequest request = _request(workspaceId, path, std::max(headLimitMs, readLimitMs));
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    std::unique_ptr<QNetworkReply> reply = sendOnce(*_http, request, method, payload);
    QNetworkReply* pending = reply.get();
    co_await waitHead(pending, noLimit); // bounded by the transfer limit
    const QByteArray text = co_await _readAnswer(pending);
    co_return _decode(statusOf(pending), text);
}

QCoro::Task<std::optional<HttpUploadRemote::Uploaded>> HttpUploadRemote::upload(
    QString workspaceId, std::optional<QString> parentId, QString name, QString file)
{
    auto content = std::make_unique<HashingFile>(file);
    // A file gone since it was chosen gives an empty result and nothing is sent; one that is there
    // but cannot be opened is an error.
    if (!content->openFile()) {
        if (!QFile::exists(file))
            co_return std::nullopt;
        throw FileSystemError(QStringLiteral("não foi possível ler o arquivo"), file);
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart namePart;
    namePart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"file_name\""));
    namePart.setBody(name.toUtf8());
    multipart->append(namePart);
    if (parentId) {
        QHttpPart parentPart;
        parentPart.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"parent_id\""));
        parentPart.setBody(parentId->toUtf8());
        multipart->append(parentPart);
    }
    QHttpPart filePart;
    QString quoted = name;
    // A quote or line break in the name would end the header value early: a"b.txt is sent as
    // a%22b.txt. The file_name part carries the name unchanged.
    quoted.replace(QLatin1Char('"'), QLatin1String("%22"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file\"; filename=\"") + quoted + QLatin1Char('"'));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    HashingFile* hashing = content.get();
    filePart.setBodyDevice(hashing);
    multipart->append(filePart);
    // setBodyDevice does not take ownership. The device goes to the multipart and the multipart to
    // the reply below, so `hashing` stays valid until the reply is destroyed as this coroutine
    // ends.
    content.release()->setParent(multipart);

    // The head normally comes after the whole file has gone out, so this wait has a limit of its
    // own.
    const QNetworkRequest request
        = _request(workspaceId, QStringLiteral("/api/v1/files/upload"), std::max(uploadHeadLimitMs, readLimitMs));
    std::unique_ptr<QNetworkReply> reply(_http->post(request, multipart));
    multipart->setParent(reply.get());
    boundReadBuffer(reply.get());
    QNetworkReply* pending = reply.get();
    co_await waitHead(pending, uploadHeadLimitMs);
    const QByteArray text = co_await _readAnswer(pending);
    // Judged before whole(): a server that refuses early may leave the file partly read, and its
    // status is the true reason then.
    const QJsonValue data = _decode(statusOf(pending), text);
    if (!data.isObject())
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    // If the file grew from 1000 to 1200 bytes with 1000 sent, the digest does not describe the
    // file now on disk, and the caller must not record it as agreed. The item was accepted by the
    // service all the same.
    if (!hashing->whole())
        throw FileSystemError(QStringLiteral("o arquivo mudou durante o envio"), file);
    co_return Uploaded { DriveItem::fromJson(data.toObject()), hashing->digest() };
}

QCoro::Task<QByteArray> HttpUploadRemote::_readAnswer(QNetworkReply* reply)
{
    // The head must have arrived, as the status picks the limit: a success answer is parsed and
    // needed whole, while of an error the start is enough.
    const int status = statusOf(reply);
    QByteArray text;
    if (status >= 200 && status <= 299)
        text = co_await readWhole(reply, readLimitMs, answerBytesLimit);
    else
        text = co_await readStart(reply, readLimitMs, errorBytesLimit);
    co_return text;
}

QCoro::Task<QString> HttpUploadRemote::createFolder(QString workspaceId, std::optional<QString> parentId, QString name)
{
    QJsonObject body { { QStringLiteral("name"), name } };
    if (parentId)
        body.insert(QStringLiteral("parent_id"), *parentId);
    const QJsonValue data = co_await _send("POST", workspaceId, QStringLiteral("/api/v1/items/folders"), body);
    // toObject() of a missing or non-object answer is an empty object, so those cases end in the
    // same FormatError as a missing id.
    const QJsonValue id = data.toObject().value(QLatin1String("id"));
    if (!id.isString() || id.toString().isEmpty())
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    co_return id.toString();
}

QCoro::Task<> HttpUploadRemote::rename(QString workspaceId, QString id, QString newName)
{
    const QString path = QStringLiteral("/api/v1/items/") + QString::fromLatin1(QUrl::toPercentEncoding(id))
        + QStringLiteral("/rename");
    const QJsonObject body { { QStringLiteral("new_name"), newName } };
    co_await _send("PATCH", workspaceId, path, body);
}

QCoro::Task<> HttpUploadRemote::move(QString workspaceId, QString id, std::optional<QString> newParentId)
{
    const QString path
        = QStringLiteral("/api/v1/items/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral("/move");
    // A move without a new parent sends an explicit null, whereas createFolder leaves its key out.
    const QJsonObject body { { QStringLiteral("new_parent_id"),
        newParentId ? QJsonValue(*newParentId) : QJsonValue(QJsonValue::Null) } };
    co_await _send("PATCH", workspaceId, path, body);
}

QCoro::Task<> HttpUploadRemote::trash(QString workspaceId, QString id)
{
    const QString path = QStringLiteral("/api/v1/items/") + QString::fromLatin1(QUrl::toPercentEncoding(id))
        + QStringLiteral("/trash");
    co_await _send("POST", workspaceId, path);
}

} // namespace pellara::drive
