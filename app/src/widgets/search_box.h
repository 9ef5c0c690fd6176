#pragma once
// The search field at the right end of the tab strip.

#include <QLineEdit>
#include <functional>

namespace pellara {

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(std::function<void(const QString&)> search, QWidget* parent = nullptr);
    // A new identity (tab or folder) empties the box without searching.
    void setIdentity(const QString& identity);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(const QString&)> _search;
    QString _identity;
    bool _quiet = false;
};

}  // namespace pellara
