#include "app/shell/MachineControls.hpp"

#include "document/CanvasFormat.hpp"

#include <QComboBox>
#include <QSpinBox>

#include <algorithm>

namespace pixmoor {

void showMachineAndMode(QComboBox* target, QComboBox* modes, Machine machine, TargetMode mode)
{
    target->setCurrentIndex(target->findData(int(machine.value())));
    modes->clear();
    for (const TargetMode offered : machine.modes()) {
        const auto title = offered.shortTitle();
        modes->addItem(QString::fromUtf8(title), int(offered.value()));
        if (offered == mode)
            modes->setCurrentIndex(modes->count() - 1);
    }
}

void showCanvasSize(QSpinBox* width, QSpinBox* height, TargetMode mode, int64_t widthValue, int64_t heightValue)
{
    auto show = [](QSpinBox* box, int64_t step, int64_t value) {
        box->setRange(int(step), int(step * (CanvasFormat::maxSize / step)));
        box->setSingleStep(int(step));
        box->setValue(int(std::clamp<int64_t>(value, 0, CanvasFormat::maxSize)));
    };
    show(width, mode.sizeStepWidth(), widthValue);
    show(height, mode.sizeStepHeight(), heightValue);
}

} // namespace pixmoor
