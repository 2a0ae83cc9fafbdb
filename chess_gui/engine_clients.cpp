/*
 * Shared helpers for engine clients: sending the handshake option lines, and retiring a client by
 * quitting it, disconnecting it from its owner and deleting it later.
 */
#include "chess_gui/engine_clients.h"

#include "chess_gui/uci_engine.h"

namespace engine_clients {

void send_engine_options(UCIEngine& engine, const rules::EngineOptionSettings& settings) {
    for (const QString& line :
         rules::option_handshake(engine.supported_options, engine.option_defaults, settings, find_champions_book()))
        engine.send(line);
}

void retire(UCIEngine*& engine, QObject* owner) {
    if (!engine) return;
    engine->quit();
    engine->disconnect(owner);
    engine->deleteLater();
    engine = nullptr;
}

}  // namespace engine_clients
