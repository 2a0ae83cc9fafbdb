/*
 * Builds the lookup tables that turn a set of piece squares into a dense index, reads each
 * sub-table's piece order and compression header from a mapped file, and decodes stored values.
 * tb_build_index_tables must run before tb_read_encoding or tb_position_index, because both read
 * the tables it fills. tb_lookup ties the rest together. It finds the table by material key and
 * maps the file on first use. It then picks the sub-table from the side to move and the leading
 * pawn's file, and gathers squares in that sub-table's piece order. Finally it indexes them with
 * tb_position_index, decompresses that index with tb_decompress and turns the stored bytes into a
 * WDL value or a DTZ distance.
 */
#include "tb_decode.h"

#include <algorithm>
#include <vector>

#include "tb_registry.h"

// tb_binomial[k][n] is n choose k for k up to 6, built by Pascal's rule: [2][4] = [1][3] + [2][3]
// = 3 + 3 = 6.
std::uint64_t tb_binomial[7][64];
// Entry j is the offset of the leading pawn's flap slot within its file group. It sums, over the
// earlier slots of the same file, the placements of the other k-1 leading pawns on squares of
// lower twist, and restarts at 0 every 6 slots.
std::uint64_t tb_pawn_index[6][24];
// Per file group a-d, the total of the six sums tb_pawn_index accumulates; tb_read_encoding uses
// it as the leading group's multiplier.
std::uint64_t tb_pawn_factor[6][4];
// The row is the tb_triangle class of the first leader and the column the second leader's square.
// The value -1 marks a square equal or adjacent to the first, and pairs the diagonal flip in
// tb_position_index never produces.
std::int16_t tb_kk_index[10][64];
std::int8_t tb_triangle[64];
// Folds files e-h onto d-a, so a leading pawn on the f-file picks sub-table 2, like one on the
// c-file.
const std::uint8_t tb_file_to_subtable[8] = {0, 1, 2, 3, 3, 2, 1, 0};
// For ranks 2-7 the value is folded file * 6 + rank - 1: c4 (square 26) gives 2 * 6 + 2 = 14.
// Edge-rank squares hold 0.
std::uint8_t tb_flap[64];

namespace {

// +1 above the a1-h8 diagonal (rank > file), -1 below it, 0 on it.
std::int8_t tb_off_diagonal[64];
// The square reflected in the a1-h8 diagonal: b1 (1) becomes a2 (8).
std::uint8_t tb_flip_diagonal[64];
// File 0-7 for a square on the a1-h8 diagonal, 8 + rank for one on the a8-h1 diagonal, otherwise
// 0; no square lies on both.
std::uint8_t tb_diagonal[64];
// Numbers 0-27 for squares below the diagonal, shared with their reflections above it, and 28 +
// file on the diagonal itself.
std::uint8_t tb_lower_triangle[64];
// Pawn order value 0-47 for ranks 2-7; a2 gives 12 * 3 + 2 * 5 + 1 = 47. Leading pawns are
// combined in this order.
std::uint8_t tb_pawn_twist[64];

constexpr std::uint64_t EDGE_RANKS = 0xFF000000000000FFull;
// A right half equal to this marks a symbol as a literal leaf that expands to a single value.
constexpr int LITERAL = 4095;

int folded_file(int file) { return file < 4 ? file : 7 - file; }

// Little-endian reads serve header fields and table entries; the big-endian read below fills the
// bit window of compressed data.
std::uint16_t read_le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t read_le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t read_be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// A symbol pattern packs two 12-bit halves into three bytes. The left half is byte 0 plus the low
// nibble of byte 1; the right half is byte 2 with the high nibble of byte 1 below it.
int left_half(const std::uint8_t* pattern) { return pattern[0] | (pattern[1] & 15) << 8; }
int right_half(const std::uint8_t* pattern) { return pattern[2] << 4 | pattern[1] >> 4; }

// True when the squares are at most one rank and one file apart, and also when they are the same
// square.
bool is_adjacent(int a, int b) {
    return std::abs((a >> 3) - (b >> 3)) <= 1 && std::abs((a & 7) - (b & 7)) <= 1;
}

// Codes run from 0 without gaps over the allowed second squares of each class in turn. Pairs with
// both squares on the diagonal are held back and numbered after all others, so they take the
// highest codes.
void build_kk_index() {
    static const int CLASS_SQUARES[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (auto& row : tb_kk_index)
        for (auto& v : row) v = -1;
    int code = 0;
    std::vector<std::pair<int, int>> both_on_diagonal;
    for (int i = 0; i < 10; ++i) {
        const int k1 = CLASS_SQUARES[i];
        for (int s = 0; s < 64; ++s) {
            if (s == k1 || is_adjacent(s, k1)) continue;
            // With the first square on the diagonal, a second square above it stays -1.
            // tb_position_index reflects such placements so the first off-diagonal leader lies
            // below.
            if (tb_off_diagonal[k1] == 0 && tb_off_diagonal[s] > 0) continue;
            if (tb_off_diagonal[k1] == 0 && tb_off_diagonal[s] == 0)
                both_on_diagonal.emplace_back(i, s);
            else
                tb_kk_index[i][s] = static_cast<std::int16_t>(code++);
        }
    }
    for (auto [i, s] : both_on_diagonal) tb_kk_index[i][s] = static_cast<std::int16_t>(code++);
}

// Appends the squares of every piece whose code runs from `from` on in
// `codes`, lowest first; false unless each run finds exactly its own count and
// the list ends at exactly `count` pieces.
bool fill_squares(const TbPosition& pos, const std::uint8_t* codes, int from, int count, bool flip, bool mirror,
                  int* squares) {
    // Starting at `from` keeps the leading pawns the caller already placed in slots 0..from-1.
    int i = from;
    while (i < count) {
        const int code = codes[i];
        int run = 1;
        while (i + run < count && codes[i + run] == code) ++run;
        // Codes below 8 belong to the table's first side, which is White unless the probe is
        // flipped.
        const bool white = (code < 8) != flip;
        std::uint64_t bb = tb_pieces_of(pos, white, code & 7);
        // A count that differs means the position's material does not fit this sub-table's piece
        // order. The probe then fails, and nothing is written past the run.
        if (__builtin_popcountll(bb) != run) return false;
        while (bb) {
            int sq = __builtin_ctzll(bb);
            bb &= bb - 1;
            // Mirroring flips the rank, so a2 (8) becomes a7 (48), which keeps pawns moving in the
            // table's direction.
            squares[i++] = mirror ? sq ^ 56 : sq;
        }
    }
    return true;
}

}  // namespace

void tb_build_index_tables() {
    for (int k = 0; k < 7; ++k)
        for (int n = 0; n < 64; ++n) {
            if (k == 0)
                tb_binomial[k][n] = 1;
            else if (n == 0)
                tb_binomial[k][n] = 0;
            else
                tb_binomial[k][n] = tb_binomial[k - 1][n - 1] + tb_binomial[k][n - 1];
        }
    // Read at folded rank * 8 + folded file with rank ≤ file ≤ 3, so no index above 27 is used.
    static const std::int8_t TRIANGLE_OF[64] = {
        6, 0, 1, 2, -1, -1, -1, -1, -1, 7, 3, 4, -1, -1, -1, -1, -1, -1, 8, 5, -1, -1, -1, -1,
        -1, -1, -1, 9, -1, -1, -1, -1};
    int lower = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int r = sq >> 3, f = sq & 7;
        tb_off_diagonal[sq] = static_cast<std::int8_t>(r > f ? 1 : r < f ? -1 : 0);
        tb_flip_diagonal[sq] = static_cast<std::uint8_t>(f * 8 + r);
        tb_diagonal[sq] = static_cast<std::uint8_t>(r == f ? f : r + f == 7 ? 8 + r : 0);
        if (r < f) tb_lower_triangle[sq] = static_cast<std::uint8_t>(lower++);
        // Folds both coordinates into 0-3 and orders them, so symmetric images of a square share a
        // class. For g3 (file 6, rank 2) this gives file 1, rank 2, swapped to rank 1, file 2.
        int tf = f > 3 ? 7 - f : f, tr = r > 3 ? 7 - r : r;
        if (tr > tf) std::swap(tr, tf);
        tb_triangle[sq] = TRIANGLE_OF[tr * 8 + tf];
        if (r >= 1 && r <= 6) {
            tb_pawn_twist[sq] = static_cast<std::uint8_t>(12 * (3 - folded_file(f)) + 2 * (6 - r) + (f < 4 ? 1 : 0));
            tb_flap[sq] = static_cast<std::uint8_t>(folded_file(f) * 6 + (r - 1));
        } else {
            tb_pawn_twist[sq] = tb_flap[sq] = 0;
        }
    }
    // In this second pass each square above the diagonal copies the number of its reflection
    // below, and diagonal squares take 28-35.
    for (int sq = 0; sq < 64; ++sq) {
        const int r = sq >> 3, f = sq & 7;
        if (r > f) tb_lower_triangle[sq] = tb_lower_triangle[tb_flip_diagonal[sq]];
        if (r == f) tb_lower_triangle[sq] = static_cast<std::uint8_t>(28 + f);
    }
    // build_kk_index reads tb_off_diagonal, so it must run after the loop above.
    build_kk_index();
    // For k leading pawns, j walks the 24 flap slots file by file (j = 0 is a2, j = 5 is a7, j = 6
    // is b2), matching tb_flap.
    for (int k = 1; k <= 6; ++k) {
        std::uint64_t s = 0;
        for (int j = 0; j < 24; ++j) {
            tb_pawn_index[k - 1][j] = s;
            const int sq = (1 + j % 6) * 8 + j / 6;
            // Adds the number of ways the other k-1 leaders fit on squares of lower twist than
            // this slot's square. With k = 1 each term is 1, so slot j = 8 gets offset 2.
            s += tb_binomial[k - 1][tb_pawn_twist[sq]];
            if ((j + 1) % 6 == 0) {
                tb_pawn_factor[k - 1][j / 6] = s;
                s = 0;
            }
        }
    }
}

bool tb_read_encoding(TbEncoding& enc, const TbTable& table, const std::uint8_t* p, int shift, int t, int type,
                      const int counts[16]) {
    // more_pawns is 1 when a file-encoded table has pawns on both sides. Then p[1] holds a second
    // order nibble, and the piece bytes start one byte later.
    const int more_pawns = type == TB_FILE_ENCODING && table.lead[1] > 0;
    const int n = table.piece_count;
    int seen[16] = {};
    for (int i = 0; i < n; ++i) {
        // `shift` selects which nibble of each byte is read, for the piece codes and for both
        // order nibbles alike.
        enc.piece_codes[i] = static_cast<std::uint8_t>((p[i + 1 + more_pawns] >> shift) & 15);
        enc.group_size[i] = 0;
        enc.factor[i] = 0;
        seen[enc.piece_codes[i]]++;
        // Equal codes must stand together: the lookup fills a run at a time.
        if (i > 0 && enc.piece_codes[i] != enc.piece_codes[i - 1] && seen[enc.piece_codes[i]] > 1) return false;
    }
    // The codes must match the table's material exactly; one missing or extra piece fails the
    // encoding.
    for (int c = 0; c < 16; ++c)
        if (seen[c] != counts[c]) return false;
    const int order = (p[0] >> shift) & 15;
    const int order2 = more_pawns ? (p[1] >> shift) & 15 : 15;

    int k;
    if (type == TB_FILE_ENCODING) {
        k = table.lead[0];
        const int lead_code = enc.piece_codes[0];
        // The first code must be a pawn, and every pawn of that code forms the leading group of
        // lead[0] pawns.
        if (k < 1 || k > 6 || (lead_code & 7) != TB_PAWN || seen[lead_code] != k) return false;
        if (more_pawns) {
            // The second pawn group must follow the leaders directly and be pawns of the other
            // side.
            if (k + table.lead[1] > n) return false;
            for (int i = k; i < k + table.lead[1]; ++i)
                if (enc.piece_codes[i] != (lead_code ^ 8)) return false;
        }
    } else {
        // Pawnless tables lead with two pieces when lead[0] is set and with three otherwise; these
        // are the leaders tb_position_index indexes jointly.
        k = table.lead[0] ? 2 : 3;
        if (k > n) return false;
    }
    // group_size and factor are stored at the group's first slot, which is where tb_position_index
    // reads them.
    enc.group_size[0] = static_cast<std::uint8_t>(k);
    const int lead_count = k;
    if (more_pawns) {
        enc.group_size[k] = table.lead[1];
        k += table.lead[1];
    }
    // The remaining pieces form groups of equal codes; the check above already made each run
    // contiguous.
    for (int j = k; j < n;) {
        int run = 1;
        while (j + run < n && enc.piece_codes[j + run] == enc.piece_codes[j]) ++run;
        enc.group_size[j] = static_cast<std::uint8_t>(run);
        j += run;
    }

    // Later groups go on the squares the pawn groups leave, so each group's multiplier shrinks as
    // groups are added.
    int free_squares = 64 - k;
    std::uint64_t f = 1;
    bool placed_order = false, placed_order2 = !more_pawns;
    // i walks the mixed-radix positions from the least significant up. order and order2 name the
    // positions of the leading group and the second pawn group, and the other groups fill the
    // remaining positions in piece order. The loop runs until every group is placed and both named
    // positions are reached.
    for (int i = 0; k < n || i == order || i == order2; ++i) {
        // An order nibble beyond the positions the pieces can fill ends here instead of looping
        // on.
        if (i > 2 * TB_MAX_PIECES) return false;
        if (i == order) {
            enc.factor[0] = f;
            f *= type == TB_FILE_ENCODING ? tb_pawn_factor[lead_count - 1][t] : table.lead[0] ? 462 : 31332;
            placed_order = true;
        } else if (i == order2) {
            enc.factor[lead_count] = f;
            // The second pawn group sits on the 48 squares of ranks 2-7, less the lead_count
            // leading pawns.
            f *= tb_binomial[enc.group_size[lead_count]][48 - lead_count];
            placed_order2 = true;
        } else {
            enc.factor[k] = f;
            // A pair of equal pieces with 60 free squares multiplies the size by 60 choose 2 =
            // 1770.
            f *= tb_binomial[enc.group_size[k]][free_squares];
            free_squares -= enc.group_size[k];
            k += enc.group_size[k];
        }
    }
    enc.size = f;
    // A zero product, which comes from a group larger than its free squares, or a named position
    // never reached, makes the encoding invalid.
    return placed_order && placed_order2 && f > 0;
}

// Walks the tree in post-order with an explicit stack instead of recursion; state 1 marks the
// symbols on the current path.
bool tb_symbol_length(TbPairs& pairs, int sym, std::uint8_t* state) {
    std::vector<int> stack{sym};
    while (!stack.empty()) {
        const int s = stack.back();
        if (state[s] == 2) {
            stack.pop_back();
            continue;
        }
        const std::uint8_t* pattern = pairs.symbol_patterns + 3 * s;
        const int right = right_half(pattern);
        // A literal expands to one value, and lengths are stored as the value count minus one.
        if (right == LITERAL) {
            pairs.symbol_lengths[s] = 0;
            state[s] = 2;
            stack.pop_back();
            continue;
        }
        const int left = left_half(pattern);
        if (left >= static_cast<int>(pairs.symbol_count) || right >= static_cast<int>(pairs.symbol_count)) return false;
        // On the first visit the symbol pushes its unfinished halves and stays on the stack
        // beneath them, so it is revisited once they are done.
        if (state[s] == 0) {
            state[s] = 1;
            for (int half : {left, right}) {
                if (state[half] == 1) return false;  // the symbol tree loops
                if (state[half] == 0) stack.push_back(half);
            }
            continue;
        }
        // Adds the value counts of both halves, (L + 1) + (R + 1), minus one: two literals give 1,
        // a two-value expansion.
        const int length = pairs.symbol_lengths[left] + pairs.symbol_lengths[right] + 1;
        if (length > 255) return false;
        pairs.symbol_lengths[s] = static_cast<std::uint8_t>(length);
        state[s] = 2;
        stack.pop_back();
    }
    return true;
}

std::unique_ptr<TbPairs> tb_read_pairs(TbCursor& cur, std::uint64_t size, std::uint64_t sizes[3],
                                       std::uint8_t& flags, int kind) {
    const std::size_t start = cur.pos;
    sizes[0] = sizes[1] = sizes[2] = 0;
    if (!cur.has(2)) return nullptr;
    const std::uint8_t* h = cur.base + start;
    // Bit 0x80 marks a sub-table with a single value and no index, size or data tables.
    flags = h[0];
    auto pairs = std::make_unique<TbPairs>();
    pairs->file_end = cur.base + cur.length;
    if (flags & 0x80) {
        pairs->index_bits = 0;
        // index_bits 0 is what tb_decompress tests to return `constant`; only WDL keeps the stored
        // byte.
        pairs->constant[0] = kind == TB_WDL ? h[1] : 0;
        cur.pos = start + 2;
        return pairs;
    }
    // The fixed header holds the block-size exponent, index bits, extra blocks, real blocks
    // (LE32), and the max and min code lengths.
    if (!cur.has(12)) return nullptr;
    pairs->block_size = h[1];
    pairs->index_bits = h[2];
    const std::uint32_t extra_blocks = h[3];
    pairs->real_blocks = read_le32(h + 4);
    pairs->max_len = h[8];
    pairs->min_len = h[9];
    // These bounds keep the shifts in tb_decompress within 64 bits: 64 - l, 1 << index_bits and
    // block << block_size.
    if (pairs->min_len < 1 || pairs->min_len > pairs->max_len || pairs->max_len > 32) return nullptr;
    if (pairs->index_bits < 1 || pairs->index_bits > 32 || pairs->block_size > 31) return nullptr;
    // The block total must fit the 32-bit size_entries.
    if (std::uint64_t(pairs->real_blocks) + extra_blocks > 0xFFFFFFFFull) return nullptr;
    const int lengths = pairs->max_len - pairs->min_len + 1;
    if (!cur.has(10u + 2u * lengths + 2u)) return nullptr;
    pairs->offsets = h + 10;
    pairs->symbol_count = read_le16(h + 10 + 2 * lengths);
    if (pairs->symbol_count == 0 || pairs->symbol_count >= 4096) return nullptr;
    // Each symbol pattern takes 3 bytes, plus one pad byte when the count is odd. With 5 lengths
    // and 101 symbols the header is 12 + 10 + 303 + 1 = 326 bytes.
    const std::size_t header = 12u + 2u * lengths + 3u * pairs->symbol_count + (pairs->symbol_count & 1);
    if (!cur.has(header)) return nullptr;
    pairs->symbol_patterns = h + 12 + 2 * lengths;
    // Leaves the cursor just past the header; the three tables follow at the byte counts put in
    // `sizes`.
    cur.pos = start + header;

    // One index entry covers 2^index_bits positions, rounded up: size 1000 with index_bits 6 gives
    // (1000 + 63) >> 6 = 16.
    pairs->index_entries = (size + (std::uint64_t(1) << pairs->index_bits) - 1) >> pairs->index_bits;
    pairs->size_entries = pairs->real_blocks + extra_blocks;
    sizes[0] = 6 * pairs->index_entries;
    sizes[1] = 2 * std::uint64_t(pairs->size_entries);
    sizes[2] = std::uint64_t(pairs->real_blocks) << pairs->block_size;

    pairs->symbol_lengths.assign(pairs->symbol_count, 0);
    std::vector<std::uint8_t> state(pairs->symbol_count, 0);
    // `state` carries across calls, so halves shared by several symbols are walked once.
    for (int s = 0; s < static_cast<int>(pairs->symbol_count); ++s)
        if (!tb_symbol_length(*pairs, s, state.data())) return nullptr;

    // Canonical code bases are built from the longest length down. Each base[i] comes from
    // base[i+1] and the difference of the two offsets, halved for one bit less.
    pairs->base.assign(lengths, 0);
    for (int i = lengths - 2; i >= 0; --i)
        pairs->base[i] = (pairs->base[i + 1] + read_le16(pairs->offsets + 2 * i) -
                          read_le16(pairs->offsets + 2 * (i + 1))) / 2;
    // Left-aligns each base in 64 bits, so tb_decompress can compare it with the bit window
    // directly.
    for (int i = 0; i < lengths; ++i) pairs->base[i] <<= 64 - (pairs->min_len + i);
    return pairs;
}

// Changes `p` in place by mirroring, flipping and sorting it. `p` must follow enc.piece_codes;
// under file encoding, p[0] must be the leading pawn with the smallest flap.
std::uint64_t tb_position_index(int* p, const TbEncoding& enc, const TbTable& table, int type) {
    const int n = table.piece_count;
    // Bit 2 is the file's high bit, so a leader on files e-h mirrors every square onto files a-d.
    if (p[0] & 4)
        for (int i = 0; i < n; ++i) p[i] ^= 7;
    std::uint64_t index;
    int k;
    if (type == TB_PIECE_ENCODING) {
        // Bit 5 is the rank's high bit, so a leader on ranks 5-8 flips every square onto ranks
        // 1-4.
        if (p[0] & 32)
            for (int i = 0; i < n; ++i) p[i] ^= 56;
        const int leaders = table.lead[0] ? 2 : 3;
        // The first piece off the diagonal decides. If it is a leader above the diagonal, all
        // pieces are reflected so it lies below; a non-leader leaves them as they are.
        for (int i = 0; i < n; ++i) {
            if (!tb_off_diagonal[p[i]]) continue;
            if (tb_off_diagonal[p[i]] > 0 && i < leaders)
                for (int j = 0; j < n; ++j) p[j] = tb_flip_diagonal[p[j]];
            break;
        }
        if (table.lead[0]) {
            const int pair = tb_kk_index[tb_triangle[p[0]]][p[1]];
            if (pair < 0) return TB_NO_INDEX;  // kings that touch
            index = static_cast<std::uint64_t>(pair);
            k = 2;
        } else {
            // s1 and s2 count the earlier leaders on lower squares, so each later leader is
            // renumbered among the squares still free (63, then 62 choices).
            const int s1 = p[1] > p[0];
            const int s2 = (p[2] > p[0]) + (p[2] > p[1]);
            // There are four cases, by which leader is first off the diagonal, and each later case
            // adds a larger constant base.
            if (tb_off_diagonal[p[0]])
                index = tb_triangle[p[0]] * 63 * 62 + (p[1] - s1) * 62 + (p[2] - s2);
            else if (tb_off_diagonal[p[1]])
                index = 6 * 63 * 62 + tb_diagonal[p[0]] * 28 * 62 + tb_lower_triangle[p[1]] * 62 + (p[2] - s2);
            else if (tb_off_diagonal[p[2]])
                index = 6 * 63 * 62 + 4 * 28 * 62 + tb_diagonal[p[0]] * 7 * 28 + (tb_diagonal[p[1]] - s1) * 28 +
                        tb_lower_triangle[p[2]];
            else
                index = 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + tb_diagonal[p[0]] * 7 * 6 +
                        (tb_diagonal[p[1]] - s1) * 6 + (tb_diagonal[p[2]] - s2);
            k = 3;
        }
        index *= enc.factor[0];
    } else {
        k = enc.group_size[0];
        // p[0] stays where the caller put it; the other leaders are sorted by decreasing twist for
        // the combination sum.
        std::sort(p + 1, p + k, [](int a, int b) { return tb_pawn_twist[a] > tb_pawn_twist[b]; });
        index = tb_pawn_index[k - 1][tb_flap[p[0]]];
        // This sum is the combinatorial number system over twist values, added to the offset of
        // p[0]'s flap slot.
        for (int i = 1; i < k; ++i) index += tb_binomial[k - i][tb_pawn_twist[p[i]]];
        index *= enc.factor[0];
        if (table.lead[1] > 0) {
            const int m = enc.group_size[k];
            std::sort(p + k, p + k + m);
            std::uint64_t s = 0;
            for (int i = k; i < k + m; ++i) {
                int skips = 0;
                // Renumbers the square among the rank 2-7 squares that no leading pawn takes:
                // subtract the leaders below it, then 8 for rank 1.
                for (int j = 0; j < k; ++j) skips += p[j] < p[i];
                s += tb_binomial[i - k + 1][p[i] - skips - 8];
            }
            index += s * enc.factor[k];
            k += m;
        }
    }
    // Each remaining group is sorted, and each square is renumbered by subtracting the earlier
    // pieces below it. Two pieces on 10 and 20, with one earlier piece on 5, give C(9,1) + C(19,2)
    // = 9 + 171 = 180, which is then scaled by the group's factor.
    while (k < n) {
        const int g = enc.group_size[k];
        std::sort(p + k, p + k + g);
        std::uint64_t s = 0;
        for (int i = k; i < k + g; ++i) {
            int skips = 0;
            for (int j = 0; j < k; ++j) skips += p[j] < p[i];
            s += tb_binomial[i - k + 1][p[i] - skips];
        }
        index += s * enc.factor[k];
        k += g;
    }
    return index;
}

const std::uint8_t* tb_decompress(const TbPairs& d, std::uint64_t x) {
    // A constant sub-table returns its stored value for every index.
    if (d.index_bits == 0) return d.constant;
    const std::uint64_t main = x >> d.index_bits;
    if (main >= d.index_entries) return nullptr;
    const std::uint8_t* entry = d.index_table + 6 * main;
    std::uint32_t block = read_le32(entry);
    // The entry's u16 is where the middle of its index range falls in `block`, so lit is the
    // position's offset from that block's start. With index_bits 6 and low bits 10, lit = 10 - 32
    // + stored offset.
    std::int64_t lit = static_cast<std::int64_t>(x & ((std::uint64_t(1) << d.index_bits) - 1)) -
                       (std::int64_t(1) << (d.index_bits - 1)) + read_le16(entry + 4);
    if (block >= d.size_entries) return nullptr;
    // Each size_table entry stores its block's value count minus one.
    auto block_values = [&](std::uint32_t b) { return std::int64_t(read_le16(d.size_table + 2 * std::size_t(b))) + 1; };
    // A negative offset steps back through earlier blocks; the next loop steps forward while the
    // offset passes the block's end.
    while (lit < 0) {
        if (block == 0) return nullptr;
        --block;
        lit += block_values(block);
    }
    while (lit >= block_values(block)) {
        lit -= block_values(block);
        if (++block >= d.size_entries) return nullptr;
    }
    // Blocks past real_blocks have sizes but no data, so a value cannot come from them.
    if (block >= d.real_blocks) return nullptr;

    // Blocks lie 2^block_size bytes apart. The first 64 bits are read big-endian, so the next code
    // sits at the window's top.
    const std::uint8_t* ptr = d.data + (std::size_t(block) << d.block_size);
    if (d.file_end - ptr < 8) return nullptr;
    std::uint64_t window = std::uint64_t(read_be32(ptr)) << 32 | read_be32(ptr + 4);
    ptr += 8;
    int used = 0;
    int sym;
    for (;;) {
        int l = d.min_len;
        while (d.base[l - d.min_len] > window) ++l;
        sym = read_le16(d.offsets + 2 * (l - d.min_len)) + static_cast<int>((window - d.base[l - d.min_len]) >> (64 - l));
        if (sym < 0 || sym >= static_cast<int>(d.symbol_count)) return nullptr;
        // lit counts values, and the loop stops at the symbol whose expansion holds it.
        if (lit < d.symbol_lengths[sym] + 1) break;
        lit -= d.symbol_lengths[sym] + 1;
        window <<= l;
        used += l;
        // Once 32 bits are spent, the next 32 bits go in just below the bits still unread.
        if (used >= 32) {
            used -= 32;
            if (d.file_end - ptr < 4) return nullptr;
            window |= std::uint64_t(read_be32(ptr)) << used;
            ptr += 4;
        }
    }
    // Descends the pair tree: the left half holds the first L + 1 values of an expansion, the
    // right half the rest.
    for (;;) {
        const std::uint8_t* pattern = d.symbol_patterns + 3 * sym;
        // The literal's pattern bytes are returned, and callers read the value from their leading
        // bytes.
        if (right_half(pattern) == LITERAL) return pattern;
        const int left = left_half(pattern);
        if (lit < d.symbol_lengths[left] + 1) {
            sym = left;
        } else {
            lit -= d.symbol_lengths[left] + 1;
            sym = right_half(pattern);
        }
    }
}

std::uint64_t tb_pieces_of(const TbPosition& pos, int white, int type) {
    const std::uint64_t colour = white ? pos.white : pos.black;
    switch (type) {
        case TB_PAWN: return pos.pawns & colour;
        case TB_KNIGHT: return pos.knights & colour;
        case TB_BISHOP: return pos.bishops & colour;
        case TB_ROOK: return pos.rooks & colour;
        case TB_QUEEN: return pos.queens & colour;
        case TB_KING: return pos.kings & colour;
        default: return 0;
    }
}

int tb_lookup(const TbPosition& pos, int s, int& success, int kind) {
    const std::uint64_t key = tb_material_key(pos, false);
    // A WDL probe of key 0 returns a draw and leaves `success` as the caller set it.
    if (kind == TB_WDL && key == 0) return 0;
    // A pawn on an edge rank has no place in any index.
    if (pos.pawns & EDGE_RANKS) {
        success = 0;
        return 0;
    }
    TbHashSlot& slot = tb_find_slot(key);
    TbTable* table = slot.table;
    if (!table || slot.failed || (kind == TB_DTZ && !table->has_dtz)) {
        success = 0;
        return 0;
    }
    if (!table->ready[kind]) {
        // Maps each kind on first use. A failure marks the slot, so later probes of this material
        // fail at once.
        if (!tb_map_table(*table, tb_table_name(pos, table->key != key), kind)) {
            slot.failed = 1;
            success = 0;
            return 0;
        }
        table->ready[kind] = 1;
    }
    bool flip;
    int side;
    // A symmetric table is always read as side 0, flipped when Black is to move.
    if (table->symmetric) {
        flip = !pos.turn;
        side = 0;
    } else {
        flip = table->key != key;
        // side is 0 when the side to move is the table's first side, that is White unflipped or
        // Black flipped.
        side = (pos.turn == 1) == flip;
    }
    // Only pawn tables mirror ranks when flipped.
    const bool mirror = table->has_pawns && flip;
    int squares[TB_MAX_PIECES];
    const TbEncoding* enc;
    int t = 0;
    int type;
    if (!table->has_pawns) {
        type = TB_PIECE_ENCODING;
        // A pawnless DTZ table stores one side to move, named by bit 0 of its flags; -1 tells the
        // caller to search a ply instead.
        if (kind == TB_DTZ && (table->dtz_flags[0] & 1) != side && !table->symmetric) {
            success = -1;
            return 0;
        }
        enc = kind == TB_WDL ? &table->wdl[side] : &table->dtz[0];
        if (!fill_squares(pos, enc->piece_codes, 0, table->piece_count, flip, mirror, squares)) {
            success = 0;
            return 0;
        }
    } else {
        type = TB_FILE_ENCODING;
        const TbEncoding& first = tb_first_encoding(*table, kind);
        const int lead_code = first.piece_codes[0];
        std::uint64_t bb = tb_pieces_of(pos, (lead_code < 8) != flip, lead_code & 7);
        const int leaders = table->lead[0];
        if (__builtin_popcountll(bb) != leaders) {
            success = 0;
            return 0;
        }
        for (int i = 0; bb; ++i, bb &= bb - 1) squares[i] = mirror ? __builtin_ctzll(bb) ^ 56 : __builtin_ctzll(bb);
        // Leaves the leading pawn with the smallest flap in squares[0]. That pawn picks the
        // sub-table, and tb_position_index relies on it.
        for (int i = 1; i < leaders; ++i)
            if (tb_flap[squares[i]] < tb_flap[squares[0]]) std::swap(squares[0], squares[i]);
        t = tb_file_to_subtable[squares[0] & 7];
        if (kind == TB_DTZ && (table->dtz_flags[t] & 1) != side && !table->symmetric) {
            success = -1;
            return 0;
        }
        enc = kind == TB_WDL ? &table->wdl[t + 4 * side] : &table->dtz[t];
        if (!fill_squares(pos, enc->piece_codes, leaders, table->piece_count, flip, mirror, squares)) {
            success = 0;
            return 0;
        }
    }
    // The second side of an unsplit WDL file has no pairs.
    if (!enc->pairs) {
        success = 0;
        return 0;
    }
    const std::uint64_t index = tb_position_index(squares, *enc, *table, type);
    // An index at or past enc.size lies outside the sub-table and is never decoded.
    const std::uint8_t* bytes = index != TB_NO_INDEX && index < enc->size ? tb_decompress(*enc->pairs, index) : nullptr;
    if (!bytes) {
        success = 0;
        return 0;
    }
    if (kind == TB_WDL) {
        // WDL bytes 0-4 map to -2..2.
        if (bytes[0] > 4) {
            success = 0;
            return 0;
        }
        return bytes[0] - 2;
    }
    // A DTZ value is the 12-bit left half of the literal.
    int v = bytes[0] + (bytes[1] & 15) * 256;
    const std::uint8_t flags = table->dtz_flags[t];
    if (flags & 2) {
        // s is the WDL value -2..2, and s + 2 picks the map: -2 uses map 1, -1 map 3, 1 map 2, and
        // 0 or 2 map 0.
        static const int SLOT_OF[5] = {1, 3, 0, 2, 0};
        const int m = SLOT_OF[s + 2];
        if (v >= table->dtz_map_count[t][m]) {
            success = 0;
            return 0;
        }
        const std::size_t at = table->dtz_map_offset[t][m] + static_cast<std::size_t>(v);
        // Flag 16 selects 16-bit map entries, otherwise single bytes.
        v = (flags & 16) ? read_le16(table->dtz_map + 2 * at) : table->dtz_map[at];
    }
    // Flags 4 and 8 mark winning and losing values already stored in plies. Other values are
    // doubled, so 5 becomes 10.
    const bool in_plies = (s == -2 && (flags & 8)) || (s == 2 && (flags & 4));
    if (!in_plies) v *= 2;
    return v;
}
