#include "files/widgets/file_name_dialog.h"

#include "files/file_ops.h"

#include <QPromise>

namespace pellara {

FileNameDialog::FileNameDialog(
    QWidget* parent, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title)
    : NameDialog(parent, buttonLabel, initialName, stemLength(initialName, isFolder), title, invalidName)
{
}

QFuture<std::optional<QString>> askName(
    QWidget* context, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title)
{
    // Shown without window modality: a modal dialog's blocked window would never see the
    // click outside, which the dialog's filter turns into a cancel before anything else gets
    // it. The filter also keeps every other click away while it is open.
    auto* dialog = new FileNameDialog(context, buttonLabel, initialName, isFolder, title);
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> answer = promise->future();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result == QDialog::Accepted ? std::optional(dialog->name()) : std::nullopt);
        promise->finish();
        dialog->deleteLater();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return answer;
}

} // namespace pellara

#include "moc_file_name_dialog.cpp"
