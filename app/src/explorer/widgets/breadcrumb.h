#pragma once
// The crumbs of the current path, each navigating to its folder, and an edit mode in which
// the whole path can be typed.

#include "explorer/crumbs.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace pellara {
class ArrowGroup;
}

namespace pellara {

class Breadcrumb : public QWidget {
    Q_OBJECT
public:
    Breadcrumb(QString path, QString home, std::function<void(const QString&)> navigate, QWidget* parent = nullptr);

    // A change of the current path from elsewhere leaves edit mode.
    void setPath(const QString& path, const QString& home);
    void setNavigate(std::function<void(const QString&)> navigate) { _navigate = std::move(navigate); }
    // What a typed path is handed to (else to `navigate` as it stands).
    void setTyped(std::function<void(const QString&)> typed) { _typed = std::move(typed); }
    bool editing() const { return _editing; }
    void startEditing();
    QLineEdit* field() const { return _field; }
    const QList<Crumb>& crumbs() const { return _crumbs; }

protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    void _fit(); // the crumbs' widths for the room there is
    void _leave(bool navigate);

    QString _path;
    QString _home;
    std::function<void(const QString&)> _navigate;
    std::function<void(const QString&)> _typed;
    QList<Crumb> _crumbs;
    bool _editing = false;
    QScrollArea* _scroll;
    QWidget* _strip;
    QHBoxLayout* _row;
    QLabel* _ellipsis = nullptr; // stands for the middle crumbs that had no room
    QLineEdit* _field;
    ArrowGroup* _arrows;
};

} // namespace pellara
