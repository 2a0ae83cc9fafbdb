// Importing a PGN file as unanalysed games, and exporting stored games as PGN.
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <SQLiteCpp/Savepoint.h>

#include <algorithm>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chess_gui/analysis/stored_opening.h"
#include "chess_gui/analysis/text_trim.h"
#include "chess_gui/safe_write.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"
#include "chesslib/pgn_skipped_text.h"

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
    // With its size: Qt 5 reads a QByteArray as Latin-1 only up to its first NUL byte.
    return QString::fromLatin1(bytes.constData(), bytes.size()).toStdString();
}

// An import reports its progress in KiB of text, so that a file beyond 2 GiB
// still fits the callback's numbers.
int kib(std::uint64_t bytes) { return static_cast<int>((bytes + 1023) / 1024); }

std::string dotted_to_dashed(std::string date) {
    std::replace(date.begin(), date.end(), '.', '-');
    return date;
}

std::string dashed_to_dotted(std::string date) {
    std::replace(date.begin(), date.end(), '-', '.');
    return date;
}

// In the words Save PGN uses for the same game.
std::string stored_short_note(const chess::pgn::SkippedText& skipped) {
    return "read with an error: \u201C" + skipped.error + "\u201D; the reading skipped " + skipped.skipped +
           ", which is not stored";
}

// A game's header columns as stored; an empty column reads as empty.
struct RowTags {
    std::string event, site, date, white, black, result, eco, opening;
};

std::optional<RowTags> row_tags(SQLite::Database& conn, GameId id) {
    SQLite::Statement st(conn, "SELECT event, site, date, white, black, result, eco, opening FROM games WHERE id = ?");
    st.bind(1, static_cast<int64_t>(id));
    if (!st.executeStep()) return std::nullopt;
    auto column = [&](int i) { return db::text_or_empty(st.getColumn(i)); };
    return RowTags{column(0), column(1), column(2), column(3), column(4), column(5), column(6), column(7)};
}

// The game's text with the header columns written into its tags where they differ
// from it (as after an edit of the metadata), so an export carries what the table
// shows. An empty column says nothing and leaves its tag; the stored dashed date
// is the tag's dotted one.
std::string with_row_tags(std::string_view text, const RowTags& row) {
    const std::optional<chess::pgn::GameLayout> layout = chess::pgn::game_layout(text);
    if (!layout) return std::string(text);
    auto stored = [&](std::string_view name) -> std::optional<std::string> {
        for (const chess::pgn::TagSpan& t : layout->tags)
            if (t.name == name) return t.value;
        return std::nullopt;
    };
    std::vector<std::pair<std::string, std::string>> changes;
    for (auto [name, value] : {std::pair<const char*, const std::string*>{"Event", &row.event}, {"Site", &row.site},
                               {"Date", &row.date}, {"White", &row.white}, {"Black", &row.black},
                               {"Result", &row.result}, {"ECO", &row.eco}, {"Opening", &row.opening}}) {
        if (value->empty()) continue;
        const std::optional<std::string> now = stored(name);
        const bool is_date = std::string_view(name) == "Date";
        if (now && (is_date ? dotted_to_dashed(*now) : *now) == *value) continue;
        changes.emplace_back(name, is_date ? dashed_to_dotted(*value) : *value);
    }
    return changes.empty() ? std::string(text) : chess::pgn::with_tags(text, changes);
}

}  // namespace

PgnImportResult AnalysisDatabase::import_pgn_file(const QString& path, const ProgressCallback& progress,
                                                  ImportIds ids) {
    chess::pgn::Reader reader(read_pgn_text(path));
    const int total = kib(reader.size());
    int games_read = 0;
    const db::BulkWriteSettings bulk_write(db());
    PgnImportResult result;
    // Every message names its game as the file numbers it: the games stored and skipped
    // before it, and itself.
    auto note_game = [&](std::vector<std::string>& messages, const std::string& message) {
        if (messages.size() >= MAX_IMPORT_MESSAGES) return;
        const std::size_t n = result.new_ids.size() + static_cast<std::size_t>(result.skipped);
        messages.push_back(db::cut_message("game " + std::to_string(n) + ": " + message));
    };
    auto number_in_file = [&] { return static_cast<std::int64_t>(result.new_ids.size()) + result.skipped + 1; };
    for (;;) {
        const std::uint64_t before = reader.tell();
        std::optional<chess::Game> game;
        try {
            game = reader.read_game();
        } catch (const std::exception& e) {
            ++result.skipped;
            note_game(result.errors, e.what());
        }
        if (!game) break;  // the end of the text
        const std::vector<chess::Move> moves = game->mainline_moves();
        if (moves.empty()) {
            ++result.skipped;
            if (!game->errors.empty()) note_game(result.errors, game->errors.front());
        } else {
            try {
                db::guarded([&] {
                    db::WriteTransaction tx(db());
                    const chess::Headers& tags = game->headers;
                    const std::string white = tags.value("White", "Unknown");
                    const std::string black = tags.value("Black", "Unknown");
                    const StoredOpening opening = stored_opening(*game);
                    // NULL lets the database choose the id.
                    const Value id_value = ids == ImportIds::file_numbers ? db::int_value(number_in_file()) : Value{};
                    SQLite::Statement& st =
                        cached_statement("INSERT INTO games (id, white, black, date, event, site, eco, opening, "
                                         "result, n_plies, pgn_text, is_analyzed, engine_id, engine_depth, "
                                         "engine_multipv, white_n_moves, black_n_moves, white_assessments, "
                                         "black_assessments, analyzed_at, source, measurement_schema_version) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '', 0, 0, 0, 0, '{}', '{}', "
                                         "'', 'pgn_import', 1)");
                    db::bind_all(st, {id_value, Value{white}, Value{black},
                                      Value{dotted_to_dashed(tags.value("Date", "????.??.??"))},
                                      Value{tags.value("Event")}, Value{tags.value("Site")}, Value{opening.eco},
                                      Value{opening.opening}, Value{tags.value("Result", "*")},
                                      db::int_value(static_cast<int>(moves.size())),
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
                // Stored as far as it reads, but the user must hear what was lost.
                if (const auto skipped = chess::pgn::first_skipped_text(*game)) {
                    ++result.stored_short;
                    note_game(result.stored_short_notes, stored_short_note(*skipped));
                } else if (!game->errors.empty()) {
                    note_game(result.imported_with_errors, game->errors.front());
                }
            } catch (const std::exception& e) {
                ++result.skipped;
                note_game(result.errors, db::error_kind(e) + ": " + e.what());
            }
        }
        // The reader passes over what it cannot read and goes on with the next
        // game; only a reader that stands still ends the import early.
        if (reader.tell() <= before) break;
        // Outside the per-game handling: a cancel ends the import after this game.
        if (progress_due(++games_read) && !db::report_progress(progress, kib(reader.tell()), total)) {
            result.cancelled = true;
            return result;
        }
    }
    result.cancelled = !db::report_progress(progress, total, total);
    return result;
}

int AnalysisDatabase::export_pgns_to_file(const std::vector<GameId>& ids, const QString& destination) {
    SafeFileWriter file(destination);
    int written = 0;
    for (GameId id : ids) {
        if (file.failed()) break;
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
        const std::optional<RowTags> row = db::guarded([&] { return row_tags(db(), id); });
        const std::string block = (row ? with_row_tags(body, *row) : std::string(body)) + "\n\n";
        file.write(block.data(), static_cast<qint64>(block.size()));
        ++written;
    }
    if (QString error; !file.commit(&error))
        throw ValueError("Cannot write " + destination.toStdString() + ": " + error.toStdString());
    return written;
}

}  // namespace analysis
