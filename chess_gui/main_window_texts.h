#pragma once
// The texts the main window shows for the game and the engines, as free
// functions of plain values: the status-bar figures, the engine boxes' lines,
// the analysis rows with their clickable moves and the game navigation of an
// open PGN file.
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

#include "chess_gui/game_records.h"
#include "chesslib/board.h"

namespace window_texts {

// The move that led to the position shown: "MOVE: 12.Nf3" after a White move, "MOVE: 12...Nf6"
// after a Black one, numbered from the position. The board's own last move, else `record_san`
// (a record that goes on from a position set on the board keeps the moves before it); "MOVE: --"
// for neither.
QString move_label(const chess::Board& shown, const QString& record_san = QString());

// The status labels an engine line sets; none for a value the line lacks or, for
// the evaluation, for a line other than the first.
std::optional<QString> eval_label(const EngineInfo& info);
std::optional<QString> nodes_label(const EngineInfo& info);
std::optional<QString> nps_label(const EngineInfo& info);

// A node count as the nodes label writes it: thousands with "k" above 1000.
QString node_count(qint64 nodes);
// A centipawn score in pawns with sign and two decimals: "+0.35".
QString pawns(qint64 centipawns);

// The engine box's lines after one more engine line in a game or match: a
// depth-1 line starts afresh, the box keeps its last 20 lines. None when the
// line adds nothing (the box then stays as it is).
QString play_string_line(const EngineInfo& info);
QString play_figure_line(const EngineInfo& info);
std::optional<QStringList> play_display_lines(const QStringList& present, const EngineInfo& info);
constexpr int kPlayDisplayLines = 20;

// Does the line belong to `position`: its first move can be read and is legal there?
bool analysis_line_fits(const EngineInfo& info, const chess::Board& position);

// One analysis row for line `k`: "[k]", the evaluation, the depth and up to 10
// moves of the line as links "ana:k:i" in SAN, replayed from `position`.
QString analysis_row(int k, const EngineInfo& info, const chess::Board& position);
QString analysis_pv_html(int k, const QStringList& pv, const chess::Board& position);
// The whole analysis box: rows of lines 1..line_count that are stored, then the
// last 10 engine texts, in one preformatted block.
QString analysis_html(const std::map<int, EngineInfo>& lines, int line_count, const QStringList& strings,
                      const chess::Board& position, int font_pt, const QString& colour);
constexpr int kAnalysisStringsKept = 30;
constexpr int kAnalysisStringsShown = 10;

// "ana:2:5" -> (2, 5); anything else none.
std::optional<std::pair<int, int>> parse_analysis_anchor(const QString& link);

// The File entries and toolbar items of an open PGN file with `count` games, game `index` shown.
struct GameNavigation {
    bool previous_enabled = false;
    bool next_enabled = false;
    bool pick_enabled = false;
    bool toolbar_visible = false;
    QString counter;
};
GameNavigation game_navigation(int count, int index);

}  // namespace window_texts
