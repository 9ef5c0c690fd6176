// No screen shows a service's raw answer: each error body becomes a sentence.
#include "core/service_error_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::str;

// Text found in the JSON's "error" or "message" wins; the status picks the sentence only when the
// body holds nothing fit to show, such as HTML, an object as the error or an empty body.
TEST(ServiceErrorText, EachBodyBecomesASentence)
{
    // Begins the sentences chosen by status, so it carries its own article and capital letter.
    const QString engine = QStringLiteral("O serviço de arquivos");
    struct Case {
        int status;
        QByteArray body;
        const char* shown;
    };
    // A failed file operation is split into verb, path and reason. A path may itself contain ": ",
    // so "open /srv/a: b: Permission denied" has to be cut at the last one, giving “/srv/a: b”.
    // Text without a translation gets a capital and a full stop, while 400 characters are too long
    // to show and fall back to the status.
    const Case cases[] = {
        { 400, "{\"error\":\"path absoluto obrigatório\"}\n", "O caminho precisa ser absoluto (começar com “/”)." },
        { 400, "{\"error\":\"open /home/ana/x: No such file or directory\"}",
            "Não foi possível abrir “/home/ana/x”: O item não existe." },
        { 400, "{\"error\":\"open /srv/a: b: Permission denied\"}", "Não foi possível abrir “/srv/a: b”: Permissão negada." },
        { 500, "{\"error\":\"remove /tmp/c: Directory not empty\"}",
            "Não foi possível remover “/tmp/c”: A pasta não está vazia." },
        { 404, "{\"error\":\"alvo desconhecido\"}", "Esse alvo de limpeza não existe." },
        { 403, "{\"error\":\"token inválido\"}", "O serviço de arquivos recusou o acesso deste aplicativo." },
        { 403, "{\"error\":\"/x fora das pastas de limpeza permitidas\"}", "/x fora das pastas de limpeza permitidas." },
        { 409, "{\"error\":\"feche o Docker Desktop antes\"}", "Feche o Docker Desktop antes." },
        { 500, "{\"success\":false,\"message\":\"sem espaço\"}", "Sem espaço." },
        { 500, "<html><body>Internal Server Error</body></html>", "O serviço de arquivos teve um erro interno (500)." },
        { 502, "", "O serviço de arquivos teve um erro interno (502)." },
        { 400, "{\"error\":{\"code\":3}}", "O serviço de arquivos recusou o pedido (400)." },
        { 400, "{\"error\":\"" + QByteArray(400, 'x') + "\"}", "O serviço de arquivos recusou o pedido (400)." },
        { 401, "{}", "O serviço de arquivos pediu que você entre novamente." },
        { 404, "not json", "O serviço de arquivos não encontrou o que foi pedido." },
        { 507, "{\"success\":false}", "O serviço de arquivos está sem espaço." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(serviceErrorText(c.status, c.body, engine)), c.shown) << c.body.constData();
    // The same status with another service changes the subject and nothing else.
    EXPECT_EQ(str(serviceErrorText(500, "oops", QStringLiteral("O Drive"))), "O Drive teve um erro interno (500).");
}
