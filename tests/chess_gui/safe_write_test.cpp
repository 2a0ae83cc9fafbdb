// Replacing a file whole or not at all: a sound write takes the old file's place, and one the
// disk cuts short (a file-size limit stands in for a full disk) leaves it byte for byte.
#include "chess_gui/safe_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "common/file_size_limit.h"

namespace {

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Folder {
    QTemporaryDir dir;
    QString path = dir.filePath("kept.txt");
    const QByteArray old_text = "the text the user keeps\n";
    Folder() {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(old_text);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

const QByteArray kNewText = QByteArray(4096, 'n');

// The new text as one write and in pieces, the way an export streams its games.
const std::function<bool(const QString&, QString*)> kWriters[] = {
    [](const QString& path, QString* error) { return write_file_safely(path, kNewText, error); },
    [](const QString& path, QString* error) {
        SafeFileWriter file(path);
        for (int at = 0; at < kNewText.size(); at += 512) file.write(kNewText.mid(at, 512));
        return file.commit(error);
    },
};

}  // namespace

TEST(SafeWrite, ASoundWriteReplacesTheFile) {
    for (const auto& write : kWriters) {
        Folder f;
        QString error;
        EXPECT_TRUE(write(f.path, &error)) << error.toStdString();
        EXPECT_EQ(read_all(f.path), kNewText);
        EXPECT_EQ(f.files(), QStringList{"kept.txt"});
    }
}

TEST(SafeWrite, AShortWriteKeepsTheOldFileAndSaysWhy) {
    for (const auto& write : kWriters) {
        Folder f;
        QString error;
        bool written = true;
        {
            const test_tools::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.held());
            written = write(f.path, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(read_all(f.path), f.old_text);
        EXPECT_EQ(f.files(), QStringList{"kept.txt"}) << "no file left beside it";
    }
}

TEST(SafeWrite, AFolderThatIsNotThereIsAnError) {
    for (const auto& write : kWriters) {
        Folder f;
        QString error;
        EXPECT_FALSE(write(f.dir.filePath("missing/kept.txt"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}
