/*
 * Joins each search folder with its fixture subfolder and DEMO_LOG_NAME; the shipped copy is
 * listed first.
 */
#include "chess_gui/analysis/demo_log.h"

#include <QDir>

#include "chess_gui/paths.h"

namespace analysis {

QStringList demo_log_candidates() {
    return {QDir(paths::resource_dir()).filePath(QStringLiteral("chess_gui/analysis/fixtures/") + DEMO_LOG_NAME),
            QDir(paths::source_dir()).filePath(QStringLiteral("tests/analysis/fixtures/") + DEMO_LOG_NAME)};
}

}  // namespace analysis
