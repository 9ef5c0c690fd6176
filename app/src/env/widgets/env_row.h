#pragma once
// One variable of the start-up files: its name with the file and line, the value (masked
// for secret names until shown), and its actions: show, copy, edit, pass to the session's
// applications, delete, and the on/off switch. The row forwards intents to its page.

#include "env/env_var.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace pellara {

class IconButton;
class Switch;

struct EnvRowActions {
    std::function<void(const EnvVar&)> edit;
    std::function<void(const EnvVar&)> toApps;
    std::function<void(const EnvVar&)> remove;
    std::function<void(const EnvVar&, bool on)> toggle;
};

class EnvRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString mask = QStringLiteral("••••••••••");

    EnvRow(EnvVar var, EnvRowActions actions, QWidget* parent);

    const EnvVar& var() const { return _var; }
    QString badge() const;
    QString shownValue() const;
    bool masked() const { return _hide; }
    IconButton* eyeButton() const { return _eye; }
    IconButton* copyButton() const { return _copy; }
    IconButton* editButton() const { return _edit; }
    IconButton* appsButton() const { return _apps; }
    IconButton* deleteButton() const { return _delete; }
    Switch* toggle() const { return _switch; }

    void setMasked(bool hide);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showValue();
    void _restyle();

    EnvVar _var;
    EnvRowActions _actions;
    bool _hide;
    QLabel* _name;
    QLabel* _badge;
    QLabel* _value;
    IconButton* _eye = nullptr;
    IconButton* _copy;
    IconButton* _edit;
    IconButton* _apps;
    IconButton* _delete;
    Switch* _switch;
};

} // namespace pellara
