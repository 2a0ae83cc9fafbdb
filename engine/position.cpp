/*
 * Keeps the board record in step with its moves: set-up from FEN, making and unmaking moves, and
 * rebuilding keys and scores from scratch. Only the three piece helpers change bitboards, mailbox,
 * Zobrist keys and the packed square score, so each path keeps these agreeing. parse_fen fills a
 * scratch mailbox, vets it, then places the pieces and reads the remaining fields in order.
 * make_move fills the undo record at pos.hist before changing anything and unmake_move pops it, so
 * the two must be called in strict last-in, first-out pairs. The compute_ functions give the
 * from-scratch values that the incremental ones must equal.
 */
#include "position.h"

#include <cstdio>
#include <cstring>

#include "attacks.h"
#include "pst.h"

U64 zobrist_piece[12][64];
U64 zobrist_castle[16];
U64 zobrist_ep[8];
U64 zobrist_side;

// Rights that survive a move from or to each square.
const std::int32_t castle_mask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    7,  15, 15, 15, 3,  15, 15, 11,
};

void init_zobrist() {
    // A xorshift generator with a fixed seed, so every run draws the same keys.
    U64 s = 0x246c7b3a9e5f1d28ULL;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    // Keys are drawn in this order; reordering the loops changes every key and so every hash that
    // board_text prints.
    for (auto& piece : zobrist_piece)
        for (U64& k : piece) k = next();
    for (U64& k : zobrist_castle) k = next();
    for (U64& k : zobrist_ep) k = next();
    zobrist_side = next();
}

namespace {

// The board changes of placing, taking and moving a piece. With `Keys` the
// hash keys follow; unmaking leaves them out, since it restores the keys of
// the undo record anyway.
template <bool Keys = true>
inline void put_piece(Position& pos, int piece, int sq) {
    const Bitboard b = square_bb(sq);
    // The bit is ORed in and the mailbox entry overwritten, so the square is expected to be empty;
    // nothing that stood there is taken out.
    pos.bb[piece] |= b;
    pos.occ[piece_color(piece)] |= b;
    pos.all |= b;
    pos.board[sq] = piece;
    if (Keys) {
        pos.key ^= zobrist_piece[piece][sq];
        if (piece_type(piece) == PAWN) pos.pawn_key ^= zobrist_piece[piece][sq];
    }
    pos.psqt += pst[piece][sq];
}

template <bool Keys = true>
inline void remove_piece(Position& pos, int piece, int sq) {
    const Bitboard b = square_bb(sq);
    // Toggles with XOR, so the piece must really stand on sq; on an empty square the bit would be
    // set instead.
    pos.bb[piece] ^= b;
    pos.occ[piece_color(piece)] ^= b;
    pos.all ^= b;
    pos.board[sq] = EMPTY;
    if (Keys) {
        pos.key ^= zobrist_piece[piece][sq];
        if (piece_type(piece) == PAWN) pos.pawn_key ^= zobrist_piece[piece][sq];
    }
    pos.psqt -= pst[piece][sq];
}

template <bool Keys = true>
inline void move_piece(Position& pos, int piece, int from, int to) {
    // One mask of both squares turns from off and to on with a single XOR each; to must be empty,
    // so a capture is removed first.
    const Bitboard b = square_bb(from) | square_bb(to);
    pos.bb[piece] ^= b;
    pos.occ[piece_color(piece)] ^= b;
    pos.all ^= b;
    pos.board[from] = EMPTY;
    pos.board[to] = piece;
    if (Keys) {
        const U64 k = zobrist_piece[piece][from] ^ zobrist_piece[piece][to];
        pos.key ^= k;
        if (piece_type(piece) == PAWN) pos.pawn_key ^= k;
    }
    // Only the change of square is added, e.g. pst at f3 minus pst at g1 for a knight going from
    // g1 to f3.
    pos.psqt += pst[piece][to] - pst[piece][from];
}

void clear_position(Position& pos) {
    // Zeroes every field, the undo stack included; EMPTY and NO_SQUARE are then set explicitly
    // rather than assumed to be zero.
    std::memset(&pos, 0, sizeof pos);
    for (auto& sq : pos.board) sq = EMPTY;
    pos.ep = NO_SQUARE;
}

// Fields after the placement are separated by exactly one blank each; a
// missing field reads as empty.
struct FieldReader {
    std::string_view text;
    // Indexes the blank that ends the previous field, or the end of the text; next skips that one
    // character, so two blanks in a row yield an empty field.
    std::size_t at;
    std::string_view next() {
        // Once past the end, every later field is empty and the callers fall back to their
        // defaults.
        if (at >= text.size()) return {};
        const std::size_t begin = at + 1;
        std::size_t end = begin;
        while (end < text.size() && text[end] != ' ') ++end;
        at = end;
        return text.substr(begin, end - begin);
    }
};

// Reads the leading digits and ignores the rest: "12x" gives 12 and an empty field gives absent,
// but a field that starts with a non-digit gives 0.
std::int32_t read_counter(std::string_view field, std::int32_t absent) {
    if (field.empty()) return absent;
    std::int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') break;
        // Digits stop counting once the value reaches 100000000, which keeps it inside int32:
        // "1234567890" gives 123456789.
        if (value < 100000000) value = value * 10 + (c - '0');
    }
    return static_cast<std::int32_t>(value);
}

// Reads the placement field into a mailbox. Stops (false) on an unknown
// character, a ninth file or a ninth rank, keeping what was read before.
bool read_placement(std::string_view fen, std::size_t& at, int (&squares)[64]) {
    // FEN lists rank 8 first, so rank starts at 7; square = rank * 8 + file makes a1 square 0 and
    // h8 square 63.
    int rank = 7, file = 0;
    for (; at < fen.size() && fen[at] != ' '; ++at) {
        const char c = fen[at];
        if (c == '/') {
            if (--rank < 0) return false;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else if (const char* p = std::strchr(PIECE_LETTERS, c); p && c != '\0') {
            if (file > 7) return false;
            squares[rank * 8 + file] = static_cast<int>(p - PIECE_LETTERS);
            ++file;
        } else {
            return false;
        }
    }
    // Fewer than eight ranks is accepted and the rest stays empty; at is left on the blank or at
    // the end of the text.
    return true;
}

// Pawns on the first or last rank are taken off. A side needs its one king,
// unless neither side has one (then nobody has a legal move). The men of a
// side must fit the move buffers even if every pawn became a queen: no move
// raises that bound, so no position reached from here can overflow them.
bool clean_material(int (&squares)[64]) {
    // Indexed by piece type. A king with eight pawns gives a bound of 10 + 8 * 27 = 226.
    static constexpr int MOST_MOVES[6] = {27, 8, 13, 14, 27, 10};  // pawn: as a queen; king: with castling
    int kings[2] = {0, 0}, bound[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        const int piece = squares[sq];
        if (piece == EMPTY) continue;
        if (piece_type(piece) == PAWN && (rank_of(sq) == 0 || rank_of(sq) == 7)) {
            squares[sq] = EMPTY;
            continue;
        }
        if (piece_type(piece) == KING) ++kings[piece_color(piece)];
        bound[piece_color(piece)] += MOST_MOVES[piece_type(piece)];
    }
    // Accepts one king per side, or none on either side; one against none, or two of one colour,
    // refuses the text.
    if (kings[WHITE] > 1 || kings[BLACK] > 1 || kings[WHITE] != kings[BLACK]) return false;
    return bound[WHITE] <= MAX_MOVES && bound[BLACK] <= MAX_MOVES;
}

// Rights are kept only when their king and rook stand on their home squares.
int sound_castling(const Position& pos, int rights) {
    const int K = make_piece(WHITE, KING), R = make_piece(WHITE, ROOK);
    const int k = make_piece(BLACK, KING), r = make_piece(BLACK, ROOK);
    int kept = 0;
    // With square = rank * 8 + file, 4 and 60 are e1 and e8, and 0, 7, 56 and 63 are the corners
    // a1, h1, a8 and h8.
    if ((rights & WHITE_OO) && pos.board[4] == K && pos.board[7] == R) kept |= WHITE_OO;
    if ((rights & WHITE_OOO) && pos.board[4] == K && pos.board[0] == R) kept |= WHITE_OOO;
    if ((rights & BLACK_OO) && pos.board[60] == k && pos.board[63] == r) kept |= BLACK_OO;
    if ((rights & BLACK_OOO) && pos.board[60] == k && pos.board[56] == r) kept |= BLACK_OOO;
    return kept;
}

// An en-passant square is kept only where a double step just happened: on the
// right rank, empty, with the enemy pawn beyond it and its start square empty.
int sound_ep(const Position& pos, std::string_view field) {
    // Needs a file letter and a rank digit, so "-" or an empty field gives NO_SQUARE; pos.side
    // must already be set, since it picks the rank and the direction.
    if (field.size() < 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8') return NO_SQUARE;
    const int sq = (field[1] - '1') * 8 + (field[0] - 'a');
    const int them = pos.side ^ 1;
    const int wanted_rank = pos.side == WHITE ? 5 : 2;
    const int pawn_sq = pos.side == WHITE ? sq - 8 : sq + 8;
    const int start_sq = pos.side == WHITE ? sq + 8 : sq - 8;
    // Example: white to move with "e6" gives sq 44 on rank index 5; the black pawn must stand on
    // 36 (e5), and 52 (e7) must be empty.
    if (rank_of(sq) != wanted_rank || pos.board[sq] != EMPTY || pos.board[start_sq] != EMPTY ||
        pos.board[pawn_sq] != make_piece(them, PAWN))
        return NO_SQUARE;
    return sq;
}

}  // namespace

int parse_fen(Position& pos, std::string_view fen) {
    clear_position(pos);
    int squares[64];
    for (int& sq : squares) sq = EMPTY;
    std::size_t at = 0;
    // at ends on the first blank, or on the bad character when the result is false.
    const bool placement_read = read_placement(fen, at, squares);
    // A refused board leaves pos cleared; XORing the castle key makes key equal compute_key of an
    // empty board, which always includes zobrist_castle[pos.castle].
    if (!clean_material(squares)) {
        pos.key ^= zobrist_castle[0];
        return 0;
    }
    // Placing through put_piece builds key, pawn_key and psqt along the way.
    for (int sq = 0; sq < 64; ++sq)
        if (squares[sq] != EMPTY) put_piece(pos, squares[sq], sq);
    FieldReader fields{fen, at};
    // After a cut-short placement, at does not sit on a field boundary, so no further field is
    // read.
    if (placement_read) {
        const std::string_view side_field = fields.next();
        if (!side_field.empty() && side_field[0] == 'b') {
            pos.side = BLACK;
            pos.key ^= zobrist_side;
        }
    }

    // The side that has just moved may not be in check: its king could be taken.
    const Bitboard their_king = pos.bb[make_piece(pos.side ^ 1, KING)];
    if (their_king && is_square_attacked(lsb(their_king), pos.side, pos.all, pos)) {
        // Everything read so far is dropped, unlike the cut-short case below, which keeps the
        // pieces.
        clear_position(pos);
        pos.key ^= zobrist_castle[0];
        return 0;
    }
    if (!placement_read) {
        // Keeps the key equal to that of the same pieces set up in full.
        pos.key ^= zobrist_castle[0];
        return 0;
    }

    // Unknown letters and repeats are ignored: "KKq" gives WHITE_OO | BLACK_OOO.
    int rights = 0;
    for (char c : fields.next()) {
        if (c == 'K') rights |= WHITE_OO;
        if (c == 'Q') rights |= WHITE_OOO;
        if (c == 'k') rights |= BLACK_OO;
        if (c == 'q') rights |= BLACK_OOO;
    }
    pos.castle = sound_castling(pos, rights);
    // The rights key goes in only after filtering, so it matches compute_key.
    pos.key ^= zobrist_castle[pos.castle];

    pos.ep = sound_ep(pos, fields.next());
    if (pos.ep != NO_SQUARE) pos.key ^= zobrist_ep[file_of(pos.ep)];

    pos.halfmove = read_counter(fields.next(), 0);
    // Missing clocks default to 0 and 1.
    pos.fullmove = read_counter(fields.next(), 1);
    return 1;
}

namespace {

// Saves what unmaking cannot recompute and clears the en-passant square,
// which no move keeps.
UndoRecord& push_undo(Position& pos) {
    // The record at pos.hist is the next free one and callers raise hist after the move, so hist
    // must stay below UNDO_CAPACITY.
    UndoRecord& u = pos.undo[pos.hist];
    u.ep = pos.ep;
    u.castle = pos.castle;
    u.halfmove = pos.halfmove;
    // Reset every time, so that unmake_move restores no piece for a move that took nothing.
    u.captured = NO_CAPTURE;
    // Saved before the en-passant key is taken out, so popping restores that key too.
    u.key = pos.key;
    u.pawn_key = pos.pawn_key;
    if (pos.ep != NO_SQUARE) {
        pos.key ^= zobrist_ep[file_of(pos.ep)];
        pos.ep = NO_SQUARE;
    }
    return u;
}

void pop_undo(Position& pos, const UndoRecord& u) {
    pos.ep = u.ep;
    pos.castle = u.castle;
    pos.halfmove = u.halfmove;
    pos.key = u.key;
    pos.pawn_key = u.pawn_key;
}

}  // namespace

void make_move(Position& pos, Move m) {
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    const int us = pos.side, them = us ^ 1;
    UndoRecord& u = push_undo(pos);
    ++pos.halfmove;
    // The old rights leave the key here, and the new ones enter at the end once both squares'
    // masks have applied.
    pos.key ^= zobrist_castle[pos.castle];

    if (kind == EP_CAPTURE) {
        // The taken pawn stands behind the target square: white capturing onto e6 (44) removes the
        // pawn on e5 (36).
        remove_piece(pos, make_piece(them, PAWN), us == WHITE ? to - 8 : to + 8);
        u.captured = PAWN;
        pos.halfmove = 0;
    } else if (is_capture(m)) {
        // The victim is read before the mover overwrites the square.
        const int victim = pos.board[to];
        remove_piece(pos, victim, to);
        u.captured = piece_type(victim);
        pos.halfmove = 0;
    }

    // Read after the capture, which never touches from.
    const int piece = pos.board[from];
    if (piece_type(piece) == PAWN) pos.halfmove = 0;
    if (is_promotion(m)) {
        remove_piece(pos, piece, from);
        // The pawn is removed and the new piece put, so pawn_key loses the pawn and gains nothing.
        put_piece(pos, make_piece(us, promotion_type(m)), to);
    } else {
        move_piece(pos, piece, from, to);
    }

    int rook_from, rook_to;
    // The king's own step went through the path above; only the rook is moved here.
    if (castling_rook(kind, us, rook_from, rook_to)) {
        move_piece(pos, make_piece(us, ROOK), rook_from, rook_to);
    } else if (kind == DOUBLE_PUSH) {
        // The skipped square: a white push from e2 (12) sets e3 (20).
        pos.ep = us == WHITE ? from + 8 : from - 8;
        pos.key ^= zobrist_ep[file_of(pos.ep)];
    }

    // A move from or to a square clears the rights that the square's mask leaves out, rook
    // captures included.
    pos.castle &= castle_mask[from] & castle_mask[to];
    // The side key toggles once per move, matching compute_key's term for black to move.
    pos.key ^= zobrist_castle[pos.castle] ^ zobrist_side;
    pos.side = them;
    if (us == BLACK) ++pos.fullmove;
    ++pos.hist;
}

void unmake_move(Position& pos, Move m) {
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    // Undoes in reverse order: the rook, then the mover, then the captured piece.
    --pos.hist;
    pos.side ^= 1;
    const int us = pos.side, them = us ^ 1;
    const UndoRecord& u = pos.undo[pos.hist];

    int rook_from, rook_to;
    // Keys<false>, because pop_undo restores key and pawn_key whole; psqt still comes back through
    // the helpers.
    if (castling_rook(kind, us, rook_from, rook_to)) move_piece<false>(pos, make_piece(us, ROOK), rook_to, rook_from);

    if (is_promotion(m)) {
        // The square holds the promoted piece, and a pawn of the mover returns to from.
        remove_piece<false>(pos, pos.board[to], to);
        put_piece<false>(pos, make_piece(us, PAWN), from);
    } else {
        move_piece<false>(pos, pos.board[to], to, from);
    }

    if (kind == EP_CAPTURE)
        put_piece<false>(pos, make_piece(them, PAWN), us == WHITE ? to - 8 : to + 8);
    else if (u.captured != NO_CAPTURE)
        put_piece<false>(pos, make_piece(them, u.captured), to);

    pop_undo(pos, u);
    // Reverses the fullmove increment made after black's move.
    if (us == BLACK) --pos.fullmove;
}

void make_null_move(Position& pos) {
    // push_undo also clears the en-passant square and its key; pieces, rights and fullmove stay as
    // they are.
    push_undo(pos);
    pos.side ^= 1;
    pos.key ^= zobrist_side;
    ++pos.halfmove;
    ++pos.hist;
}

void unmake_null_move(Position& pos) {
    --pos.hist;
    pos.side ^= 1;
    pop_undo(pos, pos.undo[pos.hist]);
}

void compact_undo(Position& pos, int keep) {
    if (pos.hist <= keep) return;
    // Moves records hist-keep .. hist-1 to the front; the ranges overlap when hist < 2 * keep,
    // hence memmove. With hist 900 and keep 256, records 644..899 become 0..255.
    std::memmove(pos.undo, pos.undo + (pos.hist - keep), sizeof(UndoRecord) * static_cast<std::size_t>(keep));
    pos.hist = keep;
}

U64 compute_key(const Position& pos) {
    // Must equal the incremental key term for term: pieces, rights (zobrist_castle[0] included),
    // en-passant file, and black to move.
    U64 key = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.board[sq] != EMPTY) key ^= zobrist_piece[pos.board[sq]][sq];
    key ^= zobrist_castle[pos.castle];
    if (pos.ep != NO_SQUARE) key ^= zobrist_ep[file_of(pos.ep)];
    if (pos.side == BLACK) key ^= zobrist_side;
    return key;
}

U64 compute_pawn_key(const Position& pos) {
    // Pawns only, matching the pawn_key updates in the piece helpers.
    U64 key = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.board[sq] != EMPTY && piece_type(pos.board[sq]) == PAWN) key ^= zobrist_piece[pos.board[sq]][sq];
    return key;
}

PackedScore compute_psqt(const Position& pos) {
    PackedScore sum = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.board[sq] != EMPTY) sum += pst[pos.board[sq]][sq];
    return sum;
}

MoveText move_to_uci(Move m) {
    MoveText t{};
    if (m == NO_MOVE || m == NULL_MOVE) {
        // Copies the terminator too; NO_MOVE and NULL_MOVE both print as 0000.
        std::memcpy(t.text, "0000", 5);
        return t;
    }
    const int from = move_from(m), to = move_to(m);
    t.text[0] = static_cast<char>('a' + file_of(from));
    t.text[1] = static_cast<char>('1' + rank_of(from));
    t.text[2] = static_cast<char>('a' + file_of(to));
    t.text[3] = static_cast<char>('1' + rank_of(to));
    // The low two bits of the promotion kind pick the letter; other moves end after four
    // characters.
    t.text[4] = is_promotion(m) ? "nbrq"[move_kind(m) & 3] : '\0';
    t.text[5] = '\0';
    return t;
}

std::string board_text(const Position& pos) {
    static const char* border = "\n  +---+---+---+---+---+---+---+---+\n";
    static const char* letters = "PNBRQKpnbrqk.";
    std::string out = border;
    char buf[64];
    // Rank 8 first, as seen from White's side.
    for (int rank = 7; rank >= 0; --rank) {
        std::snprintf(buf, sizeof buf, "%d |", rank + 1);
        out += buf;
        for (int file = 0; file < 8; ++file) {
            std::snprintf(buf, sizeof buf, " %c |", letters[pos.board[rank * 8 + file]]);
            out += buf;
        }
        out += border;
    }
    out += "    a   b   c   d   e   f   g   h\n";
    out += pos.side == WHITE ? "\nSide: white\n" : "\nSide: black\n";
    out += "Castling: ";
    if (pos.castle & WHITE_OO) out += 'K';
    if (pos.castle & WHITE_OOO) out += 'Q';
    if (pos.castle & BLACK_OO) out += 'k';
    if (pos.castle & BLACK_OOO) out += 'q';
    out += '\n';
    if (pos.ep != NO_SQUARE) {
        std::snprintf(buf, sizeof buf, "EP square: %c%d\n", 'a' + file_of(pos.ep), rank_of(pos.ep) + 1);
        out += buf;
    }
    // The key is printed as 16 zero-padded hex digits.
    std::snprintf(buf, sizeof buf, "50-move: %d, Hash: %016llx\n", pos.halfmove, static_cast<unsigned long long>(pos.key));
    out += buf;
    return out;
}

void print_board(const Position& pos) {
    std::fputs(board_text(pos).c_str(), stdout);
    // Flushes so that the text appears before any later output.
    std::fflush(stdout);
}
