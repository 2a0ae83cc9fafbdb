/*
 * Builds the main window's texts from engine reports and boards, as functions of their arguments
 * with no shared state. The status labels and the play box's lines each come from one EngineInfo;
 * play_display_lines merges the new line into the lines already shown. analysis_html assembles the
 * analysis box from stored lines keyed by MultiPV number, each row replaying its moves on a copy
 * of the analysed position to get SAN and move numbers and wrapping each move in an "ana:k:i" link
 * that parse_analysis_anchor reads back. move_label works on a copy of the shown board, and
 * game_navigation derives toolbar states from a game count and index.
 */
#include "chess_gui/main_window_texts.h"

#include <algorithm>

namespace window_texts {

namespace {

// A non-breaking space separates the row's fields without allowing a line break between them.
const QString NBSP = QString(QChar(0x00a0));

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The evaluation of an analysis row: mate first, then centipawns, else "?".
QString row_eval(const EngineInfo& info) {
    // Mate wins over centipawns; 3 gives "M3" and -2 gives "-M2".
    if (info.score_mate) {
        const qint64 n = *info.score_mate;
        return n > 0 ? QStringLiteral("M%1").arg(n) : QStringLiteral("-M%1").arg(-n);
    }
    if (info.score_cp) return pawns(*info.score_cp);
    return QStringLiteral("?");
}

}  // namespace

QString move_label(const chess::Board& shown, const QString& record_san) {
    QString san = record_san;
    // A board with moves overrides record_san; the last move is popped from a copy because SAN
    // must be written from the position before the move.
    if (!shown.move_stack().empty()) {
        chess::Board before = shown;
        const chess::Move move = before.pop();
        san = qs(before.san(move));
    }
    if (san.isEmpty()) return QStringLiteral("MOVE: --");
    // The side to move did not make the move: after White's, Black is to move in the same move.
    const bool white_moved = shown.turn() == chess::Color::Black;
    // After White's move in move 12 Black is to move and the number is still 12, giving "12.";
    // after Black's, the number has become 13 and 13 - 1 gives "12...", with max(1, ...) keeping
    // it at least 1.
    const int number = white_moved ? shown.fullmove_number() : std::max(1, shown.fullmove_number() - 1);
    return QStringLiteral("MOVE: %1%2%3").arg(number).arg(white_moved ? "." : "...").arg(san);
}

// 35 gives "+0.35" and -120 gives "-1.20".
QString pawns(qint64 centipawns) { return QString::asprintf("%+.2f", static_cast<double>(centipawns) / 100.0); }

QString node_count(qint64 nodes) {
    // Integer division above 1000 only: 1000 stays "1000", 1500 becomes "1k".
    return nodes > 1000 ? QStringLiteral("%1k").arg(nodes / 1000) : QString::number(nodes);
}

std::optional<QString> eval_label(const EngineInfo& info) {
    if (info.multipv != 1) return std::nullopt;
    // The mate count is used as it stands, so -2 reads "EVAL: M-2".
    if (info.score_mate) return QStringLiteral("EVAL: M%1").arg(*info.score_mate);
    if (info.score_cp) return QStringLiteral("EVAL: ") + pawns(*info.score_cp);
    return std::nullopt;
}

std::optional<QString> nodes_label(const EngineInfo& info) {
    if (info.multipv != 1 || !info.nodes) return std::nullopt;
    return QStringLiteral("NODES: ") + node_count(*info.nodes);
}

std::optional<QString> nps_label(const EngineInfo& info) {
    if (info.multipv != 1 || !info.nps) return std::nullopt;
    // Truncated thousands: 25400 gives "NPS: 25k".
    return QStringLiteral("NPS: %1k").arg(*info.nps / 1000);
}

QString play_string_line(const EngineInfo& info) {
    if (!info.string || info.string->isEmpty()) return QString();
    return QStringLiteral(">> ") + *info.string;
}

QString play_figure_line(const EngineInfo& info) {
    QString line;
    // Depth is padded to width two; depth 7, seldepth 9, 35 cp, 1500000 nodes and 1234 ms give "d
    // 7/9 +0.35 1500kn" with " 1.2s" after any nps, then up to 8 PV moves.
    if (info.depth) line += QStringLiteral("d%1").arg(*info.depth, 2);
    if (info.seldepth) line += QStringLiteral("/%1").arg(*info.seldepth);
    // Centipawns win over mate here, the reverse of row_eval's order.
    if (info.score_cp) line += QStringLiteral(" ") + pawns(*info.score_cp);
    else if (info.score_mate) line += QStringLiteral(" M%1").arg(*info.score_mate);
    if (info.nodes) line += QStringLiteral(" %1n").arg(node_count(*info.nodes));
    if (info.nps) line += QStringLiteral(" %1knps").arg(*info.nps / 1000);
    if (info.time) line += QStringLiteral(" %1s").arg(static_cast<double>(*info.time) / 1000.0, 0, 'f', 1);
    if (info.pv && !info.pv->isEmpty()) line += QStringLiteral("  ") + info.pv->mid(0, 8).join(QLatin1Char(' '));
    return line;
}

std::optional<QStringList> play_display_lines(const QStringList& present, const EngineInfo& info) {
    const QString string_line = play_string_line(info);
    const QString figure_line = play_figure_line(info);
    const bool restart = info.depth && *info.depth == 1;
    if (string_line.isEmpty() && figure_line.isEmpty()) {
        // A depth-1 line with nothing to show still empties the box, while any other empty line
        // leaves it as it is.
        if (restart) return QStringList();
        return std::nullopt;
    }
    QStringList lines = restart ? QStringList() : present;
    if (!string_line.isEmpty()) lines << string_line;
    if (!figure_line.isEmpty()) lines << figure_line;
    // Only the last 20 lines are kept, the newest at the bottom.
    if (lines.size() > kPlayDisplayLines) lines = lines.mid(lines.size() - kPlayDisplayLines);
    return lines;
}

bool analysis_line_fits(const EngineInfo& info, const chess::Board& position) {
    if (!info.pv || info.pv->isEmpty()) return false;
    // Only the first move is checked, which is enough to tell a line from a position the engine
    // has left.
    return position.parse_uci(info.pv->first().toStdString()).has_value();
}

QString analysis_pv_html(int k, const QStringList& pv, const chess::Board& position) {
    chess::Board replay = position;
    QStringList items;
    // At most 10 moves; a move that cannot be read, or a null move, is shown once as escaped plain
    // text and ends the row.
    const int shown = std::min<int>(pv.size(), 10);
    for (int i = 0; i < shown; ++i) {
        const auto move = replay.parse_uci(pv[i].toStdString());
        if (!move || move->is_null()) {
            items << pv[i].toHtmlEscaped();
            break;
        }
        QString prefix;
        // White moves carry "N."; a Black move gets "N..." only as the row's first item, so later
        // Black moves follow their White move unnumbered.
        if (replay.turn() == chess::Color::White) prefix = QStringLiteral("%1.").arg(replay.fullmove_number());
        else if (i == 0) prefix = QStringLiteral("%1...").arg(replay.fullmove_number());
        items << prefix + QStringLiteral("<a href=\"ana:%1:%2\" style=\"color:#1f4ea3; text-decoration:none;\">%3</a>")
                              .arg(k)
                              .arg(i)
                              .arg(qs(replay.san(*move)).toHtmlEscaped());
        // The move is played on the copy so the next move is parsed and written from the right
        // position.
        replay.push(*move);
    }
    return items.join(NBSP);
}

QString analysis_row(int k, const EngineInfo& info, const chess::Board& position) {
    const QString depth = info.depth ? QStringLiteral("d%1").arg(*info.depth) : QStringLiteral("d?");
    // The evaluation is padded to 6 characters and the depth to 4, so rows line up in the
    // preformatted block.
    return QStringLiteral("[%1]").arg(k) + NBSP + NBSP + row_eval(info).rightJustified(6) + NBSP + NBSP +
           depth.rightJustified(4) + NBSP + NBSP + NBSP + analysis_pv_html(k, info.pv.value_or(QStringList()), position);
}

QString analysis_html(const std::map<int, EngineInfo>& lines, int line_count, const QStringList& strings,
                      const chess::Board& position, int font_pt, const QString& colour) {
    QStringList rows;
    // Walking 1..line_count skips gaps and any stored lines numbered above the current line count.
    for (int k = 1; k <= line_count; ++k) {
        const auto it = lines.find(k);
        if (it != lines.end()) rows << analysis_row(k, it->second, position);
    }
    // Only the last 10 texts show, escaped, behind an escaped ">>".
    for (const QString& text : strings.mid(std::max(0, static_cast<int>(strings.size()) - kAnalysisStringsShown)))
        rows << QStringLiteral("&gt;&gt; ") + text.toHtmlEscaped();
    return QStringLiteral("<pre style=\"font-family: Consolas, monospace; font-size: %1pt; margin: 0; color: %2;\">%3</pre>")
        .arg(font_pt)
        .arg(colour, rows.join(QStringLiteral("<br>")));
}

std::optional<std::pair<int, int>> parse_analysis_anchor(const QString& link) {
    if (!link.startsWith(QLatin1String("ana:"))) return std::nullopt;
    // "ana:2:5" splits into "2" and "5"; any other number of parts, or a non-number, gives none.
    const QStringList parts = link.mid(4).split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    bool line_ok = false, offset_ok = false;
    const int line = parts[0].toInt(&line_ok);
    const int offset = parts[1].toInt(&offset_ok);
    if (!line_ok || !offset_ok) return std::nullopt;
    return std::make_pair(line, offset);
}

GameNavigation game_navigation(int count, int index) {
    GameNavigation nav;
    // Navigation exists only with more than one game; the counter is 1-based, so index 0 of 3
    // reads "Game 1 / 3" with previous off and next on.
    const bool several = count > 1;
    nav.previous_enabled = several && index > 0;
    nav.next_enabled = several && index < count - 1;
    nav.pick_enabled = several;
    nav.toolbar_visible = several;
    nav.counter = QStringLiteral("Game %1 / %2").arg(index + 1).arg(count);
    return nav;
}

}  // namespace window_texts
