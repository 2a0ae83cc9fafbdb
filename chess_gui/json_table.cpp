/*
 * Reads a JSON file into nlohmann::json, returning open and parse failures as error text instead
 * of throwing. It also logs a table's error only when it differs from the one last reported.
 */
#include "chess_gui/json_table.h"

#include <QFile>
#include <QtGlobal>

namespace json_table {

std::optional<nlohmann::json> read(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // With allow_exceptions set to false, bad input yields a discarded value instead of an
    // exception; the next line tests for it.
    nlohmann::json json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded()) {
        error = QStringLiteral("%1 is not valid JSON").arg(path);
        return std::nullopt;
    }
    return json;
}

void report(const char* table, QString& last_error, const QString& error) {
    if (!error.isEmpty() && error != last_error)
        qWarning("[%s] %s", table, qPrintable(error));
    // An empty error also replaces last_error, so a fault that clears and later returns is logged
    // again.
    last_error = error;
}

}  // namespace json_table
