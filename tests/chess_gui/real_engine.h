#pragma once
// Test support: the built engine and Debian's stockfish, when they answer.
#include <QString>

// The path of the built marovant, or empty text when it is missing or does not
// yet answer: "uciok" within a few seconds and a legal move from the start.
QString answering_marovant();
// Debian's stockfish (a peer engine), or empty text when it is not installed.
QString answering_stockfish();

// The analysis start-up polls a test grants the built engine: thirty seconds of the
// 100 ms polls, since a loaded machine can take longer than a user's five to start it.
constexpr int kRealEngineAnalysisPolls = 300;
