#pragma once
// Points every directory of the GUI and its settings store at a fresh scratch
// folder for the lifetime of the object, so no test touches the user's own.
#include "chess_gui/paths.h"

#include <QTemporaryDir>

class IsolatedDirs {
public:
    explicit IsolatedDirs(const QString& resources = QString()) {
        paths::set_test_root(dir_.path(), resources);
    }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};
