#pragma once
// The database browser's rules that need no window: the filter form read into
// list_games filters, the statistics line, the names offered for exports and
// new databases, the same-file check, and the bookkeeping of copying or
// moving games one at a time into another database.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chess_gui/analysis/database.h"

namespace analysis {

// The browser's filter form as the user left it. Number fields hold 0 for
// "no limit"; the lists hold the text of their chosen entry.
struct BrowserForm {
    QString player, white, black, event, site, eco;
    int year_from = 0;
    int year_to = 0;
    QString result;  // "" for any
    int plies_min = 0;
    int plies_max = 0;
    QString mode = "any";         // "any", "perfect", "imperfect"
    QString status = "any";       // "any", "analyzed", "unanalyzed"
    QString annotations = "any";  // "any", "annotated", "not annotated"
    std::optional<std::uint64_t> position_zobrist;
    std::optional<std::int64_t> pawn_structure_hash;
};

GameFilters filters_from_form(const BrowserForm& form);

// What the statistics line shows besides the database's own numbers.
struct StatisticsLineInput {
    int shown = 0;
    DatabaseStats stats;
    std::optional<QString> position_label;  // the placement field of the searched position
    bool structure_filter = false;
};
QString statistics_line(const StatisticsLineInput& in);

// A count with commas between the thousands: 1234567 -> "1,234,567".
QString with_thousands(qint64 n);

// The bare file name an export of these games is offered under.
QString export_file_name(const std::vector<GameId>& ids);
// ".db" appended unless the name already ends in it (in any case).
QString with_db_suffix(const QString& path);
// True when both paths name one file: canonical paths when the files exist
// (so a link cannot stand for its target), absolute ones otherwise.
bool same_database_file(const QString& a, const QString& b);

// The outcome of copying one game on its own.
enum class CopyOutcome { copied, duplicate, failed };
CopyOutcome copy_outcome(const CopyGamesResult& one_game);

// The sums over the per-game copies and, for a move, the games to delete
// from the source afterwards.
struct CopyTally {
    int copied = 0;
    int skipped_duplicates = 0;
    std::vector<std::string> errors;
    std::vector<GameId> to_delete;  // copied and duplicate games, in order
    void add(GameId id, const CopyGamesResult& one_game);
    // A move deletes only when at least one game was copied.
    std::vector<GameId> deletions_for_move() const;
};
// "Copied {n} game(s).", the duplicates and the first five errors.
QString copy_report(const CopyTally& tally);

// The closing text of a long run, "Cancelled. " in front when it was cut short.
QString marked_cancelled(bool cancelled, const QString& text);

// The one wording of what a run over games stored and skipped: "Stored {n}, of
// which {k} in part; skipped {m}." (the part about games stored in part only when
// there are some). Imports, Browse PGN and the batch analysis all say it.
QString stored_counts(int stored, int in_part, int skipped);
// "\n\n{heading}" and the first LISTED_REASONS reasons, a bullet each; nothing
// without reasons. Each reason names its game first ("game 8: 1. d5: illegal move").
inline constexpr int LISTED_REASONS = 5;
QString reasons_paragraph(const QString& heading, const QStringList& reasons);

// The counts, then the first reasons under "Skipped:", "Stored in part:" and
// "Stored whole despite an error:" ("Cancelled. " in front of a cancelled import).
QString import_report(const PgnImportResult& result);
// True when an import has more to say than how many games it stored.
bool import_has_news(const PgnImportResult& result);

// The browser's button that analyses the selected games, as the messages that
// point to it name it.
inline constexpr const char* ANALYZE_BUTTON = "Analyze / Re-analyze...";

// The metadata editor's result list and what it saves: the seven texts
// trimmed, the ECO code also upper-cased, the result as chosen. Nothing else is
// checked: an emptied field is stored empty.
inline const QStringList RESULT_ENTRIES{"", "1-0", "0-1", "1/2-1/2", "*"};
// The list entry a stored result opens with; one not in the list opens empty.
int result_entry_index(const std::string& stored);
struct MetadataForm {
    QString white, black, date, event, site, eco, opening, result;
};
std::map<std::string, std::string> metadata_fields(const MetadataForm& form);

}  // namespace analysis
