/*
 * Opens PDF bytes in a dialog of their own that owns the buffer, the document and the view, so
 * closing it frees them together. The document is loaded before any layout is built, and a failed
 * load ends in a message without a window.
 */
#include "drive/widgets/pdf_bytes_view.h"

#include "ui/message_bar.h"

#include <QBuffer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellara::drive {

void openPdfBytes(QWidget* parent, const QString& title, const QByteArray& bytes)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    // Owned by the dialog because the document reads from this device, which has to live as long
    // as the document does.
    auto* buffer = new QBuffer(dialog);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto* document = new QPdfDocument(dialog);
    document->load(buffer);
    if (document->status() == QPdfDocument::Status::Error) {
        // The dialog was never opened, so WA_DeleteOnClose would not remove it; deleting it takes
        // the buffer and document along.
        delete dialog;
        MessageBar::instance().show(QStringLiteral("Não foi possível abrir o PDF."));
        return;
    }
    auto* layout = new QVBoxLayout(dialog);
    auto* bar = new QHBoxLayout;
    auto* name = new QLabel(title, dialog);
    bar->addWidget(name, 1);
    auto* view = new QPdfView(dialog);
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setAccessibleName(title);
    const auto zoomButton = [&](const QString& text, const QString& accessible, double factor) {
        auto* button = new QPushButton(text, dialog);
        button->setAccessibleName(accessible);
        QObject::connect(button, &QPushButton::clicked, view, [view, factor] {
            // The factor applies only in Custom mode, so fit-to-width is left first. Steps are
            // limited to 0.25 through 8: from 1.0 "+" gives 1.25 and "−" returns to 1.0, while "+"
            // at 7.0 would give 8.75 and stops at 8.0.
            view->setZoomMode(QPdfView::ZoomMode::Custom);
            view->setZoomFactor(std::clamp(view->zoomFactor() * factor, 0.25, 8.0));
        });
        bar->addWidget(button);
    };
    zoomButton(QStringLiteral("−"), QStringLiteral("Diminuir zoom"), 1 / 1.25);
    zoomButton(QStringLiteral("+"), QStringLiteral("Aumentar zoom"), 1.25);
    auto* close = new QPushButton(QStringLiteral("Fechar"), dialog);
    close->setAccessibleName(QStringLiteral("Fechar"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    bar->addWidget(close);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    dialog->resize(900, 760);
    dialog->open();
}

} // namespace pellara::drive
