/*
 * Shows one variable as a row, with its value cut to two lines and masked when the name looks
 * secret. The row holds its own copy of the variable and changes nothing itself: the edit, apps,
 * delete and switch controls hand that copy to the callbacks in EnvRowActions. Showing and copying
 * are handled here. Anything that alters the visible value, a resize or the mask, goes through
 * _showValue, which works the text out again from shownValue().
 */
#include "env/widgets/env_row.h"

#include "env/env_page_state.h"
#include "ui/page_buttons.h"
#include "ui/theme.h"
#include "ui/tick_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellara {

// _hide asks _var, not the parameter, which has been moved from by then. This depends on _var
// being declared before _hide in the class.
EnvRow::EnvRow(EnvVar var, EnvRowActions actions, QWidget* parent)
    : QWidget(parent)
    , _var(std::move(var))
    , _actions(std::move(actions))
    , _hide(_var.secret())
{
    setAccessibleName(_var.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    _name = new QLabel(_var.name, this);
    _name->setTextFormat(Qt::PlainText);
    QFont nameFont = _name->font();
    nameFont.setWeight(QFont::DemiBold);
    _name->setFont(nameFont);
    _badge = new QLabel(badge(), this);
    _badge->setTextFormat(Qt::PlainText);
    QFont badgeFont = _badge->font();
    badgeFont.setPixelSize(11);
    _badge->setFont(badgeFont);
    nameLine->addWidget(_name);
    nameLine->addWidget(_badge);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    _value = new QLabel(this);
    _value->setTextFormat(Qt::PlainText);
    // Ignored keeps the text's own width out of the layout: a long value cannot widen the row, and
    // _showValue can cut to the width the layout gives.
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    _value->setFont(mono);
    // Room for the two lines _showValue may produce plus 2 pixels: a line spacing of 15 gives 32.
    _value->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 2 + 2);
    _value->setMinimumWidth(120);
    texts->addWidget(_value);
    row->addLayout(texts, 1);

    // Other rows get no eye and _eye stays null, which setMasked checks.
    if (_var.secret()) {
        _eye = new IconButton(QStringLiteral("visibility"), QStringLiteral("Mostrar"), this);
        connect(_eye, &QPushButton::clicked, this, [this] { setMasked(!_hide); });
        row->addWidget(_eye);
    }
    _copy = new IconButton(QStringLiteral("content_copy"), QStringLiteral("Copiar o valor"), this);
    // Copies the real value even while it is masked. A plain value goes without its quotes, so 'a
    // b' is copied as a b; one that needs the shell, such as "$HOME/bin", is copied as written,
    // quotes included.
    connect(_copy, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(_var.literal().value_or(_var.value)); });
    row->addWidget(_copy);
    // One answer governs edit, delete and the switch, as all three rewrite or remove the line.
    const bool editable = _var.editable();
    // A shared line is named as the reason first; the last tip covers the other lines that cannot
    // be edited.
    _edit = new IconButton(QStringLiteral("edit"),
        editable       ? QStringLiteral("Editar")
            : _var.shared ? QStringLiteral("A linha define mais de uma variável: edite no arquivo")
                          : QStringLiteral("Ocupa mais de uma linha: edite no arquivo"),
        this);
    _edit->setEnabled(editable);
    connect(_edit, &QPushButton::clicked, this, [this] { _actions.edit(_var); });
    row->addWidget(_edit);
    _apps = new IconButton(QStringLiteral("apps"),
        _var.literal() ? QStringLiteral("Valer também para os apps (também nas próximas sessões)")
                       : QStringLiteral("Só dá para valores simples"),
        this);
    // Has its own test, apart from editable, so this button may be on or off independently of its
    // neighbours.
    _apps->setEnabled(EnvPageState::canGoToApps(_var));
    connect(_apps, &QPushButton::clicked, this, [this] { _actions.toApps(_var); });
    row->addWidget(_apps);
    _delete = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Apagar"), this);
    _delete->setEnabled(editable);
    connect(_delete, &QPushButton::clicked, this, [this] { _actions.remove(_var); });
    row->addWidget(_delete);
    _switch = new Switch(this, 0.75);
    // Set before toggled is connected below; the other way round, building a row for an enabled
    // variable could itself call the toggle action.
    _switch->setChecked(_var.enabled);
    _switch->setEnabled(editable);
    _switch->setAccessibleName(QStringLiteral("Ligar ") + _var.name);
    connect(_switch, &QAbstractButton::toggled, this, [this](bool on) { _actions.toggle(_var, on); });
    row->addWidget(_switch);

    // The effect dims the whole row, buttons included, but they keep working, so the variable can
    // be switched on again.
    if (!_var.enabled) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
    connect(&Theme::instance(), &Theme::changed, this, &EnvRow::_restyle);
    _restyle();
    _showValue();
}

void EnvRow::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    _badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px;")
                              .arg(s.secondaryContainer.name(), s.onSecondaryContainer.name()));
    _value->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurfaceVariant.name()));
}

// The stored index counts from 0 and people count from 1: index 0 of .zshrc reads ".zshrc, linha
// 1".
QString EnvRow::badge() const
{
    return _var.file + QStringLiteral(", linha ") + QString::number(_var.line + 1);
}

// The mask has a fixed length, so it does not tell how long the value is.
QString EnvRow::shownValue() const
{
    return _hide ? mask : _var.literal().value_or(_var.value);
}

// Works on rows without an eye too; then only the text changes.
void EnvRow::setMasked(bool hide)
{
    _hide = hide;
    if (_eye) {
        _eye->setIconName(hide ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        _eye->setTip(hide ? QStringLiteral("Mostrar") : QStringLiteral("Esconder"));
    }
    _showValue();
}

// The cut depends on the label's width, so it is made anew at each size.
void EnvRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _showValue();
}

void EnvRow::_showValue()
{
    // At most two lines cut at the width (values seldom have spaces), then an ellipsis.
    const QString text = shownValue();
    // In a fixed-width font one M gives the width of a column: 280 pixels at 7 each make 40. The
    // inner max prevents a division by zero, the outer one keeps at least 8 columns when the label
    // is very narrow.
    const int perLine
        = std::max(8, _value->width() / std::max(1, QFontMetrics(_value->font()).horizontalAdvance(QLatin1Char('M'))));
    QString shown = text.left(perLine);
    if (text.size() > perLine) {
        QString second = text.mid(perLine);
        // With 40 columns, 60 characters become 40 and 20, uncut; 100 become 40, then 39 and the
        // ellipsis, so the second line also stays within 40.
        if (second.size() > perLine)
            second = second.left(perLine - 1) + QChar(0x2026);
        shown += QLatin1Char('\n') + second;
    }
    _value->setText(shown);
    // Assistive tools get the full value instead of the cut one, and a phrase in place of the
    // bullets when it is hidden.
    _value->setAccessibleName(_hide ? QStringLiteral("Valor escondido") : text);
}

} // namespace pellara

#include "moc_env_row.cpp"
