#pragma once

#include "document/Machine.hpp"

#include <cstdint>

class QComboBox;
class QFormLayout;
class QLabel;
class QSpinBox;
class QString;

namespace pixmoor {

// The machine, mode and size controls that the sheets making something new share.

struct MachineControls {
    QComboBox* target = nullptr; // the machines, each item carrying its value
    QComboBox* mode = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
    QLabel* paletteLabel = nullptr;
    QComboBox* palette = nullptr; // empty: each sheet offers its own palettes
};

// Makes the controls as rows of `form` ("Target", "Mode", the two size
// steppers, "Palette"), named "<prefix> target", "<prefix> mode",
// "<prefix> width stepper", "<prefix> height stepper" and "<prefix> palette".
MachineControls addMachineControls(QFormLayout* form, const QString& prefix);

// Selects the machine in `target` (items carrying the machine's value) and
// fills `modes` with the machine's modes by their short titles, `mode` selected.
void showMachineAndMode(QComboBox* target, QComboBox* modes, Machine machine, TargetMode mode);

// Gives the size steppers the mode's steps, from one step up to the largest
// multiple of the step within the canvas limit, and shows the size.
void showCanvasSize(QSpinBox* width, QSpinBox* height, TargetMode mode, int64_t widthValue, int64_t heightValue);

} // namespace pixmoor
