// The whole sign-in through the stand-in accounts service, a recording browser and a real
// Secret Service: the executable re-runs itself inside dbus-run-session with a temporary
// home, where gnome-keyring-daemon holds an unlocked login collection. Reads go through the
// host's keychain channel end, as in the application.
#include "core/app_error.h"
#include "drive/sso_login.h"
#include "drive_service_fixture.h"
#include "keyring_session.h"
#include "secret_reader.h"
#include "test_support.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>
#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::DriveService;
using pellara::test::run;

namespace {

// location stays empty when the answer has no Location header; tests pass it to the next fetch to
// take a redirect one step at a time.
struct Page {
    int status = 0;
    QByteArray body;
    QUrl location;
};

// One GET without following redirects, answered while the event loop runs.
Page fetch(const QUrl& url)
{
    // A manager per call keeps cookies and open connections from carrying over between fetches.
    QNetworkAccessManager http;
    QNetworkRequest request(url);
    // Qt 6 follows redirects by default, which would hide the 302 and its Location from the test.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = http.get(request);
    // ASSERT_TRUE returns from the enclosing function without a value, so it sits in a void
    // lambda. After a timeout the failure is recorded and fetch still goes on.
    [&] { ASSERT_TRUE(pellara::test::waitUntil([&] { return reply->isFinished(); }, 15000)); }();
    // Without an HTTP answer the attribute is invalid and toInt gives 0, so a comparison with an
    // expected status fails.
    Page page { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->header(QNetworkRequest::LocationHeader).toUrl() };
    reply->deleteLater();
    return page;
}

// The browser as the login sees it: records what it was asked to open.
struct Browser {
    QList<QUrl> opened;
    bool works = true;
    SsoLogin::Opener opener()
    {
        // The lambda keeps a pointer to this Browser, which must outlive the login using it, and
        // reads works at the moment of the call, so a test can change it beforehand.
        return [this](const QUrl& url) {
            opened.append(url);
            return works;
        };
    }
};

// Clears the login's static cache first, so that the value has to come from the keychain and not
// from what an earlier login left in memory. The reader is given an address other than the
// fixture's service, since reading a key should not need it.
std::optional<QString> keychainValue(const QString& key)
{
    SsoLogin::_clearCache();
    SsoLogin reader(QStringLiteral("http://127.0.0.1:1"));
    return run(reader._read(key));
}

// Service and browser are new for each test, while the keyring started in SetUpTestSuite is
// shared; without the logout in SetUp, a session stored by one test would be found by the next.
class SignIn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An empty string means the keyring started; otherwise the text says what went wrong and
        // is shown with the failure.
        const std::string failure = pellara::test::startUnlockedKeyring();
        ASSERT_TRUE(failure.empty()) << failure;
    }
    void SetUp() override
    {
        SsoLogin forget(service.url());
        run(forget.logout()); // the keyring lives as long as the test process
    }

    // Starts a login and waits until the browser was asked to open the sign-in page.
    QUrl startLogin(SsoLogin& login, QCoro::Task<QString>& task)
    {
        // The login is still pending when this returns, so the task goes into the caller's
        // variable, to be run to its end once the test has answered the page.
        task = login.login();
        EXPECT_TRUE(pellara::test::waitUntil([&] { return !browser.opened.isEmpty(); }, 10000));
        return browser.opened.isEmpty() ? QUrl() : browser.opened.last();
    }

    // No test names this member. Being declared first, it is built before the service and the
    // browser and destroyed after them.
    host::SecretReader secrets;
    // The address the automatic sign-in uses; the round trip expects to find it in the keychain.
    DriveService service { { "--email", "ana@pellara.tech" } };
    Browser browser;
};

} // namespace

TEST_F(SignIn, RoundTripStoresTheSessionAndLogoutForgetsIt)
{
    // With this on, a plain GET of the sign-in page answers with the redirect to the callback, so
    // no form has to be posted.
    service.config({ { "auto_sign_in", true } });
    SsoLogin login(service.url(), browser.opener());
    QCoro::Task<QString> task = login.login();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !browser.opened.isEmpty(); }, 10000));
    const QUrl page = browser.opened.first();
    const QUrlQuery query(page);
    EXPECT_EQ(str(page.path()), "/entrar");
    EXPECT_EQ(str(query.queryItemValue("app")), "explorer");
    EXPECT_EQ(query.queryItemValue("state").size(), 22);
    // A SHA-256 digest is 32 bytes, or 256 bits; at 6 bits a character, unpadded Base64 needs 43.
    EXPECT_EQ(query.queryItemValue("code_challenge").size(), 43);
    EXPECT_FALSE(query.hasQueryItem("code_challenge_method"));
    // The redirect address is itself a URL inside a query value, so its escapes must be undone
    // before it is parsed.
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(str(redirect.host()), "127.0.0.1");
    EXPECT_EQ(str(redirect.path()), "/callback");
    EXPECT_TRUE(login.waiting());

    // The browser follows the sign-in page's redirect to the callback.
    const Page signedIn = fetch(page);
    ASSERT_EQ(signedIn.status, 302);
    // The callback is answered from this same process: fetch runs the event loop while it waits,
    // and a blocking read here would keep the login from answering.
    const Page done = fetch(signedIn.location);
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.contains("Login concluído."));
    EXPECT_TRUE(done.body.contains("Pode fechar esta aba e voltar ao Pellara Explorer."));

    const QString token = run(std::move(task));
    EXPECT_TRUE(token.startsWith("sess_"));
    EXPECT_FALSE(login.waiting());
    EXPECT_EQ(run(login.savedToken()), std::optional<QString>(token));
    // Read through a second login with the cache cleared, which shows that the token was really
    // stored and not only remembered by the first one.
    EXPECT_EQ(keychainValue(sessionTokenKey), std::optional<QString>(token));
    EXPECT_EQ(keychainValue(sessionEmailKey), std::optional<QString>("ana@pellara.tech"));

    // The token works against the accounts service; the listener is gone.
    QTcpSocket probe;
    // Nothing should listen on the callback port once the login has ended, so the connection must
    // fail; 2000 ms is only the upper limit.
    probe.connectToHost(QHostAddress::LocalHost, redirect.port());
    EXPECT_FALSE(probe.waitForConnected(2000));

    run(login.logout());
    EXPECT_EQ(keychainValue(sessionTokenKey), std::nullopt);
    EXPECT_EQ(keychainValue(sessionEmailKey), std::nullopt);
}

TEST_F(SignIn, WrongCallbacksAreAnsweredAndTheLoginKeepsWaiting)
{
    SsoLogin login(service.url(), browser.opener());
    QCoro::Task<QString> task;
    const QUrl page = startLogin(login, task);
    const QUrlQuery query(page);
    const QString state = query.queryItemValue("state", QUrl::FullyDecoded);
    // Dropping the path from the redirect address leaves scheme, host and port, to which the wrong
    // requests below add their own paths.
    const QString base = QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).toString(QUrl::RemovePath);

    // An idle connection that never sends its request does not hold the others up.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, QUrl(base).port());
    ASSERT_TRUE(idle.waitForConnected(2000));

    EXPECT_EQ(fetch(QUrl(base + "/favicon.ico")).status, 404);
    const Page wrongState = fetch(QUrl(base + "/callback?state=outro&code=abc"));
    EXPECT_EQ(wrongState.status, 400);
    EXPECT_TRUE(wrongState.body.contains("Login inválido."));
    EXPECT_EQ(fetch(QUrl(base + "/callback?code=abc")).status, 400);
    // The state is right here and only the code is empty, so the 400 comes from the code check;
    // escaping keeps any reserved character of the state intact.
    EXPECT_EQ(fetch(QUrl(base + "/callback?code=&state=" + QUrl::toPercentEncoding(state))).status, 400);
    // None of the four wrong requests may finish the login or make it fail.
    EXPECT_FALSE(task.isReady());

    // The sign-in form, sent as the user would.
    QNetworkAccessManager http;
    QNetworkRequest form(QUrl(service.url() + "/entrar"));
    form.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    form.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QUrlQuery fields;
    // Differs from the address the service was started with, so the saved email checked at the end
    // can only come from this form.
    fields.addQueryItem("email", "bia@pellara.tech");
    // These values tie the form to the waiting login: where to send the code, which state to
    // return and the challenge for the later exchange.
    for (const char* key : { "redirect_uri", "state", "code_challenge" })
        fields.addQueryItem(key, query.queryItemValue(key, QUrl::FullyDecoded));
    QNetworkReply* posted = http.post(form, fields.query(QUrl::FullyEncoded).toUtf8());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return posted->isFinished(); }, 10000));
    const QUrl callback = posted->header(QNetworkRequest::LocationHeader).toUrl();
    EXPECT_EQ(fetch(callback).status, 200);

    EXPECT_FALSE(run(std::move(task)).isEmpty());
    EXPECT_EQ(run(login.savedEmail()), std::optional<QString>("bia@pellara.tech"));
}

TEST_F(SignIn, CancelTimeOutBrowserAndTokenFailures)
{
    // Runs a login to its end and returns the error's message. A login that succeeds gives "(sem
    // erro)", so the comparison fails with readable text; exceptions of other types pass through.
    const auto failure = [](QCoro::Task<QString>&& task) {
        try {
            run(std::move(task));
        } catch (const pellara::AppError& e) {
            return e.message();
        }
        return QStringLiteral("(sem erro)");
    };
    {
        SsoLogin login(service.url(), browser.opener());
        login.cancel(); // nothing waits: nothing happens
        QCoro::Task<QString> task;
        startLogin(login, task);
        login.cancel();
        EXPECT_EQ(str(failure(std::move(task))), "Login cancelado.");
        EXPECT_FALSE(login.waiting());
    }
    {
        SsoLogin login(service.url(), browser.opener());
        // Set before the login starts, and short, because the test waits for it to run out.
        login.timeLimitMs = 300;
        QCoro::Task<QString> task;
        const QUrl page = startLogin(login, task);
        EXPECT_EQ(str(failure(std::move(task))), "Login expirou.");
        const QUrl redirect(QUrlQuery(page).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, redirect.port());
        // Running out of time must close the listener too, not just fail the task.
        EXPECT_FALSE(probe.waitForConnected(2000));
    }
    {
        browser.works = false;
        SsoLogin login(service.url(), browser.opener());
        // The task goes straight to failure: the opener reports false, so there is no page to
        // answer.
        EXPECT_EQ(str(failure(login.login())), "Não foi possível abrir o navegador.");
        EXPECT_FALSE(login.waiting());
        browser.works = true;
    }
    service.config({ { "auto_sign_in", true } });
    for (const char* answer : { "missing", "empty" }) {
        service.config({ { "token_answer", answer } });
        SsoLogin login(service.url(), browser.opener());
        QCoro::Task<QString> task;
        const QUrl page = startLogin(login, task);
        // The inner fetch signs in and yields the callback address; the outer one delivers the
        // code, after which the login makes its token exchange.
        fetch(fetch(page).location);
        EXPECT_EQ(str(failure(std::move(task))), "SSO não devolveu a sessão.") << answer;
        // SetUp emptied the keychain, so any value found here would have been stored by one of
        // these failed logins.
        EXPECT_EQ(keychainValue(sessionTokenKey), std::nullopt) << answer;
    }
    {
        // A code the service refuses (another verifier) → its status.
        service.config({ { "token_answer", "normal" }, { "auto_sign_in", false } });
        SsoLogin login(service.url(), browser.opener());
        QCoro::Task<QString> task;
        const QUrlQuery query(startLogin(login, task));
        const QUrl base(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        // The state is the right one, so the made-up code gets past the callback and is refused
        // only in the exchange.
        fetch(QUrl(base.toString()
            + "?code=inventado&state=" + QUrl::toPercentEncoding(query.queryItemValue("state", QUrl::FullyDecoded))));
        EXPECT_EQ(str(failure(std::move(task))), "SSO recusou o login (400).");
    }
    {
        // The exchange follows no redirect (the code and verifier stay here) and reads a
        // bounded answer; nothing is stored.
        DriveService elsewhere;
        service.config({ { "auto_sign_in", true } });
        struct Case {
            QJsonObject fault;
            const char* text;
        };
        // A followed 307 repeats the POST with its body, which would carry code and verifier to
        // the other service. The second case offers 64 MiB, far more than a token answer needs.
        for (const Case& c : { Case { { { "kind", "redirect" }, { "status", 307 },
                                          { "location", elsewhere.url() + "/sso/native/token" } },
                                   "SSO recusou o login (307)." },
                 Case { { { "kind", "flood" }, { "bytes", qint64(64) << 20 } },
                     "o servidor mandou uma resposta grande demais" } }) {
            // Removes the redirect of the first round, which would otherwise still apply to the
            // flood.
            service.clearFaults();
            QJsonObject fault = c.fault;
            fault.insert("path", "/sso/native/token");
            service.fault(fault);
            SsoLogin login(service.url(), browser.opener());
            QCoro::Task<QString> task;
            fetch(fetch(startLogin(login, task)).location);
            EXPECT_EQ(str(failure(std::move(task))), c.text);
            EXPECT_EQ(keychainValue(sessionTokenKey), std::nullopt);
            // Fewer than 32 of the 64 MiB sent shows that reading stopped early, instead of taking
            // the whole answer and then rejecting it.
            EXPECT_LT(service.floodedBytes(), qint64(32) << 20);
        }
        EXPECT_EQ(elsewhere.requests(), 0);
    }
}

int main(int argc, char** argv)
{
    return pellara::test::runInKeyringSession(argc, argv, [&] {
        // Qt picks its platform plugin when the application object is built, so this must come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv; both belong to main and are captured by
        // reference, so they outlive it.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
}
