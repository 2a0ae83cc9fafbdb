/*
 * Computes the evaluation terms as packed middlegame/endgame scores from one side's view. Pawn
 * structure and the pawn-derived masks (passed pawns, outpost squares, blocked-pawn counts) are
 * stored per pawn key in a fixed cache, which pawn_info fills on a miss. find_attacks makes one
 * pass over each side's knights, bishops, rooks and queens. It records mobility, king-ring attack
 * units, minor-piece threats and attack sets, which the mobility, threat and king-danger terms
 * then read instead of generating attacks again. The short overloads at the end recompute
 * find_attacks or pawn_info on every call.
 */
#include "eval_terms.h"

#include "attacks.h"
#include "eval_common.h"

using namespace evalc;

namespace {
constexpr PackedScore S(int mg, int eg) { return make_score(mg, eg); }

const PackedScore DOUBLED = S(-5, -12);
const PackedScore ISOLATED = S(-11, -15);
const PackedScore SUPPORTED = S(5, 8);
const PackedScore BACKWARD = S(-10, -12);
// Indexed by the pawn's relative rank; the first and last ranks never hold a pawn and score
// nothing.
const PackedScore PASSED[8] = {S(0, 0), S(5, 18), S(12, 23), S(24, 31), S(46, 54), S(97, 111), S(173, 182), S(0, 0)};
const PackedScore CANDIDATE[8] = {S(0, 0), S(3, 8), S(5, 10), S(10, 15), S(20, 28), S(40, 55), S(0, 0), S(0, 0)};

// Outposts by piece: [centre files b-g / edge files a, h][unsupported / supported].
const PackedScore KNIGHT_OUTPOST[2][2] = {{S(15, 8), S(30, 18)}, {S(10, 5), S(20, 12)}};
const PackedScore BISHOP_OUTPOST[2][2] = {{S(10, 5), S(20, 12)}, {S(6, 3), S(14, 8)}};
const PackedScore BLOCKED_PAWN_BISHOP = S(-4, -6);

const PackedScore ROOK_OPEN = S(47, 26);
const PackedScore ROOK_HALF_OPEN = S(20, 13);
const PackedScore ROOK_SEVENTH = S(27, 33);

const PackedScore MINOR_ON_ROOK = S(45, 20);
const PackedScore MINOR_ON_QUEEN = S(50, 25);
const PackedScore PAWN_ON_MINOR = S(55, 30);
const PackedScore PAWN_ON_ROOK = S(60, 15);
const PackedScore BISHOP_PAIR = S(22, 30);

const PackedScore KNIGHT_MOBILITY[9] = {S(-62, -79), S(-53, -57), S(-12, -31), S(-3, -17), S(3, 7),
                                        S(12, 13),   S(21, 16),   S(28, 21),   S(37, 25)};
const PackedScore BISHOP_MOBILITY[14] = {S(-47, -59), S(-20, -25), S(14, -8), S(29, 12), S(39, 21),
                                         S(53, 40),   S(53, 56),   S(60, 58), S(62, 65), S(69, 72),
                                         S(78, 78),   S(83, 87),   S(91, 88), S(96, 98)};
const PackedScore ROOK_MOBILITY[15] = {S(-60, -82), S(-24, -15), S(0, 17),   S(3, 43),   S(4, 72),
                                       S(14, 100),  S(20, 102),  S(30, 122), S(41, 133), S(41, 139),
                                       S(41, 153),  S(45, 160),  S(57, 165), S(58, 170), S(67, 175)};
const PackedScore QUEEN_MOBILITY[28] = {S(-29, -18), S(-16, -5), S(-8, 8), S(-8, 13), S(-7, 16), S(-7, 23), S(-4, 20),
                                        S(0, 21),    S(2, 21),   S(4, 28), S(6, 25),  S(6, 28),  S(7, 25),  S(7, 28),
                                        S(7, 28),    S(7, 28),   S(7, 28), S(7, 28),  S(7, 28),  S(7, 28),  S(7, 28),
                                        S(7, 28),    S(7, 28),   S(7, 28), S(7, 28),  S(7, 28),  S(7, 28),  S(7, 28)};

// Counts past the end of the table score the same as its last entry.
template <int N>
PackedScore by_count(const PackedScore (&table)[N], int n) { return table[n < N ? n : N - 1]; }

// Danger by attack units; from 24 units on it grows by 10 a unit.
struct KingDangerTable {
    int v[100];
    // Example: 23 units give 100, 24 give 110, and 99 give 110 + 750 = 860.
    KingDangerTable() {
        const int first[24] = {0, 0, 1, 2, 3, 5, 7, 10, 13, 16, 20, 24, 28, 33, 38, 44, 50, 56, 62, 68, 75, 83, 91, 100};
        for (int u = 0; u < 100; ++u) v[u] = u < 24 ? first[u] : 110 + 10 * (u - 24);
    }
};
const KingDangerTable KING_DANGER;

constexpr int PAWN_CACHE_SIZE = 8192;

PackedScore pawns_of(const Position& pos, int us) {
    const int them = us ^ 1;
    const Bitboard own = pieces(pos, us, PAWN), enemy = pieces(pos, them, PAWN);
    const Bitboard enemy_attacks = pawn_attack_set(them, enemy);
    PackedScore score = 0;
    for (Bitboard b = own; b;) {
        const int sq = pop_lsb(b);
        const int file = file_of(sq), rank = rank_of(sq), rr = relative_rank(us, sq);
        const Bitboard beside = adjacent_files(file);
        const Bitboard behind = ranks_behind(us, rank), ahead = ranks_ahead(us, rank);
        // Every pawn on a file with two or more own pawns is penalised, so a doubled pair takes
        // the penalty twice.
        if (popcount(own & file_mask(file)) > 1) score += DOUBLED;
        if (!(own & beside)) score += ISOLATED;
        const int back = us == WHITE ? rank - 1 : rank + 1;
        const Bitboard rank_behind = back >= 0 && back <= 7 ? rank_mask(back) : 0;
        // Supported means an own pawn on an adjacent file, on the same rank or on the rank just
        // behind.
        if (own & beside & (rank_mask(rank) | rank_behind)) score += SUPPORTED;
        // Passed means no enemy pawn ahead on this file or an adjacent one. Otherwise, a pawn
        // whose own file is clear ahead is a candidate when the enemy pawns ahead on the adjacent
        // files number no more than the own pawns behind on them.
        if (!(enemy & (file_mask(file) | beside) & ahead)) {
            score += PASSED[rr];
        } else if (!(enemy & file_mask(file) & ahead)) {
            if (popcount(enemy & beside & ahead) <= popcount(own & beside & behind)) score += CANDIDATE[rr];
        }
        const Bitboard stop = us == WHITE ? square_bb(sq) << 8 : square_bb(sq) >> 8;
        // Backward means no own pawn behind it on an adjacent file, while an enemy pawn attacks
        // the square just in front of it.
        if (!(own & beside & behind) && (stop & enemy_attacks)) score += BACKWARD;
    }
    return score;
}

// Squares an enemy pawn attacks now or could attack after advancing.
Bitboard enemy_pawn_reach(int them, Bitboard pawns) {
    const Bitboard attacks = pawn_attack_set(them, pawns);
    // The attacked squares are filled in the direction the enemy pawns advance: upward for White,
    // downward for Black.
    return them == WHITE ? fill_up(attacks) : fill_down(attacks);
}

constexpr Bitboard EDGE_FILES = file_mask(0) | file_mask(7);

PawnInfo compute_pawn_info(const Position& pos) {
    PawnInfo info;
    info.key = pos.pawn_key;
    info.score = compute_pawns(pos);
    for (int side = WHITE; side <= BLACK; ++side) {
        const int them = side ^ 1;
        const Bitboard own = pieces(pos, side, PAWN), enemy = pieces(pos, them, PAWN);
        info.passed[side] = passed_pawns(pos, side);
        // Outpost squares lie on the fourth to sixth ranks as the side sees the board.
        const Bitboard home = side == WHITE ? rank_mask(3) | rank_mask(4) | rank_mask(5)
                                            : rank_mask(2) | rank_mask(3) | rank_mask(4);
        info.outposts[side] = home & ~enemy_pawn_reach(them, enemy);
        // Own pawns with an enemy pawn directly in front of them, counted separately for each
        // square colour.
        const Bitboard blocked = own & (side == WHITE ? enemy >> 8 : enemy << 8);
        info.blocked[side][0] = static_cast<std::uint8_t>(popcount(blocked & COLOR0_SQUARES));
        info.blocked[side][1] = static_cast<std::uint8_t>(popcount(blocked & ~COLOR0_SQUARES));
    }
    return info;
}

// Every slot starts as the entry of a board without pawns (pawn key 0), so
// that an unused slot can never pass for another structure.
struct PawnCache {
    PawnInfo entries[PAWN_CACHE_SIZE];
    PawnCache() {
        Position empty{};
        const PawnInfo none = compute_pawn_info(empty);
        for (PawnInfo& e : entries) e = none;
    }
};
PawnCache pawn_cache;

// The lowest square of b as `color` counts squares, from its own back rank, so
// a position and its colour mirror pick the same piece.
int first_square_for(int color, Bitboard b) {
    // For Black the byte swap reverses the ranks, so lsb finds the lowest square counted from rank
    // 8, and ^ 56 restores the real square. With queens on a8 and a1, Black picks a8 and White
    // picks a1.
    return color == WHITE ? lsb(b) : lsb(__builtin_bswap64(b)) ^ 56;
}
}  // namespace

PackedScore compute_pawns(const Position& pos) { return pawns_of(pos, WHITE) - pawns_of(pos, BLACK); }

const PawnInfo& pawn_info(const Position& pos) {
    // The slot comes from the key's low 13 bits. An entry is rebuilt whenever its stored key
    // differs, so two structures that share a slot evict each other.
    PawnInfo& entry = pawn_cache.entries[pos.pawn_key & (PAWN_CACHE_SIZE - 1)];
    if (entry.key != pos.pawn_key) entry = compute_pawn_info(pos);
    return entry;
}

PackedScore eval_pawns(const Position& pos) { return pawn_info(pos).score; }

namespace {

// Weights of the attacks on the enemy king's ring, by piece type.
constexpr int RING_WEIGHT[6] = {0, 2, 2, 3, 5, 0};

// The pass over one side's pieces of one type: mobility, the ring units and
// (for the minor pieces) the threats, from each piece's attacks.
template <int Type, int N>
void scan_pieces(const Position& pos, int side, const PackedScore (&mobility)[N], Bitboard area, Bitboard ring,
                 SideAttacks& a) {
    const int them = side ^ 1;
    const Bitboard rooks = pieces(pos, them, ROOK), queens = pieces(pos, them, QUEEN);
    const Bitboard own = pieces(pos, side, Type);
    // Only the queen chosen by first_square_for feeds first_queen, which is used for the
    // queen-check test in king_danger.
    const int first_queen = Type == QUEEN && own ? first_square_for(side, own) : NO_SQUARE;
    Bitboard all = 0;
    for (Bitboard b = own; b;) {
        const int sq = pop_lsb(b);
        const Bitboard att = Type == KNIGHT   ? knight_attacks[sq]
                             : Type == BISHOP ? bishop_attacks(sq, pos.all)
                             : Type == ROOK   ? rook_attacks(sq, pos.all)
                                              : bishop_attacks(sq, pos.all) | rook_attacks(sq, pos.all);
        all |= att;
        // Mobility counts the attacked squares inside `area`; for example, a knight reaching 5
        // such squares adds KNIGHT_MOBILITY[5].
        a.mobility += by_count(mobility, popcount(att & area));
        // Each piece that touches the king ring adds its type's weight once, however many ring
        // squares it hits.
        if (att & ring) a.ring_units += RING_WEIGHT[Type];
        if (Type == KNIGHT || Type == BISHOP) {
            // Each minor piece adds each bonus at most once, for attacking any enemy rook or any
            // enemy queen.
            if (att & rooks) a.minor_threats += MINOR_ON_ROOK;
            if (att & queens) a.minor_threats += MINOR_ON_QUEEN;
        }
        if (Type == QUEEN && sq == first_queen) a.first_queen = att;
    }
    a.by_type[Type] = all;
}

}  // namespace

EvalAttacks find_attacks(const Position& pos) {
    EvalAttacks out;
    // Both sides' pawn attacks are computed first, because each side's mobility area leaves out
    // the other side's pawn attacks.
    for (int side = WHITE; side <= BLACK; ++side)
        out.side[side].pawn_attacks = pawn_attack_set(side, pieces(pos, side, PAWN));
    for (int side = WHITE; side <= BLACK; ++side) {
        const int them = side ^ 1;
        SideAttacks& a = out.side[side];
        a.first_queen = 0;
        a.mobility = a.minor_threats = 0;
        a.ring_units = 0;
        // The area is every square that holds neither an own pawn nor the own king and is not
        // attacked by an enemy pawn.
        const Bitboard area = ~(pieces(pos, side, PAWN) | pieces(pos, side, KING) | out.side[them].pawn_attacks);
        // The ring is the squares next to the enemy king; it is empty when that king is missing.
        const Bitboard ring = has_king(pos, them) ? king_attacks[king_square(pos, them)] : 0;
        scan_pieces<KNIGHT>(pos, side, KNIGHT_MOBILITY, area, ring, a);
        scan_pieces<BISHOP>(pos, side, BISHOP_MOBILITY, area, ring, a);
        scan_pieces<ROOK>(pos, side, ROOK_MOBILITY, area, ring, a);
        scan_pieces<QUEEN>(pos, side, QUEEN_MOBILITY, area, ring, a);
    }
    return out;
}

PackedScore eval_mobility(const Position&, int side, const EvalAttacks& attacks) {
    return attacks.side[side].mobility;
}

PackedScore eval_outposts(const Position& pos, int side, const EvalAttacks& attacks, const PawnInfo& pawns) {
    const Bitboard outposts = pawns.outposts[side];
    const Bitboard supported = attacks.side[side].pawn_attacks;
    PackedScore score = 0;
    auto outpost = [&](const PackedScore (&weights)[2][2], int sq) {
        if (!(outposts & square_bb(sq))) return;
        score += weights[(EDGE_FILES & square_bb(sq)) ? 1 : 0][(supported & square_bb(sq)) ? 1 : 0];
    };
    for (Bitboard b = pieces(pos, side, KNIGHT); b;) outpost(KNIGHT_OUTPOST, pop_lsb(b));
    for (Bitboard b = pieces(pos, side, BISHOP); b;) {
        const int sq = pop_lsb(b);
        outpost(BISHOP_OUTPOST, sq);
        // Own pawns blocked on the squares of the other colour hem the bishop in.
        score += pawns.blocked[side][square_color(sq) ^ 1] * BLOCKED_PAWN_BISHOP;
    }
    return score;
}

int king_danger(const Position& pos, int side, const EvalAttacks& attacks) {
    if (!has_king(pos, side)) return 0;
    const int them = side ^ 1;
    const SideAttacks& enemy = attacks.side[them];
    const int ksq = king_square(pos, side);
    // Units are capped at 99 to stay inside the 100-entry table, here and again after the check
    // bonuses.
    int units = enemy.ring_units < 99 ? enemy.ring_units : 99;

    // Safe check squares are those not covered by the defender's pawns and not occupied by the
    // attacker's own pieces.
    const Bitboard safe = ~(attacks.side[side].pawn_attacks | pos.occ[them]);
    // Attacks generated from the king's own square give the squares from which a piece of that
    // type would give check.
    const Bitboard rook_checks = attacks_of(ROOK, ksq, side, pos.all) & safe;
    const Bitboard bishop_checks = attacks_of(BISHOP, ksq, side, pos.all) & safe;
    const Bitboard knight_checks = attacks_of(KNIGHT, ksq, side, pos.all) & safe;
    auto any_reaches = [&](int type, Bitboard targets) { return (enemy.by_type[type] & targets) != 0; };
    // Queen checks look only at first_queen, the attack set of the one chosen queen.
    if (enemy.first_queen & (rook_checks | bishop_checks)) units += 6;
    if (any_reaches(ROOK, rook_checks)) units += 3;
    if (any_reaches(BISHOP, bishop_checks)) units += 2;
    if (any_reaches(KNIGHT, knight_checks)) units += 2;
    int danger = KING_DANGER.v[units < 99 ? units : 99];

    const int kfile = file_of(ksq);
    // Pawn shield: each of the king's file and its two neighbours without an own pawn adds 10 if
    // an enemy pawn stands on it and 20 if the file is fully open.
    for (int f = kfile - 1; f <= kfile + 1; ++f) {
        if (f < 0 || f > 7 || (pieces(pos, side, PAWN) & file_mask(f))) continue;
        danger += (pieces(pos, them, PAWN) & file_mask(f)) ? 10 : 20;
    }
    return danger;
}

PackedScore eval_rooks(const Position& pos, int side) {
    const int them = side ^ 1;
    const Bitboard seventh = rank_mask(side == WHITE ? 6 : 1), eighth = rank_mask(side == WHITE ? 7 : 0);
    // The seventh-rank bonus applies only while the enemy king is on its back rank or enemy pawns
    // remain on their seventh rank.
    const bool seventh_pays = (pieces(pos, them, KING) & eighth) || (pieces(pos, them, PAWN) & seventh);
    PackedScore score = 0;
    for (Bitboard b = pieces(pos, side, ROOK); b;) {
        const int sq = pop_lsb(b);
        const Bitboard file = file_mask(file_of(sq));
        // A file without own pawns counts as half-open when enemy pawns are on it, and as open
        // otherwise.
        if (!(pieces(pos, side, PAWN) & file)) score += (pieces(pos, them, PAWN) & file) ? ROOK_HALF_OPEN : ROOK_OPEN;
        if ((square_bb(sq) & seventh) && seventh_pays) score += ROOK_SEVENTH;
    }
    return score;
}

PackedScore eval_threats(const Position& pos, int side, const EvalAttacks& attacks) {
    const int them = side ^ 1;
    const SideAttacks& own = attacks.side[side];
    const Bitboard rooks = pieces(pos, them, ROOK);
    PackedScore score = own.minor_threats;
    const Bitboard pawn_att = own.pawn_attacks;
    // Each bonus is added once, however many pieces the pawns attack.
    if (pawn_att & (pieces(pos, them, KNIGHT) | pieces(pos, them, BISHOP))) score += PAWN_ON_MINOR;
    if (pawn_att & rooks) score += PAWN_ON_ROOK;
    return score;
}

PackedScore eval_bishop_pair(const Position& pos, int side) {
    return count(pos, side, BISHOP) >= 2 ? BISHOP_PAIR : 0;
}

PackedScore eval_passed_extras(const Position& pos, int side, const PawnInfo& pawns) {
    if (!pawns.passed[side]) return 0;
    const int them = side ^ 1;
    const bool kings = has_king(pos, side) && has_king(pos, them);
    const int own_king = king_square(pos, side), enemy_king = king_square(pos, them);
    const Bitboard own_heavy = pieces(pos, side, ROOK) | pieces(pos, side, QUEEN);
    const Bitboard enemy_heavy = pieces(pos, them, ROOK) | pieces(pos, them, QUEEN);
    const bool enemy_bare = bare(pos, them);
    int eg = 0;
    for (Bitboard b = pawns.passed[side]; b;) {
        const int sq = pop_lsb(b);
        const int r = relative_rank(side, sq);
        // This term is endgame-only and grows with the rank. Example: relative rank 5, enemy king
        // 3 squares away and own king 1 away give (24 - 5) * 5 / 6 = 15.
        if (kings) eg += (8 * distance(sq, enemy_king) - 5 * distance(sq, own_king)) * r / 6;
        const Bitboard behind = file_mask(file_of(sq)) & ranks_behind(side, rank_of(sq));
        // A rook or queen behind the pawn on its file: an own one adds 3 per rank, an enemy one
        // subtracts 5 per rank.
        if (own_heavy & behind) eg += 3 * r;
        if (enemy_heavy & behind) eg -= 5 * r;
        if (enemy_bare && kings) {
            const int promotion = relative_square(side, 56 + file_of(sq));
            // The square rule: a pawn on its second rank needs one move fewer to promote, and the
            // defending king gains a step when its side is to move. Example: a pawn on rank index
            // 4 needs 3 moves; a defending king 5 squares away with the pawn's side to move gives
            // 5 > 3, so 600 is added.
            const int pawn_moves = 7 - r - (r == 1 ? 1 : 0);
            const int king_moves = distance(enemy_king, promotion) - (pos.side == them ? 1 : 0);
            if (king_moves > pawn_moves) eg += 600;
        }
    }
    return make_score(0, eg);
}

// These overloads rebuild the attacks or the pawn entry on each call; the trace uses them, while
// evaluate passes in shared results.
PackedScore eval_mobility(const Position& pos, int side) { return eval_mobility(pos, side, find_attacks(pos)); }
PackedScore eval_outposts(const Position& pos, int side) {
    return eval_outposts(pos, side, find_attacks(pos), pawn_info(pos));
}
PackedScore eval_passed_extras(const Position& pos, int side) {
    return eval_passed_extras(pos, side, pawn_info(pos));
}
PackedScore eval_threats(const Position& pos, int side) { return eval_threats(pos, side, find_attacks(pos)); }
int king_danger(const Position& pos, int side) { return king_danger(pos, side, find_attacks(pos)); }
