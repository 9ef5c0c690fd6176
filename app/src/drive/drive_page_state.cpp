/*
 * Holds the drive page's session, folder path and listing, and turns user actions into detached
 * coroutines that answer through signals. Having a client means being signed in: _restore and
 * _runLogin create it, selectWorkspace replaces it and logout drops it. Every change of folder
 * goes through go(), which starts _load. An expired session, whether the sync, a listing or a
 * download finds it, ends in _signedOutBy. The state can be destroyed while a coroutine waits, so
 * each one holds a QPointer and tests it before it touches members again.
 */
#include "drive/drive_page_state.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/service_urls.h"

#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

namespace pellara::drive {

DrivePageState& DrivePageState::instance()
{
    // Lives until the process ends, past every page and window, like the sync it uses.
    static DrivePageState* state = new DrivePageState(Options {});
    return *state;
}

DrivePageState::DrivePageState(Options options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
    , _sync(_options.sync ? *_options.sync : DriveSync::instance())
{
    // The defaults must be in place before the account is made from makeAccount a few lines below.
    if (!_options.makeAccount)
        _options.makeAccount = [] { return std::make_shared<SsoAccount>(accountsUrl()); };
    if (_options.driveUrl.isEmpty())
        _options.driveUrl = driveUrl();
    _account = _options.makeAccount();
    connect(&_sync, &DriveSync::sessionExpired, this, [this] { _signedOutBy(DriveUnauthorized().message()); });
    detach(_restore());
}

DrivePageState::~DrivePageState()
{
    // A waiting _runLogin has its own shared pointer to the account, so the account outlives this
    // object until that coroutine ends.
    _account->cancel();
}

QString DrivePageState::face() const
{
    // Tested before _restoring because a login sets both flags; the other order would never give
    // "waiting".
    if (_waitingBrowser)
        return QStringLiteral("waiting");
    if (_restoring)
        return QStringLiteral("restoring");
    return _client ? QStringLiteral("signedIn") : QStringLiteral("signedOut");
}

QCoro::Task<> DrivePageState::_restore()
{
    QPointer<DrivePageState> self(this);
    std::shared_ptr<DriveAccount> account = _account;
    std::optional<QString> token;
    std::optional<QString> email;
    try {
        token = co_await account->savedToken();
        email = co_await account->savedEmail();
    } catch (...) {
        // This also drops a token that was read well when only the email failed to load.
        token.reset(); // an unreadable session reads as none
    }
    if (!self)
        co_return;
    // Cleared before go(), whose changed() makes the page ask for face() again.
    _restoring = false;
    if (token && !token->isEmpty()) {
        _client = std::make_shared<DriveClient>(*token, std::nullopt, _options.driveUrl);
        _email = email;
        go({});
    }
    emit changed();
}

void DrivePageState::login()
{
    detach(_runLogin());
}

void DrivePageState::cancelLogin()
{
    _account->cancel();
}

// A failed or cancelled login leaves an earlier client, path and listing as they were; only the
// error and the flags change.
QCoro::Task<> DrivePageState::_runLogin()
{
    QPointer<DrivePageState> self(this);
    std::shared_ptr<DriveAccount> account = _account;
    DriveSync& sync = _sync; // outlives the state
    _restoring = true;
    _waitingBrowser = true;
    _error.reset();
    emit changed();
    std::optional<QString> token;
    std::optional<QString> email;
    std::optional<QString> failure;
    try {
        token = co_await account->login();
        // Comes before the test of self, so a login that succeeds starts the sync even when this
        // state is gone. If reading the email then throws, the token is still set: the user is
        // signed in and the error is shown as well.
        sync.start();
        email = co_await account->savedEmail();
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (token) {
        _client = std::make_shared<DriveClient>(*token, std::nullopt, _options.driveUrl);
        _workspace = DriveWorkspace::personal();
        _email = email;
        go({});
    }
    _error = failure;
    _restoring = false;
    _waitingBrowser = false;
    emit changed();
}

void DrivePageState::logout()
{
    // Stopped first, so that a run in progress is told to end before the session goes.
    _sync.stop();
    QPointer<DrivePageState> self(this);
    // Account and self are parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first wait. The page is
    // cleared below without waiting for the account, and a failure is only reported.
    detach([](std::shared_ptr<DriveAccount> account, QPointer<DrivePageState> self) -> QCoro::Task<> {
        try {
            co_await account->logout();
        } catch (const std::exception& e) {
            if (self)
                emit self->say(textForm(e));
        }
    }(_account, self));
    _client.reset();
    _workspace = DriveWorkspace::personal();
    _listing = Listing::none;
    _items.clear();
    _path.clear();
    emit changed();
}

void DrivePageState::_signedOutBy(QString message)
{
    // Several requests can meet the same expiry. The first one signs out; the later ones find no
    // client and change nothing.
    if (!_client)
        return;
    logout();
    _error = std::move(message);
    // logout() has already emitted changed(), but before the message was set, so a second signal
    // is needed to show it.
    emit changed();
}

void DrivePageState::selectWorkspace(const DriveWorkspace& ws)
{
    if (!_client)
        return;
    _workspace = ws;
    // A client is bound to one workspace, so choosing another makes a new one with the same token.
    // Requests still running keep the old client through their own pointer.
    _client = std::make_shared<DriveClient>(
        _client->token(), ws.isPersonal() ? std::nullopt : std::optional<QString>(ws.id), _options.driveUrl);
    go({});
}

// Needs a client, since _load uses it without a test. The folders come by value because reload()
// passes _path itself.
void DrivePageState::go(QList<DriveItem> folders)
{
    _path = std::move(folders);
    _listing = Listing::pending;
    _items.clear();
    // The path must be set by now, as _load reads it before its first wait. The raised number
    // outdates earlier loads: with folder A as load 1 and folder B as load 2, a late answer for A
    // finds 1 != 2 and is dropped.
    detach(_load(++_listingSequence));
    emit changed();
}

void DrivePageState::reload()
{
    if (_client && !_restoring)
        go(_path);
}

QCoro::Task<> DrivePageState::_load(int sequence)
{
    QPointer<DrivePageState> self(this);
    std::shared_ptr<DriveClient> client = _client; // kept alive while its request runs
    const std::optional<QString> parent = _path.isEmpty() ? std::nullopt : std::optional<QString>(_path.last().id);
    QList<DriveItem> items;
    std::optional<QString> failure;
    bool expired = false;
    try {
        // The handler for DriveUnauthorized has to stand before the general one, which would
        // otherwise take it and lose the expiry.
        items = co_await client->list(parent);
    } catch (const DriveUnauthorized& e) {
        expired = true;
        failure = textForm(e);
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self || sequence != _listingSequence)
        co_return;
    _listing = failure ? Listing::failed : Listing::done;
    _items = std::move(items);
    _listingError = failure.value_or(QString());
    emit changed();
    // Signing out waits for the next turn of the event loop, after the listeners of changed() have
    // seen the failed listing. With this object as context, the call is dropped if the state is
    // destroyed first.
    if (expired)
        QTimer::singleShot(0, this, [this] { _signedOutBy(DriveUnauthorized().message()); });
}

void DrivePageState::openFile(const DriveItem& item)
{
    // Only the name decides, in any case: "Plano.PDF" passes, a PDF without the extension does
    // not.
    if (!item.name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        emit say(QStringLiteral("Por enquanto só PDFs abrem aqui."));
        return;
    }
    detach(_download(item));
}

// Takes the item by value, because the caller's reference may not last until the answer. There is
// no sequence number as in _load: the PDF opens even if the user has moved to another folder.
QCoro::Task<> DrivePageState::_download(DriveItem item)
{
    QPointer<DrivePageState> self(this);
    std::shared_ptr<DriveClient> client = _client;
    if (!client)
        co_return;
    QByteArray bytes;
    std::optional<QString> failure;
    bool expired = false;
    try {
        bytes = co_await client->download(item.id, item.sizeBytes);
    } catch (const DriveUnauthorized&) {
        expired = true;
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (expired)
        _signedOutBy(DriveUnauthorized().message());
    else if (failure)
        emit say(*failure);
    else
        emit pdfReady(item.name, bytes);
}

void DrivePageState::setUpload(bool on)
{
    // Switching off takes effect at once; switching on first goes through the check and the user's
    // answer.
    if (!on) {
        _sync.setUpload(false);
        return;
    }
    detach(_checkUploads());
}

QCoro::Task<> DrivePageState::_checkUploads()
{
    QPointer<DrivePageState> self(this);
    // Stays true after this coroutine ends, until answerUploads() clears it.
    _checkingUploads = true;
    emit changed();
    QList<UploadPlan> plans;
    std::optional<QString> failure;
    try {
        plans = co_await _sync.previewUploads();
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (failure) {
        emit say(QStringLiteral("Não foi possível conferir: ") + *failure);
        // Answering no on the user's behalf clears the flag, so the page does not stay in the
        // checking state.
        answerUploads(false);
        co_return;
    }
    // With no page to ask, uploads stay off.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DrivePageState::uploadsToConfirm))) {
        answerUploads(false);
        co_return;
    }
    emit uploadsToConfirm(plans);
}

void DrivePageState::answerUploads(bool accepted)
{
    // Only the first answer to a check counts; a repeated one, or one without a check, is ignored.
    // A refusal leaves the sync's setting as it is.
    if (!_checkingUploads)
        return;
    _checkingUploads = false;
    if (accepted)
        _sync.setUpload(true);
    emit changed();
}

// One folder switched off covers everything below it, so the whole path is tested and not just the
// last folder.
bool DrivePageState::parentOff() const
{
    if (_sync.isOff(_workspace.id))
        return true;
    for (const DriveItem& folder : _path)
        if (_sync.isOff(folder.id))
            return true;
    return false;
}

} // namespace pellara::drive

#include "moc_drive_page_state.cpp"
