#pragma once
// A reader window for a PDF held in memory (a drive file opened from its bytes): the pages
// scrolled one after another, with zoom steps. Opened with open(); it deletes itself when
// closed.

#include <QByteArray>
#include <QString>

class QWidget;

namespace pellara::drive {

void openPdfBytes(QWidget* parent, const QString& title, const QByteArray& bytes);

} // namespace pellara::drive
