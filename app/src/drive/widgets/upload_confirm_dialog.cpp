/*
 * Builds the question from the upload plans and turns the answer into a QDialog result: "Ligar"
 * accepts, "Cancelar" rejects. It changes no setting itself; the caller reads the result from the
 * finished signal. The plans are used only during construction, to make the lines, so the dialog
 * keeps no reference to them.
 */
#include "drive/widgets/upload_confirm_dialog.h"

#include "drive/upload_confirmation.h"
#include "ui/page_buttons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara::drive {

UploadConfirmDialog::UploadConfirmDialog(const QList<UploadPlan>& plans, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enviar para a nuvem?"));
    setAccessibleName(QStringLiteral("Enviar para a nuvem?"));
    const QStringList lines = confirmLines(plans);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Enviar para a nuvem?"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(QStringLiteral("O que sobe agora"));
    auto* content = new QWidget(scroll);
    // The fixed width settles where the labels wrap; the scroll area's 540 leaves 20 px beside it
    // for the scroll bar.
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(confirmHeading(lines.size()), content);
    heading->setWordWrap(true);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);
    if (!lines.isEmpty()) {
        // The heading counts all lines while this list is cut: for 250 lines the heading gets 250,
        // and the list holds 200 and a closing line for the other 50.
        auto* list = new QLabel(confirmShown(lines).join(QLatin1Char('\n')), content);
        QFont small = list->font();
        small.setPixelSize(12);
        list->setFont(small);
        // File names are shown as they are; the label's automatic detection could take one
        // containing tags for rich text.
        list->setTextFormat(Qt::PlainText);
        list->setWordWrap(true);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        list->setObjectName(QStringLiteral("lines"));
        column->addWidget(list);
    }
    auto* note = new QLabel(QStringLiteral("Apagar um arquivo aqui não apaga na nuvem. Quando você edita, a versão "
                                           "anterior fica na Lixeira do Drive."),
        content);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->setMinimumWidth(540);
    // Must follow the filling of the column, whose height it reads. A hint of 300 gives 308, one
    // of 900 stops at 420 and scrolls.
    scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 8));
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PageButton(PageButton::Style::outlined, QStringLiteral("Cancelar"), QString(), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* on = new PageButton(PageButton::Style::filled, QStringLiteral("Ligar"), QString(), this);
    connect(on, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(on);
    layout->addLayout(buttons);
}

} // namespace pellara::drive

#include "moc_upload_confirm_dialog.cpp"
