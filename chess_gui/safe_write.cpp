/*
 * Wraps QSaveFile so that a failed open or a short write is remembered and reported at commit().
 * In that case commit() discards the file beside the target instead of putting it in the target's
 * place.
 */
#include "chess_gui/safe_write.h"

#include <QFile>

#include <algorithm>

SafeFileWriter::SafeFileWriter(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file_.errorString());
}

void SafeFileWriter::fail(const QString& reason) {
    failed_ = true;
    error_ = reason;
}

void SafeFileWriter::write(const char* data, qint64 size) {
    if (failed_) return;
    // A short count with no device error is reported as bytes taken of bytes given; a negative
    // count shows as 0 taken.
    if (const qint64 written = file_.write(data, size); written != size)
        fail(file_.error() != QFileDevice::NoError
                 ? file_.errorString()
                 : QStringLiteral("the disk took %1 of the %2 bytes").arg(std::max<qint64>(written, 0)).arg(size));
}

bool SafeFileWriter::commit(QString* error) {
    // The commit is tried only when every write succeeded; a failed rename is recorded like a
    // failed write.
    if (!failed_ && !file_.commit()) fail(file_.errorString());
    if (!failed_) return true;
    file_.cancelWriting();  // the file beside the target goes now
    if (error) *error = error_;
    return false;
}

bool write_file_safely(const QString& path, const QByteArray& bytes, QString* error) {
    SafeFileWriter file(path);
    file.write(bytes);
    return file.commit(error);
}

std::optional<QByteArray> read_file_whole(const QString& path, QString* error) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // readAll() can stop early on a read error, so the error state is checked before the bytes
        // count as the whole file.
        if (file.error() == QFileDevice::NoError) return bytes;
    }
    if (error) *error = file.errorString();
    return std::nullopt;
}
