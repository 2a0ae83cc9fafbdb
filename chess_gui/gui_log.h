#pragma once
// One log line of the GUI: written to the error stream and flushed at once, so
// the start-up can mirror that stream into marovant_gui.log and nothing is lost
// when the program ends abruptly. Safe to call from any thread.
#include <QString>
#include <functional>

namespace gui_log {

void line(const QString& text);

// Tests capture the lines here instead of reading the error stream; an empty
// function restores plain writing. The sink is called under the log lock, so
// it must not log itself.
void set_test_sink(std::function<void(const QString&)> sink);

}  // namespace gui_log
