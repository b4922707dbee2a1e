/*
 * Reads a feed file in binary mode, so bytes arrive unchanged, and closes it through Closer. Every
 * failure throws via fail with the path.
 */
#include "feed/FeedFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tarnwell::feed {

FeedFile::FeedFile(std::string path)
    : m_path(std::move(path)), m_file(std::fopen(m_path.c_str(), "rb")) {
    if (!m_file) fail(errno);
}

std::size_t FeedFile::read(char* buffer, std::size_t size) {
    const std::size_t got = std::fread(buffer, 1, size, m_file.get());
    // A short count means either end of file or an error; only ferror tells them apart.
    if (got < size && std::ferror(m_file.get())) fail(errno);
    return got;
}

void FeedFile::rewind() {
    if (std::fseek(m_file.get(), 0, SEEK_SET) != 0) fail(errno);
    std::clearerr(m_file.get());
}

void FeedFile::fail(int error) const {
    throw std::runtime_error("Cannot open file \"" + m_path + "\". " + std::strerror(error));
}

}  // namespace tarnwell::feed
