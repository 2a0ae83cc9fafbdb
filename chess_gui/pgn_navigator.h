#pragma once
// The open PGN file's index (one entry per game, read by byte offset) and the
// loaded game's tree with the node being shown. It holds no board: the
// controller shows the positions it hands out.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess_gui/game_records.h"
#include "chesslib/game.h"

namespace chess::pgn {
struct IndexEntry;
}

// What a file that a game is to be saved onto holds.
struct PgnSaveTarget {
    bool holds_text = false;  // the file exists and holds more than blanks
    QString error;            // why an existing file could not be read
    int games = 0;            // the games in it
    bool read_from_it = false;  // the game shown was read from this file, or saved into it
    std::optional<int> this_game;  // where it still stands there as it was read or saved
};

// How a save puts the game into the file.
enum class PgnSaveMode {
    WholeFile,    // the file holds only this game
    ReplaceGame,  // this game where it stands in the file, every other byte kept
    AddGame,      // this game after the file's games, every byte of them kept
};

class PgnNavigator {
public:
    // Indexes a file without parsing its moves, up to the first game the reader
    // cannot read; a file that cannot be opened gives no entries and the reason.
    static QList<PgnIndexEntry> scan(const QString& path, QString* error = nullptr);
    // Indexes a text (pasted or dropped) as scan() indexes a file, offsets into its bytes.
    static QList<PgnIndexEntry> scan_text(const std::string& text);
    // The entries of an index made by chess::pgn::scan().
    static QList<PgnIndexEntry> entries(const std::vector<chess::pgn::IndexEntry>& index);
    // The bytes the game at `offset` of `text` takes (see chess::pgn::game_span); empty when
    // no game can be read there.
    static std::string game_bytes(const std::string& text, std::uint64_t offset);

    // --- The open file ------------------------------------------------------------------
    // Makes `path`, with its index, the open file; the shown game becomes the first.
    void open(const QString& path, const QList<PgnIndexEntry>& games);
    // Makes a text, with its index, what the games are read from: it has no file, so path()
    // is empty until a save puts the game shown into one.
    void open_text(std::string text, const QList<PgnIndexEntry>& games);
    const QString& path() const { return path_; }
    const QList<PgnIndexEntry>& games() const { return games_; }
    int count() const { return games_.size(); }
    int index() const { return index_; }
    // Game `index` (held inside the file) read whole at its offset; none when it
    // cannot be read. The index becomes the shown one only when it was read, and
    // its entry keeps the game's first error; `bytes`, when given, gets the game's
    // bytes in the file as read.
    std::optional<chess::Game> read_game(int index, std::string* bytes = nullptr);
    // After the shown game was saved as game `index` of `path`, which now has the index
    // `games`: that file is the open one, and `bytes` are the game's bytes in it.
    void saved_as(const QString& path, const QList<PgnIndexEntry>& games, int index, std::string bytes);
    // The bytes in the open file of the game shown, as it was read from it or saved into it;
    // empty for a game that came from elsewhere (a new game, a set-up position).
    const std::string& shown_bytes() const { return shown_bytes_; }
    void set_shown_bytes(std::string bytes) { shown_bytes_ = std::move(bytes); }

    // --- The loaded tree ----------------------------------------------------------------
    // The tree of a loaded game; the root becomes the current node.
    void set_tree(chess::Game game);
    // No tree, and the game shown is none of the open file's.
    void clear_tree();
    const std::shared_ptr<chess::Game>& tree() const { return tree_; }
    chess::GameNode* current() const { return current_; }
    // Makes `node` current; false (nothing changed) for a node of no loaded tree.
    bool set_current(chess::GameNode* node);
    // From the root along first continuations, at most `ply` steps (a negative
    // ply counts as 0); none without a tree.
    chess::GameNode* mainline_node_at_ply(int ply) const;
    // The step count at which the main line from the root meets `node` (the first
    // move is ply 1); none for the root, for variations and without a tree.
    std::optional<int> mainline_ply_of_node(const chess::GameNode* node) const;
    // Forward: the current node's first continuation; back: its parent. None when there is none.
    chess::GameNode* step_target(int delta) const;
    // The current node's child for `move`: the existing one, else a new last
    // variation; none when the move is not legal there.
    chess::GameNode* variation_for(const chess::Move& move);

private:
    QString path_;
    std::string text_;  // the games' text when they came from no file
    QList<PgnIndexEntry> games_;
    int index_ = 0;
    std::string shown_bytes_;
    std::shared_ptr<chess::Game> tree_;
    chess::GameNode* current_ = nullptr;
};

namespace pgn_texts {
// A tag's value, empty when missing; a player's name, "?" when missing.
QString tag(const chess::Headers& headers, const char* name);
QString player(const chess::Headers& headers, const char* name);
// The one-line header of a loaded game: "White vs Black", then the event, the
// date (not "????.??.??"), the result (not "*") and "Game i of n" for a file of several games.
QString game_header(const chess::Headers& headers, int index, int count);
// What was wrong with a game as read: its start position when that is no legal
// chess position ("FEN: too many kings"), else the reader's first error; empty
// for a sound game.
QString first_error(const chess::Game& game);
// The same for a game's start alone, from its tags.
QString start_error(const chess::Headers& headers);
// What a save asks before writing a game whose reading skipped text after an error: the
// first such error and what was skipped, which the file will not get. None for a game whose
// reading lost nothing.
std::optional<QString> skipped_text_question(const chess::Game& game);

// "1 game", "12 games".
QString games(int count);
// What a save asks before it writes onto a file that holds text: the question and its
// buttons, each with what it does. The default loses nothing: it adds the game at the end.
struct SaveChoice {
    QString button;
    PgnSaveMode mode;
};
struct SaveOntoQuestion {
    QString text;
    QList<SaveChoice> choices;  // Cancel last
    QString default_button;
};
SaveOntoQuestion save_onto_question(const QString& file_name, const PgnSaveTarget& target);
}  // namespace pgn_texts
