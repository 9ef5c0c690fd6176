#pragma once
// The preview panel: a window of its own that shows one of a list of files at a time —
// images, PDF pages, the head of text files, otherwise the large kind icon with name, size
// and a button that opens the file in its default application. ← and → page through the
// list; Space and Esc close it.

#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <sys/stat.h>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pellara {
class PdfPagesView;
}

namespace host {

class PreviewImageView;

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget* parent = nullptr);
    ~PreviewPanel() override;

    // Shows (or refreshes) the panel on `paths` at `index`, limited to the list's range.
    void showItems(const QStringList& paths, int index);

    const QStringList& paths() const { return _paths; }
    int index() const { return _index; }
    // Which page shows the current item: "image", "pdf", "text" or "file".
    QString currentKind() const;
    // The text shown on the text page.
    QString shownText() const;
    // The pages of the PDF shown, if one is.
    pellara::PdfPagesView* pdfView() const { return _pdfView; }

    void next();
    void previous();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _show();
    // Images, text heads and the file page: what is not a readable PDF.
    void _showContent(const QString& path, std::unique_ptr<QFile> file, const std::optional<struct stat>& st);
    void _applyColors();

    QStringList _paths;
    int _index = 0;
    int _generation = 0;

    QLabel* _title;
    QLabel* _subtitle;
    QToolButton* _previousButton;
    QToolButton* _nextButton;
    QToolButton* _closeButton;
    QStackedWidget* _pages;
    PreviewImageView* _image;
    QWidget* _pdfPage;
    pellara::PdfPagesView* _pdfView = nullptr; // the PDF shown, made for each
    QPlainTextEdit* _text;
    QWidget* _filePage;
    QLabel* _fileIcon;
    QLabel* _fileName;
    QLabel* _fileSize;
    QPushButton* _openButton;
    QFutureWatcher<QImage> _imageLoad;
};

} // namespace host
