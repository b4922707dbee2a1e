#pragma once
// Runs the tarnwell program as the shop's timer would, and reads what it left.

#include <string>
#include <vector>

namespace tarnwell::test {

struct ProgramResult {
    int status = -1;     // exit status, or -1 when killed by a signal
    std::string output;  // standard output and error together
};

// Runs TARNWELL_BINARY with args to its end.
ProgramResult RunTarnwell(const std::vector<std::string>& args);

// The same in two steps, for tests that act while the program runs.
class RunningTarnwell {
public:
    explicit RunningTarnwell(const std::vector<std::string>& args);
    ~RunningTarnwell();
    RunningTarnwell(const RunningTarnwell&) = delete;
    RunningTarnwell& operator=(const RunningTarnwell&) = delete;
    ProgramResult wait();

private:
    std::string m_outputDir;
    std::string m_outputPath;
    int m_pid = -1;
};

// The lines of a text file without their CR LF ends.
std::vector<std::string> ReadLines(const std::string& path);
// Log lines with the timestamp cut off.
std::vector<std::string> ReadLogTexts(const std::string& path);

}  // namespace tarnwell::test
