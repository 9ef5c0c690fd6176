#pragma once
// State that must outlive the pages drawing it and go with the object it belongs to: the one
// `T` kept as a named child of `owner`, made by `make` (which gives it `owner` as parent) on
// the first ask.

#include <QObject>
#include <QString>

namespace pellara {

template <typename T, typename Make> T& namedChild(QObject& owner, const QString& name, Make make)
{
    if (auto* existing = owner.findChild<T*>(name, Qt::FindDirectChildrenOnly))
        return *existing;
    T* made = make();
    made->setObjectName(name);
    return *made;
}

} // namespace pellara
