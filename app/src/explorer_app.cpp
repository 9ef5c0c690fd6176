/*
 * Fills its widget edge to edge with a HomeListingView and, when given a parent, sets the title of
 * that parent's window.
 */
#include "explorer_app.h"

#include "home_listing_view.h"

#include <QVBoxLayout>

namespace pellara {

ExplorerApp::ExplorerApp(QWidget* parent) : QWidget(parent)
{
    if (QWidget* top = parent ? parent->window() : nullptr)
        top->setWindowTitle(QStringLiteral("Pellara Explorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HomeListingView(this));
}

}  // namespace pellara
