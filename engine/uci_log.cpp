#include "uci_log.h"

#include <cstdio>
#include <string>

#include "platform.h"

namespace {

std::FILE* log_file = nullptr;
bool open_tried = false;

// One write per line, then a flush, so a crash loses nothing already logged.
void write_entry(const std::string& entry) {
    std::fwrite(entry.data(), 1, entry.size(), log_file);
    std::fflush(log_file);
}

void write_stamped(const char* tag, std::string_view text) {
    log_open();
    if (!log_file) return;
    const platform::LocalTime t = platform::local_time();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", t.hour, t.minute, t.second, t.millisecond);
    std::string entry = stamp;
    entry += tag;
    entry += ' ';
    entry.append(text.data(), text.size());
    entry += '\n';
    write_entry(entry);
}

}  // namespace

void log_open() {
    if (open_tried) return;
    open_tried = true;
    log_file = std::fopen(UCI_LOG_FILE, "ab");
    if (log_file) write_entry("\n=== Session start " + platform::local_date_text() + "\n");
}

void log_input_line(const char* tag, std::string_view text) { write_stamped(tag, text); }

void log_output_line(const char* text) {
    if (!text) return;
    std::string_view line(text);
    if (line.size() > 1023) line = line.substr(0, 1023);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    write_stamped(">>>", line);
}

void log_close() {
    log_open();
    if (!log_file) return;
    write_entry("=== Session end ===\n\n");
    std::fclose(log_file);
    log_file = nullptr;
}
