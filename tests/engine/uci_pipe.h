// Starts the built engine with pipes on its standard input and output, so a
// test talks UCI to it the way a host does.
#pragma once
#include <string>
#include <vector>

class UciPipe {
public:
    // Starts `program` with `args` in the folder `cwd` (the current one when empty),
    // with the "NAME=value" entries of `environment` added to its environment.
    explicit UciPipe(const std::vector<std::string>& args = {}, const std::string& cwd = "",
                     const std::string& program = MAROVANT_ENGINE_BIN,
                     const std::vector<std::string>& environment = {});
    ~UciPipe();
    UciPipe(const UciPipe&) = delete;
    UciPipe& operator=(const UciPipe&) = delete;

    void send(const std::string& line);  // adds the line end
    void close_input();                  // the engine sees the end of input
    void close_output();                 // the host stops reading

    // One reply line without its line end; false on time-out or end of output.
    bool read_line(std::string& line, int timeout_ms = 10000);
    // Lines up to and including the first that starts with `prefix`.
    std::vector<std::string> read_until(const std::string& prefix, int timeout_ms = 10000);
    // Every line until the engine closes its output.
    std::vector<std::string> read_all(int timeout_ms = 20000);
    // The exit code, or -1 when the engine did not end in time or was killed.
    int wait_exit(int timeout_ms = 10000);
    // The processor time the running engine has used so far (user and system, all
    // threads), or -1 when it cannot be read. Unlike the time on the wall, a loaded
    // machine never makes it grow.
    long cpu_ms() const;
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    std::string pending_;
};

// Feeds `lines` and the end of input, and returns every reply line.
std::vector<std::string> run_engine(const std::vector<std::string>& lines, const std::string& cwd = "");

// A fresh empty folder under the system's temporary folder.
std::string make_temp_dir();

// A fresh empty folder that goes, with everything in it, when the value does: a
// test's engine writes its log there without leaving it behind.
struct TempDir {
    const std::string path = make_temp_dir();
    TempDir() = default;
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};
std::string read_file(const std::string& path);
