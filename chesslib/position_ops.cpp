/*
 * Move generation and board updates on the bitboard State. Attack tables for knights, kings,
 * pawns, rays and the squares between two squares are built once on first use; sliders take a ray
 * and cut it at the nearest blocker. for_each_legal generates pseudo-legal moves limited by origin
 * and target masks, filters them through leaves_kings_safe, and feeds a callback that may stop it;
 * generate_legal, has_legal_move and is_legal_move are callbacks on it. apply_move updates the
 * State for castling, en passant, promotion, clocks and castling rights.
 */
#include "chesslib/position_ops.h"

#include <array>
#include <cstdlib>

namespace chess::detail {
namespace {

// Ray directions: the first four step to higher squares, the last four to lower ones, so the
// nearest blocker is the lowest set bit for the first group and the highest for the second.
constexpr int DIR_FILE[8] = {0, 1, 1, -1, 0, -1, -1, 1};
constexpr int DIR_RANK[8] = {1, 0, 1, 1, -1, 0, -1, -1};
// Squares are file + 8 * rank, so N steps +8, E +1, NE +9 and NW +7; the other four step the same
// amounts downward.
enum Dir { N, E, NE, NW, S, W, SW, SE };

struct Tables {
    Bitboard knight[64];
    Bitboard king[64];
    Bitboard pawn[2][64];
    Bitboard ray[8][64];
    Bitboard between[64][64];

    Tables() {
        for (int sq = 0; sq < 64; ++sq) {
            int f = square_file(sq), r = square_rank(sq);
            auto add = [&](Bitboard& b, int df, int dr) {
                int nf = f + df, nr = r + dr;
                if (nf >= 0 && nf < 8 && nr >= 0 && nr < 8) b |= bit(make_square(nf, nr));
            };
            knight[sq] = king[sq] = pawn[0][sq] = pawn[1][sq] = 0;
            for (auto [df, dr] : {std::pair{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}})
                add(knight[sq], df, dr);
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if (df || dr) add(king[sq], df, dr);
            // pawn[0] holds the captures one rank up and pawn[1] those one rank down; a pawn on an
            // edge file gets only one.
            add(pawn[0][sq], -1, 1);
            add(pawn[0][sq], 1, 1);
            add(pawn[1][sq], -1, -1);
            add(pawn[1][sq], 1, -1);
            for (int d = 0; d < 8; ++d) {
                ray[d][sq] = 0;
                for (int nf = f + DIR_FILE[d], nr = r + DIR_RANK[d]; nf >= 0 && nf < 8 && nr >= 0 && nr < 8;
                     nf += DIR_FILE[d], nr += DIR_RANK[d])
                    ray[d][sq] |= bit(make_square(nf, nr));
            }
        }
        // between[a][b] holds the squares strictly between two squares on a common line, and is 0
        // otherwise or when they are adjacent. For a = 0 and b = 3 along E: the ray {1..7} minus
        // the ray from 3, {4..7}, minus square 3 leaves {1, 2}.
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b) {
                between[a][b] = 0;
                for (int d = 0; d < 8; ++d)
                    if (ray[d][a] & bit(b)) between[a][b] = ray[d][a] & ~ray[d][b] & ~bit(b);
            }
    }
};

const Tables& tables() {
    // A function-local static: built once, on the first call, and its initialisation is
    // thread-safe under the language's rules.
    static const Tables t;
    return t;
}

Bitboard slide(const Tables& t, Square sq, Bitboard occ, int d) {
    Bitboard a = t.ray[d][sq];
    Bitboard blockers = a & occ;
    // The blocker stays in the result as an attacked square. For a rook on 0 going N with a
    // blocker on 24: {8, 16, ..., 56} XOR {32, ..., 56} gives {8, 16, 24}.
    if (blockers) a ^= t.ray[d][d < 4 ? lsb(blockers) : msb(blockers)];
    return a;
}

Color them(const State& s) { return opposite(s.turn); }

// Would the side to move's kings be safe after moving from -> to (capturing on `captured`)?
bool leaves_kings_safe(const State& s, Square from, Square to, Square captured, bool king_moves) {
    Color us = s.turn;
    Bitboard occ = occupied(s);
    // Occupancy after the move: origin and captured square empty, target filled; en passant
    // captures on a square other than the target.
    occ = (occ & ~bit(from) & ~bit(captured)) | bit(to);
    Bitboard kings = pieces_of(s, PieceType::King, us);
    if (king_moves) kings = (kings & ~bit(from)) | bit(to);
    // The taken piece cannot attack, whether it stood on the target or, en passant, beside it.
    Bitboard enemy = s.by_color[idx(them(s))] & ~bit(captured) & ~bit(to);
    // Every king of the side to move is tested, so a set-up with several kings is handled.
    while (kings) {
        int k = pop_lsb(kings);
        if (attackers(s, them(s), k, occ, enemy)) return false;
    }
    return true;
}

// Pawn of the side to move that could take en passant, and the pawn it would take.
Square ep_victim(const State& s) { return s.turn == Color::White ? s.ep - 8 : s.ep + 8; }

// Generates the pseudo-legal moves from a square of `from_mask` to a square of `to_mask`, tests
// those for legality and calls `keep` for each legal one, stopping early when it returns false.
// The masks keep single-move look-ups (SAN, is_legal) cheap: other pieces are never looked at.
template <class Keep>
void for_each_legal(const State& s, Bitboard from_mask, Bitboard to_mask, Keep&& keep) {
    const Tables& t = tables();
    Color us = s.turn;
    Bitboard own = s.by_color[idx(us)];
    Bitboard enemy = s.by_color[idx(them(s))];
    Bitboard occ = own | enemy;
    // Returns true to keep generating; a move outside to_mask or one leaving a king attacked is
    // skipped without calling keep.
    auto emit = [&](Square from, Square to, std::optional<PieceType> promo, Square captured, bool king) {
        if (!(to_mask & bit(to)) || !leaves_kings_safe(s, from, to, captured, king)) return true;
        return keep(Move(from, to, promo));
    };

    // Pawns.
    int fwd = us == Color::White ? 8 : -8;
    int start_rank = us == Color::White ? 1 : 6;
    Bitboard pawns = pieces_of(s, PieceType::Pawn, us) & from_mask;
    while (pawns) {
        Square from = pop_lsb(pawns);
        int r = square_rank(from);
        if (r == 0 || r == 7) continue; // a pawn on a back rank (invalid set-up) cannot move
        Square one = from + fwd;
        auto pawn_to = [&](Square to, Square captured) {
            int tr = square_rank(to);
            // Each promotion is offered as four moves, the queen first.
            if (tr == 0 || tr == 7) {
                for (PieceType p : {PieceType::Queen, PieceType::Rook, PieceType::Bishop, PieceType::Knight})
                    if (!emit(from, to, p, captured, false)) return false;
                return true;
            }
            return emit(from, to, std::nullopt, captured, false);
        };
        // A double push needs both squares empty and the pawn on its start rank.
        if (!(occ & bit(one))) {
            if (!pawn_to(one, one)) return;
            if (r == start_rank && !(occ & bit(one + fwd)))
                if (!pawn_to(one + fwd, one + fwd)) return;
        }
        Bitboard caps = t.pawn[idx(us)][from] & enemy;
        while (caps) {
            Square to = pop_lsb(caps);
            if (!pawn_to(to, to)) return;
        }
        // This capture removes the pawn behind the en-passant square, not a piece on it, and the
        // king-safety test is told so.
        if (s.ep >= 0 && (t.pawn[idx(us)][from] & bit(s.ep)) && ep_square_plausible(s))
            if (!emit(from, s.ep, std::nullopt, ep_victim(s), false)) return;
    }

    // Pieces.
    for (PieceType type : {PieceType::Knight, PieceType::Bishop, PieceType::Rook, PieceType::Queen, PieceType::King}) {
        Bitboard bb = pieces_of(s, type, us) & from_mask;
        while (bb) {
            Square from = pop_lsb(bb);
            Bitboard targets;
            switch (type) {
            case PieceType::Knight: targets = t.knight[from]; break;
            case PieceType::Bishop: targets = bishop_attacks(from, occ); break;
            case PieceType::Rook: targets = rook_attacks(from, occ); break;
            case PieceType::Queen: targets = bishop_attacks(from, occ) | rook_attacks(from, occ); break;
            default: targets = t.king[from]; break;
            }
            // Own pieces are never targets; an enemy piece on a target is captured there.
            targets &= ~own & to_mask;
            while (targets) {
                Square to = pop_lsb(targets);
                if (!emit(from, to, std::nullopt, to, type == PieceType::King)) return;
            }
        }
    }

    // Castling: rights are only kept when king and rook stand at home (see backed_castling),
    // but check the squares again so that a hand-made state cannot produce a bad move.
    Square home = us == Color::White ? 4 : 60;
    // A right counts only when it is set, its king and rook stand at home, and it belongs to the
    // side to move.
    std::uint8_t rights = s.castling & backed_castling(s) &
                          (us == Color::White ? (WhiteKingside | WhiteQueenside) : (BlackKingside | BlackQueenside));
    if (!(from_mask & bit(home))) rights = 0;
    // No castling out of check. Castling calls keep directly, so to_mask is tested here, and the
    // square checks stand in for leaves_kings_safe.
    if (rights && !attackers(s, them(s), home, occ, enemy)) {
        auto safe = [&](Square sq) { return !attackers(s, them(s), sq, occ, enemy); };
        if ((rights & (WhiteKingside | BlackKingside)) && !(occ & (bit(home + 1) | bit(home + 2))) && safe(home + 1) &&
            safe(home + 2))
            if ((to_mask & bit(home + 2)) && !keep(Move(home, home + 2))) return;
        // Queenside needs three empty squares, but only the two the king crosses are tested for
        // attack.
        if ((rights & (WhiteQueenside | BlackQueenside)) &&
            !(occ & (bit(home - 1) | bit(home - 2) | bit(home - 3))) && safe(home - 1) && safe(home - 2))
            if ((to_mask & bit(home - 2)) && !keep(Move(home, home - 2))) return;
    }
}

constexpr Bitboard ALL = ~Bitboard{0};

} // namespace

Bitboard knight_attacks(Square sq) { return tables().knight[sq]; }
Bitboard king_attacks(Square sq) { return tables().king[sq]; }
Bitboard pawn_attacks(Color color, Square sq) { return tables().pawn[idx(color)][sq]; }
Bitboard between(Square a, Square b) { return tables().between[a][b]; }

Bitboard bishop_attacks(Square sq, Bitboard occ) {
    const Tables& t = tables();
    return slide(t, sq, occ, NE) | slide(t, sq, occ, NW) | slide(t, sq, occ, SE) | slide(t, sq, occ, SW);
}

Bitboard rook_attacks(Square sq, Bitboard occ) {
    const Tables& t = tables();
    return slide(t, sq, occ, N) | slide(t, sq, occ, E) | slide(t, sq, occ, S) | slide(t, sq, occ, W);
}

// An occupied square with no type bit set also gives nullopt.
std::optional<PieceType> type_at(const State& s, Square sq) {
    Bitboard b = bit(sq);
    if (!((s.by_color[0] | s.by_color[1]) & b)) return std::nullopt;
    for (int t = 0; t < 6; ++t)
        if (s.by_type[t] & b) return static_cast<PieceType>(t);
    return std::nullopt;
}

void clear_square(State& s, Square sq) {
    Bitboard m = ~bit(sq);
    for (auto& b : s.by_type) b &= m;
    for (auto& b : s.by_color) b &= m;
}

// Clearing first lets a piece of either colour on the square be replaced.
void put_piece(State& s, Square sq, PieceType t, Color c) {
    clear_square(s, sq);
    s.by_type[idx(t)] |= bit(sq);
    s.by_color[idx(c)] |= bit(sq);
}

Bitboard attackers(const State& s, Color by, Square sq, Bitboard occ, Bitboard mask) {
    const Tables& t = tables();
    Bitboard men = s.by_color[idx(by)] & mask;
    Bitboard diag = (s.by_type[idx(PieceType::Bishop)] | s.by_type[idx(PieceType::Queen)]) & men;
    Bitboard orth = (s.by_type[idx(PieceType::Rook)] | s.by_type[idx(PieceType::Queen)]) & men;
    // Pawns attacking sq are found from sq with the opposite colour's pawn table; slider look-ups
    // are skipped when the side has no slider.
    return (t.pawn[idx(opposite(by))][sq] & s.by_type[idx(PieceType::Pawn)] & men) |
           (t.knight[sq] & s.by_type[idx(PieceType::Knight)] & men) |
           (t.king[sq] & s.by_type[idx(PieceType::King)] & men) | (diag ? bishop_attacks(sq, occ) & diag : 0) |
           (orth ? rook_attacks(sq, occ) & orth : 0);
}

// Rights the placement can still back: each needs the king and that rook on their home squares.
std::uint8_t backed_castling(const State& s) {
    std::uint8_t r = 0;
    auto has = [&](PieceType t, Color c, Square sq) { return (pieces_of(s, t, c) & bit(sq)) != 0; };
    if (has(PieceType::King, Color::White, 4)) {
        if (has(PieceType::Rook, Color::White, 7)) r |= WhiteKingside;
        if (has(PieceType::Rook, Color::White, 0)) r |= WhiteQueenside;
    }
    if (has(PieceType::King, Color::Black, 60)) {
        if (has(PieceType::Rook, Color::Black, 63)) r |= BlackKingside;
        if (has(PieceType::Rook, Color::Black, 56)) r |= BlackQueenside;
    }
    return r;
}

bool ep_square_plausible(const State& s) {
    if (s.ep < 0 || s.ep > 63) return false;
    int rank = square_rank(s.ep);
    // With White to move, the square must be on rank index 5, with the pushed black pawn below it.
    // For ep = 44: a black pawn on 36, and squares 44 and 52 empty.
    if (s.turn == Color::White ? rank != 5 : rank != 2) return false;
    Square pushed = ep_victim(s);
    Square origin = s.turn == Color::White ? s.ep + 8 : s.ep - 8;
    Bitboard occ = occupied(s);
    return (pieces_of(s, PieceType::Pawn, them(s)) & bit(pushed)) && !(occ & bit(s.ep)) && !(occ & bit(origin));
}

bool ep_capture_adjacent(const State& s) {
    if (!ep_square_plausible(s)) return false;
    // Our pawns that attack ep stand where an enemy pawn on ep would attack: for ep = 44 with
    // White to move, squares 35 and 37.
    return (pawn_attacks(them(s), s.ep) & pieces_of(s, PieceType::Pawn, s.turn)) != 0;
}

// Also needs some taking pawn to leave its king safe once both pawns have left their squares, as
// with a pinned pawn.
bool ep_capture_legal(const State& s) {
    if (!ep_capture_adjacent(s)) return false;
    Bitboard takers = pawn_attacks(them(s), s.ep) & pieces_of(s, PieceType::Pawn, s.turn);
    while (takers) {
        Square from = pop_lsb(takers);
        if (leaves_kings_safe(s, from, s.ep, ep_victim(s), false)) return true;
    }
    return false;
}

void generate_legal(const State& s, MoveList& out) {
    generate_legal(s, ALL, ALL, out);
}

void generate_legal(const State& s, Bitboard from_mask, Bitboard to_mask, MoveList& out) {
    for_each_legal(s, from_mask, to_mask, [&](const Move& m) {
        out.add(m.from, m.to, m.promotion);
        return true;
    });
}

bool has_legal_move(const State& s) {
    bool found = false;
    for_each_legal(s, ALL, ALL, [&](const Move&) {
        found = true;
        // Returning false stops generation at the first legal move.
        return false;
    });
    return found;
}

bool is_legal_move(const State& s, const Move& m) {
    if (!is_valid_square(m.from) || !is_valid_square(m.to)) return false;
    // The masks narrow generation to one origin and one target; the comparison includes the
    // promotion piece, so a pawn reaching the last rank needs one.
    if (!(s.by_color[idx(s.turn)] & bit(m.from))) return false;
    bool found = false;
    for_each_legal(s, bit(m.from), bit(m.to), [&](const Move& g) {
        found = g == m;
        return !found;
    });
    return found;
}

bool in_check(const State& s) {
    Bitboard kings = pieces_of(s, PieceType::King, s.turn);
    Bitboard occ = occupied(s);
    while (kings)
        if (attackers(s, them(s), pop_lsb(kings), occ)) return true;
    return false;
}

void apply_move(State& s, const Move& m) {
    Color us = s.turn;
    bool on_board = is_valid_square(m.from) && is_valid_square(m.to);
    std::optional<PieceType> moving = m.is_null() || !on_board ? std::nullopt : type_at(s, m.from);
    int old_ep = s.ep;
    s.ep = -1;
    // Fullmove rises after Black's move, and the turn flips even for a null move.
    if (s.turn == Color::Black) ++s.fullmove;
    s.turn = opposite(us);
    // A null move, or one from a square without a piece of the mover, only flips the turn, clears
    // en passant and counts a halfmove.
    if (!moving || !(s.by_color[idx(us)] & bit(m.from))) { // null move (or nothing to move)
        ++s.halfmove;
        return;
    }
    bool capture = (s.by_color[idx(opposite(us))] & bit(m.to)) != 0;
    // A pawn moving diagonally onto the old en-passant square with nothing there takes the pawn
    // behind it: White moving to 44 clears 36.
    if (*moving == PieceType::Pawn && m.to == old_ep && !capture && square_file(m.from) != square_file(m.to)) {
        clear_square(s, us == Color::White ? m.to - 8 : m.to + 8);
        capture = true;
    }
    clear_square(s, m.from);
    // Promotion applies only to a moving pawn; any other piece keeps its type.
    put_piece(s, m.to, m.promotion && *moving == PieceType::Pawn ? *m.promotion : *moving, us);
    // A king moving two files from home castles: 4 to 6 brings the rook from 7 to 5, and 4 to 2
    // brings it from 0 to 3.
    if (*moving == PieceType::King && std::abs(m.to - m.from) == 2 && (m.from == 4 || m.from == 60)) {
        bool kingside = m.to > m.from;
        Square rook_from = kingside ? m.from + 3 : m.from - 4;
        Square rook_to = kingside ? m.from + 1 : m.from - 1;
        clear_square(s, rook_from);
        put_piece(s, rook_to, PieceType::Rook, us);
    }
    // A double push sets ep to the square passed: 12 to 28 gives 20.
    if (*moving == PieceType::Pawn && std::abs(m.to - m.from) == 16) s.ep = (m.from + m.to) / 2;
    s.halfmove = (*moving == PieceType::Pawn || capture) ? 0 : s.halfmove + 1;
    // A right goes when the king or that rook leaves home, or the rook is taken there.
    auto lose = [&](Square sq) {
        switch (sq) {
        case 4: s.castling &= ~(WhiteKingside | WhiteQueenside); break;
        case 60: s.castling &= ~(BlackKingside | BlackQueenside); break;
        case 7: s.castling &= ~WhiteKingside; break;
        case 0: s.castling &= ~WhiteQueenside; break;
        case 63: s.castling &= ~BlackKingside; break;
        case 56: s.castling &= ~BlackQueenside; break;
        default: break;
        }
    };
    // Both squares can cost rights: a king or rook leaving home, or a rook taken on its home
    // square.
    lose(m.from);
    lose(m.to);
}

} // namespace chess::detail
