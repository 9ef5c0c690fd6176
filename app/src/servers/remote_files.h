#pragma once
// The state of one server's files view: the current remote folder and its listing, and the
// one download or upload that may run beside it. It outlives the widget that shows it (the
// servers page keeps it while a copy runs), so leaving the view never cuts a copy short.
//
// Downloads land in a hidden folder of their own inside Downloads and are renamed to
// "server - name" (never over anything) only once complete, so a cancelled or failed copy
// leaves nothing under that name.

#include "remote/entry_list_model.h"
#include "remote/server.h"
#include "servers/transfer.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace pellara {

class RecordStream;

class RemoteFiles : public QObject {
    Q_OBJECT
public:
    // `downloads` is the local folder downloads go to.
    RemoteFiles(Server server, QString downloads, QObject* parent = nullptr);
    ~RemoteFiles() override;

    const Server& server() const { return _server; }
    // Empty while the login folder is listed the first time.
    const QString& folder() const { return _folder; }
    // The login folder ($HOME), once a listing of it has said where it is.
    const QString& home() const { return _home; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    EntryListModel& model() { return _model; }
    const EntryListModel& model() const { return _model; }

    // "Baixando name…" / "Enviando name…" while a copy runs.
    const std::optional<QString>& transferText() const { return _transferText; }
    bool transferring() const { return _transferText.has_value(); }
    qint64 transferBytes() const { return _transferBytes; }
    // Expected bytes of the running copy, 0 when unknown.
    qint64 transferTotal() const { return _transferTotal; }
    // "Colar do … aqui" is offered: no copy, no listing, no error.
    bool canPaste() const { return !transferring() && !_loading && !_error; }

    // Lists `folder` (cancelling the listing in progress); empty: the login folder.
    void go(const QString& folder);
    // A path field's text: "~", "~/x" and paths relative to the current folder too.
    void goTyped(const QString& text);
    void refresh() { go(_folder); }
    void up();
    // A folder row opens it; a file row does nothing.
    void open(int row);

    // Copies the entry of the current folder into a new "server - name" folder in Downloads.
    void download(const Entry& entry);
    // Sends each path in order into `destination`, stopping at the first failure.
    void paste(const QStringList& paths, const QString& destination);
    // Stops the running copy.
    void cancelTransfer();

    // Where a download of `name` from `serverName` lands: downloads + "/" + serverName (with
    // "/" as "-") + " - " + name, then " 2", " 3", … while something (links not followed)
    // is there.
    static QString downloadTarget(const QString& downloads, const QString& serverName, const QString& name);

Q_SIGNALS:
    void changed();
    // A listing of `folder` succeeded.
    void listed(const QString& folder);
    // A result or failure for the message bar.
    void said(const QString& text);

private:
    QCoro::Task<> _runDownload(Entry entry);
    QCoro::Task<> _runUpload(QStringList paths, QString destination);
    void _endTransfer();

    Server _server;
    QString _downloads;
    QString _folder;
    QString _home;
    bool _loading = false;
    std::optional<QString> _error;
    EntryListModel _model;
    QList<Entry> _pending;
    std::unique_ptr<RecordStream> _listing;

    Transfer _transfer;
    std::optional<QString> _transferText;
    qint64 _transferBytes = 0;
    qint64 _transferTotal = 0;
};

} // namespace pellara
