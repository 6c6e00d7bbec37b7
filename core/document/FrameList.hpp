#pragma once

#include "document/Frame.hpp"
#include "document/SharedList.hpp"

#include <nlohmann/json_fwd.hpp>

namespace pixmoor {

// An asset's frames. Copying the list (and so a document) costs one reference
// count whatever the number of frames; a write to one frame copies that
// frame's path of nodes of 8 (a few dozen reference counts at 10,000 frames,
// small beside one frame's bytes), and its bytes when they are written.
using FrameList = SharedList<Frame, 3, 3>;

void to_json(nlohmann::json& json, const FrameList& frames);

} // namespace pixmoor
