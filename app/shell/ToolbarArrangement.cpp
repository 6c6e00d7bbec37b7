/*
 * Keeps a toolbar's order as one list of identifiers shared by all modes, together with the set of
 * items taken off it. Each mode shows the entries it has, and shownEntries() translates its rows
 * into positions in the whole list, so that editing in one mode leaves the entries it lacks in the
 * list. fromEntries() checks a stored arrangement and places items it does not mention; load()
 * falls back to the default order when that fails. save() writes the arrangement and then tells
 * listeners which toolbar changed.
 */
#include "app/shell/ToolbarArrangement.hpp"

#include <QSettings>

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

// Every item of every mode in the default order: each mode's default bar is
// this order less the items it lacks (and so less a spacer nothing follows).
constexpr std::array<ToolbarItem, 18> standardOrder { ToolbarItem::toolOptions, ToolbarItem::spacer,
    ToolbarItem::symmetry, ToolbarItem::pixelGrid, ToolbarItem::cellGrid, ToolbarItem::frames, ToolbarItem::assets,
    ToolbarItem::paste, ToolbarItem::clear, ToolbarItem::tileProperties, ToolbarItem::previewFlips, ToolbarItem::spacer,
    ToolbarItem::writeInk, ToolbarItem::writePaper, ToolbarItem::writeBright, ToolbarItem::writeFlash,
    ToolbarItem::writePixel, ToolbarItem::writeBank };

// More entries than an arrangement can sensibly hold: a stored list this
// long is damaged, not arranged.
constexpr size_t maxEntries = 256;
constexpr qsizetype maxIdentifierLength = 64;

QString identifierOf(ToolbarItem item)
{
    return item == ToolbarItem::spacer ? ToolbarArrangement::spacerIdentifier() : toolbarItemIdentifier(item);
}

// An identifier that matches no item gives none. Such an entry can still be well formed; it then
// stays in the list and is saved again, but no mode shows it.
std::optional<ToolbarItem> itemOf(const QString& identifier)
{
    for (ToolbarItem item : standardOrder)
        if (identifierOf(item) == identifier)
            return item;
    return std::nullopt;
}

// A lower-case letter, then lower-case letters, digits and hyphens, as the
// items' identifiers are.
bool wellFormed(const QString& identifier)
{
    // The test for emptiness must come first, as front() needs a character. "grid-2" passes, while
    // "2-grid" and "-grid" fail on their first character.
    if (identifier.isEmpty() || identifier.size() > maxIdentifierLength || !identifier.front().isLower())
        return false;
    return std::ranges::all_of(
        identifier, [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; });
}

bool inMode(ToolbarItem item, TargetMode mode)
{
    const auto items = toolbarItems(mode);
    return std::ranges::find(items, item) != items.end();
}

std::vector<QString> split(const QString& stored)
{
    std::vector<QString> parts;
    for (const QString& part : stored.split(u' ', Qt::SkipEmptyParts))
        parts.push_back(part);
    return parts;
}

// wellFormed() lets no space into an identifier, so a single space separates entries without
// quoting and split() gets the same list back.
QString join(const std::vector<QString>& parts)
{
    QStringList list;
    for (const QString& part : parts)
        list.push_back(part);
    return list.join(u' ');
}

QString key(const QString& toolbar, const char* name)
{
    // For a toolbar named "main" and the name "items" this gives "toolbars/main/items".
    return QStringLiteral("toolbars/%1/%2").arg(toolbar, QLatin1String(name));
}

// A stored value that must be one text; none when it is something else.
std::optional<QString> storedText(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // A value of another type, such as a list, is refused rather than converted, and load() then
    // uses the default order.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

ToolbarArrangement ToolbarArrangement::standard()
{
    ToolbarArrangement arrangement;
    for (ToolbarItem item : standardOrder)
        arrangement.m_entries.push_back(identifierOf(item));
    return arrangement;
}

std::optional<ToolbarArrangement> ToolbarArrangement::fromEntries(
    const std::vector<QString>& entries, const std::set<QString>& removed)
{
    if (entries.size() > maxEntries || removed.size() > maxEntries)
        return std::nullopt;
    std::set<QString> seen;
    for (const QString& entry : entries) {
        if (!wellFormed(entry))
            return std::nullopt;
        // Spacers may repeat, but any other identifier may appear once only; insert() reports a
        // repeated one through its second value.
        if (entry != spacerIdentifier() && !seen.insert(entry).second)
            return std::nullopt;
    }
    // An item is either on the bar or removed, never both, and a spacer is never recorded as
    // removed.
    for (const QString& entry : removed)
        if (!wellFormed(entry) || entry == spacerIdentifier() || seen.contains(entry))
            return std::nullopt;
    ToolbarArrangement arrangement;
    arrangement.m_entries = entries;
    arrangement.m_removed = removed;
    // available() offers only removed items, so an item in neither list could not be brought back
    // by the user. This puts such items on the bar.
    arrangement.placeUnlisted();
    return arrangement;
}

// Goes through the default order from the front, so each item placed can guide the next. With
// toolOptions as the only entry and nothing removed, symmetry passes the default's spacer, finds
// toolOptions at 0, adds a spacer at 1 and lands at 2; pixelGrid then follows it at 3.
void ToolbarArrangement::placeUnlisted()
{
    const auto listed = [this](const QString& id) {
        return m_removed.contains(id) || std::ranges::find(m_entries, id) != m_entries.end();
    };
    for (size_t index = 0; index < standardOrder.size(); ++index) {
        const QString id = identifierOf(standardOrder[index]);
        if (standardOrder[index] == ToolbarItem::spacer || listed(id))
            continue;
        // After the nearest item before it in the default order that the
        // arrangement shows, with the default's spacer between them when the
        // arrangement has none there; at the front when there is no such item.
        size_t at = 0;
        bool spacerBetween = false;
        // The test comes before the decrement, so the loop visits index - 1 down to 0 without the
        // unsigned counter wrapping round.
        for (size_t before = index; before-- > 0;) {
            const QString previous = identifierOf(standardOrder[before]);
            if (standardOrder[before] == ToolbarItem::spacer) {
                spacerBetween = true;
                continue;
            }
            const auto found = std::ranges::find(m_entries, previous);
            if (found == m_entries.end())
                continue;
            at = size_t(found - m_entries.begin()) + 1;
            if (spacerBetween) {
                if (at < m_entries.size() && m_entries[at] == spacerIdentifier())
                    ++at;
                else
                    m_entries.insert(m_entries.begin() + std::ptrdiff_t(at++), spacerIdentifier());
            }
            break;
        }
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), id);
    }
}

// Gives positions in m_entries in ascending order. Spacers after the mode's last item are left
// out, while those at the front stay: for toolOptions, spacer and writeInk, a mode without
// writeInk gets position 0 alone.
std::vector<size_t> ToolbarArrangement::shownEntries(TargetMode mode) const
{
    std::vector<size_t> shown;
    // From the end, so that a spacer knows whether a shown item follows it.
    bool itemFollows = false;
    for (size_t index = m_entries.size(); index-- > 0;) {
        const QString& entry = m_entries[index];
        if (entry == spacerIdentifier()) {
            if (itemFollows)
                shown.push_back(index);
            continue;
        }
        const auto item = itemOf(entry);
        if (item && inMode(*item, mode)) {
            shown.push_back(index);
            itemFollows = true;
        }
    }
    std::ranges::reverse(shown);
    return shown;
}

std::vector<ToolbarItem> ToolbarArrangement::items(TargetMode mode) const
{
    std::vector<ToolbarItem> items;
    for (size_t index : shownEntries(mode))
        items.push_back(itemOf(m_entries[index]).value_or(ToolbarItem::spacer));
    return items;
}

std::vector<ToolbarItem> ToolbarArrangement::available(TargetMode mode) const
{
    std::vector<ToolbarItem> items;
    for (ToolbarItem item : toolbarItems(mode))
        if (item != ToolbarItem::spacer && m_removed.contains(identifierOf(item)))
            items.push_back(item);
    // A spacer can be added any number of times, so it is offered whatever has been removed.
    items.push_back(ToolbarItem::spacer);
    return items;
}

// Turns a row of the mode's bar into a position in the whole list. A negative row, or one past the
// last, means the end of what the mode shows.
size_t ToolbarArrangement::insertionPoint(TargetMode mode, int row) const
{
    const auto shown = shownEntries(mode);
    if (row >= 0 && size_t(row) < shown.size())
        return shown[size_t(row)];
    // After the last shown entry, so that what this mode lacks stays behind it.
    return shown.empty() ? m_entries.size() : shown.back() + 1;
}

void ToolbarArrangement::remove(TargetMode mode, int row)
{
    const auto shown = shownEntries(mode);
    if (row < 0 || size_t(row) >= shown.size())
        return;
    const size_t index = shown[size_t(row)];
    // Recorded before the erase, while the index still points at the entry. Spacers are only
    // erased, since available() offers one anyway.
    if (m_entries[index] != spacerIdentifier())
        m_removed.insert(m_entries[index]);
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
}

void ToolbarArrangement::insert(TargetMode mode, ToolbarItem item, int row)
{
    const QString id = identifierOf(item);
    if (item != ToolbarItem::spacer) {
        // An item that is not marked as removed is already on the bar. Adding it again would make
        // a duplicate, and fromEntries() would refuse the whole arrangement at the next load.
        if (!inMode(item, mode) || !m_removed.contains(id))
            return;
        m_removed.erase(id);
    }
    const size_t at = insertionPoint(mode, row);
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), id);
}

// Both rows refer to the bar as it was before the move, and the entry lands in front of the one at
// row `to`. With a, b, c all shown, moving row 0 to row 2 gives b, a, c.
void ToolbarArrangement::move(TargetMode mode, int from, int to)
{
    const auto shown = shownEntries(mode);
    if (from < 0 || size_t(from) >= shown.size())
        return;
    const size_t index = shown[size_t(from)];
    size_t at = insertionPoint(mode, to);
    // A copy, because the erase below destroys the entry.
    const QString id = m_entries[index];
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    // Erasing shifted everything behind the entry down by one, the target included.
    if (index < at)
        --at;
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), id);
}

ToolbarArrangement ToolbarArrangement::load(const QString& toolbar)
{
    const QSettings settings;
    if (!settings.contains(key(toolbar, "items")))
        return standard();
    const auto entries = storedText(settings, key(toolbar, "items"));
    // A missing list of removed items counts as empty, whereas one of the wrong type discards the
    // whole stored arrangement.
    const auto removed = settings.contains(key(toolbar, "removed")) ? storedText(settings, key(toolbar, "removed"))
                                                                    : std::optional<QString>(QString());
    if (!entries || !removed)
        return standard();
    const auto removedList = split(*removed);
    auto arrangement = fromEntries(split(*entries), std::set<QString>(removedList.begin(), removedList.end()));
    return arrangement ? *arrangement : standard();
}

void ToolbarArrangement::save(const QString& toolbar, const ToolbarArrangement& arrangement)
{
    QSettings settings;
    // The default order is stored as no entry at all, which load() reads as standard(). Such a
    // toolbar therefore follows the default order even if that changes.
    if (arrangement == standard()) {
        settings.remove(key(toolbar, "items"));
        settings.remove(key(toolbar, "removed"));
    } else {
        settings.setValue(key(toolbar, "items"), join(arrangement.m_entries));
        settings.setValue(key(toolbar, "removed"),
            join(std::vector<QString>(arrangement.m_removed.begin(), arrangement.m_removed.end())));
    }
    // Sent after the settings are written, so that a listener calling load() gets the new
    // arrangement.
    emit notifier().changed(toolbar);
}

ToolbarArrangementNotifier& ToolbarArrangement::notifier()
{
    // One for the program, living as long as it.
    static ToolbarArrangementNotifier shared;
    return shared;
}

} // namespace pixmoor
