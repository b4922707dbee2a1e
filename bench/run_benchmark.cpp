// The run benchmark: times whole `tarnwell --run` processes on synthetic feeds
// of N offers against a floor (the same rows loaded with prepared statements
// in one transaction, plus writing a file of the catalogue's size), and checks
// the speed and memory targets. It reports; it never fails the build.
//
//   run_benchmark [--keep] [--dir DIR] [--repeat K] [--broken] [N ...]   (default N: 10000 100000)
//   --broken: only the 10 MB feed of unclosed offers

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FeedServer.h"
#include "Launcher.h"
#include "SyntheticFeed.h"
#include "db/Connection.h"

namespace fs = std::filesystem;
using namespace tarnwell;
using bench::Launcher;

namespace {

// Decimal megabytes, used for feed sizes and, through peakMB, for memory.
constexpr double kMB = 1e6;

// One log line other than the per-offer kinds, with the time until the next such line.
struct Phase {
    std::string text;
    double seconds = 0;
};

// The figures of one program run; ok needs exit 0 and exactly one <offer line per offer.
struct RunFigures {
    Launcher::Result process;
    // Read from the file named in TARNWELL_STATEMENT_COUNT_FILE; stays 0 when the program writes
    // none.
    std::uint64_t statements = 0;
    std::size_t offerLines = 0;
    std::size_t categoryLines = 0;
    std::size_t errorLines = 0;  // " Err: " lines in the log
    std::uintmax_t catalogueBytes = 0;
    std::vector<Phase> phases;
    double loggedSeconds = 0;  // from the first log line to the last
    bool ok(std::size_t offers) const { return process.exitedWith(0) && offerLines == offers; }
};

// One catalogue size: first and second keep the fastest repetition of each run, and floorSeconds
// the fastest floor.
struct Figures {
    std::size_t n = 0;
    std::size_t categories = 0;
    double feedMB = 0;
    RunFigures first;
    RunFigures second;
    double floorSeconds = 0;
    long peakKb = 0;         // the highest of every run
    bool allCorrect = true;  // every run exited 0 with every offer in its catalogue
    // maxRssKb counts kilobytes of 1024 bytes: 204800 KB gives 209.7 MB.
    double peakMB() const { return static_cast<double>(peakKb) * 1024.0 / kMB; }
};

// ---- the log ----

// "dd.mm.yyyy hh:nn:ss.zzz": milliseconds since midnight, -1 when not a stamp.
long long stampMs(std::string_view line) {
    // Only the separator positions are checked. The date is skipped and the time is read at fixed
    // offsets: a stamp ending 13:05:07.250 gives ((13 * 60 + 5) * 60 + 7) * 1000 + 250 = 47107250.
    if (line.size() < 23 || line[2] != '.' || line[10] != ' ' || line[13] != ':') return -1;
    const auto num = [&](std::size_t pos, std::size_t len) {
        long long v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) v = v * 10 + (line[i] - '0');
        return v;
    };
    return ((num(11, 2) * 60 + num(14, 2)) * 60 + num(17, 2)) * 1000 + num(20, 3);
}

// The log's lines but the one-per-offer ones, each with the time until the next.
void readLog(const fs::path& file, RunFigures& figures) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    long long first = -1, previous = -1, last = -1;
    std::vector<Phase> phases;
    // Lines without a stamp are skipped entirely.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        long long ms = stampMs(line);
        if (ms < 0) continue;
        if (previous >= 0 && ms < previous) ms += 86'400'000;  // past midnight
        // The message starts right after the 23-character stamp.
        const std::string text = line.substr(23);
        if (text.starts_with(" Err: ")) ++figures.errorLines;
        if (first < 0) first = ms;
        // ProductName and SQL lines are per-offer lines. They close no phase, so their time is
        // added to the phase before them.
        if (!text.starts_with(" ProductName: ") && !text.starts_with(" SQL: ")) {
            if (!phases.empty()) phases.back().seconds = static_cast<double>(ms - last) / 1000.0;
            phases.push_back({text, 0});
            last = ms;
        }
        previous = ms;
    }
    // The last phase runs to the last stamped line of any kind.
    if (!phases.empty() && previous >= last)
        phases.back().seconds = static_cast<double>(previous - last) / 1000.0;
    figures.phases = std::move(phases);
    figures.loggedSeconds = first < 0 ? 0 : static_cast<double>(previous - first) / 1000.0;
}

// A missing catalogue gives size 0 and no lines, so ok() then fails. Counting is per line, so two
// offers on one line count as one.
void countCatalogue(const fs::path& file, RunFigures& figures) {
    std::error_code ec;
    figures.catalogueBytes = fs::file_size(file, ec);
    if (ec) figures.catalogueBytes = 0;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<offer ") != std::string::npos) ++figures.offerLines;
        if (line.find("<category ") != std::string::npos) ++figures.categoryLines;
    }
}

// ---- the run ----

void prepareProgramFolder(const fs::path& folder, int port) {
    // Creates the program's database in folder, adds one supplier whose link is this benchmark's
    // feed server, and writes a settings file with CR LF line ends.
    db::InitDatabase(folder.string());
    sqlite3* db = nullptr;
    if (sqlite3_open((folder / "Data.db3").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the new Data.db3");
    const std::string sql =
        "INSERT INTO supplier (name, link, type, utf, margin) VALUES ('Bench', "
        "'http://127.0.0.1:" +
        std::to_string(port) + "/feed.xml', 'xml', 0, '1000000:1.2;1000:1.5;')";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // The message is copied before sqlite3_free and the close, so the throw can still use it.
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot register the supplier: " + message);
    std::ofstream(folder / "tarnwell.ini", std::ios::binary)
        << "[SHOP]\r\nName=Тестовый магазин\r\nURL=https://shop.example.com/\r\n"
           "Company=Тестовый магазин\r\nEnFTP=0\r\n[APPLICATION]\r\nDebug=0\r\nAuto=0\r\n";
}

RunFigures runProgram(Launcher& launcher, const fs::path& folder, const std::string& label) {
    // The count file sits beside the program folder and is removed first, so a count from an
    // earlier run is never read.
    const fs::path countFile = folder.parent_path() / (label + ".statements");
    fs::remove(countFile);
    RunFigures figures;
    figures.process = launcher.run({TARNWELL_PROGRAM, "--run", "--folder", folder.string()},
                                   {"TARNWELL_STATEMENT_COUNT_FILE=" + countFile.string(),
                                    "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"},
                                   (folder.parent_path() / (label + ".out")).string());
    if (std::ifstream in(countFile); in) in >> figures.statements;
    readLog(folder / "log.txt", figures);
    // log.txt is replaced by the next run; keep each run's copy.
    std::error_code ec;
    // A failed copy is ignored; this run's figures are already read.
    fs::copy_file(folder / "log.txt", folder.parent_path() / (label + ".log.txt"),
                  fs::copy_options::overwrite_existing, ec);
    countCatalogue(folder / "YML_for_import.xml", figures);
    return figures;
}

// ---- the floor ----

class Statement {
public:
    // Prepares sql once for many runs; finalizing is tied to the object's lifetime.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& integer(int index, std::int64_t value) {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    Statement& real(int index, double value) {
        sqlite3_bind_double(m_stmt, index, value);
        return *this;
    }
    // With SQLITE_STATIC, SQLite uses value's bytes without copying them, so the string must stay
    // alive and unchanged until run; the catalogue's strings do.
    Statement& text(int index, const std::string& value) {
        sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
        return *this;
    }
    // Steps the insert to completion and resets it, then returns the new row's id. Bindings
    // survive the reset, so each use rebinds every slot, as every caller's chain does.
    std::int64_t run() {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error(std::string("step: ") +
                                     sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        sqlite3_reset(m_stmt);
        return sqlite3_last_insert_rowid(sqlite3_db_handle(m_stmt));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Applies 1.2 above 1000 and 1.5 otherwise, the two coefficients in prepareProgramFolder's margin
// string, then rounds to three decimals: 1299.5 gives 1559400.5, cut to 1559400, then 1559.4.
double roundPrice(double price) {
    const double coefficient = price > 1000 ? 1.2 : 1.5;
    return static_cast<double>(static_cast<std::int64_t>(price * coefficient * 1000.0 + 0.5)) /
           1000.0;
}

// The least a program must do to save a file safely: write it beside its
// place, sync, rename. Written here rather than with the program's own routine,
// so a change there never moves the floor.
void writeSyncedFile(const fs::path& path, std::string_view content) {
    // The temporary file sits beside path, so the rename stays within one file system and replaces
    // path in one step.
    const fs::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + temp.string());
    bool ok = true;
    // Retries on EINTR; any other error or a zero-byte write stops the loop.
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed write so the descriptor is always closed, and a failed close
    // also counts as failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

// The same rows a run stores, with none of its reading, cutting or lookups.
double timeFloor(const bench::SyntheticCatalogue& catalogue, const fs::path& folder,
                 std::uintmax_t catalogueBytes, double& rowsSeconds) {
    // The schema is made before the clock starts, so only the inserts, the commit, the close and
    // the file write are timed.
    db::InitDatabase(folder.string());
    const auto start = std::chrono::steady_clock::now();
    {
        db::Connection connection((folder / "Data.db3").string());
        sqlite3* db = connection.handle();
        // All rows go in one write transaction, with the write lock taken at the start.
        connection.execRaw("BEGIN IMMEDIATE");
        // The statements are declared after the connection, so they are finalized before it closes
        // at the end of the block; the rows time is read after that close.
        Statement category(
            db,
            "INSERT INTO category (supplier_id, supplier_cat_id, "
            "supplier_parent_cat_id, name, en, parent_id) VALUES (1, ?, ?, ?, 1, ?)");
        Statement group(db,
                        "INSERT INTO productgroup (supplier_id, supplier_group_id, en) "
                        "VALUES (1, ?, 1)");
        Statement product(
            db,
            "INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, "
            "supplier_prod_id_code, supplier_group_id, name, vendor, vendor_code, description, "
            "currency, price, oldprice, vendor_price, qnt, en, stock_status) "
            "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 'UAH', ?, ?, 0, ?, 1, ?)");
        Statement parameter(db,
                            "INSERT INTO parameter (supplier_id, supplier_prod_id, "
                            "supplier_prod_id_code, name, value, en) VALUES (1, ?, ?, ?, ?, 1)");
        Statement picture(db,
                          "INSERT INTO picture (supplier_id, supplier_prod_id, "
                          "supplier_prod_id_code, link, en) VALUES (1, ?, ?, ?, 1)");

        // Indexed by feed id, which MakeCatalogue numbers from 1 without gaps. Slot 0 stays 0, so
        // a root gets parent_id 0, and a parent's row is filled in before its children read it.
        std::vector<std::int64_t> rowOfCategory(catalogue.categories.size() + 1, 0);
        for (const bench::FeedCategory& c : catalogue.categories) {
            rowOfCategory[static_cast<std::size_t>(c.id)] =
                category.integer(1, c.id)
                    .integer(2, c.parentId)
                    .text(3, c.name)
                    .integer(4, rowOfCategory[static_cast<std::size_t>(c.parentId)])
                    .run();
        }
        // Group members are consecutive offers, so one group row for each change of id is enough.
        int lastGroup = 0;
        for (const bench::FeedOffer& o : catalogue.offers) {
            if (o.groupId != 0 && o.groupId != lastGroup) {
                group.integer(1, o.groupId).run();
                lastGroup = o.groupId;
            }
            // Ungrouped offers bind group id 0; the stored price is the marked-up one, and the old
            // price is stored as generated.
            product.integer(1, o.categoryId)
                .integer(2, o.number)
                .text(3, o.code)
                .integer(4, o.groupId)
                .text(5, o.name)
                .text(6, o.vendor)
                .text(7, o.vendorCode)
                .text(8, o.description)
                .real(9, roundPrice(o.price))
                .real(10, o.oldPrice)
                .integer(11, o.quantity)
                .integer(12, o.available ? 1 : 0)
                .run();
            for (const bench::FeedParam& p : o.params)
                parameter.integer(1, o.number)
                    .text(2, o.code)
                    .text(3, p.name)
                    .text(4, p.value)
                    .run();
            for (const std::string& link : o.pictures)
                picture.integer(1, o.number).text(2, o.code).text(3, link).run();
        }
        connection.execRaw("COMMIT");
    }
    rowsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The file write counts in the total but not in rowsSeconds; its content is filler of the
    // catalogue's size.
    writeSyncedFile(folder / "YML_for_import.xml", std::string(catalogueBytes, 'x'));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- the report ----

void printPhases(const std::string& title, const RunFigures& run) {
    std::printf(
        "\n  %s: %.2f s wall, %.2f s between the first and last log line\n"
        "  (each figure is the time from its log line to the next one shown)\n",
        title.c_str(), run.process.seconds, run.loggedSeconds);
    for (const Phase& phase : run.phases) {
        // With more than 30 phases, those under 5 ms are left out of the list.
        if (phase.seconds < 0.005 && run.phases.size() > 30) continue;
        std::printf("    %8.3f s  %s\n", phase.seconds, phase.text.c_str());
    }
    // Wall time minus the logged span covers what happened before the first line and after the
    // last.
    std::printf(
        "    %8.3f s  (outside the log: start-up before the first line; saving the catalogue "
        "and the logs, and the exit, after the last)\n",
        run.process.seconds - run.loggedSeconds);
}

// Describes a wait status as an exit code, a signal number, or the raw value.
std::string statusText(const Launcher::Result& r) {
    std::ostringstream s;
    if (WIFEXITED(r.waitStatus))
        s << "exit " << WEXITSTATUS(r.waitStatus);
    else if (WIFSIGNALED(r.waitStatus))
        s << "signal " << WTERMSIG(r.waitStatus);
    else
        s << "status " << r.waitStatus;
    return s.str();
}

// Makes and serves the feed for n offers once. Each repetition then runs the program twice on a
// fresh folder and times the floor. Returns the fastest of each, the highest peak and whether
// every run was correct.
Figures benchmark(Launcher& launcher, int port, const fs::path& work, std::size_t n, int repeat) {
    Figures f;
    f.n = n;
    std::printf("\n=== N = %zu ===\n", n);
    std::fflush(stdout);

    auto t0 = std::chrono::steady_clock::now();
    const bench::SyntheticCatalogue catalogue = bench::MakeCatalogue(n);
    f.categories = catalogue.categories.size();
    {
        // The feed string lives only in this block, so its memory is freed before the programs
        // run.
        const std::string feed = bench::RenderFeedCp1251(catalogue);
        f.feedMB = static_cast<double>(feed.size()) / kMB;
        // The feed server's root is the www folder, so this is the file the supplier link points
        // to.
        writeSyncedFile(work / "www" / "feed.xml", feed);
    }
    std::printf("  feed: %.1f MB, %zu categories, %zu groups (made in %.1f s)\n", f.feedMB,
                f.categories, catalogue.groupCount,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    // Each repetition starts from a fresh program folder; the fastest run of
    // each kind is kept, the highest peak and every failure count.
    const fs::path base = work / std::to_string(n);
    for (int rep = 0; rep < repeat; ++rep) {
        // Removing base makes each repetition start from an empty database and floor folder.
        fs::remove_all(base);
        const fs::path folder = base / "run";
        prepareProgramFolder(folder, port);

        RunFigures first = runProgram(launcher, folder, "first");
        // The second run reuses the folder and database the first run left, which is the update
        // path.
        RunFigures second = runProgram(launcher, folder, "second");
        for (const auto* run : {&first, &second}) {
            std::printf(
                "  %s run: %s, %.2f s (CPU %.2f s), %zu <offer lines, %zu <category lines, %zu "
                "Err lines\n",
                run == &first ? "first" : "second", statusText(run->process).c_str(),
                run->process.seconds, run->process.cpuSeconds, run->offerLines, run->categoryLines,
                run->errorLines);
            f.peakKb = std::max(f.peakKb, run->process.maxRssKb);
            f.allCorrect = f.allCorrect && run->ok(n);
        }

        double rowsSeconds = 0;
        // The floor uses its own folder, and the first run's catalogue size for its file.
        const double floorSeconds =
            timeFloor(catalogue, base / "floor", first.catalogueBytes, rowsSeconds);
        std::printf("  floor: %.2f s (rows %.2f s, catalogue-sized file of %.1f MB %.2f s)\n",
                    floorSeconds, rowsSeconds, static_cast<double>(first.catalogueBytes) / kMB,
                    floorSeconds - rowsSeconds);

        // rep == 0 replaces the default figures; later repetitions replace them only when faster,
        // so first and second may come from different repetitions.
        if (rep == 0 || first.process.seconds < f.first.process.seconds) f.first = std::move(first);
        if (rep == 0 || second.process.seconds < f.second.process.seconds)
            f.second = std::move(second);
        if (rep == 0 || floorSeconds < f.floorSeconds) f.floorSeconds = floorSeconds;
        std::fflush(stdout);
    }

    printPhases("first run, where the time goes", f.first);
    printPhases("second run (update path), where the time goes", f.second);
    std::fflush(stdout);
    return f;
}

void check(const char* name, bool pass, const std::string& detail) {
    std::printf("  %s  %s: %s\n", pass ? "PASS" : "FAIL", name, detail.c_str());
}

// Every call passes three doubles, and a format with fewer conversions ignores the rest; results
// longer than 159 characters are cut.
std::string fmt(const char* format, double a, double b = 0, double c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void report(const std::vector<Figures>& all) {
    std::printf("\n%8s %8s %8s %8s %8s %17s %8s %11s %11s\n", "N", "feed MB", "run1 s", "run2 s",
                "floor s", "stmts/offer 1/2", "peak MB", "run1/floor", "run2/floor");
    for (const Figures& f : all) {
        const double offers = static_cast<double>(f.n);
        char statements[48];
        std::snprintf(statements, sizeof statements, "%.1f / %.1f",
                      static_cast<double>(f.first.statements) / offers,
                      static_cast<double>(f.second.statements) / offers);
        std::printf("%8zu %8.1f %8.2f %8.2f %8.2f %17s %8.1f %11.2f %11.2f\n", f.n, f.feedMB,
                    f.first.process.seconds, f.second.process.seconds, f.floorSeconds, statements,
                    f.peakMB(), f.first.process.seconds / f.floorSeconds,
                    f.second.process.seconds / f.floorSeconds);
    }

    std::printf("\nTargets:\n");
    for (const Figures& f : all) {
        const std::string label = "correct catalogue at N=" + std::to_string(f.n);
        check(label.c_str(), f.allCorrect,
              statusText(f.first.process) + " / " + statusText(f.second.process) +
                  ", <offer lines " + std::to_string(f.first.offerLines) + " / " +
                  std::to_string(f.second.offerLines) + " of " + std::to_string(f.n));
    }
    // Against the floor at 100,000 offers, or the largest size run without it.
    const auto at100k =
        std::find_if(all.begin(), all.end(), [](const Figures& f) { return f.n == 100000; });
    // Uses N = 100000 when it was run, else the largest N; all is not empty here, since main calls
    // report only with results.
    const Figures& measured =
        at100k != all.end()
            ? *at100k
            : *std::max_element(all.begin(), all.end(),
                                [](const Figures& a, const Figures& b) { return a.n < b.n; });
    const std::string at = " at N=" + std::to_string(measured.n);
    {
        const double ratio = measured.first.process.seconds / measured.floorSeconds;
        check(("first run <= 2 x floor" + at).c_str(), ratio <= 2.0,
              fmt("%.2f s / %.2f s = %.2f", measured.first.process.seconds, measured.floorSeconds,
                  ratio));
    }
    {
        const double ratio = measured.second.process.seconds / measured.floorSeconds;
        check(("second run <= 1.5 x floor" + at).c_str(), ratio <= 1.5,
              fmt("%.2f s / %.2f s = %.2f", measured.second.process.seconds, measured.floorSeconds,
                  ratio));
    }
    // Each size against the next smaller one: 1.1 times the ratio of the sizes.
    std::vector<const Figures*> bySize;
    for (const Figures& f : all) bySize.push_back(&f);
    std::sort(bySize.begin(), bySize.end(),
              [](const Figures* a, const Figures* b) { return a->n < b->n; });
    // Each size is compared with its smaller neighbour, and equal sizes are skipped. For 10000 and
    // 100000 the limit is 1.1 × 10 = 11.
    for (std::size_t i = 1; i < bySize.size(); ++i) {
        const Figures& small = *bySize[i - 1];
        const Figures& large = *bySize[i];
        if (small.n == large.n) continue;
        const double limit = 1.1 * static_cast<double>(large.n) / static_cast<double>(small.n);
        const double ratio = large.first.process.seconds / small.first.process.seconds;
        check(("time(" + std::to_string(large.n) + ") / time(" + std::to_string(small.n) +
               ") <= " + fmt("%g", limit))
                  .c_str(),
              ratio <= limit,
              fmt("%.2f s / %.2f s = %.2f", large.first.process.seconds,
                  small.first.process.seconds, ratio));
    }
    for (const Figures& f : all) {
        // A 140 MB feed allows a peak of 380 MB.
        const double limit = 2.0 * f.feedMB + 100.0;
        check(("peak <= 2 x feed + 100 MB at N=" + std::to_string(f.n)).c_str(),
              f.peakMB() <= limit, fmt("%.1f MB <= %.1f MB", f.peakMB(), limit));
    }
}

// A feed of about 10 MB whose offers all lack their end tag (and every other
// one its </name>): each is one offer's error, and the run stays linear.
void brokenFeedCase(Launcher& launcher, int port, const fs::path& work) {
    std::printf("\n=== 10 MB of unclosed offers ===\n");
    // Opens an offers list under a single category; each offer below has a category and a price
    // but never an </offer>.
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<yml_catalog><shop><categories>"
        "<category id=\"1\">C</category></categories><offers>\r\n";
    // Offers are added until the text reaches 10,000,000 bytes, so the feed ends just past that
    // size.
    for (std::size_t i = 1; feed.size() < 10'000'000; ++i) {
        feed += "<offer id=\"" + std::to_string(i) + "\" available=\"true\"><categoryId>1";
        // Odd i keep </name>; even i lack it.
        feed += i % 2 ? "</categoryId><name>Offer</name><price>100</price>\r\n"
                      : "</categoryId><name>Offer<price>100</price>\r\n";
    }
    feed += "</offers></shop></yml_catalog>\r\n";
    writeSyncedFile(work / "www" / "feed.xml", feed);
    const fs::path folder = work / "broken" / "run";
    // Removes the whole folder of the previous broken run, not only its run subfolder.
    fs::remove_all(folder.parent_path());
    prepareProgramFolder(folder, port);
    const RunFigures run = runProgram(launcher, folder, "broken");
    std::printf("  feed %.1f MB: %.2f s (CPU %.2f s), peak %.1f MB, %zu offers published\n",
                static_cast<double>(feed.size()) / kMB, run.process.seconds, run.process.cpuSeconds,
                static_cast<double>(run.process.maxRssKb) * 1024 / kMB, run.offerLines);
    std::printf("  %zu error lines in the log\n", run.errorLines);
}

int usage() {
    std::cerr << "usage: run_benchmark [--keep] [--dir DIR] [--repeat K] [--broken] [N ...]\n"
                 "  N: offers per feed (default 10000 100000); K: repetitions, fastest kept\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // First, while this process is small: see Launcher.h.
    Launcher launcher;

    std::vector<std::size_t> sizes;
    bool keep = false;
    bool broken = false;
    int repeat = 1;
    fs::path work;
    // --dir and --repeat need a value after them; without one, they fall through to usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if (arg == "--broken") {
            broken = true;
        } else if (arg == "--dir" && i + 1 < argc) {
            work = argv[++i];
        } else if (arg == "--repeat" && i + 1 < argc) {
            // A non-number or a value below 1 gives one repetition.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            // Only all-digit arguments are taken as sizes.
            sizes.push_back(std::stoul(arg));
        } else {
            return usage();
        }
    }
    if (sizes.empty()) sizes = {10000, 100000};

    try {
        if (work.empty()) {
            // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
            std::string pattern = (fs::temp_directory_path() / "tarnwell-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            work = pattern;
        }
        fs::create_directories(work / "www");
        std::printf("tarnwell run benchmark\n  program: %s\n  work folder: %s\n", TARNWELL_PROGRAM,
                    work.c_str());

        std::vector<Figures> all;
        {
            // The server lives only for this block, so it is stopped before the report and before
            // the work folder is removed.
            bench::FeedServer server(work / "www", work / "server.log");
            if (broken) {
                brokenFeedCase(launcher, server.port(), work);
                // --broken clears the sizes, so only this case runs and no report follows.
                sizes.clear();
            }
            for (std::size_t n : sizes) {
                all.push_back(benchmark(launcher, server.port(), work, n, repeat));
                // Each size's folder is removed once it is done, unless --keep was given.
                if (!keep) fs::remove_all(work / std::to_string(n));
            }
        }
        if (!all.empty()) report(all);
        if (!keep)
            fs::remove_all(work);
        else
            std::printf("\nKept: %s\n", work.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run_benchmark: %s\n", e.what());
        // Any exception, including a failed server start, ends the program with exit code 1.
        return 1;
    }
    return 0;
}
