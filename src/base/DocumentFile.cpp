/*
 * Holds at most one AtomicFileWriter. begin replaces any earlier writer, whose destructor removes
 * its uncommitted temporary file, with one aimed at YML_for_import.xml in the folder. add streams
 * each line followed by CR LF, and lines flushes and rereads the temporary file. saveAs commits
 * under the given name and drops the writer, so add and saveAs throw until the next begin.
 */
#include "base/DocumentFile.h"

#include <fstream>
#include <stdexcept>

namespace tarnwell::base {

void DocumentFile::begin(const std::string& folder) {
    m_file.reset();
    m_file = std::make_unique<AtomicFileWriter>(folder + "YML_for_import.xml");
}

void DocumentFile::add(std::string_view line) {
    if (!m_file) throw std::logic_error("document not begun");
    m_file->write(line);
    m_file->write("\r\n");
}

std::vector<std::string> DocumentFile::lines() {
    std::vector<std::string> all;
    if (!m_file) return all;
    m_file->flush();
    std::ifstream in(m_file->temporaryPath(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        all.push_back(std::move(line));
    }
    return all;
}

void DocumentFile::saveAs(const std::string& path) {
    if (!m_file) throw std::logic_error("document not begun");
    m_file->commitAs(path);
    m_file.reset();
}

}  // namespace tarnwell::base
