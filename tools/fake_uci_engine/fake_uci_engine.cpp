// A UCI engine whose every answer comes from a script, so the GUI's engine
// client and controller can be tested with exact, repeatable replies.
//
// It reads "fake_uci.script" from its working folder and appends every line it
// receives to "received.log" there. Script lines (one directive each):
//   name <text>          answer "uci" with "id name <text>"
//   option <rest>        answer "uci" with "option <rest>" (in script order)
//   no_uciok             never send "uciok"
//   no_readyok           never send "readyok"
//   ignore_quit          stay alive after "quit" and after the input closes
//   stderr <text>        write the text to the error stream at start
//   info <rest>          send "info <rest>" at every "go", before the answer
//   stop_info <rest>     send "info <rest>" when "stop" ends a search, before its answer
//   delay <ms>           wait this long before answering a "go"
//   delay_at <ply> <ms>  the same for the "go" at one ply only
//   wait_stop            answer a "go" only at "stop" (as "go infinite" always is)
//   line <m1> <m2> ...   at ply k (moves in the last "position") answer m(k+1)
//   per_go <m1> <m2> ... the k-th "go" since the start answers m(k) (before "line")
//   answer <ply> [text]  at that ply answer "bestmove <text>" (a bare "bestmove" without text)
//   default <text>       answer for plies the script does not cover ("0000" when unset)
//   crlf                 end output lines with CR LF
//   close_input          close its input before "uciok", then end a second later
//   exit_at_uci          end at "uci" without answering
//   exit_at_go           end at "go" without answering
//   exit_after_bestmove  end right after its first "bestmove" line
//   stderr_bytes <n>     write n bytes to the error stream at start (before reading input)
//   exit_at <ply> <code> end with that exit code at the "go" at that ply, without answering
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Script {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> infos;
    std::vector<std::string> stop_infos;
    std::vector<std::string> line;
    std::vector<std::string> per_go;
    std::map<int, std::string> answers;
    std::map<int, int> delays;
    std::string default_answer = "0000";
    std::string stderr_text;
    bool uciok = true;
    bool readyok = true;
    bool ignore_quit = false;
    bool wait_stop = false;
    bool crlf = false;
    bool close_input = false;
    bool exit_at_uci = false;
    bool exit_at_go = false;
    bool exit_after_bestmove = false;
    long stderr_bytes = 0;
    int delay_ms = 0;
    std::optional<std::pair<int, int>> exit_at;  // ply, exit code
};

std::string rest_after(const std::string& text, const std::string& word) {
    std::string rest = text.substr(word.size());
    const auto start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

Script read_script(const char* path) {
    Script s;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::string key;
        words >> key;
        if (key == "name") s.name = rest_after(text, key);
        else if (key == "option") s.options.push_back(rest_after(text, key));
        else if (key == "info") s.infos.push_back(rest_after(text, key));
        else if (key == "stop_info") s.stop_infos.push_back(rest_after(text, key));
        else if (key == "no_uciok") s.uciok = false;
        else if (key == "no_readyok") s.readyok = false;
        else if (key == "ignore_quit") s.ignore_quit = true;
        else if (key == "wait_stop") s.wait_stop = true;
        else if (key == "crlf") s.crlf = true;
        else if (key == "close_input") s.close_input = true;
        else if (key == "exit_at_uci") s.exit_at_uci = true;
        else if (key == "exit_at_go") s.exit_at_go = true;
        else if (key == "exit_after_bestmove") s.exit_after_bestmove = true;
        else if (key == "stderr_bytes") words >> s.stderr_bytes;
        else if (key == "stderr") s.stderr_text = rest_after(text, key);
        else if (key == "delay") words >> s.delay_ms;
        else if (key == "delay_at") {
            int ply = 0, ms = 0;
            words >> ply >> ms;
            s.delays[ply] = ms;
        }
        else if (key == "exit_at") {
            int ply = 0, code = 0;
            words >> ply >> code;
            s.exit_at = std::make_pair(ply, code);
        }
        else if (key == "default") s.default_answer = rest_after(text, key);
        else if (key == "line" || key == "per_go") {
            std::string m;
            while (words >> m) (key == "line" ? s.line : s.per_go).push_back(m);
        } else if (key == "answer") {
            int ply = 0;
            words >> ply;
            std::string m;
            std::getline(words, m);
            const auto start = m.find_first_not_of(' ');
            s.answers[ply] = start == std::string::npos ? std::string() : m.substr(start);
        }
    }
    return s;
}

class Engine {
public:
    explicit Engine(Script script) : s_(std::move(script)), log_("received.log", std::ios::app) {}

    int run() {
        if (!s_.stderr_text.empty()) {
            std::fprintf(stderr, "%s\n", s_.stderr_text.c_str());
            std::fflush(stderr);
        }
        if (s_.stderr_bytes > 0) {
            const std::string burst(static_cast<size_t>(s_.stderr_bytes), 'e');
            std::fwrite(burst.data(), 1, burst.size(), stderr);
            std::fflush(stderr);
        }
        std::string pending;
        bool input_open = true;
        while ((input_open || s_.ignore_quit) && !exit_now_) {
            if (!input_open) {  // an engine that will not end: wait to be killed
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            int timeout = -1;
            if (searching_ && !waiting_for_stop_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline_ - std::chrono::steady_clock::now()).count();
                timeout = left > 0 ? static_cast<int>(left) : 0;
            }
            pollfd fd{0, POLLIN, 0};
            const int ready = poll(&fd, 1, timeout);
            if (ready == 0) {
                answer();
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) {
                input_open = false;
                continue;
            }
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
                std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (command.empty()) continue;
                log_ << command << '\n';
                log_.flush();
                if (!handle(command) || exit_now_) return 0;
            }
        }
        return 0;
    }

private:
    void out(const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fputs(s_.crlf ? "\r\n" : "\n", stdout);
        std::fflush(stdout);
    }

    // False when the engine should end.
    bool handle(const std::string& command) {
        std::istringstream words(command);
        std::string key;
        words >> key;
        if (key == "uci") {
            if (s_.exit_at_uci) return false;
            if (!s_.name.empty()) out("id name " + s_.name);
            for (const auto& o : s_.options) out("option " + o);
            if (s_.close_input) {
                // Whatever the host writes from now on meets a pipe nobody reads.
                close(0);
                out("uciok");
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                return false;
            }
            if (s_.uciok) out("uciok");
        } else if (key == "isready") {
            if (s_.readyok) out("readyok");
        } else if (key == "position") {
            ply_ = 0;
            std::string w;
            bool in_moves = false;
            while (words >> w) {
                if (in_moves) ++ply_;
                if (w == "moves") in_moves = true;
            }
        } else if (key == "go") {
            if (s_.exit_at_go) return false;
            std::string w;
            bool infinite = false;
            while (words >> w)
                if (w == "infinite") infinite = true;
            for (const auto& i : s_.infos) out("info " + i);
            if (s_.exit_at && s_.exit_at->first == ply_) std::exit(s_.exit_at->second);
            searching_ = true;
            waiting_for_stop_ = infinite || s_.wait_stop;
            const auto at = s_.delays.find(ply_);
            const int delay = at != s_.delays.end() ? at->second : s_.delay_ms;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
            if (!waiting_for_stop_ && delay == 0) answer();
        } else if (key == "stop") {
            if (!searching_) return true;
            for (const auto& i : s_.stop_infos) out("info " + i);
            answer();
        } else if (key == "quit") {
            return s_.ignore_quit;
        }
        return true;
    }

    void answer() {
        searching_ = false;
        waiting_for_stop_ = false;
        std::string move = s_.default_answer;
        const auto it = s_.answers.find(ply_);
        if (it != s_.answers.end()) move = it->second;
        else if (gos_ < s_.per_go.size()) move = s_.per_go[gos_];
        else if (ply_ < static_cast<int>(s_.line.size())) move = s_.line[static_cast<size_t>(ply_)];
        ++gos_;
        out(move.empty() ? std::string("bestmove") : "bestmove " + move);
        if (s_.exit_after_bestmove) exit_now_ = true;
    }

    Script s_;
    std::ofstream log_;
    int ply_ = 0;
    std::size_t gos_ = 0;  // searches answered so far
    bool searching_ = false;
    bool waiting_for_stop_ = false;
    bool exit_now_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

int main() {
    Engine engine(read_script("fake_uci.script"));
    return engine.run();
}
