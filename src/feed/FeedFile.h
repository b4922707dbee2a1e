#pragma once
// A supplier's feed file read piece by piece, from its start as often as
// needed. Its errors name the path, as the supplier's error line shows them.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace tarnwell::feed {

class FeedFile {
public:
    // Throws std::runtime_error naming the path when the file cannot be opened.
    explicit FeedFile(std::string path);

    // Fills buffer with up to size next bytes; 0 at the end of the file.
    // Throws std::runtime_error naming the path when reading fails.
    std::size_t read(char* buffer, std::size_t size);
    // Back to the first byte.
    void rewind();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    [[noreturn]] void fail(int error) const;

    std::string m_path;
    std::unique_ptr<std::FILE, Closer> m_file;
};

}  // namespace tarnwell::feed
