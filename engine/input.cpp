#include "input.h"

#include <cstdio>

#include "platform.h"
#include "search.h"
#include "uci_log.h"

InputQueue input_queue;

void poll_input() {
    std::string line;
    while (stdin_reader().try_read_line(line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        log_input_line("[poll <<<]", line);
        if (line == "stop") {
            search_state.stop = 1;
        } else if (line == "isready") {
            std::fputs("readyok\n", stdout);
            std::fflush(stdout);
            log_input_line(">>>", "readyok");
        } else if (line == "quit") {
            search_state.stop = 1;
            input_queue.push(line);
        } else {
            input_queue.push(line);
        }
    }
}

bool input_ended() { return stdin_reader().ended(); }
