#pragma once

// The process's peak resident memory, read from /proc/self/status (VmHWM), and
// its reset, so that a benchmark can measure the peak of one step.

#include <fstream>
#include <string>

namespace pixmoor::bench {

// The peak resident memory since the process started or since the last
// resetPeakMemory(), in MiB; 0 where the kernel does not say.
inline double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Lowers the peak to the present resident memory.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace pixmoor::bench
