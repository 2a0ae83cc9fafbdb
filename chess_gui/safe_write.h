#pragma once
// Reading a file the user keeps whole, and replacing it (a game file, settings, an export) whole or
// not at all.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

// Writes the new text beside the target and puts it in the target's place only when every byte
// of it was written, so a failed write keeps the old file as it was. Written unbuffered, so that
// a disk that takes only part of the text (full, or past a size limit) shows in the count
// written: a buffered write takes such a short write as complete.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& path);
    // Adds `bytes`; after the first failed write the rest are dropped and commit() fails.
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Puts the written text in the target's place; false with the reason in `error` when the
    // file could not be opened, written whole or renamed, and then the target is untouched.
    bool commit(QString* error = nullptr);
    // Whether the file could not be opened or a write fell short (the rest need not be made).
    bool failed() const { return failed_; }

private:
    void fail(const QString& reason);

    QSaveFile file_;
    bool failed_ = false;
    QString error_;
};

// The whole of `bytes` in place of the file at `path`, or (false, the reason in `error`) no change.
bool write_file_safely(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole file at `path`; none (and the reason in `error`) when it cannot be opened or read to
// its end, so that a part never passes for the whole.
std::optional<QByteArray> read_file_whole(const QString& path, QString* error = nullptr);
