// Decoding and indexing checked against the real tables: exhaustive
// retrograde solutions of the 3-piece endings, and one-ply consistency of
// every 4-piece table (a position's value is the best of its children's).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "attacks.h"
#include "tablebase_test_support.h"
#include "tb_decode.h"
#include "tb_probe.h"
#include "tb_registry.h"

namespace {

class TablebaseDecode : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = tablebase_folder();
        ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << folder_;
        syzygy_init(folder_);
    }
    std::string folder_;
};

std::uint64_t bit(int sq) { return std::uint64_t(1) << sq; }

// White king, black king and one white piece of `type`; false when the
// placement is not a position that can arise with `white_to_move`.
bool three_piece(int wk, int bk, int x, int type, bool white_to_move, TbPosition& p) {
    if (wk == bk || wk == x || bk == x) return false;
    p = TbPosition{};
    p.white = bit(wk) | bit(x);
    p.black = bit(bk);
    p.kings = bit(wk) | bit(bk);
    (type == TB_QUEEN ? p.queens : type == TB_ROOK ? p.rooks : p.pawns) |= bit(x);
    p.turn = white_to_move;
    return tb_position_valid(p);
}

// Distance-to-mate solution of KXvK by retrograde sweeps over the prober's
// own move rules. value: 2 win / 0 draw / -2 loss for the side to move.
struct Solution {
    std::vector<std::int8_t> value;
    std::vector<std::uint8_t> plies;
    std::vector<std::uint8_t> valid;
    static int index(int wk, int bk, int x, bool wtm) { return ((wk * 64 + bk) * 64 + x) * 2 + wtm; }
};

// Children outside the solved material: a pawn capture or promotion.
struct External {
    const Solution* queen = nullptr;
    const Solution* rook = nullptr;
};

Solution solve(int type, External ext) {
    const int states = 64 * 64 * 64 * 2;
    Solution sol;
    sol.value.assign(states, 0);
    sol.plies.assign(states, 0);
    sol.valid.assign(states, 0);
    std::vector<std::uint8_t> known(states, 0);
    // Child lists: an index into this solution, or an already known outside value.
    struct Child { int index; std::int8_t value; std::uint8_t plies; };
    std::vector<int> start(states + 1, 0);
    std::vector<Child> children;
    for (int s = 0; s < states; ++s) {
        start[s] = static_cast<int>(children.size());
        const int wtm = s & 1, x = (s >> 1) & 63, bk = (s >> 7) & 63, wk = s >> 13;
        TbPosition p;
        if (!three_piece(wk, bk, x, type, wtm, p)) continue;
        sol.valid[s] = 1;
        TbMove moves[TB_MOVE_LIST];
        TbMove* end = tb_list_legal(p, moves);
        for (TbMove* m = moves; m < end; ++m) {
            TbPosition c;
            tb_play_move(c, p, *m);
            const std::uint64_t piece = c.white & ~c.kings;
            if (!piece) {
                children.push_back({-1, 0, 0});  // bare kings
                continue;
            }
            const int cx = __builtin_ctzll(piece), cwk = __builtin_ctzll(c.kings & c.white),
                      cbk = __builtin_ctzll(c.kings & c.black);
            const Solution* other = c.queens ? ext.queen : c.rooks ? ext.rook : nullptr;
            const bool same = (type == TB_PAWN && c.pawns) || (type == TB_QUEEN && c.queens) || (type == TB_ROOK && c.rooks);
            if (same) {
                children.push_back({Solution::index(cwk, cbk, cx, c.turn), 0, 0});
            } else if (other) {
                const int ci = Solution::index(cwk, cbk, cx, c.turn);
                children.push_back({-1, other->value[ci], other->plies[ci]});
            } else {
                children.push_back({-1, 0, 0});  // minor-piece promotion: a draw
            }
        }
        if (end == moves) {
            known[s] = 1;
            sol.value[s] = tb_in_check(p) ? -2 : 0;
        }
    }
    start[states] = static_cast<int>(children.size());
    int outside_plies = 0;
    for (const Child& c : children) outside_plies = std::max<int>(outside_plies, c.plies);
    std::vector<int> open;
    for (int s = 0; s < states; ++s)
        if (sol.valid[s] && !known[s]) open.push_back(s);
    for (int d = 1; d < 250; ++d) {
        bool changed = false;
        for (int s : open) {
            bool win = false, all_win = true;
            int longest = -1;
            for (int i = start[s]; i < start[s + 1]; ++i) {
                const Child& c = children[i];
                const bool child_known = c.index < 0 || known[c.index];
                const int cv = c.index < 0 ? c.value : sol.value[c.index];
                const int cp = c.index < 0 ? c.plies : sol.plies[c.index];
                if (child_known && cv == -2 && cp == d - 1) win = true;
                if (!child_known || cv != 2 || cp > d - 1) all_win = false;
                else longest = std::max(longest, cp);
            }
            if (win || (all_win && longest == d - 1)) {
                known[s] = 2;  // settled in this sweep; becomes visible after it
                sol.value[s] = win ? 2 : -2;
                sol.plies[s] = static_cast<std::uint8_t>(d);
                changed = true;
            }
        }
        std::vector<int> still_open;
        for (int s : open)
            if (known[s] == 2)
                known[s] = 1;
            else
                still_open.push_back(s);
        open.swap(still_open);
        if (!changed && d > outside_plies + 1) break;
    }
    return sol;
}

struct Mismatch {
    int count = 0;
    std::string first;
};

// Compares WDL (and, for pawnless endings, DTZ against the mate distance) of
// every position with white or black to move.
Mismatch compare(const Solution& sol, int type, bool check_dtz) {
    Mismatch out;
    for (int s = 0; s < static_cast<int>(sol.valid.size()); ++s) {
        if (!sol.valid[s]) continue;
        const int wtm = s & 1, x = (s >> 1) & 63, bk = (s >> 7) & 63, wk = s >> 13;
        TbPosition p;
        three_piece(wk, bk, x, type, wtm, p);
        int success;
        const int wdl = syzygy_probe_wdl(p, success);
        bool ok = success != 0 && wdl == sol.value[s];
        if (ok && check_dtz && (s >> 1) % 3 == 0) {  // a third of them keeps the test quick
            const int dtz = syzygy_probe_dtz(p, success);
            const int want = sol.plies[s];
            // Tables that store moves give the distance rounded up to even.
            if (sol.value[s] == 2) ok = dtz == want || dtz == want + 1;
            if (sol.value[s] == -2) ok = -dtz == want || -dtz == want + 1 || (want == 0 && dtz == -1);
            if (sol.value[s] == 0) ok = dtz == 0;
        }
        // The same position with colours swapped and the board turned over.
        TbPosition q;
        q.white = __builtin_bswap64(p.black);
        q.black = __builtin_bswap64(p.white);
        q.kings = __builtin_bswap64(p.kings);
        q.queens = __builtin_bswap64(p.queens);
        q.rooks = __builtin_bswap64(p.rooks);
        q.pawns = __builtin_bswap64(p.pawns);
        q.turn = !p.turn;
        ok = ok && syzygy_probe_wdl(q, success) == wdl && success;
        if (!ok && out.count++ == 0)
            out.first = "wk " + std::to_string(wk) + " bk " + std::to_string(bk) + " x " + std::to_string(x) +
                        (wtm ? " w" : " b") + " want " + std::to_string(sol.value[s]) + "/" +
                        std::to_string(sol.plies[s]) + " got " + std::to_string(wdl);
    }
    return out;
}

TEST_F(TablebaseDecode, ThreePieceTablesMatchRetrogradeSolutions) {
    const Solution queen = solve(TB_QUEEN, {});
    const Solution rook = solve(TB_ROOK, {});
    const Solution pawn = solve(TB_PAWN, {&queen, &rook});
    const Mismatch q = compare(queen, TB_QUEEN, true);
    EXPECT_EQ(q.count, 0) << "KQvK, first: " << q.first;
    const Mismatch r = compare(rook, TB_ROOK, true);
    EXPECT_EQ(r.count, 0) << "KRvK, first: " << r.first;
    const Mismatch p = compare(pawn, TB_PAWN, false);
    EXPECT_EQ(p.count, 0) << "KPvK, first: " << p.first;

    // Every file of the pawn, both results, so each sub-table was read.
    for (int file = 0; file < 8; ++file) {
        bool won = false, drawn = false;
        for (int s = 0; s < static_cast<int>(pawn.valid.size()); ++s)
            if (pawn.valid[s] && (((s >> 1) & 63) & 7) == file) {
                won |= pawn.value[s] == 2;
                drawn |= pawn.value[s] == 0;
            }
        EXPECT_TRUE(won && drawn) << "file " << file;
    }
}

std::vector<std::string> table_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string f = e.path().filename().string();
        if (f.size() > 5 && f.compare(f.size() - 5, 5, ".rtbw") == 0) names.push_back(f.substr(0, f.size() - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A random legal position of the table's material, colours as in the name
// or swapped, either side to move.
bool random_position(const std::string& name, std::mt19937_64& rng, TbPosition& p) {
    p = TbPosition{};
    const bool swap = rng() & 1;
    int side = 0;
    std::uint64_t occ = 0;
    for (char c : name) {
        if (c == 'v') {
            side = 1;
            continue;
        }
        int sq;
        const bool pawn = c == 'P';
        do sq = static_cast<int>(rng() % 64);
        while ((occ & bit(sq)) || (pawn && (sq < 8 || sq >= 56)));
        occ |= bit(sq);
        ((side == 0) != swap ? p.white : p.black) |= bit(sq);
        switch (c) {
            case 'K': p.kings |= bit(sq); break;
            case 'Q': p.queens |= bit(sq); break;
            case 'R': p.rooks |= bit(sq); break;
            case 'B': p.bishops |= bit(sq); break;
            case 'N': p.knights |= bit(sq); break;
            case 'P': p.pawns |= bit(sq); break;
        }
    }
    p.turn = rng() & 1;
    return tb_position_valid(p);
}

TEST_F(TablebaseDecode, EveryTableMapsAndDecodes) {
    const auto names = table_names(folder_);
    ASSERT_EQ(names.size(), 35u);
    for (const std::string& name : names) {
        int counts[16];
        tb_count_pieces(name, counts);
        TbPosition probe;
        std::mt19937_64 rng(7);
        while (!random_position(name, rng, probe)) {}
        TbHashSlot& slot = tb_find_slot(tb_material_key(probe, false));
        ASSERT_NE(slot.table, nullptr) << name;
        TbTable& table = *slot.table;
        for (int kind : {TB_WDL, TB_DTZ}) {
            if (!table.ready[kind]) {
                ASSERT_TRUE(tb_map_table(table, name, kind)) << name << " kind " << kind;
                table.ready[kind] = 1;
            }
            const int subtables = table.has_pawns ? 4 : 1;
            const int encodings = kind == TB_DTZ ? subtables : 2 * (table.has_pawns ? 4 : 1);
            for (int e = 0; e < encodings; ++e) {
                const TbEncoding& enc = kind == TB_DTZ ? table.dtz[e] : table.wdl[e];
                if (!enc.pairs) continue;
                // Decode a spread of indices from first to last of every sub-table.
                const std::uint64_t step = std::max<std::uint64_t>(1, enc.size / 4000);
                for (std::uint64_t x = 0; x < enc.size; x += step) {
                    const std::uint8_t* v = tb_decompress(*enc.pairs, x);
                    ASSERT_NE(v, nullptr) << name << " kind " << kind << " index " << x;
                    if (kind == TB_WDL) {
                        ASSERT_LE(v[0], 4) << name << " index " << x;
                    }
                }
                ASSERT_NE(tb_decompress(*enc.pairs, enc.size - 1), nullptr) << name;
            }
        }
    }
}

// The best child decides: value = max over legal moves of -value(child);
// checkmate loses, stalemate draws.
TEST_F(TablebaseDecode, FourPieceTablesAreConsistentOnePlyDeep) {
    for (const std::string& name : table_names(folder_)) {
        if (name.size() != 5) continue;  // four pieces: "KXvKY" or "KXYvK"
        std::mt19937_64 rng(std::hash<std::string>{}(name));
        int checked = 0, mismatches = 0;
        std::string first;
        while (checked < 300) {
            TbPosition p;
            if (!random_position(name, rng, p)) continue;
            ++checked;
            int success;
            const int wdl = syzygy_probe_wdl(p, success);
            ASSERT_NE(success, 0) << name;
            TbMove moves[TB_MOVE_LIST];
            TbMove* end = tb_list_legal(p, moves);
            int best = end == moves ? (tb_in_check(p) ? -2 : 0) : -3;
            for (TbMove* m = moves; m < end; ++m) {
                TbPosition c;
                tb_play_move(c, p, *m);
                const int v = -syzygy_probe_wdl(c, success);
                ASSERT_NE(success, 0) << name << " child " << tb_move_text(*m);
                best = std::max(best, v);
            }
            if (best != wdl && mismatches++ == 0)
                first = "white " + std::to_string(p.white) + " black " + std::to_string(p.black) + " turn " +
                        std::to_string(p.turn) + " wdl " + std::to_string(wdl) + " best child " + std::to_string(best);
        }
        EXPECT_EQ(mismatches, 0) << name << ": " << first;
    }
}

// Mirroring a pawnless position in either axis, or a pawn position left to
// right, keeps its index.
TEST_F(TablebaseDecode, MirroredPlacementsShareTheirIndex) {
    std::mt19937_64 rng(11);
    for (const std::string& name : {std::string("KQvKR"), std::string("KRvKP"), std::string("KQQvK")}) {
        for (int n = 0; n < 200; ++n) {
            TbPosition p;
            if (!random_position(name, rng, p)) continue;
            auto map = [](std::uint64_t b, int xor_mask) {
                std::uint64_t r = 0;
                for (; b; b &= b - 1) r |= bit(__builtin_ctzll(b) ^ xor_mask);
                return r;
            };
            const bool pawns = p.pawns != 0;
            for (int mask : {7, 56, 63}) {
                if (pawns && mask != 7) continue;
                TbPosition q = p;
                for (std::uint64_t* b : {&q.white, &q.black, &q.kings, &q.queens, &q.rooks, &q.bishops, &q.knights, &q.pawns})
                    *b = map(*b, mask);
                int s1, s2;
                EXPECT_EQ(tb_lookup(p, 0, s1, TB_WDL), tb_lookup(q, 0, s2, TB_WDL)) << name << " mask " << mask;
            }
        }
    }
}

// Indexes random placements of `name` under the encoding in `header`: each
// index lies below its sub-table's size and belongs to one placement only.
void check_placements(const std::string& name, const TbTable& table, const std::vector<std::uint8_t>& header,
                      const std::vector<std::uint8_t>& codes, const int counts[16]) {
    const bool pawns = table.has_pawns;
    const int subtables = pawns ? 4 : 1;
    TbEncoding enc[4];
    for (int t = 0; t < subtables; ++t)
        ASSERT_TRUE(tb_read_encoding(enc[t], table, header.data(), 0, t, pawns, counts)) << name;

    std::mt19937_64 rng(std::hash<std::string>{}(name));
    std::map<std::uint64_t, std::vector<int>> seen[4];
    for (int n = 0; n < 20000; ++n) {
        TbPosition p;
        if (!random_position(name, rng, p) || tb_table_name(p, false) != name) continue;  // as named, white first
        int sq[TB_MAX_PIECES];
        int i = 0;
        auto append = [&](int code) {
            for (std::uint64_t b = tb_pieces_of(p, code < 8, code & 7); b; b &= b - 1) sq[i++] = __builtin_ctzll(b);
        };
        int t = 0;
        if (pawns) {
            append(codes[0]);
            for (int j = 1; j < table.lead[0]; ++j)
                if (tb_flap[sq[j]] < tb_flap[sq[0]]) std::swap(sq[0], sq[j]);
            t = tb_file_to_subtable[sq[0] & 7];
        }
        for (std::size_t j = pawns ? table.lead[0] : 0; j < codes.size(); j += counts[codes[j]]) append(codes[j]);
        ASSERT_EQ(i, table.piece_count);
        const std::uint64_t index = tb_position_index(sq, enc[t], table, pawns);
        if (index == TB_NO_INDEX) continue;  // kings side by side
        ASSERT_LT(index, enc[t].size) << name;
        const std::vector<int> placement(sq, sq + i);
        auto [at, fresh] = seen[t].emplace(index, placement);
        ASSERT_TRUE(fresh || at->second == placement) << name << " index " << index;
    }
}

// Materials beyond the 4-piece files: the index of every placement stays
// below its sub-table's size and no two different placements share one.
TEST(TablebaseIndex, LargerEncodingsStayInRangeAndApart) {
    tb_build_index_tables();
    for (const std::string name : {"KPPvKP", "KRPPvKP", "KPPPvKPP", "KQQvKRR", "KQRvKRB", "KRBNvKQ", "KPvKPPP"}) {
        int counts[16];
        tb_count_pieces(name, counts);
        TbTable table;
        tb_set_shape(table, counts);
        const bool pawns = table.has_pawns;
        // Header bytes: the leading group's order first, then the piece codes,
        // the leading pieces in front and equal codes side by side.
        std::vector<std::uint8_t> codes;
        if (pawns) {
            const int lead_code = counts[TB_PAWN] == table.lead[0] ? TB_PAWN : TB_PAWN + 8;
            codes.insert(codes.end(), table.lead[0], static_cast<std::uint8_t>(lead_code));
            codes.insert(codes.end(), table.lead[1], static_cast<std::uint8_t>(lead_code ^ 8));
        } else {
            codes = {TB_KING, TB_KING + 8};
        }
        for (int c = 1; c < 16; ++c)
            if ((c & 7) != (pawns ? TB_PAWN : TB_KING)) codes.insert(codes.end(), counts[c], static_cast<std::uint8_t>(c));
        // Leading groups first, then last: each end of the index gets its turn
        // at the most significant place, where a term out of range shows.
        std::vector<std::uint8_t> first = {0, 1};
        first.resize(pawns && table.lead[1] ? 2 : 1);
        first.insert(first.end(), codes.begin(), codes.end());
        TbEncoding probe;
        ASSERT_TRUE(tb_read_encoding(probe, table, first.data(), 0, 0, pawns, counts)) << name;
        int groups = 0;
        for (int j = 0; j < table.piece_count; ++j) groups += probe.group_size[j] > 0;
        for (const bool leaders_last : {false, true}) {
            std::vector<std::uint8_t> header;
            header.push_back(static_cast<std::uint8_t>(leaders_last ? groups - 1 : 0));
            if (pawns && table.lead[1]) header.push_back(static_cast<std::uint8_t>(leaders_last ? groups - 2 : 1));
            header.insert(header.end(), codes.begin(), codes.end());
            check_placements(name, table, header, codes, counts);
        }
    }
}

}  // namespace
