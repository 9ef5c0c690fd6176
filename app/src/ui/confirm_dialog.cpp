/*
 * Builds a modal question with a cancelling and a confirming button, and wraps it in a coroutine
 * that yields true only if the dialog was accepted. confirm() opens the dialog without blocking
 * and waits on a future, which is fulfilled by the dialog's finished or destroyed signal,
 * whichever comes first.
 */
#include "ui/confirm_dialog.h"

#include "core/async.h"
#include "ui/page_buttons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

namespace pellara {

ConfirmDialog::ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    // A window takes the application's font, not its parent's: keep the page's face.
    if (parent)
        setFont(parent->font());
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto* heading = titleLabel(title, this, 18);
    layout->addWidget(heading);
    _text = new QLabel(text, this);
    // Plain text keeps characters such as < and & from being read as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setMinimumWidth(360);
    _text->setMaximumWidth(460);
    layout->addWidget(_text);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    _cancel = new PageButton(PageButton::Style::text, QStringLiteral("Cancelar"), {}, this);
    _confirm = new PageButton(PageButton::Style::filled, confirmText, {}, this);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(&Theme::instance(), &Theme::changed, this, &ConfirmDialog::_restyle);
    // The signal reports only later theme changes, so the first colours are applied by hand.
    _restyle();
    // Enter keeps things as they are unless the focus is moved to the confirmation.
    _cancel->setDefault(true);
    _cancel->setFocus(Qt::OtherFocusReason);
}

QString ConfirmDialog::text() const
{
    return _text->text();
}

void ConfirmDialog::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    // The #confirmDialog selector limits the background to the dialog itself and relies on the
    // object name set in the constructor.
    setStyleSheet(QStringLiteral("#confirmDialog { background: %1; } QLabel { color: %2; }")
                      .arg(s.surfaceContainerHigh.name(), s.onSurface.name()));
}

QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString confirmText)
{
    auto* dialog = new ConfirmDialog(parent, title, text, confirmText);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog destroyed with its parent emits no finished(): its destruction answers false.
    auto promise = std::make_shared<QPromise<bool>>();
    // Both handlers share ownership of the promise, so it stays alive however the dialog ends.
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        // An ordinary close triggers both handlers, since the dialog is deleted after finishing.
        // This check, repeated in the other handler, keeps the first answer and prevents a second
        // result.
        if (promise->future().isFinished())
            return;
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished())
            return;
        promise->addResult(false);
        promise->finish();
    });
    dialog->open();
    // The dialog must not be used after this wait, because by then it may already be deleted.
    co_return co_await settled(promise->future());
}

} // namespace pellara

#include "moc_confirm_dialog.cpp"
