// The position and pawn-structure indexes, and the duplicate hashes.
#include <algorithm>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chesslib/game.h"
#include "chesslib/polyglot.h"

namespace analysis {

namespace {

// One indexed ply: the position's Polyglot key in signed form for SQLite's 64-bit integers, its
// pawn-structure hash, and its ply.
struct IndexRow {
    std::int64_t zobrist;
    std::int64_t struct_hash;
    int ply;
};

// Depth-first over the tree, main continuations first, one board following the
// moves; each ply keeps the first position met at it. The root is not indexed.
std::vector<IndexRow> index_rows(const chess::Game& game) {
    struct Frame {
        const chess::GameNode* node;
        // Index of the next variation of `node` to visit.
        std::size_t next_child;
    };
    std::vector<IndexRow> rows;
    std::vector<bool> seen;
    chess::Board board = game.start_board();
    std::vector<Frame> stack{{&game, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Once every child has been visited, the frame is dropped and its move is undone. The root
        // frame made no move, so nothing is popped for it.
        if (top.next_child == top.node->variations().size()) {
            stack.pop_back();
            if (!stack.empty()) board.pop();
            continue;
        }
        const chess::GameNode* child = top.node->variations()[top.next_child++].get();
        board.push_unchecked(child->move());
        // The stack still holds the parent chain down to the root, so its size is the child's
        // depth. The first move from the root gets ply 1.
        const int ply = static_cast<int>(stack.size());
        if (seen.size() <= static_cast<std::size_t>(ply)) seen.resize(ply + 1, false);
        if (!seen[ply]) {
            seen[ply] = true;
            rows.push_back({zobrist_signed(chess::polyglot_key(board)), pawn_structure_hash(board), ply});
        }
        stack.push_back({child, 0});
    }
    return rows;
}

// Binds the signed key and returns each row as a game id and ply, in the query's order.
std::vector<PositionHit> hits(SQLite::Database& db, const char* sql, std::int64_t key) {
    SQLite::Statement st(db, sql);
    st.bind(1, static_cast<int64_t>(key));
    std::vector<PositionHit> out;
    while (st.executeStep()) out.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getInt()});
    return out;
}

std::vector<GameId> ids_of(SQLite::Database& db, const char* sql) {
    SQLite::Statement st(db, sql);
    std::vector<GameId> ids;
    while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
    return ids;
}

}  // namespace

// The game's old rows are deleted first, so indexing again replaces them instead of adding to
// them. No transaction is opened here, so a caller such as reindex_all_positions supplies one. The
// return value counts the positions gathered, including any that INSERT OR IGNORE dropped.
int AnalysisDatabase::index_positions_for_game(GameId id, const chess::Game& game) {
    return db::guarded([&] {
        for (const char* sql : {"DELETE FROM positions WHERE game_id = ?", "DELETE FROM position_structures WHERE game_id = ?"}) {
            SQLite::Statement& st = cached_statement(sql);
            st.bind(1, static_cast<int64_t>(id));
            st.exec();
        }
        const std::vector<IndexRow> rows = index_rows(game);
        SQLite::Statement& position =
            cached_statement("INSERT OR IGNORE INTO positions (zobrist, game_id, ply) VALUES (?, ?, ?)");
        SQLite::Statement& structure =
            cached_statement("INSERT OR IGNORE INTO position_structures (struct_hash, game_id, ply) VALUES (?, ?, ?)");
        for (const IndexRow& row : rows) {
            for (auto [st, key] : {std::pair{&position, row.zobrist}, std::pair{&structure, row.struct_hash}}) {
                st->bind(1, static_cast<int64_t>(key));
                st->bind(2, static_cast<int64_t>(id));
                st->bind(3, row.ply);
                st->exec();
                // Reset so the cached statement can be bound and run again for the next row and on
                // later calls.
                st->reset();
            }
        }
        return static_cast<int>(rows.size());
    });
}

std::vector<PositionHit> AnalysisDatabase::find_games_by_position(std::uint64_t zobrist,
                                                                  const std::optional<GameFilters>& filters) {
    return db::guarded([&] {
        std::vector<PositionHit> found =
            hits(db(), "SELECT game_id, ply FROM positions WHERE zobrist = ? ORDER BY game_id, ply", zobrist_signed(zobrist));
        // With no filter, or no hits, the query in matching_ids is skipped.
        if (!filters || found.empty()) return found;
        const std::vector<GameId> allowed = matching_ids(*filters);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const PositionHit& h) {
                                       // binary_search needs matching_ids to return the ids in
                                       // ascending order.
                                       return !std::binary_search(allowed.begin(), allowed.end(), h.game_id);
                                   }),
                    found.end());
        return found;
    });
}

std::vector<PositionHit> AnalysisDatabase::find_games_by_pawn_structure(std::int64_t struct_hash) {
    return db::guarded([&] {
        return hits(db(), "SELECT game_id, ply FROM position_structures WHERE struct_hash = ? ORDER BY game_id, ply",
                    struct_hash);
    });
}

ReindexResult AnalysisDatabase::reindex_all_positions(const ProgressCallback& progress) {
    const std::vector<GameId> ids =
        db::guarded([&] { return ids_of(db(), "SELECT id FROM games WHERE pgn_text IS NOT NULL ORDER BY id"); });
    const int total = static_cast<int>(ids.size());
    ReindexResult result;
    for (int i = 0; i < total; ++i) {
        try {
            db::guarded([&] {
                const auto pgn = pgn_text_of(ids[i]);
                const auto game = pgn ? db::first_readable_game(*pgn) : std::nullopt;
                // A game with no PGN text, or with no readable game in it, is counted as skipped
                // without opening a transaction.
                if (!game) {
                    ++result.skipped;
                    return;
                }
                db::WriteTransaction tx(db());
                const int rows = index_positions_for_game(ids[i], *game);
                tx.commit();
                result.positions_inserted += rows;
                ++result.games_indexed;
            });
        } catch (const std::exception&) {
            // Any error raised for this game counts as a skip, and the loop moves on.
            ++result.skipped;
        }
        // Outside the per-game handling: a callback that throws cancels the run.
        if (progress && progress_due(i + 1, total)) progress(i + 1, total);
    }
    return result;
}

void AnalysisDatabase::store_dup_hash(GameId id, const std::string& hash) {
    // No guard or transaction is opened here. backfill_dup_hashes calls this inside its own
    // transaction.
    SQLite::Statement& st = cached_statement("UPDATE games SET dup_hash = ? WHERE id = ?");
    st.bind(1, hash);
    st.bind(2, static_cast<int64_t>(id));
    st.exec();
}

std::vector<std::vector<GameId>> AnalysisDatabase::find_duplicates() {
    return db::guarded([&] {
        // Only non-empty hashes shared by more than one game are read. Ordering by hash and then
        // id places each group's rows together.
        SQLite::Statement st(db(),
                             "SELECT dup_hash, id FROM games WHERE dup_hash IS NOT NULL AND dup_hash != '' "
                             "AND dup_hash IN (SELECT dup_hash FROM games GROUP BY dup_hash HAVING COUNT(*) > 1) "
                             "ORDER BY dup_hash, id");
        std::vector<std::vector<GameId>> groups;
        std::string current;
        while (st.executeStep()) {
            std::string hash = st.getColumn(0).getString();
            // A new group starts whenever the hash changes. Hashes a, a, b, b with ids 3, 7, 2, 9
            // give [[3, 7], [2, 9]].
            if (groups.empty() || hash != current) {
                groups.emplace_back();
                current = std::move(hash);
            }
            groups.back().push_back(st.getColumn(1).getInt64());
        }
        return groups;
    });
}

int AnalysisDatabase::backfill_dup_hashes() {
    return db::guarded([&] {
        // A single transaction covers every game. Games whose hash cannot be computed stay empty
        // and are tried again on a later call.
        db::WriteTransaction tx(db());
        const std::vector<GameId> ids = ids_of(
            db(), "SELECT id FROM games WHERE pgn_text IS NOT NULL AND (dup_hash IS NULL OR dup_hash = '') ORDER BY id");
        int stored = 0;
        for (GameId id : ids) {
            const auto pgn = pgn_text_of(id);
            const auto hash = pgn ? game_dup_hash_from_pgn(*pgn) : std::nullopt;
            if (!hash) continue;
            store_dup_hash(id, *hash);
            ++stored;
        }
        tx.commit();
        return stored;
    });
}

}  // namespace analysis
