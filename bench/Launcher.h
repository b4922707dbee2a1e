#pragma once
// Runs programs for the benchmark and measures each: wall time and peak
// resident memory (wait4's ru_maxrss).
//
// The programs are started by a small helper process forked before the
// benchmark builds its feeds: Linux carries the resident size of the process
// that calls exec into the new program's ru_maxrss, so a program forked from
// the grown benchmark would report the benchmark's own memory as its peak.

#include <sys/types.h>
#include <string>
#include <vector>

namespace tarnwell::bench {

class Launcher {
public:
    struct Result {
        int waitStatus = 0;     // as wait4 gives it
        long maxRssKb = 0;      // the program's peak resident memory
        double seconds = 0;     // from fork to the end of wait4
        double cpuSeconds = 0;  // user and system time of the program
        bool exitedWith(int code) const;
    };

    // Forks the helper; call before the process grows.
    Launcher();
    // Ends the helper (it leaves when its pipe closes) and reaps it.
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Runs argv (argv[0] a path) to its end with extra environment entries
    // ("NAME=value") and its standard output and error in outputFile.
    // Throws std::runtime_error when the helper fails.
    Result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputFile);

private:
    pid_t m_helper = -1;
    int m_toHelper = -1;
    int m_fromHelper = -1;
};

}  // namespace tarnwell::bench
