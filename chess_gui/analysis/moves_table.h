#pragma once
// The moves table of one analysed game, without widgets: the cell texts the
// moves view shows, the tab-separated text it copies and the CSV it exports.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"

namespace analysis {

// One column: the record field it shows and its header.
struct MovesColumn {
    const char* field;
    const char* header;
};
inline constexpr std::array<MovesColumn, 10> MOVES_COLUMNS{{{"ply", "Ply"},
                                                           {"side", "Side"},
                                                           {"played_san", "Played"},
                                                           {"best_san", "Best"},
                                                           {"played_eval_pawns", "Played eval"},
                                                           {"best_eval_pawns", "Best eval"},
                                                           {"eval_loss_pawns", "Eval loss"},
                                                           {"phase", "Phase"},
                                                           {"assessment", "Assessment"},
                                                           {"strength", "Strength"}}};

// A cell as shown; `number` is set for numeric cells, which sort by it.
struct MovesCell {
    QString text;
    std::optional<double> number;
};

QStringList moves_headers();
// The ten cells of a ply. An empty text (no best move, no bucket) is missing.
std::vector<MovesCell> moves_row(const PlyMeasurement& ply);
// "{White} vs {Black}    {event}    {date}    ECO {eco}    Result {result}".
QString moves_header_line(const Measurement& game);

// The header line, then one line per row of cell texts; tabs between cells,
// line feeds between lines, none after the last.
QString moves_tsv(const std::vector<QStringList>& rows);

// The CSV bytes: UTF-8, CRLF records, quoting only where needed, a "#game"
// column first, plies in stored order and raw values.
QByteArray moves_csv(GameId game_id, const std::vector<PlyMeasurement>& plies);
// Writes moves_csv atomically: a failed write leaves an existing file whole.
// The error text, or nothing on success.
std::optional<QString> write_moves_csv(const QString& path, GameId game_id, const std::vector<PlyMeasurement>& plies);

}  // namespace analysis
