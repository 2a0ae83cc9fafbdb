/*
 * Supplies the Help menu's fixed HTML texts and opens the user manual. The three text functions
 * return literal HTML held in QStringLiteral, in English only. manual_candidates lists manual
 * paths in a fixed order. open_manual keeps those that exist as regular files, wraps each in an
 * attempt that asks the desktop shell to open it, and hands the list to desktop::try_in_turn
 * together with the caller's completion callback.
 */
#include "chess_gui/help_texts.h"

#include "chess_gui/desktop_shell.h"

#include <QDir>
#include <QFileInfo>

namespace help_texts {

// Rich text for a text view. Entities such as &mdash; and &rarr; give the dashes and arrows. The
// text never passes through i18n::tr, so a language switch leaves it unchanged.
QString quick_reference_html() {
    return QStringLiteral(
        "<h2>Game Strength Analysis &mdash; Quick Reference</h2>"
        "<p>The analysis rates any chess game, human or engine, on a scale matched to FIDE tournament "
        "level &mdash; the scale on which human players hold their official ratings.</p>"
        "<h3>The three headline ratings</h3>"
        "<ul>"
        "<li><b>GSR</b> (Game Strength Rating): the overall rating of the game, comparable to a FIDE Elo "
        "at tournament time controls.</li>"
        "<li><b>Opening Knowledge</b>: the rating of the Opening phase only.</li>"
        "<li><b>Analytical Skills</b>: the rating of the Middle and End game together.</li>"
        "</ul>"
        "<h3>How to analyse a game</h3>"
        "<ol>"
        "<li><b>Analysis &rarr; Analyze game&hellip;</b>, pick a PGN file, choose the mode "
        "<i>Time per half-move</i> with the preset <i>1 second</i> and press <b>Run analysis</b>. The game view "
        "opens when the analysis completes.</li>"
        "<li><b>Analysis &rarr; Database &rarr; Import PGN to current&hellip;</b> imports a multi-game PGN "
        "file without analysing it; right-click a row of the database view to analyse that game on "
        "demand.</li>"
        "<li><b>Analysis &rarr; Browse database&hellip;</b> shows every game, with filtering, sorting and "
        "a board preview.</li>"
        "</ol>"
        "<h3>About time controls and hardware</h3>"
        "<p>1 second per half-move on a modern desktop processor is the recommended setting; on older "
        "hardware use 2 seconds per half-move for comparable results.</p>"
        "<h3>Where the data lives</h3>"
        "<p>The analyses are kept in one local SQLite database, opened through "
        "<b>Analysis &rarr; Browse database&hellip;</b>. The <b>Analysis &rarr; Database</b> menu manages "
        "several databases and offers import, merging, duplicate detection and the index behind the position "
        "search; export and the position search itself are in the database browser.</p>"
        "<h3>Other features in the Analysis menu</h3>"
        "<ul>"
        "<li><b>Players&hellip;</b>: statistics per player, with <i>All vs Selected</i> side by side.</li>"
        "<li><b>Compare modes&hellip;</b>: a perfect and an imperfect analysis of the same game side by "
        "side.</li>"
        "<li><b>View demo (Fischer vs Larsen, 1958)</b>: the demo entry, named after the demo game's players "
        "and year, opens the reference game shipped with the program, to show what the game view looks "
        "like.</li>"
        "</ul>"
        "<p style=\"color:#666; font-size:9pt; margin-top:20px;\">For full documentation see "
        "<b>Help &rarr; User Manual</b>.</p>");
}

// Fixed text with no arguments. The game count and the description of the scaling are literal
// words, not values computed here.
QString about_linear_html() {
    return QStringLiteral(
        "<h3>Linear PST &mdash; Champion-Derived Evaluation</h3>"
        "<p>Piece-square tables give every piece a bonus or a penalty on every square; they guide the "
        "evaluation of a classical engine.</p>"
        "<p>The <b>PeSTO</b> tables are the default: hand-tuned values, widely used and refined by "
        "automated tuning.</p>"
        "<p>The <b>Linear</b> tables were derived from 37,457 games of the world chess champions, from the "
        "first to the latest: for each piece type, how often it stood on each square across all those "
        "games was measured, and these frequencies were scaled to centipawn ranges of PeSTO's "
        "magnitude.</p>"
        "<p><b>In short: PeSTO tells the engine where pieces should be strong in theory; Linear tells it "
        "where the champions actually put them.</b></p>"
        "<p>Choose the style in the new-game dialog, or in the engine match set-up to compare the two "
        "head to head.</p>");
}

// The standard __DATE__ macro is pasted into the literal, so the release line shows the date this
// file was compiled and changes only when it is rebuilt.
QString about_html() {
    return QStringLiteral(
        "<h2>MAROVANT</h2>"
        "<p>Made by the Marovant developers.<br>"
        "Web: not published yet; the program is built from its source tree.<br>"
        "Team: the Marovant developers.<br>"
        "Release: development build of " __DATE__ ".<br>"
        "Contact: see the README in the source tree.</p>"
        "<p>MAROVANT is a chess GUI for playing, analysing and annotating games. Play against the "
        "built-in MAROVANT engine at seven strength levels, or load any UCI engine; run engine matches "
        "and round-robin tournaments. The engine has switchable evaluation styles: the classical PeSTO "
        "tables and the Linear tables derived from the play of the undisputed world chess "
        "champions.</p>"
        "<p>The Game Strength Rating, Opening Knowledge and Analytical Skills measurements were designed "
        "for the VedozeziDido rating test.</p>"
        "<p>MAROVANT is free software.</p>"
        "<p>&copy; 2026 The Marovant developers.</p>");
}

// Paths are only joined here, not checked; open_manual decides which exist. Example: app_dir "app"
// gives app/MAROVANT_MANUAL.pdf first and app/MAROVANT_MANUAL.md last. The resource copy sits
// third, between the _internal PDF and the Markdown file.
QStringList manual_candidates(const QString& app_dir, const QString& resource_dir) {
    const QDir app(app_dir);
    return {app.filePath("MAROVANT_MANUAL.pdf"), app.filePath("_internal/MAROVANT_MANUAL.pdf"),
            QDir(resource_dir).filePath("MAROVANT_MANUAL.pdf"), app.filePath("MAROVANT_MANUAL.md")};
}

// Filters the candidates to existing files and turns each into a deferred open through the shell.
// try_in_turn then moves to the next attempt only when the one before reports failure.
void open_manual(const QStringList& candidates, DesktopShell& shell, std::function<void(bool opened)> done) {
    QList<desktop::Attempt> attempts;
    // Existence is checked once, now. A file removed before its turn still gets an attempt, and
    // the viewer's failure then moves on to the next file.
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            attempts << [&shell, path](DesktopShell::Done opened) { shell.open_file(path, std::move(opened)); };
    // When no candidate exists, an empty list is passed on as is.
    desktop::try_in_turn(attempts, std::move(done));
}

}  // namespace help_texts
