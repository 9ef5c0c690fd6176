/*
 * Draws the Docker state as one of four faces: waiting, stopped, a message or a scrolled list.
 * Each change signal runs the same _render(), which picks the face and, for the list, builds new
 * rows and buttons instead of updating the old ones. The three destructive buttons ask first in a
 * detached coroutine and then call the state. No row is altered after an action; the page is
 * redrawn only when the state signals a change. The page keeps a reference to the state, which
 * therefore has to outlive it.
 */
#include "dev_pages/widgets/docker_page.h"

#include "core/async.h"
#include "core/format_bytes.h"
#include "dev_pages/docker_state.h"
#include "dev_pages/widgets/dev_rows.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pellara {

DockerPage::DockerPage(DockerState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Docker"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _slowHint = mutedLabel(QStringLiteral("O Docker está demorando para responder…"), nullptr, 13);
    _slowHint->setAlignment(Qt::AlignCenter);
    _slowHint->setVisible(false);
    _frame = new PageFrame(this, _slowHint);
    _frame->setEmpty(QStringLiteral("O Docker não está rodando"), QStringLiteral("power_settings_new"), QString());
    root->addWidget(_frame);

    _slowTimer.setSingleShot(true);
    connect(&_slowTimer, &QTimer::timeout, this, [this] { _slowHint->setVisible(true); });
    connect(&_state, &DockerState::changed, this, &DockerPage::_render);
    connect(&_state, &DockerState::notice, this, [](const QString& text) { MessageBar::instance().show(text); });
    // The signals are connected before this call, so a change emitted while opening is not missed.
    // The _render() after it draws a first face even when nothing was emitted.
    _state.open();
    _render();
}

QString DockerPage::shownState() const
{
    return _frame->faceName("pending", "stopped", "message", "list");
}

QString DockerPage::message() const
{
    return _frame->statement();
}

bool DockerPage::slowHintShown() const
{
    // isHidden() reports the label's own flag; isVisible() would also be false while the page
    // itself is off screen.
    return !_slowHint->isHidden();
}

QList<InfoRow*> DockerPage::rows() const
{
    // Without scrolled content the result is an empty list. The search covers the whole tree under
    // the content, so it includes the build cache row.
    return _frame->scrolled() ? _frame->scrolled()->findChildren<InfoRow*>() : QList<InfoRow*>();
}

void DockerPage::_render()
{
    if (_state.state() == LoadState::pending) {
        // The wait is timed once. A second pending render must not restart a running timer, nor
        // start one when the hint is already up: with 8000 ms, a change after 5 s still leaves the
        // hint due at 8 s, not at 13.
        if (!_slowTimer.isActive() && _slowHint->isHidden())
            _slowTimer.start(slowHintMs);
    } else {
        // The timer has to stop along with the hint being hidden, or a quick answer would be
        // followed by the hint seconds later. The next wait then starts with its full delay.
        _slowTimer.stop();
        _slowHint->setVisible(false);
    }
    // A false result ends the render, so the usage is read only past this point.
    if (!_frame->showLoad(_state.state(), QStringLiteral("Engine indisponível: ") + _state.error()))
        return;
    const DockerUsage& usage = _state.usage();
    // Tested before the daemon, so a missing Docker gets its own message whatever daemonRunning
    // says.
    if (!usage.installed) {
        _frame->showMessage(DockerState::notInstalledText());
        return;
    }
    // Without Docker Desktop's disk there is nothing to show until the daemon answers.
    if (!usage.daemonRunning && !_state.hasVirtualDisk()) {
        // Replaces the general text set in the constructor with the state's own title and hint,
        // which must be in place before the empty face is shown.
        _frame->setEmpty(_state.daemonDownTitle(), QStringLiteral("power_settings_new"), _state.daemonDownHint());
        _frame->showEmpty();
        return;
    }

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 18, 24, 24);
    list->setSpacing(2);
    list->addWidget(titleLabel(QStringLiteral("Docker"), content));
    list->addSpacing(6);
    // With the daemon down, this point is reached only when there is a virtual disk. The list then
    // opens with the notice and the disk row, and the reset button stays within reach.
    if (!usage.daemonRunning)
        list->addWidget(new InfoRow(_state.daemonDownTitle(), _state.daemonDownHint(), QString(), content));
    if (_state.hasVirtualDisk())
        list->addWidget(new InfoRow(_state.diskTitle(), _state.diskSubtitle(), QString(), content));
    // The breakdown can be absent, so it is tested before being dereferenced; without it the list
    // goes straight on to the buttons.
    if (usage.breakdown)
        for (const DockerCategory& c : *usage.breakdown)
            list->addWidget(
                new InfoRow(DockerState::categoryTitle(c), QString(), DockerState::categoryTrailing(c), content));

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(4, 10, 4, 6);
    actions->setSpacing(10);
    _prune = new PageButton(
        PageButton::Style::filled, QStringLiteral("Limpar (prune)"), QStringLiteral("cleaning_services"), content);
    _prune->setEnabled(_state.canPrune());
    // Cleared on each list render, because resetButton() must return null once the virtual disk is
    // gone instead of keeping the button of an earlier list.
    _reset = nullptr;
    if (_state.hasVirtualDisk())
        _reset = new PageButton(PageButton::Style::outlined, QStringLiteral("Apagar disco virtual"),
            QStringLiteral("delete_forever"), content);
    auto* reload = new IconButton(QStringLiteral("refresh"), QStringLiteral("Atualizar"), content);
    connect(_prune, &QPushButton::clicked, this, &DockerPage::_confirmPrune);
    if (_reset)
        connect(_reset, &QPushButton::clicked, this, &DockerPage::_confirmReset);
    connect(reload, &QPushButton::clicked, this, [this] { _state.reload(); });
    actions->addWidget(_prune);
    if (_reset)
        actions->addWidget(_reset);
    actions->addWidget(reload);
    actions->addStretch(1);
    list->addLayout(actions);

    list->addWidget(sectionHeading(QStringLiteral("Imagens"), content));
    for (const DockerImage& image : _state.inventory().images)
        list->addWidget(new InfoRow(DockerState::imageTitle(image), QString(), formatBytes(image.sizeBytes), content));
    list->addWidget(sectionHeading(QStringLiteral("Volumes"), content));
    for (const DockerVolume& volume : _state.inventory().volumes)
        list->addWidget(new InfoRow(volume.name, QString(), formatBytes(volume.sizeBytes), content));
    list->addSpacing(8);
    auto* cache = new InfoRow(
        QStringLiteral("Cache de build"), QString(), formatBytes(_state.inventory().buildCacheBytes), content);
    _pruneCache = new IconButton(QStringLiteral("cleaning_services"), QStringLiteral("Limpar o cache de build"), cache);
    _pruneCache->setAccessibleName(QStringLiteral("Limpar o cache de build"));
    _pruneCache->setEnabled(_state.canPruneBuildCache());
    connect(_pruneCache, &QPushButton::clicked, this, &DockerPage::_confirmPruneBuildCache);
    // The button already has the row as its parent; this call places it at the row's end, after
    // the size.
    cache->addTrailing(_pruneCache);
    list->addWidget(cache);
    list->addStretch(1);
    _frame->setScrolled(content);
    _frame->showContent();
}

void DockerPage::_confirmPrune()
{
    // The lambda captures nothing. Page and state are parameters, which a coroutine copies into
    // its own frame, while captures would be lost with the temporary lambda once the dialog
    // suspends it. Each QPointer turns null if its object is destroyed during the wait.
    detach([](QPointer<DockerPage> page, QPointer<DockerState> state) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Limpar Docker?"),
            QStringLiteral("Remove containers parados, redes, imagens soltas e cache de build (docker system prune)."),
            QStringLiteral("Confirmar"));
        // The state is tested again because it may have gone while the dialog was open. The page
        // needs no test, as nothing after the wait uses it.
        if (ok && state)
            co_await state->prune();
    }(this, &_state));
}

void DockerPage::_confirmPruneBuildCache()
{
    detach([](QPointer<DockerPage> page, QPointer<DockerState> state) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Limpar o cache de build?"),
            QStringLiteral("Remove o cache de build do Docker (docker builder prune). As próximas builds levam mais "
                           "tempo."),
            QStringLiteral("Limpar"));
        if (ok && state)
            co_await state->pruneBuildCache();
    }(this, &_state));
}

// The button that leads here is made only when the state reports a virtual disk. A refused dialog
// ends the coroutine without calling reset().
void DockerPage::_confirmReset()
{
    detach([](QPointer<DockerPage> page, QPointer<DockerState> state) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Apagar o disco virtual do Docker?"),
            QStringLiteral("Perde TODAS as imagens, containers e volumes. O Docker Desktop precisa estar fechado."),
            QStringLiteral("Confirmar"));
        if (ok && state)
            co_await state->reset();
    }(this, &_state));
}

} // namespace pellara

#include "moc_docker_page.cpp"
