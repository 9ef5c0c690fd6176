/*
 * Shows a card per machine and, on top of them, the browser opened from one. SpacePage opens the
 * shared state when built and closes it when destroyed, and _render() brings cards and browser in
 * line with that state. Each MachineCard listens to its own MachineStats, so a finished
 * measurement redraws one card and not the page. Clicks only call the state or the stats; the
 * widgets change when the signal comes back.
 */
#include "space/widgets/space_page.h"

#include "space/widgets/space_browser.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int side = 20;

// The machine's icon, redrawn in the theme's colour.
class MachineIcon : public QWidget {
public:
    // The colour is read while painting, so a theme change needs only a repaint.
    MachineIcon(QString name, QWidget* parent)
        : QWidget(parent)
        , _name(std::move(name))
    {
        setFixedSize(24, 24);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintMaterialIcon(p, QRectF(rect()), _name, Theme::instance().scheme().primary, 22);
    }

private:
    QString _name;
};

} // namespace

// 0.92 is red, 0.8 the theme's primary and 0.75 green. The primary follows the theme, so a colour
// taken from here is out of date after a theme change.
QColor barColor(double fraction)
{
    switch (barTone(fraction)) {
    case BarTone::danger:
        return QColor(dangerRed);
    case BarTone::primary:
        return Theme::instance().scheme().primary;
    case BarTone::good:
        break;
    }
    return QColor(goodGreen);
}

// `stats` is held by reference and belongs to the state. The card may be built in the middle of a
// measurement, which the last _render() call shows at once.
MachineCard::MachineCard(MachineStats& stats, std::function<void()> browse, QWidget* parent)
    : Card(parent)
    , _stats(stats)
{
    setAccessibleName(stats.title());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 16);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new MachineIcon(stats.server() ? QStringLiteral("dns") : QStringLiteral("laptop"), this));
    auto* title = new QLabel(stats.title(), this);
    // A server's name is free text; without this QLabel could take it for rich text and interpret
    // its markup.
    title->setTextFormat(Qt::PlainText);
    title->setProperty("pellaraTone", QStringLiteral("plain"));
    QFont tf = title->font();
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    header->addWidget(title, 1);
    _refresh = new PillButton(PillKind::icon, QStringLiteral("refresh"), QStringLiteral("Medir de novo"), this);
    _browse = new PillButton(
        PillKind::tonal, QStringLiteral("pie_chart_outline"), QStringLiteral("Ver o que está ocupando"), this);
    header->addWidget(_refresh);
    header->addWidget(_browse);
    column->addLayout(header);

    _progress = new ThinProgress(this);
    column->addWidget(_progress);
    _barsBox = new QWidget(this);
    _barsLayout = new QVBoxLayout(_barsBox);
    _barsLayout->setContentsMargins(0, 0, 0, 0);
    _barsLayout->setSpacing(12);
    column->addWidget(_barsBox);
    _error = errorLabel(QString(), this);
    column->addWidget(_error);

    // Measures this machine alone again; the other cards keep their figures.
    connect(_refresh, &QPushButton::clicked, this, [this] { _stats.load(); });
    connect(_browse, &QPushButton::clicked, this, [browse = std::move(browse)] { browse(); });
    connect(&stats, &MachineStats::changed, this, &MachineCard::_render);
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        // Labels are restyled first, then the bars are made anew, because their colours were fixed
        // when they were created.
        restyleLabels(this);
        _render();
    });
    _render();
}

void MachineCard::_render()
{
    // load() clears the stats, so browsing is off until the script succeeds, and stays off after a
    // failure.
    _browse->setEnabled(_stats.stats().has_value());
    _progress->setVisible(_stats.measuring());
    _error->setVisible(_stats.error().has_value());
    _error->setText(_stats.error().value_or(QString()));

    // Taking an item out of a layout leaves both it and its widget to the caller. Deleting them at
    // once also keeps old bars out of barTexts() and bars().
    while (QLayoutItem* item = _barsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addBar = [this](const QString& label, const SpaceFigure& figure) {
        auto* box = new QWidget(_barsBox);
        // The name and figures are put together here so that a screen reader gets the whole bar as
        // one phrase.
        box->setAccessibleName(label + QStringLiteral(": ") + barText(figure));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        auto* line = new QHBoxLayout;
        auto* name = new QLabel(label, box);
        name->setProperty("pellaraTone", QStringLiteral("plain"));
        name->setObjectName(QStringLiteral("barLabel"));
        QFont nf = name->font();
        nf.setPixelSize(13);
        nf.setWeight(QFont::Medium);
        name->setFont(nf);
        QLabel* text = dimLabel(barText(figure), box, 12);
        text->setObjectName(QStringLiteral("barText"));
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(text);
        l->addLayout(line);
        auto* bar = new FractionBar(9, box);
        const double fraction = usedFraction(figure);
        bar->setValue(fraction, barColor(fraction));
        l->addWidget(bar);
        _barsLayout->addWidget(box);
        // Needed for each new box: the labels were created after the card's last restyling.
        restyleLabels(box);
    };
    for (const DiskFigure& disk : _stats.diskFigures())
        addBar(disk.label, disk.figure);
    // The script may finish before the engine's disks. Waiting for both makes the RAM bar appear
    // together with the disk bars, and after them.
    if (const auto& s = _stats.stats(); s && s->ram && !_stats.measuring())
        addBar(QStringLiteral("RAM"), *s->ram);
    // An empty box is hidden so that it takes no spacing in the card.
    _barsBox->setVisible(_barsLayout->count() > 0);
}

// Reads what the labels really show, finding them by object name. Only direct children are
// searched, since each of them is one bar's box.
QList<QPair<QString, QString>> MachineCard::barTexts() const
{
    QList<QPair<QString, QString>> out;
    for (QWidget* box : _barsBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* name = box->findChild<QLabel*>(QStringLiteral("barLabel"));
        auto* text = box->findChild<QLabel*>(QStringLiteral("barText"));
        if (name && text)
            out.append({ name->text(), text->text() });
    }
    return out;
}

QList<FractionBar*> MachineCard::bars() const
{
    // Searches at every depth, because each bar sits inside its box.
    return _barsBox->findChildren<FractionBar*>();
}

QString MachineCard::errorText() const
{
    return _stats.error().value_or(QString());
}

bool MachineCard::measuring() const
{
    return _stats.measuring();
}

SpacePage::SpacePage(SpaceState& state, Navigate navigate, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _navigate(std::move(navigate))
{
    setAccessibleName(QStringLiteral("Espaço"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);
    auto* scroll = new QScrollArea(_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _cardsPage = new QWidget(scroll);
    _cardsPage->setAutoFillBackground(false);
    scroll->setWidget(_cardsPage);
    _cardsLayout = new QVBoxLayout(_cardsPage);
    _cardsLayout->setContentsMargins(side, 16, side, 20);
    _cardsLayout->setSpacing(12);
    _hint = dimLabel(QStringLiteral("Os seus servidores aparecem aqui depois de cadastrados em Servidores."), _cardsPage, 12);
    _hint->setWordWrap(true);
    _cardsLayout->addWidget(_hint);
    _cardsLayout->addStretch(1);
    _stack->addWidget(scroll);

    connect(&_state, &SpaceState::changed, this, &SpacePage::_render);
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyleLabels(this); });
    // Connected first, so the changed() from open() already builds the cards. The _render() after
    // it finds the same machines and keeps them.
    _state.open();
    _render();
}

SpacePage::~SpacePage()
{
    // close() emits changed() when a browser is open, and that would run _render() on a page being
    // destroyed.
    disconnect(&_state, nullptr, this, nullptr);
    _state.close();
}

void SpacePage::_render()
{
    // The machines are made by open(): the cards are made once for them.
    const auto& machines = _state.machines();
    // Cards are kept when their number and each machine's address match, in order. Opening or
    // closing the browser therefore leaves them, and the scroll position, alone.
    bool same = int(machines.size()) == _cards.size();
    if (same) {
        for (size_t i = 0; i < machines.size(); ++i)
            same = same && _cards[int(i)]->property("pellaraMachine").value<void*>() == machines[i].get();
    }
    if (!same) {
        // Deleted at once, which a click on a card's browse button does not reach: the set of
        // machines is the same then.
        qDeleteAll(_cards);
        _cards.clear();
        for (size_t i = 0; i < machines.size(); ++i) {
            const int index = int(i);
            auto* card = new MachineCard(
                *machines[i], [this, index] { _state.browse(index); }, _cardsPage);
            // Remembers which machine the card was made for. It is compared as an address and not
            // dereferenced.
            card->setProperty("pellaraMachine", QVariant::fromValue<void*>(machines[i].get()));
            // Inserting at the machine's index puts the cards in order, above the hint and the
            // stretch that were added first.
            _cardsLayout->insertWidget(index, card);
            _cards.append(card);
        }
    }
    _hint->setVisible(!_state.hasServers());

    SpaceBrowserState* browser = _state.browser();
    // Compares pointers only; moving to another folder keeps the same browser object and so the
    // same view.
    if (browser != _browserShown) {
        if (_browserView) {
            // Its back button may be the one emitting: it goes once the event is done.
            _browserView->hide();
            _browserView->deleteLater();
        }
        _browserView = nullptr;
        _browserShown = browser;
        if (browser) {
            // `_navigate` is copied, not moved, because the next browser needs it too.
            _browserView = new SpaceBrowser(
                *browser, [this] { _state.closeBrowser(); }, _navigate, _stack);
            _stack->addWidget(_browserView);
            // Lets the keyboard work in the new view without a click.
            _browserView->setFocus();
        }
    }
    // Index 0 is the scroll area with the cards, added before any browser. A view waiting for its
    // deletion is still in the stack, but behind it.
    _stack->setCurrentWidget(_browserView ? static_cast<QWidget*>(_browserView) : _stack->widget(0));
}

} // namespace pellara

#include "moc_space_page.cpp"
