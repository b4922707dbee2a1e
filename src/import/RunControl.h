#pragma once
// How the window follows a run and stops it: the run reports where it is
// (phase, supplier i of N, bytes downloaded or offers read) and looks at the
// stop flag between transfers, suppliers and offers. A run from the command
// line has none.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnwell::import {

struct RunProgress {
    std::string phase;
    int supplier = 0;  // from 1; 0 outside the suppliers' loops
    int suppliers = 0;
    std::string name;
    std::int64_t bytes = -1;   // downloaded so far, -1 when not downloading
    std::int64_t offers = -1;  // read so far, -1 when not importing offers
};

// Thrown where the run sees the stop flag. Deliberately no std::exception:
// the guards that let a failed phase or supplier pass must not swallow it.
struct RunStopped {};

class RunControl {
public:
    // Called on the run's thread; keep it short (the window copies and returns).
    std::function<void(const RunProgress&)> onProgress;

    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop.load(); }
    void reset() { m_stop = false; }

private:
    std::atomic<bool> m_stop{false};
};

}  // namespace tarnwell::import
