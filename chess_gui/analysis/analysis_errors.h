#pragma once
// The errors of the analysis library. Each kind carries the exact text a window
// shows (what()) and a fixed kind name for messages that report the kind.
#include <stdexcept>
#include <string>

namespace analysis {

class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* kind() const noexcept = 0;
};

#define MAROVANT_ANALYSIS_ERROR(Name)                                       \
    class Name : public AnalysisError {                                     \
    public:                                                                 \
        using AnalysisError::AnalysisError;                                 \
        const char* kind() const noexcept override { return #Name; }        \
    }

MAROVANT_ANALYSIS_ERROR(ValueError);
MAROVANT_ANALYSIS_ERROR(NotFoundError);
MAROVANT_ANALYSIS_ERROR(FileNotFoundError);
MAROVANT_ANALYSIS_ERROR(TimeoutError);
MAROVANT_ANALYSIS_ERROR(EngineError);
MAROVANT_ANALYSIS_ERROR(DatabaseError);
MAROVANT_ANALYSIS_ERROR(PgnError);
MAROVANT_ANALYSIS_ERROR(Cancelled);

#undef MAROVANT_ANALYSIS_ERROR

}  // namespace analysis
