/*
 * Holds the variable list and the marked login PATH for a page, and carries out the edits as
 * coroutines. Edits to the start-up files go through _do, which waits for the store's action,
 * adjusts the applications' file when needed, emits a notice and then calls load to read
 * everything again. toApps changes no start-up file, so it ends with its notice alone. The object
 * can be destroyed while a coroutine is suspended, so those that touch members after waiting first
 * check a QPointer to it. Failures become text through describe, shown as a notice or, for the
 * PATH, kept in _pathError.
 */
#include "env/env_page_state.h"

#include "core/async.h"
#include "env/apps_env_file.h"
#include "env/env_errors.h"
#include "platform/system_layer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

namespace pellara {

// For /a, /gone, /a, /gone the marks are: 1 none, 2 missing, 3 repeated, 4 missing. A folder that
// does not exist is never also marked repeated, and the first entry cannot be promoted because it
// already leads.
QList<PathEntry> markPath(const QStringList& path, const std::function<bool(const QString&)>& exists)
{
    QList<PathEntry> out;
    out.reserve(path.size());
    QSet<QString> seen;
    for (int i = 0; i < path.size(); ++i) {
        PathEntry e;
        e.position = i + 1;
        e.folder = path.at(i);
        e.missing = !exists(e.folder);
        e.repeated = !e.missing && seen.contains(e.folder);
        e.canPromote = i > 0 && !e.missing && !e.repeated;
        seen.insert(e.folder);
        out.append(e);
    }
    return out;
}

EnvPageState::EnvPageState(std::unique_ptr<EnvStore> store, QObject* parent)
    : QObject(parent)
    , _store(std::move(store))
    , _appsFile(appsEnvFilePath(_store->home()))
{
    // Until the first read, without touching the disk.
    _targets = EnvFiles::fallbackTargets(_store->shell().kind);
}

QString EnvPageState::emptyText() const
{
    return QStringLiteral("Nenhuma variável nos arquivos do ") + envShellName(_store->shell().kind)
        + QLatin1Char('.');
}

EnvPageState& EnvPageState::instance()
{
    // The application object owns the state and deletes it with its other children. The QPointer
    // then turns null, so a later call builds a new state instead of returning a dangling
    // reference.
    static QPointer<EnvPageState> state;
    if (!state)
        state = new EnvPageState(EnvStore::forUser(), QCoreApplication::instance());
    return *state;
}

void EnvPageState::setPathTab(bool on)
{
    // Setting the same value again does nothing, but each switch onto the tab reads the PATH anew.
    if (_pathTab == on)
        return;
    _pathTab = on;
    Q_EMIT tabChanged();
    if (on)
        detach(loadPath());
}

QString EnvPageState::describe(const std::exception_ptr& error)
{
    // Rethrowing is the way to get at the type inside an exception_ptr. The handlers are tried in
    // order, so the two specific types must stay ahead of std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const EnvFileError& e) {
        return e.description();
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

// Both results wait in locals until the second read has succeeded, so the variables and the
// targets change together or not at all.
QCoro::Task<> EnvPageState::load()
{
    QPointer self(this);
    try {
        QList<EnvVar> variables = co_await settled(_store->read());
        if (!self)
            co_return;
        EnvTargets targets = co_await settled(_store->targets());
        if (!self)
            co_return;
        _targets = std::move(targets);
        _variables = std::move(variables);
        _loaded = true;
        Q_EMIT variablesChanged();
    } catch (...) {
        // The list keeps what it showed.
        if (self)
            Q_EMIT notice(describe(std::current_exception()));
    }
}

namespace {

// For the running session and, through our environment.d file, for later logins.
QCoro::Task<> handToApps(QString file, QString name, QString literal)
{
    // The running session comes first: if this throws, the file for later logins is not written.
    co_await settled(systemLayer().setEnvForApps(name, literal));
    QFuture<void> kept = QtConcurrent::run(setAppsVariable, file, name, literal);
    co_await settled(std::move(kept));
}

} // namespace

QCoro::Task<> EnvPageState::_do(QFuture<void> action, QString text, QString forget, std::optional<AppsVariable> carry)
{
    QPointer self(this);
    QString said = text;
    try {
        co_await settled(action);
        if (!forget.isEmpty()) {
            // Copied before waiting, because the members may be gone by the time handToApps needs
            // the path.
            const QString file = _appsFile;
            QFuture<bool> removal = QtConcurrent::run(removeAppsVariable, file, forget);
            const bool wasForApps = co_await settled(std::move(removal));
            if (wasForApps && carry)
                co_await handToApps(file, carry->name, carry->value);
        }
    } catch (...) {
        // This also catches a failure in the applications' file after the start-up file was
        // already changed. The reload below therefore runs on failure too, so the list shows what
        // is really on disk.
        said = describe(std::current_exception());
    }
    if (!self)
        co_return;
    Q_EMIT notice(said);
    co_await load();
}

QCoro::Task<> EnvPageState::toggle(EnvVar var, bool on)
{
    const QString text = var.name + (on ? QStringLiteral(" ligada.") : QStringLiteral(" desligada."));
    // Switching on passes an empty name to forget, which leaves the applications' file alone; only
    // switching off removes the variable there.
    return _do(_store->setEnabled(var, on), text, on ? QString() : var.name);
}

QCoro::Task<> EnvPageState::remove(EnvVar var)
{
    return _do(_store->remove(var), var.name + QStringLiteral(" apagada."), var.name);
}

QCoro::Task<> EnvPageState::update(EnvVar var, QString name, QString raw)
{
    // A variable handed to the applications follows its edit there, or leaves when it can
    // no longer go (no plain value).
    EnvVar next = var;
    next.name = name;
    next.value = raw;
    std::optional<AppsVariable> carry;
    if (canGoToApps(next))
        carry = AppsVariable { name, *next.literal() };
    // The old name is the one to forget and the new one is carried. Renaming A to B thus removes A
    // from the applications' file and adds B, but only if A was there.
    return _do(_store->update(var, name, raw), savedText, var.name, carry);
}

QCoro::Task<> EnvPageState::add(QString file, QString name, QString raw)
{
    return _do(_store->add(file, name, raw), savedText);
}

QCoro::Task<> EnvPageState::toApps(EnvVar var)
{
    QPointer self(this);
    const std::optional<QString> literal = var.literal();
    if (!literal || !canGoToApps(var))
        co_return;
    QString said = var.name
        + QStringLiteral(" vale para os apps que você abrir a partir de agora, também depois de entrar de novo.");
    try {
        co_await handToApps(_appsFile, var.name, *literal);
    } catch (...) {
        said = describe(std::current_exception());
    }
    if (self)
        Q_EMIT notice(said);
}

QCoro::Task<> EnvPageState::loadPath()
{
    QPointer self(this);
    // Each call takes a new number, and an older call that resumes later sees the mismatch and
    // leaves without storing or signalling anything. With calls 1 and 2 under way, only call 2 can
    // set the result, whichever finishes first.
    const quint64 generation = ++_pathGeneration;
    _pathState = LoadState::pending;
    Q_EMIT pathChanged();
    try {
        QStringList path = co_await settled(systemLayer().loginPath(_store->shell().program));
        if (!self || generation != _pathGeneration)
            co_return;
        // A folder on a slow mount must not hold up the window. (The future is made before
        // the await: GCC 12 destroys a lambda's captures twice inside a co_await operand.)
        QFuture<QList<PathEntry>> marking = QtConcurrent::run([path = std::move(path)] {
            return markPath(path, [](const QString& folder) { return QFileInfo(folder).isDir(); });
        });
        QList<PathEntry> marked = co_await settled(std::move(marking));
        if (!self || generation != _pathGeneration)
            co_return;
        _path = std::move(marked);
        _pathState = LoadState::ready;
    } catch (...) {
        if (!self || generation != _pathGeneration)
            co_return;
        _pathError = describe(std::current_exception());
        _pathState = LoadState::failed;
    }
    Q_EMIT pathChanged();
}

bool EnvPageState::addPathFolder(const QString& text)
{
    QString folder = text.trimmed();
    // Dropping only the "~" keeps the slash: with home /home/u, ~/bin becomes /home/u/bin. A colon
    // is refused below because it separates the entries of PATH.
    if (folder.startsWith(QLatin1String("~/")))
        folder = _store->home() + folder.mid(1);
    if (!folder.startsWith(QLatin1Char('/')) || folder.contains(QLatin1Char(':'))) {
        Q_EMIT notice(QStringLiteral("Escreva o caminho completo da pasta, começando com / ou ~/."));
        return false;
    }
    detach(_addToPath(folder));
    return true;
}

// _do reports a failed write as a notice instead of throwing, so the PATH is read again in that
// case as well.
QCoro::Task<> EnvPageState::_addToPath(QString folder)
{
    QPointer self(this);
    co_await _do(_store->addToPath(_targets.pathFile, folder), savedText);
    // Read after the line is written, so the new order shows.
    if (self)
        co_await loadPath();
}

} // namespace pellara

#include "moc_env_page_state.cpp"
