// Pictures of the update dialog for a look by eye: update_shots shots_dir [light|dark].
// Offered, downloading (a fraction), installing (indeterminate) and after a failure.
#include "recording_installer.h"
#include "release_site_fixture.h"
#include "test_support.h"

#include "ui/theme.h"
#include "update/update_dialog_state.h"
#include "update/widgets/update_dialog.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPromise>
#include <QPushButton>

using namespace pellara;

// One dialog goes through offer, download and install, and a second one on the same service shows
// the failure. Each picture is taken after the event loop has run, or from within a change of the
// state.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    QDir().mkpath(out);
    // Set before any dialog is built, so that they start out in the chosen colours.
    Theme::instance().setDark(dark);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

    test::ReleaseSite site;
    UpdateService service(site.base());
    // 40 MiB, so that the download lasts long enough for a fraction between 0.3 and 0.7 to be
    // caught.
    const QByteArray body(40 * 1024 * 1024, 'p');
    site.publish(QStringLiteral("/d/a.tar.gz"), body);
    site.publish(QStringLiteral("/d/a.tar.gz.sig"), "s");
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    Release release { QStringLiteral("1.4.0"), site.base().toString() + QStringLiteral("/d/a.tar.gz"), sha,
        QStringLiteral("Terminais mais rápidos e correções na sincronização do drive.") };

    // Started but not finished: the installer's future stays pending and holds the dialog in its
    // installing state. It is declared before the state and the dialog, and so outlives both.
    QPromise<void> never;
    never.start();
    test::RecordingInstaller installer;
    installer.answer = [&] { return never.future(); };
    UpdateDialogState state(release, service, { [] {} });
    UpdateDialog dialog(state);
    dialog.show();
    QTest::qWait(200);
    dialog.grab().save(out + QStringLiteral("/update-offer") + suffix);

    bool grabbed = false;
    // Remembers that the fraction reached 1.0. Busy with no fraction could also describe the
    // moment before the first report, so the wait below needs this flag to know that it is the
    // install.
    bool downloaded = false;
    QObject::connect(&state, &UpdateDialogState::changed, &dialog, [&] {
        if (state.progress() && *state.progress() >= 1.0)
            downloaded = true;
        if (!grabbed && state.progress() && *state.progress() > 0.3 && *state.progress() < 0.7) {
            grabbed = true;
            dialog.grab().save(out + QStringLiteral("/update-progress") + suffix);
        }
    });
    state._update();
    (void)pellara::test::waitUntil([&] { return downloaded && state.busy() && !state.progress(); }, 60000);
    QTest::qWait(200);
    dialog.grab().save(out + QStringLiteral("/update-installing") + suffix);

    // The same archive with a digest that is not its own, so the download ends in an error.
    UpdateDialogState failing(Release { release.version, release.url, QString(64, QLatin1Char('0')), {} }, service,
        { [] {} });
    UpdateDialog failed(failing);
    failed.show();
    failing._update();
    (void)pellara::test::waitUntil([&] { return failing.error().has_value(); }, 60000);
    QTest::qWait(200);
    failed.grab().save(out + QStringLiteral("/update-error") + suffix);
    return 0;
}
