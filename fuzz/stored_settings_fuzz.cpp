// The values the editor reads back through its settings, on arbitrary text:
// the first byte picks the reader, the rest is the stored value.
//  - the document window's size: whatever parses is a size above 0 whose own
//    text parses to it again;
//  - the antialias preference: any text gives one of the levels, and the level
//    stored reads back as itself;
//  - a toolbar's arrangement (its entries, one a line, then after an empty
//    line the removed items): whatever is taken lays out every screen mode's
//    bar from items of that mode and spacers, and its stored form is taken
//    back as the same arrangement.
#include "app/shell/ToolbarArrangement.hpp"
#include "app/shell/WindowSizeKeeper.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/SettingsStore.hpp"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

class Store final : public SettingsStore {
public:
    std::optional<std::string> text(std::string_view key) const override
    {
        const auto found = values.find(std::string(key));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setText(std::string_view key, std::string_view value) override { values[std::string(key)] = value; }

    std::map<std::string, std::string> values;
};

void windowSize(const std::string& text)
{
    const auto size = WindowSizeKeeper::parsedSize(QString::fromStdString(text));
    if (!size)
        return;
    if (size->width() <= 0 || size->height() <= 0)
        std::abort();
    if (WindowSizeKeeper::parsedSize(WindowSizeKeeper::sizeText(*size)) != size)
        std::abort();
}

void antialias(const std::string& text)
{
    auto store = std::make_shared<Store>();
    store->values[std::string(AntialiasPreference::key)] = text;
    AntialiasPreference preference(store);
    const AntialiasLevel level = preference.level();
    preference.setLevel(level);
    if (AntialiasPreference(store).level() != level)
        std::abort();
}

void toolbar(const std::string& text)
{
    std::vector<QString> entries;
    std::set<QString> removed;
    bool inRemoved = false;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (line.isEmpty() && !inRemoved) {
            inRemoved = true;
            continue;
        }
        if (inRemoved)
            removed.insert(line);
        else
            entries.push_back(line);
    }
    const auto arrangement = ToolbarArrangement::fromEntries(entries, removed);
    if (!arrangement)
        return;
    for (const TargetMode mode : TargetMode::allCases()) {
        const auto own = toolbarItems(mode);
        for (const ToolbarItem item : arrangement->items(mode))
            if (item != ToolbarItem::spacer && std::find(own.begin(), own.end(), item) == own.end())
                std::abort();
        (void)arrangement->available(mode);
    }
    if (ToolbarArrangement::fromEntries(arrangement->entries(), arrangement->removed()) != arrangement)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: windowSize(text); break;
    case 1: antialias(text); break;
    default: toolbar(text); break;
    }
    return 0;
}
