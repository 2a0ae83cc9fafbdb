// Importing a PGN file as unanalysed games, and exporting stored games as PGN.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <SQLiteCpp/Savepoint.h>

#include <algorithm>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chess_gui/analysis/text_trim.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"

namespace analysis {

using db::Value;

namespace {

// The file as UTF-8 text: taken as it is when all of it is UTF-8, else read as
// Latin-1. A byte-order mark is dropped.
std::string read_pgn_text(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw FileNotFoundError("No such PGN file: " + path.toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw ValueError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ValueError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0) return bytes.toStdString();
    return QString::fromLatin1(bytes).toStdString();
}

std::string dotted_to_dashed(std::string date) {
    std::replace(date.begin(), date.end(), '.', '-');
    return date;
}

}  // namespace

PgnImportResult AnalysisDatabase::import_pgn_file(const QString& path) {
    chess::pgn::Reader reader(read_pgn_text(path));
    const db::BulkWriteSettings bulk_write(db());
    PgnImportResult result;
    auto note = [&](const std::string& message) {
        if (result.errors.size() < MAX_IMPORT_MESSAGES) result.errors.push_back(db::cut_message(message));
    };
    for (;;) {
        const std::uint64_t before = reader.tell();
        std::optional<chess::Game> game;
        try {
            game = reader.read_game();
        } catch (const std::exception& e) {
            ++result.skipped;
            note("parse error: PgnError: " + std::string(e.what()));
        }
        if (!game) break;  // the end of the text
        const std::vector<chess::Move> moves = game->mainline_moves();
        if (moves.empty()) {
            ++result.skipped;
            if (!game->errors.empty()) note("parse error: PgnError: " + game->errors.front());
        } else {
            try {
                db::guarded([&] {
                    db::WriteTransaction tx(db());
                    const chess::Headers& tags = game->headers;
                    const std::string white = tags.value("White", "Unknown");
                    const std::string black = tags.value("Black", "Unknown");
                    SQLite::Statement& st =
                        cached_statement("INSERT INTO games (white, black, date, event, site, eco, opening, result, "
                                         "n_plies, pgn_text, is_analyzed, engine_id, engine_depth, engine_multipv, "
                                         "white_n_moves, black_n_moves, white_assessments, black_assessments, "
                                         "analyzed_at, source, measurement_schema_version) "
                                         "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, 0, '', 0, 0, 0, 0, '{}', '{}', '', "
                                         "'pgn_import', 1)");
                    db::bind_all(st, {Value{white}, Value{black},
                                      Value{dotted_to_dashed(tags.value("Date", "????.??.??"))},
                                      Value{tags.value("Event")}, Value{tags.value("Site")}, Value{tags.value("ECO")},
                                      Value{tags.value("Result", "*")}, db::int_value(static_cast<int>(moves.size())),
                                      Value{std::string(trimmed(chess::pgn::write(*game)))}});
                    st.exec();
                    const GameId id = db().getLastInsertRowid();
                    ensure_player(white);
                    ensure_player(black);
                    // The index and the hash can be rebuilt later; a failure of
                    // either keeps the game.
                    try {
                        SQLite::Savepoint derived(db(), "derived_rows");
                        index_positions_for_game(id, *game);
                        store_dup_hash(id, game_dup_hash(*game));
                        derived.release();
                    } catch (const std::exception&) {
                    }
                    tx.commit();
                    result.new_ids.push_back(id);
                });
            } catch (const std::exception& e) {
                ++result.skipped;
                const std::size_t n = result.new_ids.size() + static_cast<std::size_t>(result.skipped);
                note("game " + std::to_string(n) + ": " + db::error_kind(e) + ": " + e.what());
            }
        }
        // The reader passes over what it cannot read and goes on with the next
        // game; only a reader that stands still ends the import early.
        if (reader.tell() <= before) break;
    }
    return result;
}

int AnalysisDatabase::export_pgns_to_file(const std::vector<GameId>& ids, const QString& destination) {
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly))
        throw ValueError("Cannot write " + destination.toStdString() + ": " + file.errorString().toStdString());
    int written = 0;
    for (GameId id : ids) {
        std::optional<std::string> text = get_pgn(id);
        if (!text) {
            try {
                const Measurement m = get_game(id);
                if (!m.plies.empty()) text = measurement_to_pgn(m);
            } catch (const std::exception&) {
            }
        }
        const std::string_view body = text ? trimmed(*text) : std::string_view();
        if (body.empty()) continue;
        const std::string block = std::string(body) + "\n\n";
        file.write(block.data(), static_cast<qint64>(block.size()));
        ++written;
    }
    if (!file.commit())
        throw ValueError("Cannot write " + destination.toStdString() + ": " + file.errorString().toStdString());
    return written;
}

}  // namespace analysis
