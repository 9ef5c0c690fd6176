#pragma once
// The search field at the right end of the tab strip.

#include <QLineEdit>
#include <functional>

class QTimer;

namespace pellara {

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    // Searches as the user types, once typing pauses for `pauseMs`; Return searches at once.
    explicit SearchBox(std::function<void(const QString&)> search, QWidget* parent = nullptr, int pauseMs = 300);
    // A new identity (tab or folder) empties the box without searching.
    void setIdentity(const QString& identity);
    // The page's query: when it changes from outside (a tab selected again clears it), the
    // box shows it without searching. Text being typed stays while the query is unchanged.
    void setQuery(const QString& query);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _searchNow();

    std::function<void(const QString&)> _search;
    QTimer* _pause;
    QString _identity;
    QString _query; // the last query searched for or shown
    bool _quiet = false;
};

} // namespace pellara
