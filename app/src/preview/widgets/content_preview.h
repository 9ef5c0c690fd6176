#pragma once
// A file's content inside the app, in a rounded frame: the PDF's pages, or its text, table or
// masked environment lines (TextualPreview). Its key changes with the file's modification
// time or size, so an owner rebuilds it only for changed content.

#include "core/file_entry.h"
#include "preview/preview_kind.h"
#include "preview/text_sample.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace pellara {

class TextualPreview : public QWidget {
    Q_OBJECT
public:
    enum class Status { reading, unreadable, empty, shown };

    TextualPreview(const FileEntry& entry, PreviewKind kind, QWidget* parent = nullptr);

    Status status() const { return _status; }
    bool valuesShown() const { return _valuesShown; }
    void toggleValues();
    // The view of the content while shown (TextLines or CsvTable).
    QWidget* contentView() const { return _content; }
    QWidget* revealButton() const { return _reveal; }
    bool truncatedNoteShown() const { return _note != nullptr; }

Q_SIGNALS:
    // The read settled and the view was rebuilt.
    void settled();

private:
    void _read();
    void _build();
    void _clear();

    FileEntry _entry;
    PreviewKind _kind;
    Status _status = Status::reading;
    std::optional<TextSample> _sample;
    bool _valuesShown = false;
    quint64 _generation = 0;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
    QWidget* _reveal = nullptr;
    QWidget* _note = nullptr;
    QFileSystemWatcher _watcher;
    QTimer _changed; // a file being written is read again once it pauses
};

class ContentPreview : public QWidget {
    Q_OBJECT
public:
    ContentPreview(const FileEntry& entry, PreviewKind kind, QWidget* parent = nullptr);

    const QString& key() const { return _key; }
    const FileEntry& entry() const { return _entry; }
    PreviewKind kind() const { return _kind; }
    // The textual preview; null for a PDF.
    TextualPreview* textual() const { return _textual; }
    // The PDF pages; null for other kinds.
    QWidget* pdfPages() const { return _pdf; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    FileEntry _entry;
    PreviewKind _kind;
    QString _key;
    TextualPreview* _textual = nullptr;
    QWidget* _pdf = nullptr;
};

} // namespace pellara
