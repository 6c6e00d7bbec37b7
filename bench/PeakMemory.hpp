#pragma once

// The process's peak resident memory, read from /proc/self/status (VmHWM), and
// its reset, so that a benchmark can measure the peak of one step.

#include <fstream>
#include <string>

namespace pixmoor::bench {

// A figure of /proc/self/status ("VmHWM:", "VmRSS:") in MiB; 0 where the
// kernel does not say.
inline double statusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0;
}

// The peak resident memory since the process started or since the last
// resetPeakMemory(), in MiB.
inline double peakMemoryMiB()
{
    return statusMiB("VmHWM:");
}

// The resident memory now, in MiB.
inline double residentMemoryMiB()
{
    return statusMiB("VmRSS:");
}

// Lowers the peak to the present resident memory.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace pixmoor::bench
