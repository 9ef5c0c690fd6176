// Terminal benchmarks run by bench/terminal.sh under Xvfb.
//   terminal_bench cat FILE     shows one terminal, runs cat FILE in /bin/sh and exits once the
//                               prompt is back and painted; prints the milliseconds taken.
//   terminal_bench type         one terminal with a full screen, left running for key_latency.
//   terminal_bench memory N     fills N terminals with 10,000 lines of scrollback each and
//                               prints the resident memory in KB.
#include "terminal/terminal_session.h"
#include "terminal/widgets/terminal_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pellara;

namespace {

// Takes the text from the first row after the scrollback to the last line, so only the live screen
// is searched. Polling it stays cheap however long the scrollback has grown.
QString screen(const TerminalSession& s)
{
    const TerminalEmulator& t = s.terminal();
    return t.text(t.scrollbackSize(), 0, t.lineCount(), 0);
}

// Finds the resident set line in the kernel's status text and keeps its number: "VmRSS:   51200
// kB" loses its six-character label, is trimmed and split at the space, and gives 51200. Returns 0
// if no such line is found.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

// Exit code 1 means that a wait ran out, 2 an unknown mode or `cat` without a FILE.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before any session is created, since a child process takes its environment from this one
    // at its start.
    qputenv("SHELL", "/bin/sh");
    qputenv("PS1", "$ ");
    const QByteArray mode = argc > 1 ? argv[1] : "cat";
    if (mode == "cat" && argc > 2) {
        QWidget window;
        window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&window);
        TerminalSession session(QStringLiteral("/tmp"));
        auto* view = new TerminalView(&session, &window);
        layout->addWidget(view);
        window.show();
        // The clock starts only after the prompt shows, which keeps the shell's own start out of
        // the result.
        if (!QTest::qWaitFor([&] { return session.atPrompt() && !screen(session).trimmed().isEmpty(); }, 10000))
            return 1;
        QElapsedTimer timer;
        timer.start();
        // The shell echoes the typed line as END-$((40+2)), and only its output holds the computed
        // END-42. The wait below therefore can't match the command itself, only the end of `cat`.
        session.send(QStringLiteral("cat '%1'; echo END-$((40+2))\r").arg(QString::fromLocal8Bit(argv[2])).toUtf8());
        if (!QTest::qWaitFor([&] { return screen(session).contains(QStringLiteral("END-42")); }, 600000))
            return 1;
        QApplication::processEvents(); // the last frame
        // Paints at once instead of queueing an update, so the last frame falls inside the
        // measured time.
        view->viewport()->repaint();
        std::printf("%lld\n", static_cast<long long>(timer.elapsed()));
        return 0;
    }
    if (mode == "type") {
        QWidget window;
        window.setWindowTitle(QStringLiteral("pellara-bench"));
        window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&window);
        TerminalSession session(QStringLiteral("/tmp"));
        auto* view = new TerminalView(&session, &window);
        layout->addWidget(view);
        window.show();
        // key_latency sends its keys to whatever window has the focus, so the view must hold it.
        view->setFocus();
        if (!QTest::qWaitFor([&] { return session.atPrompt(); }, 10000))
            return 1;
        session.send("seq 1 1000\r");
        return QApplication::exec();
    }
    if (mode == "memory") {
        const int n = argc > 2 ? std::atoi(argv[2]) : 8;
        QWidget window;
        window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&window);
        // The views keep raw pointers to the sessions; holding each session by pointer keeps its
        // address fixed while the vector grows.
        std::vector<std::unique_ptr<TerminalSession>> sessions;
        for (int i = 0; i < n; ++i) {
            sessions.push_back(std::make_unique<TerminalSession>(QStringLiteral("/tmp")));
            layout->addWidget(new TerminalView(sessions.back().get(), &window));
        }
        window.show();
        // Every shell gets its command before the loop below waits for any output, so the
        // terminals fill side by side.
        for (auto& s : sessions) {
            (void)QTest::qWaitFor([&] { return s->atPrompt(); }, 10000);
            s->send("seq -f 'linha %g da rolagem com algum texto para ocupar espaço' 1 12000; echo END-$((40+2))\r");
        }
        for (auto& s : sessions)
            (void)QTest::qWaitFor([&] { return screen(*s).contains(QStringLiteral("END-42")); }, 60000);
        QTest::qWait(200);
        std::printf("%ld\n", residentKb());
        return 0;
    }
    return 2;
}
