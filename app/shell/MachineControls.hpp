#pragma once

#include "document/Machine.hpp"

#include <cstdint>

class QComboBox;
class QSpinBox;

namespace pixmoor {

// The machine, mode and size controls that the sheets making something new share.

// Selects the machine in `target` (items carrying the machine's value) and
// fills `modes` with the machine's modes by their short titles, `mode` selected.
void showMachineAndMode(QComboBox* target, QComboBox* modes, Machine machine, TargetMode mode);

// Gives the size steppers the mode's steps, from one step up to the largest
// multiple of the step within the canvas limit, and shows the size.
void showCanvasSize(QSpinBox* width, QSpinBox* height, TargetMode mode, int64_t widthValue, int64_t heightValue);

} // namespace pixmoor
