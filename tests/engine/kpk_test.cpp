#include "kpk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// An independent solver of king and pawn against king on the whole board
// (pawn on any file), written from the rules of chess: every legal move of
// both sides, promotion to any piece, captures, mate and stalemate. Wins are
// the least fixed point: a position is won when the strong side can force
// promotion to a piece that survives and leaves the defender a move, or mate.
class KpkSolver {
public:
    KpkSolver() : win_(64 * 64 * 64 * 2, 0) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int p = 8; p < 56; ++p)
                for (int sk = 0; sk < 64; ++sk)
                    for (int wk = 0; wk < 64; ++wk)
                        for (int stm = 0; stm < 2; ++stm) {
                            if (!valid(sk, wk, p, stm) || win_[key(sk, wk, p, stm)]) continue;
                            if (stm == 0 ? white_wins(sk, wk, p) : black_loses(sk, wk, p)) {
                                win_[key(sk, wk, p, stm)] = 1;
                                changed = true;
                            }
                        }
        }
    }

    // 0 invalid, 2 draw, 4 win, as the bitbase stores them.
    int value(int sk, int wk, int p, int black_to_move) const {
        if (!valid(sk, wk, p, black_to_move)) return 0;
        return win_[key(sk, wk, p, black_to_move)] ? 4 : 2;
    }

private:
    static int file(int s) { return s % 8; }
    static int rank(int s) { return s / 8; }
    static int dist(int a, int b) { return std::max(std::abs(file(a) - file(b)), std::abs(rank(a) - rank(b))); }
    static bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
    static bool pawn_hits(int p, int s) { return rank(s) == rank(p) + 1 && std::abs(file(s) - file(p)) == 1; }
    static int key(int sk, int wk, int p, int stm) { return ((sk * 64 + wk) * 64 + p) * 2 + stm; }

    static bool valid(int sk, int wk, int p, int stm) {
        if (sk == wk || sk == p || wk == p || dist(sk, wk) < 2) return false;
        if (rank(p) < 1 || rank(p) > 6) return false;
        return !(stm == 0 && pawn_hits(p, wk));  // the side not to move may not be in check
    }

    // Does a White piece of kind ('Q', 'R', 'B', 'N') on q attack s, with the White king on k
    // as the only blocker (the Black king never shields the squares behind it)?
    static bool piece_hits(char kind, int q, int k, int s) {
        if (q == s) return false;
        const int df = file(s) - file(q), dr = rank(s) - rank(q);
        if (kind == 'N') return (std::abs(df) == 1 && std::abs(dr) == 2) || (std::abs(df) == 2 && std::abs(dr) == 1);
        const bool straight = df == 0 || dr == 0;
        const bool diagonal = std::abs(df) == std::abs(dr);
        if (!((kind == 'Q' && (straight || diagonal)) || (kind == 'R' && straight) || (kind == 'B' && diagonal)))
            return false;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int f = file(q) + sf, r = rank(q) + sr; f != file(s) || r != rank(s); f += sf, r += sr)
            if (r * 8 + f == k) return false;
        return true;
    }

    // After promotion on q, Black to move: does White win at once by theory
    // (queen or rook that survives with Black still able to move) or by mate?
    static bool promotion_wins(int sk, int wk, int q, char kind) {
        if (dist(wk, q) == 1 && dist(sk, q) != 1) return false;  // the new piece is taken
        bool has_move = false;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df || dr) && on_board(file(wk) + df, rank(wk) + dr)) {
                    const int to = wk + dr * 8 + df;
                    if (dist(to, sk) <= 1) continue;
                    if (to != q && piece_hits(kind, q, sk, to)) continue;
                    has_move = true;
                }
            }
        const bool check = piece_hits(kind, q, sk, wk);
        if (!has_move) return check;
        return kind == 'Q' || kind == 'R';
    }

    bool white_wins(int sk, int wk, int p) const {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && on_board(file(sk) + df, rank(sk) + dr)) {
                    const int to = sk + dr * 8 + df;
                    if (to != p && dist(to, wk) >= 2 && win_[key(to, wk, p, 1)]) return true;
                }
        const int one = p + 8;
        if (one == sk || one == wk) return false;
        if (rank(one) == 7) {
            for (char kind : {'Q', 'R', 'B', 'N'})
                if (promotion_wins(sk, wk, one, kind)) return true;
            return false;
        }
        if (win_[key(sk, wk, one, 1)]) return true;
        const int two = p + 16;
        return rank(p) == 1 && two != sk && two != wk && win_[key(sk, wk, two, 1)];
    }

    bool black_loses(int sk, int wk, int p) const {
        bool has_move = false;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && on_board(file(wk) + df, rank(wk) + dr)) {
                    const int to = wk + dr * 8 + df;
                    if (dist(to, sk) <= 1 || pawn_hits(p, to)) continue;
                    if (to == p) return false;  // the pawn is not defended (sk would be next to it)
                    has_move = true;
                    if (!win_[key(sk, to, p, 0)]) return false;
                }
        return has_move || pawn_hits(p, wk);  // no move: mate is lost, stalemate is drawn
    }

    std::vector<char> win_;
};

class KpkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kpk_init(); }
};

TEST_F(KpkTest, EveryPositionAgreesWithAnIndependentSolver) {
    const KpkSolver solver;
    int wins = 0, draws = 0, invalid = 0, mismatches = 0;
    for (int p = 8; p < 56; ++p)
        for (int sk = 0; sk < 64; ++sk)
            for (int wk = 0; wk < 64; ++wk)
                for (int stm = 0; stm < 2; ++stm) {
                    const int expected = solver.value(sk, wk, p, stm);
                    const int got = kpk_probe(sk, wk, stm, p);
                    if (got != expected && ++mismatches <= 10)
                        ADD_FAILURE() << "pawn " << p << " strong king " << sk << " weak king " << wk
                                      << " weak to move " << stm << ": table " << got << ", solver " << expected;
                    if (p % 8 < 4) {
                        wins += got == KPK_WIN;
                        draws += got == KPK_DRAW;
                        invalid += got == KPK_INVALID;
                    }
                }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(wins + draws + invalid, KPK_SIZE);
    EXPECT_EQ(wins, 111282);
    EXPECT_EQ(draws, 54394);
    EXPECT_EQ(invalid, 30932);
}

TEST_F(KpkTest, KnownPositions) {
    struct Case { const char* strong_king; const char* weak_king; int weak_to_move; const char* pawn; int value; };
    const Case cases[] = {
        {"c6", "c8", 1, "c7", KPK_DRAW},  // Black has no move and is not in check
        {"a8", "c7", 0, "a7", KPK_DRAW},  // White has no move
        {"a8", "c8", 1, "a7", KPK_DRAW},  // ... and Kc7 reaches that stalemate
        {"d1", "d8", 0, "d2", KPK_WIN},   // the king behind its pawn wins with the move ...
        {"d1", "d8", 1, "d2", KPK_DRAW},  // ... and draws without it
        {"e6", "e8", 1, "e5", KPK_WIN},   // e-file, mirrored onto d
        {"h6", "h8", 1, "h5", KPK_DRAW},  // rook pawn with the king in the corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kpk_probe(sq(c.strong_king), sq(c.weak_king), c.weak_to_move, sq(c.pawn)), c.value)
            << c.strong_king << " " << c.weak_king << " " << c.pawn;
    }
}

TEST_F(KpkTest, ImpossiblePositionsAreInvalid) {
    struct Case { const char* strong_king; const char* weak_king; int weak_to_move; const char* pawn; };
    const Case cases[] = {
        {"d4", "d5", 0, "a2"},  // kings touch
        {"a2", "h8", 0, "a2"},  // two pieces on one square
        {"a1", "d5", 0, "c4"},  // weak king in check with the strong side to move
        {"a1", "h8", 0, "a1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpk_probe(sq(c.strong_king), sq(c.weak_king), c.weak_to_move, sq(c.pawn)), KPK_INVALID)
            << c.strong_king << " " << c.weak_king << " " << c.pawn;
    // Pawns on the first or last rank and squares off the board have no entry.
    EXPECT_EQ(kpk_probe(sq("a1"), sq("h8"), 0, sq("c8")), KPK_INVALID);
    EXPECT_EQ(kpk_probe(sq("a1"), sq("h8"), 0, 64), KPK_INVALID);
    EXPECT_EQ(kpk_probe(-1, sq("h8"), 1, sq("c4")), KPK_INVALID);
    EXPECT_EQ(kpk_index(sq("e4"), 0, 0, 63), -1);
}
}  // namespace
