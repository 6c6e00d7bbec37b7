/*
 * Draws each kind of standard control in a small window, grabs the pixels and measures how
 * strongly the control's border contrasts with the window around it. edgeCases lists the controls,
 * once enabled and once disabled, each with a function that makes the widget. The test places that
 * widget in a window, asks edgeRect where its border lies, samples the four sides and judges the
 * control by the faintest of them.
 */
#include "app/PixelContrast.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace pixmoor {
namespace {

using testing::contrast;

// One control in one state. It carries a function and not a widget, because the list is built
// before any test runs and a widget should be made only inside the test that uses it.
struct EdgeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::function<QWidget*()> make;
    bool enabled;
};

// GoogleTest prints the parameter through this, so a failure names the case instead of dumping the
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EdgeCase& edge) { return out << edge.name; }

// The rectangle whose border is the control's edge, in the control's own
// coordinates: a check box's or radio button's indicator, a slider's handle,
// else the control.
QRect edgeRect(const QWidget& control)
{
    // A push button is a QAbstractButton too, but it is neither of these two types, so it falls
    // through to the whole rectangle at the end.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control);
        button && (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))) {
        // The widget's own initStyleOption is protected, so the fields that the geometry depends
        // on are filled in by hand.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(button);
        return control.style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    }
    if (const auto* slider = qobject_cast<const QSlider*>(&control)) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        // The style places the handle from the range and the position together, so all of these
        // must match the slider, or the rectangle would lie away from the handle that was drawn.
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
        return control.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    }
    return control.rect();
}

// Each control of the dark appearance, in every state, shows its edge at no
// less than 3 : 1 against the window it stands on, measured on its pixels:
// an empty box or field must be seen.
class ControlEdge : public ::testing::TestWithParam<EdgeCase> {
protected:
    // Being a member, it is set up before the test body makes its first widget and outlives the
    // widgets made there.
    testing::DarkAppearance m_appearance;
};

TEST_P(ControlEdge, StandsOutFromTheWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    QWidget* control = GetParam().make();
    // The layout belongs to the window, so this makes the window the control's parent, and the
    // window deletes it at the end of the test.
    layout->addWidget(control);
    control->setEnabled(GetParam().enabled);
    // The 24 pixels are the top and bottom margins of 12, so the control gets the height it asks
    // for.
    window.resize(220, control->sizeHint().height() + 24);
    window.show();
    QApplication::processEvents();

    const QImage pixels = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // This point lies inside the 12-pixel margin, so it shows the bare window and never the
    // control.
    const QRgb ground = pixels.pixel(2, 2);
    // The rectangle moves from the control's coordinates to the window's, which are used directly
    // as image coordinates; that holds at a device pixel ratio of 1.
    const QRect edge = edgeRect(*control).translated(control->mapTo(&window, QPoint()));
    ASSERT_TRUE(pixels.rect().contains(edge)) << GetParam();

    // Across each side, at its middle and (for a box) near its ends: the
    // strongest pixel within the side's first few pixels is the edge there.
    const auto strongest = [&](QPoint from, QPoint inward) {
        double best = 0;
        // Starts one pixel outside the side and goes three inward, which allows for a line drawn
        // slightly off the rectangle. For a left side at x = 12 it reads x = 11 to 15.
        for (int step = -1; step <= 3; ++step) {
            const QPoint at = from + inward * step;
            if (pixels.rect().contains(at))
                best = std::max(best, contrast(pixels.pixel(at), ground));
        }
        return best;
    };
    // A circle meets its bounding box only at the middle of each side, so a radio button is
    // sampled just there.
    const bool round = qobject_cast<QRadioButton*>(control);
    std::vector<double> fractions = { 0.5 };
    if (!round)
        fractions = { 0.3, 0.5, 0.7 };
    double weakest = 1e9;
    for (const double f : fractions) {
        // Scaling by the width less one keeps the sample on the rectangle's own pixels: with a
        // width of 16, the fraction 0.5 gives 7.5, rounded to an offset of 8.
        const int x = edge.left() + int(std::lround(f * (edge.width() - 1)));
        const int y = edge.top() + int(std::lround(f * (edge.height() - 1)));
        // Taking the minimum means that one faint side fails the control, however clear the other
        // three are.
        weakest = std::min({ weakest, strongest(QPoint(edge.left(), y), QPoint(1, 0)),
            strongest(QPoint(edge.right(), y), QPoint(-1, 0)), strongest(QPoint(x, edge.top()), QPoint(0, 1)),
            strongest(QPoint(x, edge.bottom()), QPoint(0, -1)) });
    }
    EXPECT_GE(weakest, 3.0) << GetParam() << " on grey " << qRed(ground);
}

// Like the makers below, it returns a widget without a parent; the test hands it over to its
// window.
QWidget* checkBox(bool checked)
{
    auto* box = new QCheckBox(QStringLiteral("BRIGHT"));
    box->setChecked(checked);
    return box;
}

QWidget* radio(bool checked)
{
    auto* button = new QRadioButton(QStringLiteral("Snap"));
    button->setChecked(checked);
    return button;
}

QWidget* lineEdit(const char* text)
{
    return new QLineEdit(QString::fromLatin1(text));
}

QWidget* spinBox()
{
    auto* spin = new QSpinBox;
    spin->setRange(0, 255);
    return spin;
}

QWidget* comboBox(bool editable)
{
    auto* combo = new QComboBox;
    combo->addItems({ QStringLiteral("Spectrum"), QStringLiteral("Next") });
    combo->setEditable(editable);
    return combo;
}

// A progress bar with nothing done yet, or busy (a range of 0 to 0), as a
// progress sheet shows it before the work first tells how far it has come.
QWidget* progressBar(bool busy)
{
    auto* bar = new QProgressBar;
    bar->setRange(0, busy ? 0 : 100);
    // At 0 of 100 nothing is filled, so the trough has to stand out without help from a coloured
    // bar.
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Builds 26 cases, 13 kinds of control in two states each.
std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;
    for (const bool enabled : { true, false }) {
        // The suffix keeps the names of the two passes apart, as in CheckedBox and
        // CheckedBoxDisabled.
        const std::string state = enabled ? "" : "Disabled";
        cases.push_back({ "UncheckedBox" + state, [] { return checkBox(false); }, enabled });
        cases.push_back({ "CheckedBox" + state, [] { return checkBox(true); }, enabled });
        cases.push_back({ "UncheckedRadio" + state, [] { return radio(false); }, enabled });
        cases.push_back({ "CheckedRadio" + state, [] { return radio(true); }, enabled });
        cases.push_back({ "EmptyLineEdit" + state, [] { return lineEdit(""); }, enabled });
        cases.push_back({ "LineEdit" + state, [] { return lineEdit("health"); }, enabled });
        cases.push_back({ "SpinBox" + state, [] { return spinBox(); }, enabled });
        cases.push_back({ "ComboBox" + state, [] { return comboBox(false); }, enabled });
        cases.push_back({ "EditableComboBox" + state, [] { return comboBox(true); }, enabled });
        cases.push_back({ "Button" + state, [] { return new QPushButton(QStringLiteral("Apply")); }, enabled });
        cases.push_back({ "EmptyProgressTrough" + state, [] { return progressBar(false); }, enabled });
        cases.push_back({ "BusyProgressTrough" + state, [] { return progressBar(true); }, enabled });
        cases.push_back({ "SliderHandle" + state,
            [] {
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setRange(0, 100);
                // A value of 40 keeps the handle clear of both ends of the groove.
                slider->setValue(40);
                return slider;
            },
            enabled });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryState, ControlEdge, ::testing::ValuesIn(edgeCases()),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

} // namespace
} // namespace pixmoor
