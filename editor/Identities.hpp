#pragma once

#include <QUuid>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

// A document's identities for its parts or maps, one per item in the
// project's order: an identity stays with its item while others are added,
// removed or moved, where an index would not.

// `count` identities never seen before.
inline std::vector<QUuid> freshIDs(size_t count)
{
    std::vector<QUuid> ids(count);
    for (QUuid& id : ids)
        id = QUuid::createUuid();
    return ids;
}

// The index of the item `id` names, none when no item has it.
inline std::optional<int64_t> indexOfID(const std::vector<QUuid>& ids, QUuid id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end())
        return std::nullopt;
    return int64_t(found - ids.begin());
}

} // namespace pixmoor
