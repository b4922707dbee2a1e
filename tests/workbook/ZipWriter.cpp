/*
 * Builds a zip archive with libzip, feeding each part through a callback source whose bytes are
 * pulled only when the archive is closed. Both add and addStreamed wrap a producer in a
 * heap-allocated StreamState and hand it to streamCallback, and addSource registers that source
 * and chooses store or deflate. Nothing is written until close succeeds; otherwise the destructor
 * discards the pending archive.
 */
#include "workbook/ZipWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tarnwell::test {
namespace {

// chunk holds the producer's latest piece, offset counts how much of it has been copied out, and
// finished latches once the producer returns empty.
struct StreamState {
    ZipWriter::Producer producer;
    std::string chunk;
    std::size_t offset = 0;
    bool finished = false;
};

zip_int64_t streamCallback(void* userdata, void* data, zip_uint64_t length,
                           zip_source_cmd_t command) {
    auto* state = static_cast<StreamState*>(userdata);
    switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_READ: {
            // Calls the producer only once the current piece is fully copied; an empty piece sets
            // finished, so later reads return 0 without calling the producer again.
            while (!state->finished && state->offset == state->chunk.size()) {
                state->chunk = state->producer();
                state->offset = 0;
                if (state->chunk.empty()) state->finished = true;
            }
            if (state->finished) return 0;
            // Copies at most length bytes: a 10-byte piece read with length 4 yields 4, 4, then 2
            // before the producer is called again.
            const std::size_t n =
                std::min<std::size_t>(length, state->chunk.size() - state->offset);
            std::memcpy(data, state->chunk.data() + state->offset, n);
            state->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            // Leaves every stat field unset, so no size is known in advance and the data is read
            // to its end.
            zip_stat_init(stat);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 0;
        case ZIP_SOURCE_FREE:
            // FREE is the source's last call, so this is where its StreamState is released.
            delete state;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) {
    int error = 0;
    m_archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_archive) throw std::runtime_error("zip_open failed for " + path);
}

ZipWriter::~ZipWriter() {
    if (m_archive) zip_discard(m_archive);
}

void ZipWriter::add(const std::string& name, std::string content, int level) {
    // The content moves into a shared pointer so the copyable std::function can hold it; the
    // lambda hands it over once, then returns empty to end the part.
    auto whole = std::make_shared<std::string>(std::move(content));
    addSource(name,
              zip_source_function(m_archive, &streamCallback,
                                  new StreamState{[whole, done = false]() mutable {
                                                      if (done) return std::string();
                                                      done = true;
                                                      return std::move(*whole);
                                                  },
                                                  {},
                                                  0,
                                                  false}),
              level);
}

void ZipWriter::addStreamed(const std::string& name, Producer producer, int level) {
    addSource(name,
              zip_source_function(m_archive, &streamCallback,
                                  new StreamState{std::move(producer), {}, 0, false}),
              level);
}

void ZipWriter::addSource(const std::string& name, zip_source_t* source, int level) {
    if (!source) throw std::runtime_error("zip source failed for " + name);
    const zip_int64_t index = zip_file_add(m_archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive did not take the source, so freeing it here runs FREE and deletes its
        // StreamState.
        zip_source_free(source);
        throw std::runtime_error("zip_file_add failed for " + name);
    }
    // A level of 0 selects store, and any positive level selects deflate at that level.
    zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index),
                             level > 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             static_cast<zip_uint32_t>(level));
}

void ZipWriter::close() {
    // On failure m_archive stays set, so the destructor still discards it.
    if (zip_close(m_archive) != 0) {
        const std::string message = zip_strerror(m_archive);
        throw std::runtime_error("zip_close failed: " + message);
    }
    // Clearing the handle stops the destructor from discarding an archive that has already been
    // closed.
    m_archive = nullptr;
}

}  // namespace tarnwell::test
