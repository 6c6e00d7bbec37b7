/*
 * Builds a form's rows for choosing a machine, screen mode, canvas size and palette, and later
 * sets those widgets to given values. The target box is filled once on creation, and its item data
 * must be in place before a machine can be selected by value. The mode list is rebuilt for each
 * machine shown, and the size ranges follow the mode. No state is kept here.
 */
#include "app/shell/MachineControls.hpp"

#include "document/CanvasFormat.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace pixmoor {

MachineControls addMachineControls(QFormLayout* form, const QString& prefix)
{
    auto named = [&prefix](QWidget* widget, const char* identifier, const QString& label) {
        widget->setObjectName(prefix + QLatin1Char(' ') + QString::fromLatin1(identifier));
        widget->setAccessibleName(label);
    };
    MachineControls made;
    made.target = new QComboBox;
    named(made.target, "target", QStringLiteral("Target"));
    for (const Machine machine : Machine::allCases())
        made.target->addItem(QString::fromUtf8(machine.title()), int(machine.value()));
    made.mode = new QComboBox;
    named(made.mode, "mode", QStringLiteral("Mode"));
    made.width = new QSpinBox;
    named(made.width, "width stepper", QStringLiteral("Width"));
    made.width->setSuffix(QStringLiteral(" wide"));
    made.height = new QSpinBox;
    named(made.height, "height stepper", QStringLiteral("Height"));
    made.height->setSuffix(QStringLiteral(" high"));
    made.palette = new QComboBox;
    named(made.palette, "palette", QStringLiteral("Palette"));
    made.paletteLabel = new QLabel(QStringLiteral("Palette"));
    // The widgets are created without a parent; the form's layout gives them one.
    form->addRow(QStringLiteral("Target"), made.target);
    form->addRow(QStringLiteral("Mode"), made.mode);
    form->addRow(QString(), made.width);
    form->addRow(QString(), made.height);
    form->addRow(made.paletteLabel, made.palette);
    return made;
}

// A machine missing from the target box leaves it with no selection. Signals are not blocked, so
// connected handlers run during the refill.
void showMachineAndMode(QComboBox* target, QComboBox* modes, Machine machine, TargetMode mode)
{
    target->setCurrentIndex(target->findData(int(machine.value())));
    modes->clear();
    for (const TargetMode offered : machine.modes()) {
        const auto title = offered.shortTitle();
        modes->addItem(QString::fromUtf8(title), int(offered.value()));
        // If no offered mode matches, the first stays selected, because Qt selects the first item
        // added to an empty box.
        if (offered == mode)
            modes->setCurrentIndex(modes->count() - 1);
    }
}

void showCanvasSize(QSpinBox* width, QSpinBox* height, TargetMode mode, int64_t widthValue, int64_t heightValue)
{
    auto show = [](QSpinBox* box, int64_t step, int64_t value) {
        // The upper bound is the largest multiple of the step within the maximum: step 8 and
        // maximum 100 would give 8 to 96.
        box->setRange(int(step), int(step * (CanvasFormat::maxSize / step)));
        box->setSingleStep(int(step));
        // Clamping before the cast keeps a huge 64-bit value from wrapping; the box then raises 0
        // to one step.
        box->setValue(int(std::clamp<int64_t>(value, 0, CanvasFormat::maxSize)));
    };
    show(width, mode.sizeStepWidth(), widthValue);
    show(height, mode.sizeStepHeight(), heightValue);
}

} // namespace pixmoor
