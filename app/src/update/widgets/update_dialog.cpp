/*
 * Lays out the text, notes, progress bar, error line and buttons once, then lets _refresh() decide
 * what is visible from the state alone. A click on the update button goes straight to the state,
 * whose `changed` signal brings the result back through _refresh(). The dialog keeps no progress
 * or error of its own, so one built in the middle of a download shows it correctly at once.
 */
#include "update/widgets/update_dialog.h"

#include "ui/page_buttons.h"
#include "ui/theme.h"
#include "update/update_dialog_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pellara {

UpdateDialog::UpdateDialog(UpdateDialogState& state, QWidget* parent)
    : QDialog(parent)
    , _state(state)
{
    setWindowTitle(QStringLiteral("Pellara Explorer ") + state.release().version);
    setAccessibleName(windowTitle());
    setModal(true);
    const int contentWidth = 380;
    // The 48 are the left and right margins of 24, so the fixed-width labels and the bar fill the
    // row exactly.
    setFixedWidth(contentWidth + 48);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* text = new QLabel(QStringLiteral("Tem uma versão nova. O app baixa, instala e abre de novo sozinho. O que "
                                           "estiver rodando no terminal dele é encerrado."),
        this);
    text->setWordWrap(true);
    text->setFixedWidth(contentWidth);
    text->setAccessibleName(text->text());
    layout->addWidget(text);

    _notes = new QLabel(state.release().notes, this);
    _notes->setWordWrap(true);
    _notes->setFixedWidth(contentWidth);
    _notes->setAccessibleName(QStringLiteral("Novidades"));
    _notes->setVisible(!state.release().notes.isEmpty());
    layout->addWidget(_notes);

    _bar = new QProgressBar(this);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _bar->setFixedWidth(contentWidth);
    _bar->setAccessibleName(QStringLiteral("Progresso da atualização"));
    layout->addWidget(_bar);

    _error = new QLabel(this);
    _error->setWordWrap(true);
    _error->setFixedWidth(contentWidth);
    _error->setAccessibleName(QStringLiteral("Erro"));
    // A refusal may say which command updates by hand: it can be selected and copied.
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _later = new PageButton(PageButton::Style::text, QStringLiteral("Depois"), {}, this);
    _later->setAccessibleName(_later->text());
    _update = new PageButton(PageButton::Style::filled, QStringLiteral("Atualizar agora"), {}, this);
    // Enter starts the update.
    _update->setDefault(true);
    buttons->addWidget(_later);
    buttons->addWidget(_update);
    layout->addLayout(buttons);

    connect(_later, &QPushButton::clicked, this, &QDialog::reject);
    connect(_update, &QPushButton::clicked, &_state, &UpdateDialogState::_update);
    connect(&_state, &UpdateDialogState::changed, this, &UpdateDialog::_refresh);
    connect(&Theme::instance(), &Theme::changed, this, &UpdateDialog::_refresh);
    // The bar and the error line get their first visibility here; without this call both would
    // appear before anything had started.
    _refresh();
}

// Escape, the window's close button and "Depois" end up here, so doing nothing while busy is
// enough to keep the dialog open. Otherwise the base class closes it and emits `finished`.
void UpdateDialog::reject()
{
    if (!_state.busy())
        QDialog::reject();
}

// Redraws everything from the state and the theme, whichever of the two changed, so it can run at
// any time and any number of times.
void UpdateDialog::_refresh()
{
    const ColorScheme& scheme = Theme::instance().scheme();
    _notes->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    _bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                       "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                            .arg(scheme.surfaceContainerHighest.name(), scheme.primary.name()));

    const bool busy = _state.busy();
    _bar->setVisible(busy);
    // A known fraction is drawn in thousandths, cut down to a whole step: 0.4567 gives 456. The
    // range is set on each pass because the bar may have been indeterminate until now, and a range
    // of 0 to 0 would hide the value.
    if (_state.progress()) {
        _bar->setRange(0, 1000);
        _bar->setValue(int(*_state.progress() * 1000));
    } else {
        _bar->setRange(0, 0); // indeterminate
    }
    _error->setVisible(_state.error().has_value());
    _error->setText(_state.error().value_or(QString()));
    _later->setVisible(!busy);
    _update->setVisible(!busy);
    _update->setText(_state.error() ? QStringLiteral("Tentar de novo") : QStringLiteral("Atualizar agora"));
    // The accessible name was fixed at construction, so it has to follow the label when that turns
    // into "Tentar de novo".
    _update->setAccessibleName(_update->text());
    // Rows have just been shown or hidden; the width is fixed, so only the height follows.
    adjustSize();
}

} // namespace pellara

#include "moc_update_dialog.cpp"
