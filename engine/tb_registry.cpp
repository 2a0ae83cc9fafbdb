/*
 * Keeps the registry of Syzygy table files: every signature from tb_all_table_names whose .rtbw
 * file is found with a plausible size gets one TbTable record, and the hash maps both its material
 * key and its colour-swapped key to that record. syzygy_init must run first; it clears the earlier
 * registry, splits the folder list and sizes the record vectors before anything registers.
 * tb_map_table is a separate later step that maps one file kind of a record and, through
 * set_up_tables, points the record's sub-table encodings into the mapped bytes. tb_paths, tb_hash,
 * tb_largest and the record vectors are shared by all of these functions.
 */
#include "tb_registry.h"

#include <cstdio>
#include <cstring>

#include "tb_decode.h"

// Folders from the last syzygy_init, searched in order by tb_open_file.
std::vector<std::string> tb_paths;
// Open-addressed by the top 12 bits of the key; a slot whose key is 0 ends a probe run.
TbHashSlot tb_hash[TB_HASH_SLOTS];
// Largest piece count, kings included, among registered tables; 0 when none are registered.
int tb_largest = 0;

namespace {

// Sized once and never grown, because tb_hash holds pointers into these elements; a resize would
// leave those pointers dangling.
std::vector<TbTable> tb_piece_tables;
std::vector<TbTable> tb_pawn_tables;
// Count of records in use; syzygy_init releases them and resets it, and later registrations reuse
// the same elements from the front.
int piece_tables_used = 0;
int pawn_tables_used = 0;
bool index_tables_built = false;

const char* const SUFFIXES[3] = {".rtbw", ".rtbm", ".rtbz"};
const std::uint32_t MAGICS[3] = {0x5D23E871u, 0x88AC504Bu, 0xA50C66D7u};

// Primes per kind pawn..queen (tablebase types 1..5), first colour then second.
const std::uint64_t KEY_PRIMES[2][5] = {
    {0xEC0ADE190C0F6003ull, 0xD2FB81862830191Full, 0xAADC1A2BE446234Dull, 0x985DEB9FC49333F9ull,
     0xA3EC1ABC71E90863ull},
    {0xA24F0F571BB202E7ull, 0xBAEB854CD3259441ull, 0xD5A4C95928F2FBE3ull, 0xFD7866B439B94495ull,
     0xD6E4E47D24962951ull}};

const char PIECE_ORDER[] = "QRBNP";

// Uses code type + 8 * side, the layout of tb_count_pieces. When swapped, the first-side primes
// weigh the second side's counts, so the result matches tb_material_key(pos, true) for the same
// material.
std::uint64_t key_from_counts(const int counts[16], bool swapped) {
    std::uint64_t key = 0;
    for (int side = 0; side < 2; ++side)
        for (int type = TB_PAWN; type <= TB_QUEEN; ++type) {
            int code = type + 8 * (swapped ? 1 - side : side);
            key += static_cast<std::uint64_t>(counts[code]) * KEY_PRIMES[side][type - 1];
        }
    return key;
}

// Sends one message to stderr and the same event to the GUI as a UCI "info string" line, flushing
// both streams.
void report(const char* stderr_text, const std::string& info_text) {
    std::fputs(stderr_text, stderr);
    std::fflush(stderr);
    std::printf("info string %s\n", info_text.c_str());
    std::fflush(stdout);
}

void insert_key(std::uint64_t key, TbTable* table) {
    // A 64-bit key shifted right by 52 leaves 0..4095, one index per TB_HASH_SLOTS entry. Linear
    // probing then wraps through the mask, so a run that starts at 4095 continues at 0.
    int slot = static_cast<int>(key >> 52);
    while (tb_hash[slot].table) slot = (slot + 1) & (TB_HASH_SLOTS - 1);
    tb_hash[slot].key = key;
    tb_hash[slot].table = table;
    tb_hash[slot].failed = 0;
}

std::uint32_t read_le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void free_pairs(TbTable& table, int kind) {
    if (kind == TB_WDL)
        for (TbEncoding& e : table.wdl) e.pairs.reset();
    else if (kind == TB_DTZ)
        for (TbEncoding& e : table.dtz) e.pairs.reset();
}

// Reads the header of a mapped file and sets up every sub-table of `kind`;
// false when any part of it lies outside the file or contradicts the table.
bool set_up_tables(TbTable& table, const std::string& name, int kind, const std::uint8_t* data,
                   std::size_t length) {
    int counts[16];
    tb_count_pieces(name, counts);
    // Starts at byte 4, just past the magic number that tb_map_table has already checked.
    TbCursor cur{data, length, 4};
    std::uint8_t flags;
    if (!cur.u8(flags)) return false;
    // Only a split WDL file holds a second encoding per sub-table; DTZ files always hold one.
    const bool split = kind == TB_WDL && (flags & 1);
    const int subtables = table.has_pawns ? 4 : 1;
    const int sides = split ? 2 : 1;
    const int type = table.has_pawns ? TB_FILE_ENCODING : TB_PIECE_ENCODING;
    // The per-sub-table header holds piece_count + 1 bytes, plus one more for a pawn table with a
    // second leading pawn group (lead[1] > 0).
    const std::size_t piece_bytes = table.piece_count + 1u + (table.has_pawns && table.lead[1] > 0 ? 1u : 0u);

    auto encoding_of = [&](int t, int side) -> TbEncoding& {
        // WDL encodings for the second side sit after every first-side one: at t + 4 in pawn
        // tables and at index 1 in pawnless ones.
        return kind == TB_WDL ? table.wdl[t + (table.has_pawns ? 4 : 1) * side] : table.dtz[t];
    };
    for (int t = 0; t < subtables; ++t) {
        if (!cur.has(piece_bytes)) return false;
        for (int side = 0; side < sides; ++side)
            if (!tb_read_encoding(encoding_of(t, side), table, data + cur.pos, side ? 4 : 0, t, type, counts))
                return false;
        cur.pos += piece_bytes;
    }
    cur.align(2);

    // Per encoding, the byte sizes of its index table, size table and data (parts 0, 1, 2), filled
    // by tb_read_pairs and laid out further down.
    std::uint64_t sizes[4][2][3] = {};
    for (int t = 0; t < subtables; ++t)
        for (int side = 0; side < sides; ++side) {
            TbEncoding& enc = encoding_of(t, side);
            std::uint8_t pair_flags = 0;
            enc.pairs = tb_read_pairs(cur, enc.size, sizes[t][side], pair_flags, kind);
            if (!enc.pairs) return false;
            if (kind == TB_DTZ) table.dtz_flags[t] = pair_flags;
        }

    if (kind == TB_DTZ) {
        table.dtz_map = data + cur.pos;
        const std::size_t map_start = cur.pos;
        for (int t = 0; t < subtables; ++t) {
            // Only sub-tables with flag bit 2 carry value maps; each has four, one per m, in file
            // order.
            if (!(table.dtz_flags[t] & 2)) continue;
            const bool wide = table.dtz_flags[t] & 16;
            if (wide) cur.align(2);
            for (int m = 0; m < 4; ++m) {
                if (wide) {
                    std::uint16_t count;
                    if (!cur.u16(count) || !cur.has(2u * count)) return false;
                    // Offsets are kept relative to map_start in entry units (2 bytes for wide
                    // maps), so they must fit in 16 bits. For example, a wide map starting 300
                    // bytes after map_start is stored as 150.
                    std::size_t offset = (cur.pos - map_start) / 2;
                    if (offset > 0xFFFF) return false;
                    table.dtz_map_offset[t][m] = static_cast<std::uint16_t>(offset);
                    table.dtz_map_count[t][m] = count;
                    cur.pos += 2u * count;
                } else {
                    std::uint8_t count;
                    if (!cur.u8(count) || !cur.has(count)) return false;
                    std::size_t offset = cur.pos - map_start;
                    if (offset > 0xFFFF) return false;
                    table.dtz_map_offset[t][m] = static_cast<std::uint16_t>(offset);
                    table.dtz_map_count[t][m] = count;
                    cur.pos += count;
                }
            }
        }
        cur.align(2);
    }

    // The file groups the parts: every index table first, then every size table, then every data
    // block. Each data block starts on a 64-byte boundary. Swapping the loop order would point
    // later encodings at the wrong bytes.
    for (int part = 0; part < 3; ++part)
        for (int t = 0; t < subtables; ++t)
            for (int side = 0; side < sides; ++side) {
                TbPairs& p = *encoding_of(t, side).pairs;
                if (part == 2) cur.align(64);
                if (!cur.has(sizes[t][side][part])) return false;
                const std::uint8_t* at = data + cur.pos;
                if (part == 0) p.index_table = at;
                if (part == 1) p.size_table = at;
                if (part == 2) p.data = at;
                cur.pos += static_cast<std::size_t>(sizes[t][side][part]);
            }
    return true;
}

void register_all_tables() {
    // Tries each signature in turn; missing or refused files are skipped, so gaps in the folders
    // are allowed.
    for (const std::string& name : tb_all_table_names()) tb_register_table(name);
}

}  // namespace

void tb_count_pieces(const std::string& name, int counts[16]) {
    std::memset(counts, 0, 16 * sizeof(int));
    int side = 0;
    for (char c : name) {
        if (c == 'v') {
            side = 8;
            continue;
        }
        const char* at = std::strchr("PNBRQK", c);
        // strchr also matches the terminating nul, so c is tested to keep '\0' from counting as a
        // piece. For "KRvK" this gives counts[6] = 1, counts[4] = 1 and counts[14] = 1.
        if (c && at) counts[(at - "PNBRQK") + 1 + side]++;
    }
}

std::vector<std::string> tb_all_table_names() {
    std::vector<std::string> names;
    auto letters = [](std::initializer_list<int> idx) {
        std::string s;
        for (int i : idx) s += PIECE_ORDER[i];
        return s;
    };
    auto add = [&](std::initializer_list<int> first, std::initializer_list<int> second) {
        names.push_back("K" + letters(first) + "vK" + letters(second));
    };
    // Indices name pieces in PIECE_ORDER (Q, R, B, N, P). Each side's letters never rise in index,
    // which keeps every signature unique; the sets run from one to five pieces besides the kings.
    for (int a = 0; a < 5; ++a) add({a}, {});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b) add({a}, {b});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b) add({a, b}, {});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = 0; c < 5; ++c) add({a, b}, {c});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c) add({a, b, c}, {});
    // Side two's pair (c, d) never comes before side one's pair (a, b) in index order, so
    // two-against-two material is listed once. For example, KQRvKRB is listed, but not its mirror
    // KRBvKQR.
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = a; c < 5; ++c)
                for (int d = (c == a) ? b : c; d < 5; ++d) add({a, b}, {c, d});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c)
                for (int d = 0; d < 5; ++d) add({a, b, c}, {d});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c)
                for (int d = c; d < 5; ++d) add({a, b, c, d}, {});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c)
                for (int d = c; d < 5; ++d)
                    for (int e = d; e < 5; ++e) add({a, b, c, d, e}, {});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c)
                for (int d = c; d < 5; ++d)
                    for (int e = 0; e < 5; ++e) add({a, b, c, d}, {e});
    for (int a = 0; a < 5; ++a)
        for (int b = a; b < 5; ++b)
            for (int c = b; c < 5; ++c)
                for (int d = 0; d < 5; ++d)
                    for (int e = d; e < 5; ++e) add({a, b, c}, {d, e});
    return names;
}

bool syzygy_init(const std::string& value) {
    // The index tables are built once per process; later calls only reset and reload the registry.
    if (!index_tables_built) {
        tb_build_index_tables();
        index_tables_built = true;
    }
    for (int i = 0; i < piece_tables_used; ++i) tb_release_table(tb_piece_tables[i]);
    for (int i = 0; i < pawn_tables_used; ++i) tb_release_table(tb_pawn_tables[i]);
    piece_tables_used = pawn_tables_used = 0;
    tb_paths.clear();
    for (TbHashSlot& slot : tb_hash) slot = TbHashSlot{};

    tb_largest = 0;
    if (value.empty() || value == "<empty>") return true;

    std::size_t start = 0;
    // Empty pieces are skipped, so "a;;b;" yields the folders "a" and "b". The <= bound lets the
    // last piece, which has no trailing ';', be read.
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) tb_paths.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    // Sizing happens only once, before any record is registered, so pointers stored in tb_hash
    // stay valid.
    if (tb_piece_tables.empty()) {
        tb_piece_tables.resize(TB_PIECE_TABLE_ROOM);
        tb_pawn_tables.resize(TB_PAWN_TABLE_ROOM);
    }
    register_all_tables();
    return true;
}

std::uint64_t tb_material_key(const TbPosition& pos, bool swapped) {
    // Order pawn..queen, matching the columns of KEY_PRIMES (types 1..5).
    const std::uint64_t types[5] = {pos.pawns, pos.knights, pos.bishops, pos.rooks, pos.queens};
    std::uint64_t key = 0;
    for (int t = 0; t < 5; ++t) {
        std::uint64_t first = types[t] & (swapped ? pos.black : pos.white);
        std::uint64_t second = types[t] & (swapped ? pos.white : pos.black);
        key += static_cast<std::uint64_t>(__builtin_popcountll(first)) * KEY_PRIMES[0][t];
        key += static_cast<std::uint64_t>(__builtin_popcountll(second)) * KEY_PRIMES[1][t];
    }
    return key;
}

std::string tb_table_name(const TbPosition& pos, bool swapped) {
    // Pieces are spelled strongest first. White king and rook against a lone black king give
    // "KRvK", or "KvKR" when swapped.
    const std::uint64_t types[5] = {pos.queens, pos.rooks, pos.bishops, pos.knights, pos.pawns};
    std::string name = "K";
    for (int side = 0; side < 2; ++side) {
        std::uint64_t colour = (side == 0) != swapped ? pos.white : pos.black;
        for (int t = 0; t < 5; ++t)
            name.append(static_cast<std::size_t>(__builtin_popcountll(types[t] & colour)), PIECE_ORDER[t]);
        if (side == 0) name += "vK";
    }
    return name;
}

int tb_open_file(const std::string& name, const char* suffix) {
    for (const std::string& folder : tb_paths) {
        int fd = platform::open_regular_file(folder + "/" + name + suffix);
        if (fd >= 0) return fd;
    }
    return -1;
}

bool tb_file_usable(const std::string& name, const char* suffix) {
    int fd = tb_open_file(name, suffix);
    if (fd < 0) return false;
    std::uint64_t size = 0;
    bool sized = platform::file_size(fd, size);
    platform::close_file(fd);
    // A complete file is 16 bytes past a multiple of 64; for example, 80 bytes passes and 64
    // fails. Only this test is made here, and the handle is closed again.
    if (!sized || size % 64 != 16) {
        std::string text = "Incomplete tablebase file " + name + suffix;
        report((text + "\n").c_str(), text);
        return false;
    }
    return true;
}

void tb_register_table(const std::string& name) {
    // The WDL file alone decides whether a signature is registered; DTM and DTZ files are only
    // noted as present.
    if (!tb_file_usable(name, ".rtbw")) return;
    int counts[16];
    tb_count_pieces(name, counts);
    const std::uint64_t key = key_from_counts(counts, false);
    const std::uint64_t swapped_key = key_from_counts(counts, true);
    const bool has_pawns = counts[TB_PAWN] + counts[TB_PAWN + 8] > 0;
    // A full vector means the signature is silently dropped.
    if (has_pawns ? pawn_tables_used >= TB_PAWN_TABLE_ROOM : piece_tables_used >= TB_PIECE_TABLE_ROOM) return;
    TbTable& table = has_pawns ? tb_pawn_tables[pawn_tables_used++] : tb_piece_tables[piece_tables_used++];
    table = TbTable{};
    table.key = key;
    // True when swapping colours gives the same key, as for KRvKR; such a table takes only one
    // hash slot.
    table.symmetric = key == swapped_key;
    tb_set_shape(table, counts);
    table.has_dtm = tb_file_usable(name, ".rtbm");
    table.has_dtz = tb_file_usable(name, ".rtbz");
    if (table.piece_count > tb_largest) tb_largest = table.piece_count;
    insert_key(key, &table);
    if (swapped_key != key) insert_key(swapped_key, &table);
}

bool tb_map_table(TbTable& table, const std::string& name, int kind) {
    const char* suffix = SUFFIXES[kind];
    int fd = tb_open_file(name, suffix);
    if (fd < 0) return false;
    std::uint64_t size = 0;
    platform::MappedFile view;
    int error = 0;
    // The file handle is closed whether or not mapping succeeded; the view does not rely on it
    // afterwards.
    bool mapped = platform::file_size(fd, size) && platform::map_file(fd, size, view, error);
    platform::close_file(fd);
    if (!mapped) {
        char text[64];
        std::snprintf(text, sizeof text, "mmap() failed, error = %d.\n", error);
        std::fputs(text, stderr);
        std::string file = name + suffix;
        report(("Could not map " + file + " into memory.\n").c_str(), "Could not map " + file + " into memory");
        return false;
    }
    // length >= 5 guarantees the four magic bytes plus the flags byte that set_up_tables reads
    // first.
    bool ok = view.length >= 5 && read_le32(view.data) == MAGICS[kind] &&
              set_up_tables(table, name, kind, view.data, view.length);
    if (!ok) {
        report("Corrupted table.\n", "Corrupted tablebase file " + name + suffix);
        // Partly built pair data from a failed set-up is dropped and the view is unmapped, so the
        // record holds nothing of this kind.
        free_pairs(table, kind);
        int unmap_error = 0;
        if (!platform::unmap_file(view, unmap_error)) std::fprintf(stderr, "unmap failed, error code %d\n", unmap_error);
        return false;
    }
    table.views[kind] = view.data;
    table.mappings[kind] = view;
    return true;
}

void tb_release_table(TbTable& table) {
    for (int kind = 0; kind < 3; ++kind) {
        // Kinds whose ready flag is clear are left untouched, even when something else in them is
        // set.
        if (!table.ready[kind]) continue;
        if (table.views[kind]) {
            int error = 0;
            if (!platform::unmap_file(table.mappings[kind], error))
                std::fprintf(stderr, "unmap failed, error code %d\n", error);
            table.views[kind] = nullptr;
        }
        free_pairs(table, kind);
        table.ready[kind] = 0;
    }
}

void tb_set_shape(TbTable& table, const int counts[16]) {
    int pieces = 0, singles = 0;
    for (int c = 0; c < 16; ++c) {
        pieces += counts[c];
        singles += counts[c] == 1;
    }
    table.piece_count = static_cast<std::uint8_t>(pieces);
    table.has_pawns = counts[TB_PAWN] + counts[TB_PAWN + 8] > 0;
    // A pawnless table gets lead[0] = 1 when exactly two piece codes hold a single piece (KRRvK:
    // both kings). Otherwise lead[0] is 0.
    if (!table.has_pawns) {
        table.lead[0] = singles == 2;
        table.lead[1] = 0;
    } else {
        int w = counts[TB_PAWN], b = counts[TB_PAWN + 8];
        // lead[0] becomes the smaller non-zero pawn count and lead[1] the other count. For
        // example, 2 white and 1 black pawn give {1, 2}; 0 and 3 give {3, 0}.
        if (b > 0 && (w == 0 || w > b)) std::swap(w, b);
        table.lead[0] = static_cast<std::uint8_t>(w);
        table.lead[1] = static_cast<std::uint8_t>(b);
    }
}

TbEncoding& tb_first_encoding(TbTable& table, int kind) {
    return kind == TB_DTZ ? table.dtz[0] : table.wdl[0];
}

TbHashSlot& tb_find_slot(std::uint64_t key) {
    int slot = static_cast<int>(key >> 52);
    while (tb_hash[slot].key && tb_hash[slot].key != key) slot = (slot + 1) & (TB_HASH_SLOTS - 1);
    return tb_hash[slot];
}
