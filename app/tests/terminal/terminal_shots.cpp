// Screenshots of the terminal dock and grid in light and dark (a look by eye, not a test).
// Usage: terminal_shots OUTPUT_DIR [search|view]   (search: only the search bar and a hovered
// link, the window left on screen a while for a capture of the display; view: only the view's
// attributes, box drawing and line sizes)
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "terminal/terminal_manager.h"
#include "terminal/terminal_session.h"
#include "terminal/widgets/terminal_search_bar.h"
#include "terminal/widgets/terminal_view.h"
#include "terminal/widgets/terminal_dialogs.h"
#include "terminal/widgets/terminal_dock.h"
#include "terminal/widgets/terminals_view.h"
#include "test_support.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace pellara;

namespace {

// Builds each scene from live widgets and shells, lets the event loop run until it has settled,
// and saves the widget as a PNG, first in light and then in dark. main picks the scenes from its
// second argument and runs them in a fixed order. They share the process environment: SHELL is set
// before each group of sessions, because a session starts the shell it names. Waits for a prompt
// are bounded and their results ignored, so a slow shell gives a poorer picture and does not stop
// the run.
void shot(QWidget& w, const QString& path)
{
    QTest::qWait(600);
    w.grab().save(path);
}

void waitPrompt(TerminalManager& m)
{
    // The tabs are waited for in turn, up to ten seconds each. The pause after the loop gives the
    // views time to draw the prompts.
    for (TerminalTab* t : m.tabs())
        (void)pellara::test::waitUntil([t] { return t->session->atPrompt(); }, 10000);
    QTest::qWait(300);
}

// The search bar with its matches over output that holds links, and an OSC 8 hyperlink hovered
// with Ctrl; each scheme shown for `hold` ms (a capture of the display is taken meanwhile).
void searchShots(const QString& out, int hold)
{
    // Both are set before the session exists, since its shell takes them from the environment it
    // is started with.
    qputenv("SHELL", "/bin/sh");
    qputenv("PS1", "$ ");
    for (const bool dark : { false, true }) {
        Theme::instance().setDark(dark);
        QWidget window;
        window.setWindowTitle(QStringLiteral("busca"));
        window.resize(900, 420);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        TerminalSession session(QDir::homePath());
        auto* view = new TerminalView(&session);
        layout->addWidget(view);
        window.move(0, 0);
        window.show();
        (void)pellara::test::waitUntil([&] { return session.atPrompt(); }, 10000);
        // clear wipes the typed command from the screen, so the search meets only its output:
        // "erro" twice in each of the three build lines and once in the last, seven in all. The
        // doubled backslashes leave the escapes for printf to turn into an OSC 8 link.
        session.send("clear; for i in 1 2 3; do echo \"build $i: erro em src/main.c, veja https://example.com/erros/$i\"; "
                     "done; printf 'documentação: \\033]8;;https://example.com/manual\\033\\\\abrir o manual"
                     "\\033]8;;\\033\\\\ (Ctrl+clique)\\n'; echo fim do erro\r");
        QTest::qWait(800);
        view->openSearch();
        view->searchBar()->field()->setText(QStringLiteral("erro"));
        QTest::qWait(300);
        // The pointer over the hyperlink with Ctrl held.
        const TerminalEmulator& t = session.terminal();
        // The row is looked up on screen, as the prompt and any wrapping decide where the link
        // ends up.
        for (int r = 0; r < t.rows(); ++r) {
            const int column = int(t.rowText(r).indexOf(QStringLiteral("abrir o manual")));
            if (column < 0)
                continue;
            const QSizeF cell = view->cellSize();
            // The point is three cells into the link's text and half a cell down its row. For a
            // link starting at column 14 that is padLeft plus 17 cell widths.
            const QPointF pos(TerminalView::padLeft + (column + 3) * cell.width(), TerminalView::padTop + (r + 0.5) * cell.height());
            // The event is made by hand and sent to the viewport, so the hover with Ctrl needs no
            // real pointer or key.
            QMouseEvent move(QEvent::MouseMove, pos, view->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                Qt::ControlModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTest::qWait(400);
        window.grab().save(out + (dark ? "/search-dark.png" : "/search-light.png"));
        // The picture is already saved; the window stays up only for the outside capture.
        QTest::qWait(hold);
    }
}

// What the view draws: attributes, box drawing and blocks, double-size lines, combining
// marks and a bar cursor, printed by a "shell" that then waits.
const char showcase[] = R"(#!/bin/bash
printf 'normal \e[1mnegrito\e[0m \e[2mtênue\e[0m \e[3mitálico\e[0m \e[9mriscado\e[0m \e[7minverso\e[0m \e[5mpiscando\e[0m \e[8moculto\e[0m(oculto)\n'
printf '\e[4msublinhado\e[0m \e[21mduplo\e[0m \e[4:3mondulado\e[0m \e[4:4mpontilhado\e[0m \e[4:5mtracejado\e[0m \e[4:3;58:5:196mvermelho\e[0m \e[53msobrelinha\e[0m\n'
printf '┌──┬──┐ ╔══╦══╗ ┏━━┳━━┓ ╭──╮ ┄┄ ┅┅  ▁▂▃▄▅▆▇█ ▏▎▍▌▋▊▉ ░▒▓ ▖▗▘▙▚▛▜▝▞▟\n'
printf '│  │  │ ║  ║  ║ ┃  ┃  ┃ │  │ ┆  ┇  ▀▀▀▀ ▄▄▄▄ ████ ▐▐▐▐\n'
printf '├──┼──┤ ╠══╬══╣ ┣━━╋━━┫ ╰──╯ ╱╲╳    ▀▀▀▀ ▄▄▄▄ ████ ▐▐▐▐\n'
printf '└──┴──┘ ╚══╩══╝ ┗━━┻━━┛\n'
printf '\e#6Linha de largura dupla\n'
printf '\e#3Altura dupla\n\e#4Altura dupla\n'
printf 'e\xcc\x81 a\xcc\x83 c\xcc\xa7 n\xcc\x83 o\xcc\x88 u\xcc\x88 — ação, über, año\n'
printf '\e[5 qfim $ '
exec sleep 1000
)";

void viewShots(const QString& out)
{
    for (const bool dark : { false, true }) {
        Theme::instance().setDark(dark);
        // Declared before the session, so the folder holding the script is removed only after the
        // session has gone.
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("showcase.sh")));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(showcase);
        // Closing writes out what is still buffered. The script has to be complete and executable
        // before the session starts it as its shell.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("SHELL", script.fileName().toLocal8Bit());
        TerminalSession session(QDir::homePath());
        TerminalView view(&session);
        view.resize(1100, 330);
        // The "shell" never gives a prompt to wait for. "fim" is in its last printf, so once that
        // shows, everything above it has been printed.
        view.show();
        (void)pellara::test::waitUntil(
            [&] { return session.terminal().text(0, 0, session.terminal().lineCount(), 0).contains("fim"); }, 10000);
        view.setFocus();
        shot(view, out + "/view-attributes" + QString::fromLatin1(dark ? "-dark.png" : "-light.png"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without a folder argument the pictures go to the system's temporary folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    if (argc > 2 && QByteArray(argv[2]) == "search") {
        searchShots(out, 4000);
        return 0;
    }
    viewShots(out);
    if (argc > 2 && qstrcmp(argv[2], "view") == 0)
        return 0;
    // viewShots left SHELL pointing at a script in a temporary folder that no longer exists, so it
    // is set again before more sessions start.
    qputenv("SHELL", "/bin/bash");
    // Without an engine only the explorer page's pictures are skipped. The dock and grid further
    // down do not need it.
    const bool engine = test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))) > 0;
    for (const bool dark : { false, true }) {
        if (!engine)
            break;
        Theme::instance().setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        QWidget window;
        window.resize(1280, 780);
        auto* page = new ExplorerPage(&window);
        page->resize(window.size());
        window.show();
        page->state().setLayout(WorkspaceLayout::split);
        // A fixed wait for the page to load its folder and open the terminal; no condition is
        // checked here.
        QTest::qWait(1500);
        shot(window, out + "/page-split" + suffix);
        page->state().toggleDockPosition();
        shot(window, out + "/page-right" + suffix);
        page->state().setLayout(WorkspaceLayout::terminalsOnly);
        shot(window, out + "/page-terminals" + suffix);
        page->state().setLayout(WorkspaceLayout::split);
        // The terminal follows the page to the new folder while shot waits before its grab.
        page->state().navigate(QStringLiteral("/usr"));
        shot(window, out + "/page-followed" + suffix);
    }
    for (const bool dark : { false, true }) {
        Theme::instance().setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // Declared before the window, so the window and the views in it are destroyed first and do
        // not outlive the tabs they show.
        TerminalManager manager;
        QWidget window;
        window.resize(1200, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // A plain label stands in the explorer's place, which lets the dock be shown without a
        // page or an engine.
        auto* content = new QLabel(QStringLiteral("conteúdo do Explorer"));
        content->setAlignment(Qt::AlignCenter);
        auto* dock = new TerminalDock(manager, content, { [] {}, [] {}, [] {} }, &window);
        layout->addWidget(dock);
        window.show();
        // Making the dock visible with no tabs opens the first one, which the next line waits for.
        dock->setInputs(true, TerminalDockPosition::bottom, QDir::homePath());
        (void)pellara::test::waitUntil([&] { return manager.count() == 1; }, 5000);
        waitPrompt(manager);
        // Prints the 256 palette colours two cells wide and breaks the line where i % 32 is 31,
        // giving 8 rows of 32. Text attributes, a true colour and wide characters follow.
        manager.send(manager.active()->id,
            "for i in $(seq 0 255); do printf '\\033[48;5;%dm  ' $i; [ $((i % 32)) = 31 ] && printf '\\033[0m\\n'; "
            "done; "
            "printf '\\033[0m\\033[1mnegrito\\033[0m \\033[3mitálico\\033[0m \\033[4msublinhado\\033[0m "
            "\\033[7minverso\\033[0m \\033[38;2;255;128;0mtrue colour\\033[0m 日本語\\n'\r");
        shot(window, out + "/dock-bottom" + suffix);
        dock->setInputs(true, TerminalDockPosition::right, QDir::homePath());
        shot(window, out + "/dock-right" + suffix);
        manager.add(QStringLiteral("/usr"), std::nullopt);
        manager.add(QStringLiteral("/tmp"), std::nullopt);
        waitPrompt(manager);
        // The three tabs are now there, so the pairs mode has more than one pair to lay out.
        dock->setInputs(true, TerminalDockPosition::bottom, QDir::homePath());
        dock->setMode(TerminalDockViewMode::pairs);
        manager.select(manager.tabs().at(0));
        shot(window, out + "/dock-pairs" + suffix);
        // -u NONE keeps vim from reading personal settings, so the picture does not depend on who
        // runs it.
        manager.send(manager.tabs().at(1)->id, "vim -u NONE /etc/passwd\r");
        manager.select(manager.tabs().at(1));
        QTest::qWait(800);
        // Called by hand so that the tab's title names vim in the picture without waiting for the
        // timer.
        manager.refreshPrograms();
        shot(window, out + "/dock-vim" + suffix);
        // The tab is running a program, so closing it asks first.
        closeTerminal(dock, manager, manager.tabs().at(1));
        QTest::qWait(300);
        // The dialog is a window of its own and is found by its class name. Closing it without an
        // answer leaves the tab in place, so the two tabs added next make five.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("pellara::CloseTerminalDialog")) {
                shot(*w, out + "/close-dialog" + suffix);
                w->close();
            }
        manager.add(QStringLiteral("/etc"), std::nullopt);
        manager.add(QStringLiteral("/var"), std::nullopt);
        waitPrompt(manager);
        manager.select(manager.tabs().at(2));
        dock->setMode(TerminalDockViewMode::pairs);
        shot(window, out + "/dock-five-pairs" + suffix);
        // The field is cleared directly, which leaves no follower, so the explorer mode can be
        // shown first without one and then with one.
        for (TerminalTab* t : manager.tabs())
            t->followFolder = false;
        dock->setMode(TerminalDockViewMode::explorer);
        shot(window, out + "/dock-explorer-none" + suffix);
        manager.toggleFollow(manager.tabs().at(2), QStringLiteral("/srv"));
        shot(window, out + "/dock-explorer" + suffix);
        // Closes from the end until three are left. With the tab added next the grid shows four.
        while (manager.count() > 3)
            manager.close(manager.tabs().last());
        manager.add(QDir::homePath(), std::nullopt);
        // The dock gives up its place in the window's layout before the grid takes it. The manager
        // and its tabs live on and are shown by the new view.
        delete dock;
        auto* grid = new TerminalsView(manager, QDir::homePath(), &window);
        layout->addWidget(grid);
        waitPrompt(manager);
        manager.send(manager.tabs().at(0)->id, "htop\r");
        QTest::qWait(1200);
        // The grid's titles come from the last refresh, so it is run once more after htop has had
        // time to start.
        manager.refreshPrograms();
        shot(window, out + "/grid" + suffix);
    }
    return 0;
}
