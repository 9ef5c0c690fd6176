#pragma once
// The space section: one card per machine (this computer first, then each saved server)
// with its disk and memory bars, or the space browser opened from one of them. It draws
// SpaceState; creating the page measures every machine, destroying it stops every
// measurement.

#include "space/space_state.h"
#include "ui/card_controls.h"

#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace pellara {

class SpaceBrowser;
class MachineCard;

class SpacePage : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString& path)>;
    SpacePage(SpaceState& state, Navigate navigate, QWidget* parent = nullptr);
    ~SpacePage() override;

    QList<MachineCard*> cards() const { return _cards; }
    SpaceBrowser* browser() const { return _browserView; }
    QLabel* hint() const { return _hint; }

private:
    void _render();

    SpaceState& _state;
    Navigate _navigate;
    QStackedWidget* _stack;
    QWidget* _cardsPage;
    QVBoxLayout* _cardsLayout;
    QLabel* _hint;
    QList<MachineCard*> _cards;
    SpaceBrowser* _browserView = nullptr;
    SpaceBrowserState* _browserShown = nullptr;
};

// One machine's card: title, "Medir de novo", "Ver o que está ocupando", and the bars.
class MachineCard : public Card {
    Q_OBJECT
public:
    MachineCard(MachineStats& stats, std::function<void()> browse, QWidget* parent);
    PillButton* browseButton() const { return _browse; }
    PillButton* refreshButton() const { return _refresh; }
    // The bar rows shown: label and text, e.g. "Disco", "12.0 GB livres de …".
    QList<QPair<QString, QString>> barTexts() const;
    QList<FractionBar*> bars() const;
    QString errorText() const;
    bool measuring() const;

private:
    void _render();

    MachineStats& _stats;
    PillButton* _refresh;
    PillButton* _browse;
    ThinProgress* _progress;
    QWidget* _barsBox;
    QVBoxLayout* _barsLayout;
    QLabel* _error;
};

// The colour of a bar at that share.
QColor barColor(double fraction);

} // namespace pellara
