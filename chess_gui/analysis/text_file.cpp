/*
 * Reads a whole file as UTF-8 text, with open and read failures both raising FileNotFoundError.
 */
#include "chess_gui/analysis/text_file.h"

#include <QFile>

#include "chess_gui/analysis/analysis_errors.h"

namespace analysis {

std::string read_utf8_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileNotFoundError("Cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    // Checked after readAll, so a read that fails partway raises instead of returning cut-short
    // text.
    if (file.error() != QFileDevice::NoError) throw FileNotFoundError("Cannot read " + path.toStdString());
    return QString::fromUtf8(bytes).toStdString();
}

}  // namespace analysis
