#pragma once
// Writes a file so that readers see either the old or the whole new content:
// the bytes go to a fresh temporary file beside it, which is synced and then
// renamed over it. A writer dropped before commit() leaves the old file alone.
// A path that is a symbolic link is written through it: the link's final
// target is replaced and the link stays. Temporary files still open when the
// program ends by quick_exit (closing the window during a run) are removed.

#include <string>
#include <string_view>

namespace tarnwell::base {

class AtomicFileWriter {
public:
    // Throws std::runtime_error naming path when the temporary file cannot be made.
    explicit AtomicFileWriter(std::string path, unsigned permissions = 0644);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Flushes, syncs and renames over the target. Throws std::runtime_error.
    void commit();
    // commit() to another target in the same folder.
    void commitAs(const std::string& path);

    // Hands what is buffered to the temporary file. Throws std::runtime_error.
    void flush();
    const std::string& temporaryPath() const { return m_tempPath; }

private:
    std::string m_path;
    std::string m_tempPath;
    std::string m_buffer;
    int m_fd = -1;
    bool m_committed = false;
};

// The whole content at once. Throws std::runtime_error naming path.
void WriteFileAtomically(const std::string& path, std::string_view content,
                         unsigned permissions = 0644);

}  // namespace tarnwell::base
