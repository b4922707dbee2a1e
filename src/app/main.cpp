// The tarnwell program: `--init DIR` prepares a program folder; later, the
// processing run and the window.

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tarnwell --init DIR      create DIR with a new Data.db3 and its tmp folder\n"
    "  tarnwell --help          show this help\n"
    "  tarnwell --version       show the version\n";

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, and each option matches only with its exact argument count, so
    // "--init" alone or with extra words falls through to the usage.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (args.size() == 1 && args[0] == "--version") {
            std::cout << "tarnwell " << TARNWELL_VERSION << "\n";
            return 0;
        }
        if (args.size() == 2 && args[0] == "--init") {
            tarnwell::db::initDatabase(args[1]);
            std::cout << "Created " << args[1] << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "tarnwell: " << e.what() << "\n";
        return 2;
    }
    // Any other command line, an empty one included, gets the usage on stderr.
    std::cerr << kUsage;
    return 2;
}
