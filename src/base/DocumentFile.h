#pragma once
// The catalogue being written: its lines go straight into a temporary file
// beside the catalogue instead of into memory, so a catalogue of a million
// offers costs no more memory than one of ten. The run then keeps the file
// under the name its verdict gives (published or rejected); a run that ends
// any other way leaves nothing behind.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/AtomicFile.h"

namespace tarnwell::base {

class DocumentFile {
public:
    // Starts a new document in folder (ending with "/"); one begun before is
    // dropped. Throws std::runtime_error when the file cannot be made.
    void begin(const std::string& folder);
    bool isOpen() const { return m_file != nullptr; }

    // The line and CR LF. Throws std::runtime_error.
    void add(std::string_view line);
    // The lines added so far, read back from the file (for tests).
    std::vector<std::string> lines();
    // Syncs the document and gives it the name path in the same folder; the
    // document is closed afterwards. Throws std::runtime_error.
    void saveAs(const std::string& path);

private:
    std::unique_ptr<AtomicFileWriter> m_file;
};

}  // namespace tarnwell::base
