#pragma once
// The demo game: an analysis log shipped with the program, shown without
// running an engine.
#include <QStringList>

namespace analysis {

inline constexpr char DEMO_LOG_NAME[] = "Fischer_Larsen_Portoroz_1958.log";
inline constexpr char DEMO_GAME_TITLE[] = "Fischer vs Larsen, Portoroz 1958";

// Where the demo log is looked for, in order: the shipped copy below the
// resource folder, then the test copy below the source folder.
QStringList demo_log_candidates();

}  // namespace analysis
