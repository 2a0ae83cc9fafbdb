#pragma once
// Test support: what an analysis call fails with, as one comparable text.
#include <functional>
#include <string>

#include "chess_gui/analysis/analysis_errors.h"

// Runs `action` and returns "<kind>: <text>" of the analysis error it throws.
inline std::string failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const analysis::AnalysisError& e) {
        return std::string(e.kind()) + ": " + e.what();
    }
    return "(no error)";
}
