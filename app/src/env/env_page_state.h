#pragma once
// The environment page's state: the variables of the shells' start-up files (read again
// after every change), the changes themselves through the EnvStore, a variable handed to the
// applications of this and later sessions (environment.d), and the login PATH with its marks. It outlives the page,
// which is rebuilt each time its section is shown.

#include "core/load_state.h"
#include "env/env_store.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

namespace pellara {

// One element of the login PATH as the PATH view shows it.
struct PathEntry {
    int position = 0; // from 1
    QString folder;
    bool missing = false; // "não existe mais"
    bool repeated = false; // the same text occurs earlier ("repetida")
    bool canPromote = false; // "Pôr em primeiro": not the first, exists, not a repeat
    bool operator==(const PathEntry&) const = default;
};

// Marks of a PATH; `exists` answers for each folder (it runs off the UI thread).
QList<PathEntry> markPath(const QStringList& path, const std::function<bool(const QString&)>& exists);

class EnvPageState : public QObject {
    Q_OBJECT
public:
    // Variables for the applications go to appsEnvFilePath(store's home) as it is now.
    explicit EnvPageState(std::unique_ptr<EnvStore> store, QObject* parent = nullptr);
    // The process-wide state over the user's store.
    static EnvPageState& instance();

    EnvStore& store() { return *_store; }
    const QList<EnvVar>& variables() const { return _variables; }
    bool loaded() const { return _loaded; }
    // Where new variables and PATH folders go and the dialog's file choices, as last read.
    const EnvTargets& targets() const { return _targets; }
    const QString& appsFile() const { return _appsFile; }
    // "Nenhuma variável nos arquivos do " + the login shell's name + ".".
    QString emptyText() const;
    bool pathTab() const { return _pathTab; }
    void setPathTab(bool on);

    // The text shown for a failure: a format or argument error's message, a file error's
    // description, else the error's text.
    static QString describe(const std::exception_ptr& error);

    QCoro::Task<> load();
    // A variable for the applications, by its plain value.
    struct AppsVariable {
        QString name;
        QString value;
    };
    // Runs `action`, says `text` or the failure, then reads the files again. After a success,
    // a variable named `forget` no longer goes to the applications of later sessions; `carry`
    // goes there in its place when `forget` was there.
    QCoro::Task<> _do(QFuture<void> action, QString text, QString forget = QString(),
        std::optional<AppsVariable> carry = std::nullopt);
    QCoro::Task<> toggle(EnvVar var, bool on);
    QCoro::Task<> remove(EnvVar var);
    QCoro::Task<> update(EnvVar var, QString name, QString raw);
    QCoro::Task<> add(QString file, QString name, QString raw);
    QCoro::Task<> toApps(EnvVar var);
    static bool canGoToApps(const EnvVar& var) { return var.enabled && var.literal() && !var.isPath(); }

    LoadState pathState() const { return _pathState; }
    const QString& pathError() const { return _pathError; }
    const QList<PathEntry>& path() const { return _path; }
    QCoro::Task<> loadPath();
    // "Adicionar": a folder written out ("/…" or "~/…", no ":") goes to the front of PATH in
    // the login shell's PATH file (targets().pathFile) and the PATH is read again; anything else is refused with a notice. False when
    // refused.
    bool addPathFolder(const QString& text);

    static inline const QString savedText
        = QStringLiteral("Salvo. Vale nos terminais que você abrir a partir de agora.");

Q_SIGNALS:
    void variablesChanged();
    void pathChanged();
    void tabChanged();
    void notice(const QString& text);

private:
    QCoro::Task<> _addToPath(QString folder);

    std::unique_ptr<EnvStore> _store;
    QString _appsFile;
    EnvTargets _targets;
    QList<EnvVar> _variables;
    bool _loaded = false;
    bool _pathTab = false;
    LoadState _pathState = LoadState::pending;
    QString _pathError;
    QList<PathEntry> _path;
    quint64 _pathGeneration = 0;
};

} // namespace pellara
