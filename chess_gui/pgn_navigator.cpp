/*
 * Turns a PGN text's index into picker entries and reads single games back by byte offset, either
 * from the open file or from a held text. It also keeps the loaded game's tree and the node being
 * shown. open(), open_text() and saved_as() each replace the source and the index. read_game()
 * then reads one entry with a fresh reader; only on success does it make that game the shown one
 * and store its first error in the entry. The tree functions walk GameNode links from the root and
 * act only on nodes of the held tree.
 */
#include "chess_gui/pgn_navigator.h"

#include <algorithm>

#include "chesslib/pgn.h"
#include "chesslib/pgn_file_edit.h"
#include "chesslib/pgn_skipped_text.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The bytes of the game a reader read last, in its text.
std::string bytes_read(const chess::pgn::Reader& reader) {
    // The span is computed from where the reader began the last game and where it stands now;
    // substr takes it as a start plus a length.
    const chess::pgn::GameSpan span = chess::pgn::game_span(reader.text(), reader.game_offset(), reader.tell());
    return reader.text().substr(span.begin, span.end - span.begin);
}
}  // namespace

namespace pgn_texts {

QString tag(const chess::Headers& headers, const char* name) { return qs(headers.value(name, "")); }

QString player(const chess::Headers& headers, const char* name) {
    const QString value = tag(headers, name);
    return value.isEmpty() ? QStringLiteral("?") : value;
}

QString game_header(const chess::Headers& h, int index, int count) {
    QStringList parts{QStringLiteral("%1 vs %2").arg(player(h, "White"), player(h, "Black"))};
    const QString event = tag(h, "Event"), date = tag(h, "Date"), result = tag(h, "Result");
    if (!event.isEmpty()) parts << event;
    if (!date.isEmpty() && date != QLatin1String("????.??.??")) parts << date;
    if (!result.isEmpty() && result != QLatin1String("*")) parts << result;
    // index counts from 0, so game 0 of 3 shows as "Game 1 of 3"; a single game gets no counter.
    if (count > 1) parts << QStringLiteral("Game %1 of %2").arg(index + 1).arg(count);
    return parts.join(QStringLiteral(" | "));
}

namespace {
QString status_error(const chess::Board& start) {
    const std::uint32_t status = start.status();
    return status ? QStringLiteral("FEN: ") + qs(chess::status_text(status)) : QString();
}
}  // namespace

QString first_error(const chess::Game& game) {
    // An illegal start outranks the reader's errors: a game that has both reports only the FEN
    // problem.
    if (const QString start = status_error(game.start_board()); !start.isEmpty()) return start;
    if (!game.errors.empty()) return qs(game.errors.front());
    return QString();
}

QString start_error(const chess::Headers& headers) {
    std::string why;
    // Without a board, the reason tagged_start gave is the error; with a board, only the board's
    // status can be wrong.
    const auto start = chess::pgn::tagged_start(headers, &why);
    return start ? status_error(*start) : qs(why);
}

std::optional<QString> skipped_text_question(const chess::Game& game) {
    const std::optional<chess::pgn::SkippedText> skipped = chess::pgn::first_skipped_text(game);
    if (!skipped) return std::nullopt;
    return QStringLiteral("This game was read with an error: \u201C%1\u201D. The reading skipped %2, which will "
                          "not be written.\n\nSave anyway?")
        .arg(qs(skipped->error), qs(skipped->skipped));
}

QString games(int count) {
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(count);
}

SaveOntoQuestion save_onto_question(const QString& file_name, const PgnSaveTarget& target) {
    SaveOntoQuestion q;
    const QString name = QStringLiteral("\u201C%1\u201D").arg(file_name);
    const QString add = QStringLiteral("Add at the end"), whole = QStringLiteral("Replace whole file");
    // An unreadable file offers only replacing it or Cancel, and Cancel is the default. Both carry
    // WholeFile, so the mode alone cannot tell Cancel from replacing; the button text can.
    if (!target.error.isEmpty()) {
        q.text = QStringLiteral("%1 exists but could not be read (%2).\n\nReplace it with this game?")
                     .arg(name, target.error);
        q.choices = {{whole, PgnSaveMode::WholeFile}, {QStringLiteral("Cancel"), PgnSaveMode::WholeFile}};
        q.default_button = QStringLiteral("Cancel");
        return q;
    }
    const int n = target.games;
    QStringList lines;
    if (n == 0) lines << QStringLiteral("%1 holds text but no game that can be read.").arg(name);
    else lines << QStringLiteral("%1 holds %2.").arg(name, games(n));
    if (target.this_game) {
        // this_game counts from 0 and the user sees it from 1: a stored 2 becomes "game 3".
        const int k = *target.this_game + 1;
        lines.last() += QStringLiteral(" This game is game %1 of them.").arg(k);
        const QString replace = QStringLiteral("Replace game %1").arg(k);
        q.choices << SaveChoice{replace, PgnSaveMode::ReplaceGame};
        lines << QString()
              << (n == 1 ? QStringLiteral("%1: this game in its place, the file holds no other.").arg(replace)
                         : QStringLiteral("%1: this game in its place; the other %2 stay as they are.")
                               .arg(replace, games(n - 1)));
    } else if (target.read_from_it) {
        lines << QStringLiteral("The file has changed since this game was read from it or saved into it: the "
                                "game no longer stands in it as it was, so it cannot be replaced in its place.");
    }
    // In the this_game branch the blank line was already added before the replace line, so this
    // adds it only when that branch did not run.
    if (!target.this_game) lines << QString();
    // For n = 3 this reads "keeps its 3 games and gets this game as game 4"; for n = 0 it reads
    // "keeps its text and gets this game as game 1".
    lines << QStringLiteral("%1: the file keeps %2 and gets this game as game %3.")
                 .arg(add, n == 0 ? QStringLiteral("its text") : QStringLiteral("its ") + games(n))
                 .arg(n + 1);
    // n <= 1 takes "is", since the text or 1 game is lost; 2 or more games take "are".
    lines << QStringLiteral("%1: the file holds only this game; %2 in it now %3 lost.")
                 .arg(whole, n == 0 ? QStringLiteral("the text") : QStringLiteral("the ") + games(n),
                      n <= 1 ? QStringLiteral("is") : QStringLiteral("are"));
    q.text = lines.join(QLatin1Char('\n'));
    q.choices << SaveChoice{add, PgnSaveMode::AddGame} << SaveChoice{whole, PgnSaveMode::WholeFile}
              << SaveChoice{QStringLiteral("Cancel"), PgnSaveMode::WholeFile};
    q.default_button = add;
    return q;
}

}  // namespace pgn_texts

QList<PgnIndexEntry> PgnNavigator::scan(const QString& path, QString* error) {
    std::string reason;
    const auto index = chess::pgn::scan_file(path.toStdString(), &reason);
    if (!index) {
        if (error) *error = qs(reason);
        return {};
    }
    return entries(*index);
}

QList<PgnIndexEntry> PgnNavigator::entries(const std::vector<chess::pgn::IndexEntry>& index) {
    QList<PgnIndexEntry> entries;
    for (const auto& e : index) {
        PgnIndexEntry entry;
        entry.offset = static_cast<qint64>(e.offset);
        entry.white = pgn_texts::player(e.headers, "White");
        entry.black = pgn_texts::player(e.headers, "Black");
        entry.event = pgn_texts::tag(e.headers, "Event");
        entry.date = pgn_texts::tag(e.headers, "Date");
        entry.result = pgn_texts::tag(e.headers, "Result");
        entry.eco = pgn_texts::tag(e.headers, "ECO");
        // Indexing checks only the start position; read_game() later overwrites this with the
        // first error of the whole game.
        entry.error = pgn_texts::start_error(e.headers);
        entries.append(entry);
    }
    return entries;
}

QList<PgnIndexEntry> PgnNavigator::scan_text(const std::string& text) { return entries(chess::pgn::scan(text)); }

void PgnNavigator::open(const QString& path, const QList<PgnIndexEntry>& games) {
    path_ = path;
    text_.clear();
    games_ = games;
    index_ = 0;
}

void PgnNavigator::open_text(std::string text, const QList<PgnIndexEntry>& games) {
    path_.clear();
    text_ = std::move(text);
    games_ = games;
    index_ = 0;
}

std::string PgnNavigator::game_bytes(const std::string& text, std::uint64_t offset) {
    chess::pgn::Reader reader{text};
    reader.seek(offset);
    return reader.read_game() ? bytes_read(reader) : std::string();
}

std::optional<chess::Game> PgnNavigator::read_game(int index, std::string* bytes) {
    if (games_.isEmpty()) return std::nullopt;
    // An index out of range is pulled to the nearest game: 7 with 5 games reads game 4, counting
    // from 0.
    index = std::clamp(index, 0, static_cast<int>(games_.size()) - 1);
    std::optional<chess::Game> game;
    // A held text is read directly; otherwise the file is reopened on each call, and a file that
    // cannot be opened gives no game.
    if (auto reader = path_.isEmpty() ? std::optional(chess::pgn::Reader(text_))
                                      : chess::pgn::Reader::open_file(path_.toStdString())) {
        reader->seek(static_cast<std::uint64_t>(games_[index].offset));
        game = reader->read_game();
        if (game && bytes) *bytes = bytes_read(*reader);
    }
    // On failure, index_ and the entry's error keep their earlier values.
    if (!game) return game;
    index_ = index;
    games_[index].error = pgn_texts::first_error(*game);
    return game;
}

void PgnNavigator::saved_as(const QString& path, const QList<PgnIndexEntry>& games, int index, std::string bytes) {
    path_ = path;
    text_.clear();
    games_ = games;
    // std::max keeps the upper bound at 0 for an empty index, so clamp never gets an upper bound
    // below its lower one.
    index_ = std::clamp(index, 0, std::max(0, static_cast<int>(games_.size()) - 1));
    shown_bytes_ = std::move(bytes);
}

void PgnNavigator::set_tree(chess::Game game) {
    // current_ points into the tree it owns, so it is valid only while tree_ holds this game.
    tree_ = std::make_shared<chess::Game>(std::move(game));
    current_ = tree_.get();
}

void PgnNavigator::clear_tree() {
    shown_bytes_.clear();
    tree_.reset();
    current_ = nullptr;
}

bool PgnNavigator::set_current(chess::GameNode* node) {
    // node->game() ties a node to its tree, so a node kept from an earlier set_tree() is refused.
    if (!node || !tree_ || node->game() != tree_.get()) return false;
    current_ = node;
    return true;
}

chess::GameNode* PgnNavigator::mainline_node_at_ply(int ply) const {
    if (!tree_) return nullptr;
    chess::GameNode* node = tree_.get();
    // The walk stops early at the end of the main line, and a ply of 0 or below leaves the root.
    for (int k = 0; k < ply && node->next(); ++k) node = node->next();
    return node;
}

std::optional<int> PgnNavigator::mainline_ply_of_node(const chess::GameNode* node) const {
    if (!tree_ || !node) return std::nullopt;
    int ply = 0;
    // The walk starts at the root's first child, so the root never matches; the third main-line
    // node gives 3.
    for (const chess::GameNode* n = tree_->next(); n; n = n->next()) {
        ++ply;
        if (n == node) return ply;
    }
    return std::nullopt;
}

chess::GameNode* PgnNavigator::step_target(int delta) const {
    if (!tree_ || !current_ || delta == 0) return nullptr;
    // Only the sign of delta matters: +5 is one step forward, just as +1 is.
    return delta > 0 ? current_->next() : current_->parent();
}

chess::GameNode* PgnNavigator::variation_for(const chess::Move& move) {
    // Legality is checked on the current board before any lookup, so an illegal move adds nothing
    // to the tree.
    if (!tree_ || !current_ || !current_->board().is_legal(move)) return nullptr;
    chess::GameNode* child = current_->variation(move);
    // An existing child for the move is reused, so replaying a known move creates no duplicate
    // variation.
    return child ? child : current_->add_variation(move);
}
