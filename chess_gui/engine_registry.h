#pragma once
// The user's list of UCI engine programs, kept in the settings store in
// registration order. Paths are compared as absolute texts (no case folding).
#include <QString>
#include <QStringList>

namespace engine_registry {

QStringList list_engines();
// Registering a path again moves it to the end.
void register_engine(const QString& path);
void unregister(const QString& path);

}  // namespace engine_registry
