#pragma once

// A file that a test program makes once and keeps for its run: a large input
// that several tests (or the children they start) read. Held in a static, it
// is removed when the program ends.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace pixmoor::scratch {

// A path in the temporary folder named after this process and `name`: the
// test programs of another build may run at the same time.
inline std::filesystem::path processPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("pixmoor-" + std::to_string(::getpid()) + "-" + name);
}

// The file `name` (see processPath), made by `write` at once and removed when
// the object ends. Not copied nor moved: a moved-from one would remove the file.
class RunFile {
public:
    RunFile(const std::string& name, const std::function<void(const std::filesystem::path&)>& write)
        : m_path(processPath(name))
    {
        write(m_path);
    }
    ~RunFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace pixmoor::scratch
