#include "chesslib/exchange.h"

#include "chesslib/position_ops.h"

#include <algorithm>
#include <array>

namespace chess {

using namespace detail;

int exchange_value(PieceType type) {
    static constexpr std::array<int, 6> values = {1, 3, 3, 5, 9, 100};
    return values[std::size_t(idx(type))];
}

namespace {

bool on_last_rank(Square sq) { return square_rank(sq) == 0 || square_rank(sq) == 7; }

// The least valuable of `side`'s pieces in `men`, as its square and type.
std::optional<std::pair<Square, PieceType>> least_valuable(const State& s, Bitboard men) {
    for (int t = 0; t < 6; ++t) {
        const Bitboard b = men & s.by_type[std::size_t(t)];
        if (b) return std::pair{lsb(b), static_cast<PieceType>(t)};
    }
    return std::nullopt;
}

} // namespace

int static_exchange(const Board& board, const Move& move) {
    const State& s = board.state();
    if (board.is_castling(move)) return 0;
    const std::optional<PieceType> mover = type_at(s, move.from);
    if (!mover) return 0;
    const Square to = move.to;
    Bitboard occ = occupied(s) & ~bit(move.from);

    // gain[d]: what the side making capture d has won once it stands on the square.
    std::array<int, 34> gain{};
    if (board.is_en_passant(move)) {
        gain[0] = exchange_value(PieceType::Pawn);
        occ &= ~bit(make_square(square_file(to), square_rank(move.from)));
    } else if (const auto victim = type_at(s, to)) {
        gain[0] = exchange_value(*victim);
    }
    int on_square = exchange_value(mover.value());
    if (move.promotion) {
        gain[0] += exchange_value(*move.promotion) - exchange_value(PieceType::Pawn);
        on_square = exchange_value(*move.promotion);
    }
    occ |= bit(to);

    Color side = opposite(s.turn);
    int d = 0;
    while (d + 1 < int(gain.size())) {
        const auto next = least_valuable(s, attackers(s, side, to, occ, occ));
        if (!next) break;
        const auto [from, type] = *next;
        // A king may take only where nothing of the other side still attacks.
        if (type == PieceType::King && attackers(s, opposite(side), to, occ & ~bit(from), occ & ~bit(from)))
            break;
        ++d;
        gain[std::size_t(d)] = on_square - gain[std::size_t(d - 1)];
        on_square = exchange_value(type);
        if (type == PieceType::Pawn && on_last_rank(to)) {
            gain[std::size_t(d)] += exchange_value(PieceType::Queen) - exchange_value(PieceType::Pawn);
            on_square = exchange_value(PieceType::Queen);
        }
        occ &= ~bit(from);
        side = opposite(side);
    }
    // Each side stops capturing where going on would lose it more.
    for (; d > 0; --d)
        gain[std::size_t(d - 1)] = -std::max(-gain[std::size_t(d - 1)], gain[std::size_t(d)]);
    return gain[0];
}

} // namespace chess
