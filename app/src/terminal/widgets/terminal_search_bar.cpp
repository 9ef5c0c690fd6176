/*
 * Draws a small search field with its result count and buttons, and turns keys and clicks into
 * signals; it does no searching itself. Text changes, buttons and keys end in needleChanged, up,
 * down or closed, and the listener answers through setCount. The buttons and the field's event
 * filter emit the same signals, so a click and its key take one path.
 */
#include "terminal/widgets/terminal_search_bar.h"

#include "terminal/widgets/terminal_controls.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace pellara {

TerminalSearchBar::TerminalSearchBar(QWidget* parent)
    : QWidget(parent)
    , _field(new QLineEdit(this))
    , _count(new QLabel(this))
{
    setAccessibleName(QStringLiteral("Busca no terminal"));
    setAttribute(Qt::WA_StyledBackground, false);
    setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(2);
    _field->setPlaceholderText(QStringLiteral("Buscar no terminal"));
    _field->setAccessibleName(QStringLiteral("Buscar no terminal"));
    _field->setClearButtonEnabled(false);
    _field->setMinimumWidth(160);
    // The filter sees the field's keys before the line edit does, so Enter and Escape can act on
    // the search instead of on the text.
    _field->installEventFilter(this);
    _count->setAccessibleName(QStringLiteral("Resultados da busca"));
    _count->setMinimumWidth(90);
    _count->setAlignment(Qt::AlignCenter);
    row->addWidget(_field, 1);
    row->addWidget(_count);
    row->addWidget(new CompactButton(
        QStringLiteral("keyboard_arrow_up"), QStringLiteral("Ocorrência acima (Enter)"), [this] { Q_EMIT up(); }, 24,
        this));
    row->addWidget(new CompactButton(
        QStringLiteral("keyboard_arrow_down"), QStringLiteral("Ocorrência abaixo (Shift+Enter)"),
        [this] { Q_EMIT down(); }, 24, this));
    row->addWidget(new CompactButton(
        QStringLiteral("close"), QStringLiteral("Fechar a busca (Esc)"), [this] { Q_EMIT closed(); }, 24, this));
    connect(_field, &QLineEdit::textChanged, this, &TerminalSearchBar::needleChanged);
    setCount(0, 0);
}

QString TerminalSearchBar::needle() const
{
    return _field->text();
}

// The empty field is tested before the total, so that an empty search shows nothing rather than
// "Nenhum resultado". The current match is shown as given, so the caller counts it from one.
void TerminalSearchBar::setCount(int current, int total)
{
    if (_field->text().isEmpty())
        _count->clear();
    else if (total == 0)
        _count->setText(QStringLiteral("Nenhum resultado"));
    else
        _count->setText(QStringLiteral("%1 de %2").arg(current).arg(total));
}

void TerminalSearchBar::open()
{
    show();
    raise();
    _field->setFocus(Qt::ShortcutFocusReason);
    _field->selectAll();
}

bool TerminalSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _field && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const int k = key->key();
        const bool ours = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F3 || k == Qt::Key_Escape;
        if (!ours)
            return false;
        // Taken before any window shortcut (Escape closes dialogs and panes elsewhere).
        event->accept();
        // Once the override is accepted, Qt sends the same key again as a KeyPress. Acting on that
        // second event keeps one Enter from moving two matches.
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        // Escape is tested before Shift, so Shift+Escape closes the bar too.
        if (k == Qt::Key_Escape)
            Q_EMIT closed();
        else if (shift)
            Q_EMIT down();
        else
            Q_EMIT up();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalSearchBar::paintEvent(QPaintEvent*)
{
    const ColorScheme& scheme = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(scheme.surfaceContainerHigh);
    // Half a pixel inwards puts the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace pellara

#include "moc_terminal_search_bar.cpp"
