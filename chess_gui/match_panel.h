#pragma once
// What the main window's Match panel shows for the controller's match and
// tournament state, the tournament crosstable as HTML, and the copy of a saved
// games file the user asks for. Plain values in, text out: no widgets.
#include <QString>
#include <QStringList>

#include "chess_gui/match_runner.h"

namespace match_panel {

// The controller's match and tournament state as the panel reads it.
struct State {
    bool match_active = false;
    bool tournament_active = false;
    bool has_match_results = false;
    bool has_tournament_results = false;
};

enum class Content { Crosstable, ScoreTable, Unchanged };

struct Choice {
    bool stop_enabled = false;
    Content content = Content::Unchanged;
};

// Stop is enabled exactly while a match or tournament runs; a tournament (running
// or with results) shows its crosstable, else a match its score table; with
// neither the panel stays as it is.
Choice choose(const State& state);

// The crosstable: participants by total points (ties in entry order), title,
// header and one row each, at body size `font_size` (10 when not positive).
// Its colours are fixed whatever the colour scheme; names are escaped.
QString crosstable_html(const Crosstable& table, int games_per_pairing, int finished_pairings, int pairings,
                        bool running, int font_size);

// The notice at the end of a match or tournament that its games were saved to
// `path`, and its buttons.
inline const QString SAVE_AS_BUTTON = QStringLiteral("Save As...");
inline const QString OPEN_FOLDER_BUTTON = QStringLiteral("Open Folder");
inline const QString CLOSE_BUTTON = QStringLiteral("Close");
struct Notice {
    QString title, text;
    QStringList buttons;
    QString default_button, escape_button;
};
Notice games_saved_notice(bool tournament, int count, const QString& path);

// Copies the saved games file byte for byte to `target`, replacing a file there
// only once the copy is complete. The file itself as target copies nothing and
// succeeds. On failure `error` gets the system's message and nothing changes.
bool copy_games_file(const QString& source, const QString& target, QString* error);

}  // namespace match_panel
