// puzzlegen: makes the shipped puzzle sets from real games.
//
//   puzzlegen --set mates|beginners|sacrifices --corpus GAMES.pgn --engine UCI_ENGINE
//             --out SET.pgn [--count N] [--depth D] [--quick-depth D] [--confirm-depth D] [--seed S]
//             [--part K --parts M] [--budget NODES]
//   puzzlegen --check SET.pgn --engine UCI_ENGINE [--set sacrifices] [--depth D] [--movetime MS]
//
// It walks the decisive games of the corpus in a seeded order (with --parts,
// only every M-th game from the K-th, so several sets drawn from one corpus
// never share a game), looks at the last plies where the winner is to move,
// and keeps at most one puzzle per game:
//   mates       mate in 1 to 3, proved by an exhaustive mate search on the
//               rules library: exactly one mating move at every turn of the
//               solver, the longest defence as the replies; sorted by N.
//   beginners   mate in 1 and material wins of 1 to 3 plies.
//   sacrifices  3 to 7 plies whose first move gives up material by the
//               exchange it starts on its target square.
// For the last two the engine judges at a fixed depth with two lines: every
// move of the solver must be its one answer (puzzle_rules.h: no other mate
// unless it mates at once, no second line within 1.50 pawns, not both lines
// at +3 or more, at least +2), the replies are the engine's best defence, and
// the line ends at the first move after which the gain (2 pawns or more, kept
// after the best reply) or a mate is clear; a finished line is judged once
// more at the deeper confirming depth. --check judges a made set again,
// deeper, by the same rules, each move by an engine that has forgotten the
// moves before it. Each puzzle names its source game in White,
// Black, Date, Site and Source (the source's event); Event states the task.
#include "engine_lines.h"
#include "mate_search.h"
#include "puzzle_rules.h"
#include "set_check.h"

#include "chess_gui/gui_log.h"
#include "chess_gui/safe_write.h"
#include "chess_gui/training/puzzles.h"
#include "chesslib/pgn.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

struct Options {
    QString set, corpus, engine, out, check;
    int count = 80, depth = 14, quick_depth = 8, confirm_depth = 18, part = 0, parts = 1, movetime = 0;
    unsigned seed = 1;
    long long budget = 20'000'000;
};

const char* const USAGE =
    "usage: puzzlegen --set mates|beginners|sacrifices --corpus GAMES.pgn --engine UCI_ENGINE --out SET.pgn\n"
    "                 [--count N] [--depth D] [--quick-depth D] [--confirm-depth D] [--seed S] [--part K --parts M]\n"
    "                 [--budget NODES]\n"
    "       puzzlegen --check SET.pgn --engine UCI_ENGINE [--set sacrifices] [--depth D] [--movetime MS]\n"
    "  --set          which set to make\n"
    "  --corpus       PGN of real games to take positions from (decisive games only)\n"
    "  --engine       UCI engine for the candidate pass and the judging (e.g. /usr/games/stockfish)\n"
    "  --out          the PGN file to write\n"
    "  --count        puzzles to keep (default 80)\n"
    "  --depth        fixed search depth for judging (default 14)\n"
    "  --quick-depth  search depth of the candidate pass (default 8)\n"
    "  --confirm-depth depth at which a finished line's solver moves are judged again (default 18; 0: not)\n"
    "  --seed         order in which the games are visited (default 1)\n"
    "  --part/--parts use only games K, K+M, K+2M, ... of that order (default 0 of 1)\n"
    "  --budget       node budget of one mate proof (default 20000000)\n"
    "  --check        judge every solver move of a made set again (--depth, capped by --movetime;\n"
    "                 with --set sacrifices also the first move's material); exit 0 when none is flawed\n"
    "  --movetime     milliseconds at most per position in --check (default no cap)\n";

int material(const chess::Board& b, chess::Color side) {
    static const std::pair<chess::PieceType, int> values[] = {
        {chess::PieceType::Pawn, 1}, {chess::PieceType::Knight, 3}, {chess::PieceType::Bishop, 3},
        {chess::PieceType::Rook, 5}, {chess::PieceType::Queen, 9}};
    int total = 0;
    for (const auto& [type, value] : values)
        total += value * int(b.pieces(type, side).size() - b.pieces(type, chess::opposite(side)).size());
    return total;
}

struct Source {
    std::string white, black, date, site, event;
};

struct Found {
    std::string fen;
    std::vector<chess::Move> line;
    std::string event;
    Source source;
    int rank = 0;  // sort key: mate distance or line length
};

class Maker {
public:
    Maker(const Options& o, EngineLines& engine) : o_(o), engine_(engine), search_(o.budget) {}

    // The puzzle this position holds for the side to move, if any.
    std::optional<Found> examine(const chess::Board& board) {
        if (o_.set == "mates")
            return mate_puzzle(board);
        return engine_puzzle(board);
    }
    bool full() const {
        if (o_.set == "mates")
            return kept_by_rank_[1] >= quota(1) && kept_by_rank_[2] >= quota(2) && kept_by_rank_[3] >= quota(3);
        if (o_.set == "beginners")
            return kept_mates_ >= mate_quota() && kept_wins_ >= o_.count - mate_quota();
        return kept_wins_ >= o_.count;
    }
    void keep(const Found& f) {
        if (o_.set == "mates")
            ++kept_by_rank_[f.rank];
        else if (o_.set == "beginners" && f.rank == 1 && is_mate_line(f))
            ++kept_mates_;
        else
            ++kept_wins_;
    }

private:
    // Mates in 1, 2 and 3 in shares of 3 : 4 : 3.
    int quota(int n) const { return n == 2 ? o_.count - 2 * (o_.count * 3 / 10) : o_.count * 3 / 10; }
    int mate_quota() const { return o_.count * 3 / 8; }

    static bool is_mate_line(const Found& f) {
        chess::Board b = *chess::Board::from_fen(f.fen);
        for (const auto& m : f.line)
            b.push(m);
        return b.is_checkmate();
    }
    static std::string side_name(const chess::Board& b) { return b.turn() == chess::Color::White ? "White" : "Black"; }

    std::optional<Found> mate_puzzle(const chess::Board& board) {
        const auto quick = engine_.analyse(QString::fromStdString(board.fen()), o_.quick_depth, 1);
        if (quick.empty() || !quick[0].mate || *quick[0].mate < 1 || *quick[0].mate > 3)
            return std::nullopt;
        const auto n = search_.mate_distance(board, 3);
        if (!n || *n == 0 || kept_by_rank_[*n] >= quota(*n))
            return std::nullopt;
        chess::Board b = board;
        std::vector<chess::Move> line;
        for (int k = *n; k >= 1; --k) {
            const auto moves = search_.mating_moves(b, k);
            if (!moves || moves->size() != 1)
                return std::nullopt;  // undecided, or more than one answer
            b.push(moves->front());
            line.push_back(moves->front());
            if (k == 1)
                break;
            const auto defence = search_.longest_defence(b, k - 1);
            if (!defence)
                return std::nullopt;
            b.push(*defence);
            line.push_back(*defence);
        }
        if (!b.is_checkmate())
            return std::nullopt;
        return Found{board.fen(), line, side_name(board) + " to move and mate in " + std::to_string(*n), {}, *n};
    }

    // The solver's move when the engine finds it the one answer; nullopt otherwise.
    std::optional<chess::Move> sole_answer(const chess::Board& b, int depth) {
        const auto lines = engine_.analyse(QString::fromStdString(b.fen()), depth, 2);
        if (puzzle_rules::second_answer(lines))
            return std::nullopt;
        return b.parse_uci(lines[0].pv.front().toStdString());
    }
    // The solver's moves of a finished line judged again at the confirming
    // depth: a second answer that the judging depth missed refuses the line.
    bool confirmed(const chess::Board& start, const std::vector<chess::Move>& line) {
        if (o_.confirm_depth <= 0)
            return true;
        chess::Board b = start;
        for (std::size_t ply = 0; ply < line.size(); ++ply) {
            const QString fen = QString::fromStdString(b.fen());
            if (ply % 2 == 0 && puzzle_rules::flaw_of(b, line[ply], engine_.analyse(fen, o_.confirm_depth, 2)))
                return false;
            b.push(line[ply]);
        }
        return true;
    }
    std::optional<chess::Move> best_reply(const chess::Board& b) {
        const auto lines = engine_.analyse(QString::fromStdString(b.fen()), o_.depth, 1);
        if (lines.empty())
            return std::nullopt;
        return b.parse_uci(lines[0].pv.front().toStdString());
    }

    std::optional<Found> engine_puzzle(const chess::Board& board) {
        const bool sacrifice = o_.set == "sacrifices";
        const auto quick = sole_answer(board, o_.quick_depth);
        if (!quick || (sacrifice && !puzzle_rules::gives_up_material(board, *quick)))
            return std::nullopt;
        const int max_plies = sacrifice ? 7 : 3;
        const int min_plies = sacrifice ? 3 : 1;
        const chess::Color solver = board.turn();
        const int start_material = material(board, solver);
        chess::Board b = board;
        std::vector<chess::Move> line;
        while (int(line.size()) < max_plies) {
            const auto move = sole_answer(b, o_.depth);
            if (!move || (sacrifice && line.empty() && !puzzle_rules::gives_up_material(b, *move)))
                return std::nullopt;
            b.push(*move);
            line.push_back(*move);
            if (b.is_checkmate())
                break;
            if (b.is_game_over())
                return std::nullopt;
            const auto reply = best_reply(b);
            if (!reply)
                return std::nullopt;
            chess::Board after = b;
            after.push(*reply);
            const int gain = material(after, solver) - start_material;
            if (gain >= 2 && int(line.size()) >= min_plies)
                break;
            if (int(line.size()) + 2 > max_plies)
                return std::nullopt;  // no clear gain within the length
            b = after;
            line.push_back(*reply);
        }
        if (int(line.size()) < min_plies || line.size() % 2 == 0)
            return std::nullopt;
        const bool mates = b.is_checkmate();
        if (!sacrifice && mates && line.size() > 1)
            return std::nullopt;  // beginners' mates are mates in one
        if (o_.set == "beginners") {
            if (mates ? kept_mates_ >= mate_quota() : kept_wins_ >= o_.count - mate_quota())
                return std::nullopt;
            if (mates) {
                const auto proof = search_.mating_moves(board, 1);
                if (!proof || proof->size() != 1)
                    return std::nullopt;
            }
        }
        if (!confirmed(board, line))
            return std::nullopt;
        const std::string task = mates && line.size() == 1 ? " to move and mate in 1" : " to play and win";
        return Found{board.fen(), line, side_name(board) + task, {}, int(line.size())};
    }

    const Options& o_;
    EngineLines& engine_;
    mate_search::Search search_;
    int kept_by_rank_[4] = {0, 0, 0, 0};
    int kept_mates_ = 0, kept_wins_ = 0;
};

std::string pgn_entry(const Found& f) {
    chess::Game game;
    game.headers.set("Event", f.event);
    game.headers.set("Site", f.source.site);
    game.headers.set("Date", f.source.date);
    game.headers.set("Round", "?");
    game.headers.set("White", f.source.white);
    game.headers.set("Black", f.source.black);
    game.headers.set("Result", "*");
    game.headers.set("Source", f.source.event);
    game.setup(*chess::Board::from_fen(f.fen));
    chess::GameNode* node = &game;
    for (const chess::Move& m : f.line)
        node = node->add_main_variation(m);
    return chess::pgn::write(game);
}

bool parse_args(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return false;
        if (i + 1 >= argc)
            return false;
        const QString v = QString::fromLocal8Bit(argv[++i]);
        if (a == "--set") o.set = v;
        else if (a == "--corpus") o.corpus = v;
        else if (a == "--engine") o.engine = v;
        else if (a == "--out") o.out = v;
        else if (a == "--count") o.count = v.toInt();
        else if (a == "--depth") o.depth = v.toInt();
        else if (a == "--quick-depth") o.quick_depth = v.toInt();
        else if (a == "--confirm-depth") o.confirm_depth = v.toInt();
        else if (a == "--seed") o.seed = v.toUInt();
        else if (a == "--part") o.part = v.toInt();
        else if (a == "--parts") o.parts = std::max(1, v.toInt());
        else if (a == "--budget") o.budget = v.toLongLong();
        else if (a == "--check") o.check = v;
        else if (a == "--movetime") o.movetime = v.toInt();
        else return false;
    }
    if (!o.check.isEmpty())
        return !o.engine.isEmpty() && o.depth > 0;
    return (o.set == "mates" || o.set == "beginners" || o.set == "sacrifices") && !o.corpus.isEmpty() &&
           !o.engine.isEmpty() && !o.out.isEmpty() && o.count > 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gui_log::set_test_sink([](const QString&) {});
    Options o;
    if (!parse_args(argc, argv, o)) {
        std::fputs(USAGE, argc > 1 && std::string(argv[1]).rfind("--help", 0) == 0 ? stdout : stderr);
        return argc > 1 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    if (!o.check.isEmpty()) {
        EngineLines engine;
        if (!engine.start(o.engine, 64)) {
            std::fprintf(stderr, "puzzlegen: the engine %s does not answer\n", qPrintable(o.engine));
            return 1;
        }
        const int flawed = check_set(o.check, engine, {o.depth, o.movetime, o.set == "sacrifices"});
        return flawed < 0 ? 1 : flawed > 0 ? 3 : 0;
    }
    std::string error;
    auto reader = chess::pgn::Reader::open_file(QFile::encodeName(o.corpus).toStdString(), &error);
    if (!reader) {
        std::fprintf(stderr, "puzzlegen: %s\n", error.c_str());
        return 1;
    }
    std::vector<chess::Game> games;
    while (auto g = reader->read_game()) {
        const std::string result = g->headers.value("Result");
        if ((result == "1-0" || result == "0-1") && g->errors.empty() && g->start_board().root_is_standard())
            games.push_back(std::move(*g));
    }
    std::vector<std::size_t> order(games.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(o.seed));

    EngineLines engine;
    if (!engine.start(o.engine, 64)) {
        std::fprintf(stderr, "puzzlegen: the engine %s does not answer\n", qPrintable(o.engine));
        return 1;
    }
    std::printf("puzzlegen: %zu decisive games, engine %s\n", games.size(), qPrintable(engine.name()));

    Maker maker(o, engine);
    std::vector<Found> kept;
    std::set<std::string> seen;
    std::size_t visited = 0;
    for (std::size_t k = std::size_t(o.part); k < order.size() && !maker.full(); k += std::size_t(o.parts)) {
        const chess::Game& game = games[order[k]];
        ++visited;
        const chess::Color winner = game.headers.value("Result") == "1-0" ? chess::Color::White : chess::Color::Black;
        const std::vector<chess::Move> moves = game.mainline_moves();
        chess::Board board = game.start_board();
        std::vector<chess::Board> positions;
        for (std::size_t ply = 0; ply < moves.size(); ++ply) {
            if (ply + 12 >= moves.size() && board.turn() == winner)
                positions.push_back(board);
            board.push(moves[ply]);
        }
        // The latest position first: that is where the game was decided.
        for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
            const std::string key = it->board_fen() + (it->turn() == chess::Color::White ? " w" : " b");
            if (seen.count(key))
                continue;
            auto found = maker.examine(*it);
            if (!found)
                continue;
            seen.insert(key);
            found->source = {game.headers.value("White"), game.headers.value("Black"), game.headers.value("Date"),
                             game.headers.value("Site"), game.headers.value("Event")};
            maker.keep(*found);
            kept.push_back(*found);
            std::printf("puzzlegen: %zu kept (%zu games): %s\n", kept.size(), visited, found->event.c_str());
            std::fflush(stdout);
            break;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) { return a.rank < b.rank; });

    std::string text;
    for (const Found& f : kept)
        text += pgn_entry(f) + "\n";
    if (!write_file_safely(o.out, QByteArray::fromStdString(text))) {
        std::fprintf(stderr, "puzzlegen: cannot write %s\n", qPrintable(o.out));
        return 1;
    }
    const ImportReport check = puzzles::parse_puzzle_text(QByteArray::fromStdString(text));
    std::printf("%s: %d puzzles from %zu games (puzzle set: %s)\n", qPrintable(o.out), check.count(), visited,
                check.looks_like_puzzle_set() ? "yes" : "no");
    return maker.full() ? 0 : 3;
}
