/*
 * Turns the browser's form and result structures into list_games filters and user-facing texts,
 * with no window involved. filters_from_form copies the text fields trimmed and leaves a filter
 * unset where a number is zero or a choice is "any". CopyTally is fed one CopyGamesResult per game
 * through add, which sums the counts, keeps the errors in order and records which ids a move may
 * delete; deletions_for_move then releases that list only if something was copied. import_report
 * builds its text from stored_counts, then reasons_paragraph for each kind of message, then
 * marked_cancelled.
 */
#include "chess_gui/analysis/database_browse.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace analysis {

namespace {

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// The first five texts, one a line.
QString first_errors(const std::vector<std::string>& errors) {
    QStringList lines;
    for (std::size_t i = 0; i < errors.size() && i < 5; ++i) lines << QString::fromStdString(errors[i]);
    return lines.join('\n');
}

QString canonical_or_absolute(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that does not exist, so such a path falls back to its
    // cleaned absolute form: "dir/../x.db" becomes "<current folder>/x.db".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

GameFilters filters_from_form(const BrowserForm& form) {
    GameFilters f;
    f.player = trimmed(form.player);
    f.white = trimmed(form.white);
    f.black = trimmed(form.black);
    f.event = trimmed(form.event);
    f.site = trimmed(form.site);
    f.eco = trimmed(form.eco);
    // Years become whole-year bounds: from 1999 to 2001 gives "1999-01-01" to "2001-12-31", so
    // both end years are included.
    if (form.year_from > 0) f.date_from = QString("%1-01-01").arg(form.year_from).toStdString();
    if (form.year_to > 0) f.date_to = QString("%1-12-31").arg(form.year_to).toStdString();
    f.result = form.result.toStdString();
    if (form.plies_min > 0) f.min_plies = form.plies_min;
    if (form.plies_max > 0) f.max_plies = form.plies_max;
    // Any other text, "any" included, leaves multipv_mode unset and so does not filter.
    if (form.mode == "perfect" || form.mode == "imperfect") f.multipv_mode = form.mode.toStdString();
    // "any" matches neither test, so analyzed stays unset; the annotation lines below work the
    // same way.
    if (form.status == "analyzed") f.analyzed = true;
    if (form.status == "unanalyzed") f.analyzed = false;
    if (form.annotations == "annotated") f.has_annotations = true;
    if (form.annotations == "not annotated") f.has_annotations = false;
    f.position_zobrist = form.position_zobrist;
    f.pawn_structure_hash = form.pawn_structure_hash;
    return f;
}

// A fixed English (United States) locale makes the separator a comma whatever the system locale
// is.
QString with_thousands(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QString statistics_line(const StatisticsLineInput& in) {
    QStringList parts;
    const int total = in.stats.n_games;
    // With 50 shown out of 1234 the line starts "50 shown / 1,234 total"; when all are shown it is
    // just "1,234 games".
    if (in.shown == total)
        parts << QString("%1 games").arg(with_thousands(total));
    else
        parts << QString("%1 shown / %2 total").arg(with_thousands(in.shown), with_thousands(total));
    if (in.stats.n_analyzed > 0) parts << QString("%1 analyzed").arg(with_thousands(in.stats.n_analyzed));
    // Only the first four characters of each date are used, and only when both dates are present:
    // "1998.05.01" and "2021.12.31" give "1998–2021".
    if (!in.stats.date_min.empty() && !in.stats.date_max.empty())
        parts << QString::fromStdString(in.stats.date_min.substr(0, 4)) + QChar(0x2013) +
                     QString::fromStdString(in.stats.date_max.substr(0, 4));
    // The label is cut to 20 characters, and the ellipsis is added even when the label was
    // shorter.
    if (in.position_label) parts << "POSITION: " + in.position_label->left(20) + QChar(0x2026);
    if (in.structure_filter) parts << "PAWN STRUCTURE";
    return parts.join(QString("  ") + QChar(0x00B7) + "  ");
}

QString export_file_name(const std::vector<GameId>& ids) {
    // More than one game gives a name with the count; one gives "game_<id>.pgn"; an empty list
    // gives "game_0.pgn".
    if (ids.size() > 1) return QString("marovant_export_%1_games.pgn").arg(ids.size());
    return QString("game_%1.pgn").arg(ids.empty() ? 0 : ids.front());
}

QString with_db_suffix(const QString& path) {
    return path.endsWith(".db", Qt::CaseInsensitive) ? path : path + ".db";
}

bool same_database_file(const QString& a, const QString& b) {
    return canonical_or_absolute(a) == canonical_or_absolute(b);
}

CopyOutcome copy_outcome(const CopyGamesResult& one_game) {
    // The order decides mixed results: any copy counts as copied before duplicates are looked at,
    // and neither gives failed.
    if (one_game.copied > 0) return CopyOutcome::copied;
    if (one_game.skipped_duplicates > 0) return CopyOutcome::duplicate;
    return CopyOutcome::failed;
}

void CopyTally::add(GameId id, const CopyGamesResult& one_game) {
    copied += one_game.copied;
    skipped_duplicates += one_game.skipped_duplicates;
    errors.insert(errors.end(), one_game.errors.begin(), one_game.errors.end());
    // A duplicate is queued for deletion too, since the game already exists in the target.
    if (copy_outcome(one_game) != CopyOutcome::failed) to_delete.push_back(id);
}

// When every game was a duplicate or failed, a move deletes nothing, even the duplicates queued by
// add.
std::vector<GameId> CopyTally::deletions_for_move() const { return copied > 0 ? to_delete : std::vector<GameId>{}; }

QString copy_report(const CopyTally& tally) {
    QString text = QString("Copied %1 game(s).").arg(tally.copied);
    if (tally.skipped_duplicates > 0) text += QString("\nSkipped %1 duplicate(s).").arg(tally.skipped_duplicates);
    if (!tally.errors.empty()) text += "\n\nErrors:\n" + first_errors(tally.errors);
    return text;
}

QString marked_cancelled(bool cancelled, const QString& text) { return cancelled ? "Cancelled. " + text : text; }

QString stored_counts(int stored, int in_part, int skipped) {
    const QString of_which = in_part > 0 ? QString(", of which %1 in part").arg(in_part) : QString();
    // stored_counts(10, 2, 3) gives "Stored 10, of which 2 in part; skipped 3."
    return QString("Stored %1%2; skipped %3.").arg(stored).arg(of_which).arg(skipped);
}

QString reasons_paragraph(const QString& heading, const QStringList& reasons) {
    if (reasons.isEmpty()) return {};
    QString text = "\n\n" + heading;
    // Reasons beyond LISTED_REASONS are dropped without a note.
    for (int i = 0; i < reasons.size() && i < LISTED_REASONS; ++i) text += QString::fromUtf8("\n  \u2022 ") + reasons[i];
    return text;
}

QString import_report(const PgnImportResult& result) {
    auto listed = [](const std::vector<std::string>& messages) {
        QStringList out;
        for (const std::string& m : messages) out << QString::fromStdString(m);
        return out;
    };
    // The stored count is the number of new ids; games stored in part are included in it.
    QString text = stored_counts(static_cast<int>(result.new_ids.size()), result.stored_short, result.skipped);
    text += reasons_paragraph("Skipped:", listed(result.errors));
    text += reasons_paragraph("Stored in part:", listed(result.stored_short_notes));
    text += reasons_paragraph("Stored whole despite an error:", listed(result.imported_with_errors));
    return marked_cancelled(result.cancelled, text);
}

bool import_has_news(const PgnImportResult& result) {
    return result.skipped > 0 || result.stored_short > 0 || !result.imported_with_errors.empty();
}

int result_entry_index(const std::string& stored) {
    const int index = RESULT_ENTRIES.indexOf(QString::fromStdString(stored));
    // A stored result that is not in RESULT_ENTRIES maps to index 0, the empty entry.
    return index < 0 ? 0 : index;
}

std::map<std::string, std::string> metadata_fields(const MetadataForm& form) {
    // Only the ECO code is upper-cased, and only the result is kept untrimmed.
    return {{"white", trimmed(form.white)},   {"black", trimmed(form.black)},
            {"date", trimmed(form.date)},     {"event", trimmed(form.event)},
            {"site", trimmed(form.site)},     {"eco", form.eco.trimmed().toUpper().toStdString()},
            {"opening", trimmed(form.opening)}, {"result", form.result.toStdString()}};
}

}  // namespace analysis
