#pragma once
// The open PGN file's index (one entry per game, read by byte offset) and the
// loaded game's tree with the node being shown. It holds no board: the
// controller shows the positions it hands out.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "chess_gui/game_records.h"
#include "chesslib/game.h"

class PgnNavigator {
public:
    // Indexes a file without parsing its moves, up to the first game the reader
    // cannot read; a file that cannot be opened gives no entries and the reason.
    static QList<PgnIndexEntry> scan(const QString& path, QString* error = nullptr);
    // Indexes a text (pasted or dropped) as scan() indexes a file, offsets into its bytes.
    static QList<PgnIndexEntry> scan_text(const std::string& text);

    // --- The open file ------------------------------------------------------------------
    // Makes `path`, with its index, the open file; the shown game becomes the first.
    void open(const QString& path, const QList<PgnIndexEntry>& games);
    // Makes a text, with its index, what the games are read from: it has no file, so
    // path() is empty and no save ever counts as a save over it.
    void open_text(std::string text, const QList<PgnIndexEntry>& games);
    const QString& path() const { return path_; }
    const QList<PgnIndexEntry>& games() const { return games_; }
    int count() const { return games_.size(); }
    int index() const { return index_; }
    // Game `index` (held inside the file) read whole at its offset; none when it
    // cannot be read. The index becomes the shown one only when it was read, and
    // its entry keeps the game's first error.
    std::optional<chess::Game> read_game(int index);
    // After `written` was saved: when it is the open file, index it anew and keep
    // the shown index inside it. True when the index was renewed.
    bool refresh_after_save(const QString& written);

    // --- The loaded tree ----------------------------------------------------------------
    // The tree of a loaded game; the root becomes the current node.
    void set_tree(chess::Game game);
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
}  // namespace pgn_texts
