/*
 * Turns typing into search calls: each edit restarts a one-shot timer, and when it runs out
 * _searchNow reports the trimmed text. Return and emptying the box skip the wait. `_query`
 * remembers the last query, and `_quiet` mutes the text handler while setIdentity or setQuery
 * changes the text from code.
 */
#include "explorer/widgets/search_box.h"

#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QAction>
#include <QPainter>
#include <QTimer>

namespace pellara {

SearchBox::SearchBox(std::function<void(const QString&)> search, QWidget* parent, int pauseMs)
    : QLineEdit(parent)
    , _search(std::move(search))
    , _pause(new QTimer(this))
{
    _pause->setSingleShot(true);
    _pause->setInterval(pauseMs);
    connect(_pause, &QTimer::timeout, this, &SearchBox::_searchNow);
    setFixedSize(220, 26);
    setPlaceholderText(QStringLiteral("Buscar (Ctrl+F)"));
    setAccessibleName(QStringLiteral("Buscar"));
    setClearButtonEnabled(true);
    setFrame(false);
    setTextMargins(24, 0, 4, 0);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Without this, a pending pause could search again after Return. Return searches even when
        // the text is unchanged.
        _pause->stop();
        _query = text().trimmed();
        if (_search)
            _search(_query);
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (_quiet)
            return;
        if (t.isEmpty()) {
            _pause->stop();
            _query.clear();
            if (_search)
                _search(QString());
        } else {
            _pause->start(); // again from the start at each key
        }
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SearchBox::_searchNow()
{
    const QString typed = text().trimmed();
    // Typing "ab", then "c", then deleting it within one pause ends on the old query and searches
    // nothing.
    if (typed.isEmpty() || typed == _query)
        return;
    _query = typed;
    if (_search)
        _search(_query);
}

void SearchBox::setIdentity(const QString& identity)
{
    if (identity == _identity)
        return;
    _identity = identity;
    _query.clear();
    _pause->stop();
    // clear() emits textChanged before it returns, which would otherwise report an empty search.
    _quiet = true;
    clear();
    _quiet = false;
}

void SearchBox::setQuery(const QString& query)
{
    if (query == _query)
        return;
    _query = query;
    // Compared trimmed, so a space just typed after the query is not removed.
    if (text().trimmed() == query)
        return;
    _quiet = true;
    setText(query);
    _quiet = false;
}

void SearchBox::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QLineEdit paints its text over the box.
        const ColorScheme& c = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? c.primary : c.outlineVariant, hasFocus() ? 1.5 : 1));
        p.setBrush(c.surfaceContainerLowest);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        paintMaterialIcon(p, QRectF(6, 5, 16, 16), QStringLiteral("search"), c.onSurfaceVariant, 16);
    }
    QLineEdit::paintEvent(event);
}

} // namespace pellara

#include "moc_search_box.cpp"
