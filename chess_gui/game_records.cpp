/*
 * Registers the GUI's records and the chess types with Qt's meta-type system under their names, so
 * they can travel by queued signals.
 */
#include "chess_gui/game_records.h"

void register_game_record_types() {
    // A function-local static is initialised once, on the first call and thread-safely, so later
    // calls do no registering.
    static const bool done = [] {
        qRegisterMetaType<EngineInfo>("EngineInfo");
        qRegisterMetaType<MoveRecord>("MoveRecord");
        qRegisterMetaType<PgnIndexEntry>("PgnIndexEntry");
        qRegisterMetaType<MatchResultRow>("MatchResultRow");
        qRegisterMetaType<TournamentParticipant>("TournamentParticipant");
        qRegisterMetaType<NewGameSettings>("NewGameSettings");
        qRegisterMetaType<MatchSettings>("MatchSettings");
        qRegisterMetaType<TournamentSettings>("TournamentSettings");
        qRegisterMetaType<NagSet>("NagSet");
        qRegisterMetaType<chess::Move>("chess::Move");
        qRegisterMetaType<chess::Piece>("chess::Piece");
        qRegisterMetaType<chess::Board>("chess::Board");
        qRegisterMetaType<chess::Game*>("chess::Game*");
        qRegisterMetaType<chess::GameNode*>("chess::GameNode*");
        return true;
    }();
    (void)done;
}
