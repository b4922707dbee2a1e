// The tarnwell program: the main window (without arguments, or with --folder
// alone), a processing run from the command line (for timers), or the
// preparation of a new program folder.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "base/FolderLock.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "gui/TF_Main.h"
#include "gui/Translations.h"
#include "run/ProcessPrices.h"
#include "run/Program.h"
#include "run/ShopFolder.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tarnwell [--folder DIR]         the main window; DIR as for --run\n"
    "  tarnwell --run [--folder DIR] [--wait] [--force]\n"
    "                                  one processing run without a window; DIR holds\n"
    "                                  Data.db3 and tarnwell.ini (default: see --where).\n"
    "                                  One run per folder at a time: while another run works\n"
    "                                  on DIR this one stops at once (\"Обработка уже идёт\",\n"
    "                                  exit 1), or with --wait waits for it to end;\n"
    "                                  --force publishes a catalogue the safety gate would stop\n"
    "  tarnwell --init DIR             create DIR with a new Data.db3 and its tmp folder\n"
    "  tarnwell --where                show the shop folder the program would use, and why\n"
    "  tarnwell --help                 show this help\n"
    "  tarnwell --version              show the version\n"
    "The shop folder: --folder DIR; else the program's folder when Data.db3 lies there;\n"
    "else $XDG_DATA_HOME/tarnwell (~/.local/share/tarnwell), made on first use.\n"
    "Exit status of --run: 0 the catalogue was made and published (and uploaded, with\n"
    "EnFTP), 1 the run ended otherwise (another run was under way, the safety gate kept\n"
    "the catalogue aside as YML_rejected.xml, the catalogue was not made, the upload\n"
    "failed), 2 start-up failed or the arguments are wrong.\n";

// The shop folder for folderArgument, made when it is the user's own and new.
std::string shopFolder(const std::optional<std::string>& folderArgument) {
    // FindShopFolder weighs the argument against the program's own folder.
    const auto folder =
        tarnwell::run::FindShopFolder(folderArgument, tarnwell::run::ExecutableFolder());
    // The creation notice is printed only when PrepareShopFolder returns true.
    if (tarnwell::run::PrepareShopFolder(folder))
        std::cout << "Создана папка магазина: " << folder.path << std::endl;
    return folder.path;
}

// Wrong arguments print the whole usage text to standard error and give exit status 2, as the text
// itself promises.
int usageError() {
    std::cerr << kUsage;
    return 2;
}

int runOnce(std::string folder, bool wait, const tarnwell::run::RunOptions& options) {
    // The folder is made to end in '/' before FolderLock and startUp receive it; a folder that
    // already ends in '/' is left as it is.
    if (folder.empty() || folder.back() != '/') folder += '/';
    // Held until the logs are saved, so a second run neither mixes its work
    // with this one nor overwrites its log.
    std::optional<tarnwell::base::FolderLock> lock;
    // Making or taking the lock can throw; that counts as a start-up failure (exit 2), before any
    // log exists to record it.
    try {
        lock.emplace(folder);
        // A refused tryLock means another run holds the folder: without --wait this run ends with
        // status 1, with --wait lock() blocks until the folder is free.
        if (!lock->tryLock()) {
            if (!wait) {
                std::cout << "Обработка уже идёт" << std::endl;
                return 1;
            }
            std::cout << "Обработка уже идёт, ждём её окончания" << std::endl;
            lock->lock();
        }
    } catch (const std::exception& e) {
        std::cerr << "tarnwell: " << e.what() << "\n";
        return 2;
    }
    // The program is built only once the lock is held, so nothing it does at start-up overlaps
    // another run.
    tarnwell::run::Program program;
    // Errors to standard error, the rest to standard output: a timer's journal
    // keeps both apart.
    program.log().setMessageListener([](const std::string& line) {
        (line.starts_with("Ошибка") ? std::cerr : std::cout) << line << std::endl;
    });
    // A failed start-up is reported on standard error and appended to the log, which is then saved
    // so the failure stays on record; the run still ends with status 2.
    try {
        program.startUp(folder);
    } catch (const std::exception& e) {
        std::cerr << "tarnwell: " << e.what() << "\n";
        program.log().AppendLog(std::string(" ") + e.what());
        try {
            program.saveLogs();
        } catch (const std::exception&) {
            // The folder itself may be missing; the error is already on stderr.
        }
        return 2;
    }
    // The logs are saved whatever the outcome. A failed save is only reported and does not change
    // the exit status.
    const auto outcome = tarnwell::run::RunWorker(program.folder(), program.log(),
                                                  program.settings(), program.http(), options);
    try {
        program.saveLogs();
    } catch (const std::exception& e) {
        std::cerr << "tarnwell: " << e.what() << "\n";
    }
    // The benchmark asks how many statements the run issued.
    if (const char* stats = std::getenv("TARNWELL_STATEMENT_COUNT_FILE")) {
        // The count is written after the logs are saved, into the file the variable names; without
        // the variable nothing is written.
        std::ofstream(stats) << tarnwell::db::StatementCount() << "\n";
    }
    // Status 0 only when the worker reports success; every other ending of a run that started
    // gives 1.
    return outcome.succeeded() ? 0 : 1;
}

// QApplication takes argc by reference and must exist before any widget. Declared first, it
// outlives the window, which is destroyed before it.
int showMainWindow(int& argc, char** argv, const std::string& folder) {
    QApplication application(argc, argv);
    tarnwell::gui::LoadQtTranslations(application);
    tarnwell::run::Program program;
    tarnwell::gui::TF_Main window(program, folder);
    window.show();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // Single-word options count only when given alone, so "--help --version" falls through to
        // the usage error.
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (args.size() == 1 && args[0] == "--version") {
            std::cout << "tarnwell " << TARNWELL_VERSION << "\n";
            return 0;
        }
        // --init takes exactly one folder and does not pass through shopFolder.
        if (args.size() == 2 && args[0] == "--init") {
            tarnwell::db::InitDatabase(args[1]);
            std::cout << "Создана папка программы: " << args[1] << "\n";
            return 0;
        }
        // No folder argument is passed, so the default choice is shown, and the folder is never
        // prepared here.
        if (args.size() == 1 && args[0] == "--where") {
            const auto folder =
                tarnwell::run::FindShopFolder(std::nullopt, tarnwell::run::ExecutableFolder());
            std::cout << folder.path << "\n" << folder.reason << "\n";
            return 0;
        }
        if (args.empty()) return showMainWindow(argc, argv, shopFolder(std::nullopt));
        // The given folder goes to the window as it is, neither resolved nor prepared by
        // shopFolder.
        if (args.size() == 2 && args[0] == "--folder") return showMainWindow(argc, argv, args[1]);
        if (!args.empty() && args[0] == "--run") {
            std::optional<std::string> folder;
            bool wait = false;
            tarnwell::run::RunOptions options;
            for (std::size_t i = 1; i < args.size(); ++i) {
                // Options after --run may come in any order, each at most once. A repeat, a
                // --folder without its value or any other word ends in the usage error.
                if (args[i] == "--folder" && i + 1 < args.size() && !folder)
                    folder = args[++i];
                else if (args[i] == "--wait" && !wait)
                    wait = true;
                else if (args[i] == "--force" && !options.force)
                    options.force = true;
                else
                    return usageError();
            }
            // The folder is resolved, and made when new, before runOnce takes the lock.
            return runOnce(shopFolder(folder), wait, options);
        }
    } catch (const std::exception& e) {
        // An exception from argument handling, --init or choosing the folder ends the program with
        // status 2.
        std::cerr << "tarnwell: " << e.what() << "\n";
        return 2;
    }
    // Any other combination, such as --folder with extra words, is a usage error.
    return usageError();
}
