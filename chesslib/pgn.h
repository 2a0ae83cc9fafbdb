// PGN reading and writing.
//
// The reader takes what real files contain: a UTF-8 BOM, LF, CR LF or CR line ends, "%" escape
// lines, ";" and "{...}" comments, games without tags, games from a FEN/SetUp position, null moves
// ("--", "Z0", "0000", "@@@@"), moves in coordinates and castling with Unicode dashes or as the
// king onto its own rook (see Board::parse_san), en-passant marks ("e.p.", "ep", glued or apart,
// a check mark or glyph after them), NAGs ("$n") and their glyphs, glued to a move or standing
// alone ("!" to "?!" as NAGs 1 to 6, "=", "+=", "+-", U+00B1 and the other usual ones; a glued "+="
// after a move giving check without its "+" is that check mark and "="), a check mark standing
// alone, a comma or full stop after a move as web pages put them ("1. f3, e5", "Qxf7#."), and
// no-break spaces between tokens. A NAG before the game's first move is the game's own (the
// root's), one before a variation's first move that move's starting NAG. A move that is illegal
// or unreadable is recorded in Game::errors and the rest of that variation is skipped; the game
// up to there, its other variations and the games after it are still read. A tag section that
// follows movetext starts the next game.
//
// The termination marker ("1-0", "0-1", "1/2-1/2", "*") is the game's result where the tags give
// none or "*"; a Result tag it contradicts is kept and the game records "result tag 0-1, movetext
// ends 1-0". It reads as people type it too: with a full stop after it ("1-0."), another dash
// ("1–0", "0—1"), a colon ("0:1", "½:½") or "½" ("½-½"). A "*" is a token where it stands as a
// result stands: alone ("*1. e4" too), or glued to the end of a move ("e6*").
//
// The reader sees through the markup a copy of a page, post or e-mail leaves (pgn_markup.h): e-mail
// quote marks (">", "> >") at a line's start, a line of them alone being a blank line; HTML tags
// and entities; markdown emphasis ("**Nf3**", "*e4*", "__e4__") and code marks ("`", a fence line
// "```pgn"); forum tags ("[game]", "[/b]"); runs and lines of stars ("*****", "* * *"), a bullet
// "* " and emphasis stars; a signature line "-- ". The moves read, the markup is kept nowhere, and
// prose kept as a comment keeps its words without it. A line in brackets with no quote that opens
// no tag pair ("[Figure 2]", "[club-list] Re: ...") is text, kept as a comment, and the games
// below it read; a tag value in curly quotes ("[White “Brown, A.”]") is that tag. Clock times and
// evaluations among the moves ("9:58", "(9:58)", "+0.3", "(-1.25)") are comments on the move
// before them; evaluations typed on a keyboard ("+/-", "=/+", ">=", "<=") are their NAGs, one
// standing between a move number and its move ("2... >= Bxg4") that move's; "Move 2: Nf3" is
// move 2, and a number glued to a colon after words ("a line:1. d4") begins a word of its own;
// figurines ("♘f3", either colour) are the piece's letter; "5…Nbd7", "5. ... Nbd7"
// are Black's moves; mate written as a word ("Qh4mate", "Qxf7 mate") is the move's own mark;
// "0000." is the null move and a full stop, ".0000." no move. Only a byte that can begin markup
// makes the lexer ask, so a sound file pays nothing for these rules.
//
// Games as people write them on web pages read as a person reads them (the rules are in
// pgn_paragraphs.h). Text between blank lines is a paragraph. Without tags, a game begins at a
// paragraph or line that opens with a numbered move (between games any number: "14. Qh5", "1...
// e4"), a word that is a legal first move, a result no word of prose follows on its line, or
// comments before one of these; a move-shaped word right before a result ("e6*") begins one too. A
// numbered run of legal moves is a game wherever it stands on its line, also after words, where it
// reaches a result or mate, goes on past words with its next number, ends its paragraph, or ends
// its line where the next line does not carry its sentence on; one that stops at words inside a
// sentence and never goes on is a line cited in prose, unless it has more than ten moves or spans
// lines. A first move that fails is a game with its error; one with a digit in it ("1. E4",
// "1. 34") is named as written where moves, a result or the paragraph's end follow it. Other
// paragraphs are prose, passed over whole, brackets, ";", results and "*" in them too. A game ends where the next begins, also
// without its result: at a tag pair, at a line starting again at "1." with a legal first move (the
// lines of prose right above it are the next game's), at a paragraph that opens with "1." and a
// move, once its moves broke at any paragraph that opens a game, and before a paragraph of prose
// that the game's moves do not go on after. A line or paragraph that opens with words and cites the
// game's next moves inside its sentence plays none of them; words leading on to the next move
// carry the game on ("Part two, from move 20: 20... Ba6"), as do words telling the next moves where
// the moves after them go on ("White now played 3. Bb5 and Black replied 3... a6 4. Ba4 Nf6 *"),
// unless two plies told past words end the paragraph with a full stop. Among the moves, a word that is no
// move begins prose, up to the next move number that goes on with the game (or Black's reply
// right before it) or the line's end: kept as a comment where the moves read on after it or where
// only words end the game's text, else it is the unreadable move it looks like. A numbered move
// whose number is not the game's next (counted from its first numbered move) is named and not
// played. A run of "(" before the first move that no ")" closes opens nothing and is recorded once
// as "unmatched '('". Errors quote at most the first hundred characters of the text they name.
//
// A tag pair reads over line breaks between its parts, though never into a line that opens with
// a "[" or is a tag line that lost its "[". Text after a tag pair on its line that begins no
// movetext, tag or comment is a damage of that tag line; a line among tags that ends in a "}" no
// "{" on it opens, before another tag line, is a comment's tail ("comment tail among tags"); the
// header goes on after either.
//
// A tag section ends only where movetext begins or at a second Event tag: blank lines and comments
// among tags end nothing. A tag pair cut short (no closing quote or "]") ends at its line's end or
// at the next "[", and its game records "tag pair cut short". A tag line that lost its "[" (a name
// at a line's start, a quoted value, "]"), whose value a line break cut in two (the value goes on,
// its closing quote and "]" ending a following line), or whose value holds a quote of its own (it
// runs to the line's last quote before the "]"), is read as that tag, each line break a space, and
// its game records "tag line damaged". A file cut and another joined on to its last line, inside a
// comment's first paragraph, bracketed text, a ";" comment or a first tag, begins at the joined
// whole tag pair. Among the moves, a "[" that opens no tag pair is text up to its "]" (or the
// line's end), kept as a comment; a whole tag pair there, or a tag line that lost its "[", starts
// the next game. A BOM, form feed or vertical tab counts as a blank where the reader looks at a
// line's start.
//
// A "{" comment that reaches a line opening a tag pair is read two ways: as a quote, to its first
// "}" wherever that stands, and as left open, ending before that line, which is then read as game
// text game after game, to the end of the game in which that "}" falls. Where the quote's game
// stops at once after its "}" (at a tag pair or the text's end) and the left-open reading holds
// games (ten moves, or a header the "}" cuts in two), the comment was left open. Otherwise the two
// readings are weighed over the same text by what each reads whole: fewer breaks (a line that
// fails within its first two plies, as prose or another game's moves read as moves do, or a "}"
// the reading cannot explain), then more games read whole, then the reading whose games end as
// games do where the readings meet, then the one with more legal plies; a tie keeps the quote. A
// game whose only damage is its header, or that breaks after its first plies, has a damage of its
// own and counts as a game; text that holds no game is passed over. Before that weighing, a quote
// whose game replays moves after its "}" (or ends there at its result) without an error stands,
// unless the reading left open replays moves before that "}" under an Event tag (a game the quote
// would hide); a "}" in a tag without a name ("[}") is one no reading explains. After a move that
// broke, the quote stands only where the reading left open cannot explain its "}". A comment left
// open is recorded as "unterminated comment". Each "}" is searched for once and each reading goes
// no further than the game its "}" falls in, so reading stays linear in the text. scan() makes the
// same decisions as read_game().
//
// Several comments on one node are joined with a single space. Comments are trimmed and kept
// otherwise raw, so "[%clk ...]"-style markup survives.
#pragma once

#include "chesslib/game.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chess::pgn {

namespace internal {
// The stretches of a text already searched for a "}": each begins where a search began and
// ends at the first "}" after it (the text's size for none). Kept per text, so that no byte is
// searched twice.
struct BraceSearch {
    std::map<std::uint64_t, std::uint64_t> covered;
};

// What a reading of moves replayed: its errors among the moves, the damages among them that stop
// no move (a "(" that opens nothing; a damaged header is neither), its plies (of every line, and
// of the main line alone), and the plies of every line it had replayed at its first error (-1
// while there is none).
struct MoveCounts {
    int errors = 0, damages = 0, plies = 0, main_plies = 0, plies_at_first_error = -1;

    // What was replayed after `start`, an earlier state of the same reading whose first error,
    // if any, came before it or is the first error after it.
    MoveCounts since(const MoveCounts& start) const {
        return {errors - start.errors, damages - start.damages, plies - start.plies, main_plies - start.main_plies,
                errors > start.errors ? plies_at_first_error - start.plies : -1};
    }
};

// What a trial reading read on from a point of a game's moves, on the main line before any error:
// the board it read from, what it replayed and where it stopped.
struct TailReading {
    Board board;
    MoveCounts read;
    std::uint64_t end = 0;
    std::optional<std::uint64_t> result;
    bool stopped_at_comment = false;
};

// What reading a text has worked out once for the decisions after it: the "}" searches, and the
// trial readings from the last point read on from. Consecutive comments left open that quote to
// the same "}" read on from there in the same position again and again; those moves are read once.
struct TextMemo {
    BraceSearch braces;
    std::uint64_t tails_at = 0;
    std::vector<TailReading> tails;
};
} // namespace internal

// Reads games one after the other from a text held in memory. Offsets are byte offsets into
// that text (for a file, into the file), so an index made by scan() can seek straight back.
class Reader {
public:
    // Reads from a copy of `text`.
    explicit Reader(std::string text);
    // Reads a whole file. nullopt (and `error`, when given) if it cannot be read.
    static std::optional<Reader> open_file(const std::string& path, std::string* error = nullptr);

    // Offset where the next read starts.
    std::uint64_t tell() const { return pos_; }
    // Moves to an offset (clamped to the text's size), e.g. one returned by game_offset().
    void seek(std::uint64_t offset);
    bool at_end() const;
    // Offset of the first byte of the game last read (its first tag, or for a game without tags
    // its first move's number, else its first token).
    std::uint64_t game_offset() const { return game_offset_; }

    // The tags of the next game, skipping its movetext. nullopt when no game is left.
    // Missing roster tags are filled in (see Headers::fill_roster).
    std::optional<Headers> read_headers();
    // The next whole game. nullopt when no game is left.
    std::optional<Game> read_game();
    // Skips the next game; false when no game is left.
    bool skip_game();

    std::size_t size() const { return text_.size(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::uint64_t pos_ = 0;
    std::uint64_t game_offset_ = 0;
    internal::TextMemo memo_;
};

struct IndexEntry {
    std::uint64_t offset = 0; // Reader::game_offset() of the game
    Headers headers;
};

// Every game's offset and tags, in file order.
std::vector<IndexEntry> scan(std::string_view text);
// As scan() over a file; nullopt (and `error`) if it cannot be read.
std::optional<std::vector<IndexEntry>> scan_file(const std::string& path, std::string* error = nullptr);

// A tag pair of a game's text: its name and value as the reader reads them, and the bytes
// [begin, end) the whole pair takes in the text.
struct TagSpan {
    std::string name;
    std::string value;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Where the parts of the first game of a text stand, for edits that keep every other byte.
struct GameLayout {
    std::uint64_t offset = 0;              // the game's first byte
    std::vector<TagSpan> tags;             // its tag section, in order
    std::optional<std::uint64_t> result;   // offset of the result token that ends the movetext
    std::string result_text;               // that token
};
// nullopt when the text holds no game.
std::optional<GameLayout> game_layout(std::string_view text);

// The first game of a text with each of `tags` (name, value) set and every other byte left
// as it is. A pair that holds another value gets the new one; a missing tag is added after
// the last tag that comes before it in the seven-tag roster, a tag outside the roster after
// the last tag. A new Result also replaces the result token that ends the movetext ("*" for
// a value that is no result token). A text that holds no game comes back unchanged.
std::string with_tags(std::string_view text, const std::vector<std::pair<std::string, std::string>>& tags);

// The position a game with these tags starts from: the FEN tag's, else the standard start.
// nullopt when the FEN tag does not parse, with `error` the text the reader records for it.
std::optional<Board> tagged_start(const Headers& headers, std::string* error = nullptr);

// The first game of a text (nullopt when it holds none).
std::optional<Game> read_game(std::string_view text);
// All games of a text.
std::vector<Game> read_games(std::string_view text);

struct WriteOptions {
    bool headers = true;    // the tag section and the blank line after it
    bool comments = true;   // comments and starting comments
    bool variations = true; // side lines
    bool nags = true;
    int columns = 80;       // wrap movetext at this width; 0 writes it on one line
};

// PGN text of a game: the roster tags first in roster order, then the other tags in their
// stored order, a blank line, the movetext and the result, ending in a newline. A "}" cannot
// stand inside a PGN comment, so it is left out of written comments, and a line break before a
// "[" in a comment is written as a space, so that a quoted header cannot read back as the start
// of a game. The root's comment and NAGs are written before the first move, a node's starting
// comment and starting NAGs before its move. What is written reads back as the same game.
std::string write(const Game& game, const WriteOptions& options = {});

// Escapes a tag value ('\' and '"').
std::string escape_tag_value(std::string_view value);

// True for the four tokens that end a movetext: "1-0", "0-1", "1/2-1/2" and "*".
// Inline: the reader asks it of every word.
inline bool is_result_token(std::string_view s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*"; }

} // namespace chess::pgn
