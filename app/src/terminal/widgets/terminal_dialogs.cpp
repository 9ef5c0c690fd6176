/*
 * Asks for a terminal's new name, or for leave to close one whose program still runs, and passes
 * the answer to the manager. Both functions first check that the manager still holds the tab, then
 * open the dialog and return without waiting for it. The tab's id, not its pointer, is kept for
 * the answer, because the tab can vanish while the dialog is up.
 */
#include "terminal/widgets/terminal_dialogs.h"

#include "files/widgets/file_name_dialog.h"
#include "terminal/terminal_manager.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellara {

CloseTerminalDialog::CloseTerminalDialog(QWidget* parent, const QString& title)
    : QDialog(parent)
{
    // The stylesheet below selects the dialog by this name, which keeps its background rule from
    // spreading to the child widgets.
    setObjectName(QStringLiteral("closeTerminalDialog"));
    setWindowTitle(QStringLiteral("Fechar este terminal?"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Fechar este terminal?"), this);
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* text = new QLabel(
        QStringLiteral("Tem um programa rodando em \"%1\". Fechar o terminal encerra ele.").arg(title), this);
    // The title is part of this text, so plain format makes any markup in it show as typed
    // characters.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(360);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    _cancel->setAutoDefault(false);
    _close = new QPushButton(QStringLiteral("Fechar"), this);
    _close->setObjectName(QStringLiteral("filled"));
    _close->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_close);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_close, &QPushButton::clicked, this, &QDialog::accept);
    const ColorScheme& s = Theme::instance().scheme();
    // The id rule for the filled button outranks the hover rule, so that button keeps the primary
    // colour under the pointer.
    setStyleSheet(QStringLiteral("#closeTerminalDialog { background: %1; }"
                                 "QLabel { color: %2; }"
                                 "QPushButton { background: transparent; color: %3; border: none; border-radius: 8px;"
                                 " padding: 7px 18px; font-weight: 600; }"
                                 "QPushButton:hover { background: %5; }"
                                 "QPushButton:focus { border: 1px solid %3; }"
                                 "QPushButton#filled { background: %3; color: %4; }")
                      .arg(s.surfaceContainerHigh.name(), s.onSurface.name(), s.primary.name(), s.onPrimary.name(),
                          s.secondaryContainer.name()));
    _close->setFocus();
}

void renameTerminal(QWidget* context, TerminalManager& manager, TerminalTab* tab)
{
    if (!manager.contains(tab))
        return;
    auto* dialog = new FileNameDialog(context ? context->window() : nullptr, QStringLiteral("Salvar"), tab->title(),
        true, QStringLiteral("Nome do terminal"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TerminalManager> owner(&manager);
    const int id = tab->id;
    // The manager is the connection's context and is also held weakly, so an answer after its end
    // does nothing. The name is read in this handler, while the dialog, which deletes itself on
    // closing, still exists.
    QObject::connect(dialog, &QDialog::accepted, &manager, [owner, id, dialog] {
        if (owner)
            owner->rename(owner->tab(id), dialog->name());
    });
    dialog->open();
}

void closeTerminal(QWidget* context, TerminalManager& manager, TerminalTab* tab)
{
    if (!manager.contains(tab))
        return;
    // Only a live session away from its prompt needs the question: a tab without a session, or one
    // whose session has exited, closes at once.
    const bool ask = tab->session && !tab->session->exited() && !tab->session->atPrompt();
    if (!ask) {
        manager.close(tab);
        return;
    }
    if (!context)
        return; // the view is gone: nothing happens
    auto* dialog = new CloseTerminalDialog(context->window(), tab->title());
    QPointer<TerminalManager> owner(&manager);
    const int id = tab->id;
    QObject::connect(dialog, &QDialog::accepted, &manager, [owner, id] {
        if (owner)
            owner->close(owner->tab(id));
    });
    dialog->open();
}

} // namespace pellara

#include "moc_terminal_dialogs.cpp"
