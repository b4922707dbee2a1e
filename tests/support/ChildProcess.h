#pragma once
// A program started by a test, in a process group of its own, with its output
// in a file. The destructor ends that group (and only it) and reaps the child.

#include <string>
#include <vector>

#include <sys/types.h>

namespace tarnwell::test {

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH); stdout and stderr go to outputFile.
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    void stop();

private:
    pid_t m_pid = -1;
};

// Runs a program to its end; throws std::runtime_error with its output when it
// fails.
void RunProgram(const std::vector<std::string>& argv, const std::string& input = {});

// The full path of a program on PATH or in the system folders; empty if absent.
std::string FindProgram(const std::string& name);

}  // namespace tarnwell::test
