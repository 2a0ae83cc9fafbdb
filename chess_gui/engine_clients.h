#pragma once
// What the controller and its parts do with every engine client they own: the
// option handshake after "uciok", and retiring a client so that nothing it
// still sends is acted on.
#include "chess_gui/controller_rules.h"

class QObject;
class UCIEngine;

namespace engine_clients {

// Sends the option lines of the start-up handshake (rules::option_handshake)
// for what the engine advertised; they end with "ucinewgame" and "isready".
void send_engine_options(UCIEngine& engine, const rules::EngineOptionSettings& settings);

// Quits the engine ("quit", then killed after 3 seconds), cuts its signals to
// `owner`, frees it once control returns to the event loop and forgets it.
void retire(UCIEngine*& engine, QObject* owner);

}  // namespace engine_clients
