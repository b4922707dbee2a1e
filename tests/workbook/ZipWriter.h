#pragma once
// Writes zip packages for the workbook tests and the benchmark: parts given
// whole, or produced chunk by chunk so that a part of gigabytes never has to
// sit in memory.

#include <zip.h>

#include <functional>
#include <memory>
#include <string>

namespace tarnwell::test {

class ZipWriter {
public:
    // Returns the next piece of the part; an empty string ends it.
    using Producer = std::function<std::string()>;

    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // level: 0 stores the part, 1 to 9 deflate it (9 packs tightest).
    void add(const std::string& name, std::string content, int level = 1);
    void addStreamed(const std::string& name, Producer producer, int level = 1);
    // Compresses and writes everything; the destructor discards an unclosed archive.
    void close();

private:
    void addSource(const std::string& name, zip_source_t* source, int level);

    zip_t* m_archive = nullptr;
};

}  // namespace tarnwell::test
