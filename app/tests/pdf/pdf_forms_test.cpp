// The copy with the form fields drawn: made only for a PDF whose form has fields and that the
// reader opens without a password; never a crash or an exception for what it cannot read.
#include "common/pdf_forms.h"
#include "core/path_bytes.h"
#include "pdf_fixtures.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pellara;

namespace {

// `pdf` rewritten by the qpdf tool with `options`.
QByteArray rewritten(const QTemporaryDir& dir, const QByteArray& pdf, const QStringList& options)
{
    const QString in = dir.filePath(QStringLiteral("entrada.pdf"));
    const QString out = dir.filePath(QStringLiteral("saida.pdf"));
    test::writeFile(in, pdf);
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    EXPECT_FALSE(qpdf.isEmpty()) << "qpdf is needed (scripts/deps)";
    EXPECT_EQ(QProcess::execute(qpdf, options + QStringList { in, out }), 0);
    return test::readFile(out);
}

QByteArray encrypted(const QTemporaryDir& dir, const QByteArray& pdf, const QString& userPassword)
{
    return rewritten(dir, pdf,
        { QStringLiteral("--encrypt"), userPassword, QStringLiteral("dono"), QStringLiteral("256"),
            QStringLiteral("--") });
}

} // namespace

TEST(PdfForms, ACopyOnlyForAFormWithFieldsThatOpens)
{
    QTemporaryDir dir;
    const QByteArray form = test::filledFormPdf();
    QByteArray noFields = form;
    noFields.replace("/Fields [4 0 R 6 0 R]", "/Fields [          ]");
    const struct {
        const char* name;
        QByteArray pdf;
        bool drawn;
    } cases[] = {
        { "a filled form", form, true },
        { "a form whose catalog is compressed in an object stream",
            rewritten(dir, form, { QStringLiteral("--object-streams=generate") }), true },
        { "a form locked for editing only (no password to open)", encrypted(dir, form, QString()), true },
        { "a form locked by a password", encrypted(dir, form, QStringLiteral("segredo")), false },
        { "a PDF without a form", test::annotatedPdf(), false },
        { "a form without fields", noFields, false },
        { "a truncated form", form.left(form.size() / 2), false },
        { "not a PDF", QByteArray(4096, 'x'), false },
        { "nothing", QByteArray(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> fromBytes
            = common::pdfWithFormsDrawn(std::string_view(c.pdf.constData(), size_t(c.pdf.size())));
        EXPECT_EQ(fromBytes.has_value(), c.drawn);
        if (fromBytes)
            EXPECT_EQ(fromBytes->rfind("%PDF-", 0), 0u);

        // From an open file, whose offset stays where its owner left it.
        const QString path = dir.filePath(QStringLiteral("caso.pdf"));
        test::writeFile(path, c.pdf);
        const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::lseek(fd, 3, SEEK_SET);
        EXPECT_EQ(common::pdfWithFormsDrawn(fd), fromBytes);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
        ::close(fd);
    }
}
