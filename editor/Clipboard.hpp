#pragma once

#include <QByteArray>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pixmoor {

// The system clipboard as the editor uses it: one item of bytes under a
// private type. The program uses SystemClipboard; tests and fuzzing use
// MemoryClipboard. What comes back from data() is outside input: the caller
// checks its size before reading it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The bytes held under `type`, or none.
    virtual std::optional<QByteArray> data(std::string_view type) const = 0;
    // Clears the clipboard, then holds `bytes` under `type` and nothing else.
    virtual void setData(std::string_view type, QByteArray bytes) = 0;
};

// The desktop's clipboard (QClipboard with a QMimeData whose one format is the
// type). Without a GUI application (command-line tools, tests on
// QCoreApplication) it holds nothing and ignores writes.
class SystemClipboard final : public Clipboard {
public:
    std::optional<QByteArray> data(std::string_view type) const override;
    void setData(std::string_view type, QByteArray bytes) override;
};

// A clipboard in memory, counting writes.
class MemoryClipboard final : public Clipboard {
public:
    std::optional<QByteArray> data(std::string_view type) const override
    {
        auto found = items.find(std::string(type));
        return found == items.end() ? std::nullopt : std::optional(found->second);
    }
    void setData(std::string_view type, QByteArray bytes) override
    {
        items.clear();
        items[std::string(type)] = std::move(bytes);
        ++writes;
    }

    std::map<std::string, QByteArray> items;
    int writes = 0;
};

} // namespace pixmoor
