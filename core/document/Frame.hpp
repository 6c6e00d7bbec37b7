#pragma once

#include "document/SharedBytes.hpp"

#include <nlohmann/json_fwd.hpp>

namespace pixmoor {

// One animation frame: a byte per pixel (row-major, width × height of its asset)
// and a byte per cell. Both buffers are shared copy-on-write between copies.
struct Frame {
    SharedBytes pixels;
    SharedBytes attributes;

    // The 768 cell bytes of 7 that frames of modes without cells carry. All such
    // frames share this one buffer until something writes into it.
    static const SharedBytes& fillerCells();

    friend bool operator==(const Frame&, const Frame&) = default;
};

void to_json(nlohmann::json& json, const Frame& frame);
void from_json(const nlohmann::json& json, Frame& frame);

} // namespace pixmoor
