#pragma once
// A temporary home with its own Trash and a work folder, with the host's real files channel
// answering in this process.

#include "core/file_entry.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellara::test {

class FilesFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An absolute path under the work folder.
    QString at(const QString& relative) const { return _work + u'/' + relative; }
    const QString& work() const { return _work; }
    // Names in `folder`, sorted, "." entries included.
    QStringList names(const QString& folder) const;
    // The folder's entries, folders first, then by name.
    static QList<FileEntry> entries(const QString& folder);
    // Paths of Trash/files and Trash/info records.
    QStringList trashFiles() const;
    QStringList trashInfos() const;

    QTemporaryDir _root;
    QString _work;
    QString _trash;
    QByteArray _oldHome, _oldData;
};

} // namespace pellara::test
