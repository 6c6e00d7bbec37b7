#pragma once

#include "document/Frame.hpp"
#include "document/SharedList.hpp"

#include <nlohmann/json_fwd.hpp>

namespace pixmoor {

// An asset's frames. Copying the list (and so a document) costs one reference
// count whatever the number of frames; a write to one frame copies that
// frame's path: a leaf of 4 frames and branches of 8 (four nodes and a few
// dozen reference counts at 10,000 frames, small beside one frame's bytes),
// and its bytes when they are written.
using FrameList = SharedList<Frame, 2, 3>;

void to_json(nlohmann::json& json, const FrameList& frames);

} // namespace pixmoor
