/*
 * Counts, for each position in the first plies of accepted games, each move played there and how
 * those games ended. It then stores the counts as an SQLite table. StatsBuilder keeps the counts
 * in memory, keyed by Polyglot position key and move key. add_game fills that map one game at a
 * time, and add_file streams a whole PGN file through add_game. write runs last and dumps the map
 * through a temporary file that is renamed into place.
 */
#include "tools/datatool/stats_import.h"

#include "chesslib/pgn.h"
#include "chesslib/polyglot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <unordered_set>

namespace stats_import {

std::int64_t stored_key(std::uint64_t key) {
    // For example, 2^63 is stored as -2^63 and 2^64 - 1 as -1; casting the stored value back to
    // uint64 gives the same key.
    return static_cast<std::int64_t>(key);  // two's complement: key - 2^64 from 2^63 on
}

StatsBuilder::StatsBuilder(int max_plies) : max_plies_(max_plies) {}

bool StatsBuilder::add_game(const chess::Game& game, std::string* why) {
    // Sets the reason only when the caller asked for one and always returns false, so each check
    // below fits on one line.
    const auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    const std::string result = game.headers.value("Result");
    // Only these three result tags are counted; "*" or a missing tag refuses the game. This check
    // runs first, so such a game reports "no result" whatever else is wrong with it.
    if (result != "1-0" && result != "0-1" && result != "1/2-1/2")
        return refuse("no result");
    if (!game.start_board().root_is_standard())
        return refuse("does not start from the standard position");
    if (!game.errors.empty())
        return refuse("unreadable or illegal move");

    chess::Board board = game.start_board();
    // Holds the (position, move) pairs of this game only, so a repeated pair adds nothing and
    // every count is a number of games.
    std::unordered_set<RowKey, RowKeyHash> seen;
    int ply = 0;
    for (const chess::Move& move : game.mainline_moves()) {
        // ply is tested before it is raised, so with max_plies 40 the moves at plies 0 to 39 are
        // counted; a null move ends the counting.
        if (ply++ >= max_plies_ || move.is_null())
            break;
        const RowKey key{chess::polyglot_key(board), move.key()};
        if (seen.insert(key).second) {
            // operator[] creates a zeroed row for a new pair, and each comparison below adds 0 or
            // 1.
            Row& row = counts_[key];
            row.move = move;
            ++row.counts.games;
            row.counts.white += result == "1-0";
            row.counts.black += result == "0-1";
            row.counts.draws += result == "1/2-1/2";
        }
        // The reader has already replayed these moves without errors, so the unchecked push only
        // advances the board to key the next move.
        board.push_unchecked(move);
    }
    // games_ counts accepted games only.
    ++games_;
    return true;
}

Counts StatsBuilder::counts(std::uint64_t key, const chess::Move& move) const {
    const auto it = counts_.find(RowKey{key, move.key()});
    return it == counts_.end() ? Counts{} : it->second.counts;
}

bool StatsBuilder::write(const QString& path, QString* error) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString part = path + ".part";
    // Removes a temporary file left by an earlier failed run, since CREATE TABLE on it would
    // throw.
    QFile::remove(part);
    try {
        {
            // The inner scope closes the database before the rename, so the file that is moved
            // into place is complete.
            SQLite::Database db(part.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE opening_moves (zobrist INTEGER NOT NULL, move_uci TEXT NOT NULL, "
                    "games INTEGER NOT NULL, white INTEGER NOT NULL, draws INTEGER NOT NULL, "
                    "black INTEGER NOT NULL)");
            // If anything throws before commit, the transaction rolls back and the catch below
            // deletes the temporary file.
            SQLite::Transaction transaction(db);
            SQLite::Statement insert(db, "INSERT INTO opening_moves VALUES (?, ?, ?, ?, ?, ?)");
            for (const auto& [key, row] : counts_) {
                insert.bind(1, stored_key(key.position));
                insert.bind(2, row.move.uci());
                insert.bind(3, row.counts.games);
                insert.bind(4, row.counts.white);
                insert.bind(5, row.counts.draws);
                insert.bind(6, row.counts.black);
                insert.exec();
                insert.reset();
            }
            // The index is built after all rows are inserted, inside the same transaction.
            db.exec("CREATE INDEX opening_moves_zobrist ON opening_moves (zobrist)");
            transaction.commit();
        }
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
            throw std::runtime_error("cannot replace the old file");
    } catch (const std::exception& e) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool add_file(StatsBuilder& builder, const QString& path, FileSummary& summary, QString* error,
              const std::function<void(double, std::int64_t)>& progress) {
    std::string why;
    std::optional<chess::pgn::Reader> reader = chess::pgn::Reader::open_file(QFile::encodeName(path).toStdString(), &why);
    if (!reader) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    // An empty file gives a divisor of 1, which avoids a division by zero.
    const double size = reader->size() ? double(reader->size()) : 1.0;
    while (std::optional<chess::Game> game = reader->read_game()) {
        ++summary.games_read;
        // A refused game is only recorded in the summary; the file still counts as read.
        if (!builder.add_game(*game, &why)) {
            ++summary.games_left_out;
            if (summary.first_problem.empty())
                summary.first_problem = "game " + std::to_string(summary.games_read) + ": " + why;
        }
        // Reports every 1000 games as tell/size, so 5 MB read of 20 MB gives 0.25; a final 1.0
        // follows the last game.
        if (progress && summary.games_read % 1000 == 0)
            progress(double(reader->tell()) / size, summary.games_read);
    }
    if (progress)
        progress(1.0, summary.games_read);
    return true;
}

}  // namespace stats_import
