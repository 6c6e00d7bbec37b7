/*
 * Drives a real frame bar with a real editor model and checks that each follows the other: clicks
 * and typed delays must change the document, and model changes must show in the bar. The fixture
 * owns both objects and a slot for the playback wake. Playback puts its callback in that slot
 * through the injected scheduler, and a test runs it to move playback on without waiting for real
 * time. Undo steps are counted around actions, since one user action should cost at most one step.
 */
#include "app/controls/PopoverHost.hpp"
#include "app/shell/FrameBar.hpp"
#include "editor/EditorModel.hpp"
#include "editor/PlaybackScheduler.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pixmoor {
namespace {

// Playback's clock, woken by hand.
class ManualScheduler final : public PlaybackScheduler {
public:
    // Keeps a pointer to the caller's slot, so a test can reach the callback after the editor has
    // taken ownership of the scheduler.
    explicit ManualScheduler(std::function<void()>* wake)
        : m_wake(wake)
    {
    }
    // The delay is ignored, and a second call replaces the wake still waiting, so the slot holds
    // one callback at most.
    void schedule(std::chrono::nanoseconds, std::function<void()> wake) override { *m_wake = std::move(wake); }
    void cancel() override { *m_wake = {}; }
    // Pending is read from the slot itself, so a test that takes the callback out also ends the
    // pending state.
    bool isPending() const override { return bool(*m_wake); }

private:
    // Not owned; the slot must outlive the scheduler.
    std::function<void()>* m_wake;
};

class FrameBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EditorEnvironment environment;
        // The factory has to be in the environment before the editor is constructed from it.
        environment.playbackScheduler = [this] { return std::make_unique<ManualScheduler>(&m_wake); };
        m_editor = std::make_unique<EditorModel>(
            PixelDocument(TargetMode::spectrum), BrushModeSettings(), false, std::nullopt, std::nullopt, environment);
        m_bar = std::make_unique<FrameBar>(*m_editor);
        m_bar->resize(900, 40);
        // The bar is really shown, so that hiding it later is a change of visibility and focus can
        // be asked for.
        m_bar->show();
    }
    // The bar was built on a reference to the editor, so it goes first.
    void TearDown() override { m_bar.reset(); }

    QToolButton* control(FrameControl which) const { return m_bar->control(which); }
    // Qt's click() does nothing on a disabled button, so a wrongly disabled control shows up as a
    // missing effect in the checks that follow.
    void click(FrameControl which) { control(which)->click(); }
    size_t undoSteps() const { return m_editor->undoStack().size(); }
    const PixelDocument& document() const { return m_editor->document(); }
    // The enabled controls among the stepping, frame and playback buttons.
    std::vector<FrameControl> enabledButtons() const
    {
        // Filled in the order of the list below. The expected vectors must use that order too, as
        // the comparison is of sequences.
        std::vector<FrameControl> enabled;
        for (FrameControl which : { FrameControl::play, FrameControl::first, FrameControl::previous, FrameControl::next,
                 FrameControl::last, FrameControl::add, FrameControl::addBlank, FrameControl::remove,
                 FrameControl::moveLeft, FrameControl::moveRight, FrameControl::loopMode })
            if (control(which)->isEnabled())
                enabled.push_back(which);
        return enabled;
    }
    // Setting the text alone does not submit a line edit; the Return key does, as it would for a
    // user.
    void typeDelay(const QString& text)
    {
        m_bar->delayField()->setText(text);
        QTest::keyClick(m_bar->delayField(), Qt::Key_Return);
    }

    // Declared before the editor so that it is destroyed after it: a scheduler owned by the editor
    // can still write here while the editor goes away.
    std::function<void()> m_wake;
    std::unique_ptr<EditorModel> m_editor;
    std::unique_ptr<FrameBar> m_bar;
};

TEST_F(FrameBarTest, AddDuplicateAndDeleteFramesAreEachOneUndoStep)
{
    struct Step {
        FrameControl control;
        size_t frames;
    };
    // Frame counts run on from the single starting frame: 1 to 2, 2 to 3, then back to 2.
    const Step steps[] = { { FrameControl::add, 2 }, { FrameControl::addBlank, 3 }, { FrameControl::remove, 2 } };
    size_t expectedSteps = undoSteps();
    for (const Step& step : steps) {
        click(step.control);
        ++expectedSteps;
        const std::string name = frameControlIdentifier(step.control).toStdString();
        EXPECT_EQ(document().frames().size(), step.frames) << name;
        EXPECT_EQ(undoSteps(), expectedSteps) << name;
    }
    EXPECT_EQ(control(FrameControl::counter)->text(), QStringLiteral("2 / 2"));
    // Takes back only the removal, so the third frame returns and is the current one again.
    m_editor->undo();
    EXPECT_EQ(control(FrameControl::counter)->text(), QStringLiteral("3 / 3"));
}

TEST_F(FrameBarTest, ButtonsFollowTheFramePosition)
{
    using enum FrameControl;
    // With one frame there is nothing to play, step to, remove or reorder.
    EXPECT_EQ(enabledButtons(), (std::vector<FrameControl> { add, addBlank, loopMode }));
    EXPECT_EQ(control(counter)->text(), QStringLiteral("1 / 1"));
    click(add);
    click(add);
    // On the last of three frames.
    EXPECT_EQ(enabledButtons(),
        (std::vector<FrameControl> { play, first, previous, add, addBlank, remove, moveLeft, loopMode }));
    // On the first frame the backward controls give way to their forward counterparts: next, last
    // and moveRight.
    click(first);
    EXPECT_EQ(
        enabledButtons(), (std::vector<FrameControl> { play, next, last, add, addBlank, remove, moveRight, loopMode }));
    click(next);
    EXPECT_EQ(control(counter)->text(), QStringLiteral("2 / 3"));
}

TEST_F(FrameBarTest, PlaybackButtonsFollowTheModel)
{
    using enum FrameControl;
    click(add);
    click(add);
    click(play);
    ASSERT_TRUE(m_editor->isPlaying());
    EXPECT_EQ(control(play)->text(), QStringLiteral("Stop"));
    // The object name stays the same while the label changes, so lookups by name keep working
    // during playback.
    EXPECT_EQ(control(play)->objectName(), QStringLiteral("Play"));
    // While playing, the buttons that step or edit frames are off; the delay field and the onion
    // toggle checked below stay usable.
    EXPECT_EQ(enabledButtons(), (std::vector<FrameControl> { play, loopMode }));
    EXPECT_TRUE(m_bar->delayField()->isEnabled());
    EXPECT_TRUE(control(onionNext)->isEnabled());
    // The two adds left the third frame current, yet playback begins its count at the first.
    EXPECT_EQ(control(counter)->text(), QStringLiteral("1 / 3"));
    ASSERT_TRUE(m_wake);
    // The slot is emptied before the callback runs, because the callback may schedule the next
    // wake into it. Calling it in place could replace the function while it is still executing.
    std::exchange(m_wake, {})();
    EXPECT_EQ(control(counter)->text(), QStringLiteral("2 / 3"));

    // Stopped from elsewhere: the bar returns to its normal rules.
    m_editor->stopPlayback();
    EXPECT_EQ(control(play)->text(), QStringLiteral("Play"));
    EXPECT_TRUE(control(add)->isEnabled());
    click(play);
    click(play);
    EXPECT_FALSE(m_editor->isPlaying());

    // Leaving the screen stops playback.
    click(play);
    m_bar->hide();
    EXPECT_FALSE(m_editor->isPlaying());
}

TEST_F(FrameBarTest, DelayFieldAcceptsValidDelaysAndRefusesOthers)
{
    struct Entry {
        const char* typed;
        FrameDelay delay;
        const char* shown;
    };
    // The rows run in order on one document, so a refused entry expects the 1/25 left by the
    // second row. 40/1000 and 1/25 last equally long, but the field must show each in its own
    // form.
    const Entry entries[] = {
        { "40ms", { 40, 1000 }, "40 ms" },
        { "1/25", { 1, 25 }, "1/25 s" },
        { "letters", { 1, 25 }, "1/25 s" },
        { "0", { 1, 25 }, "1/25 s" },
        { "-5", { 1, 25 }, "1/25 s" },
        { "", { 1, 25 }, "1/25 s" },
        { "2s", { 2, 1000 }, "2 ms" },
    };
    for (const Entry& entry : entries) {
        const size_t steps = undoSteps();
        // Taken before typing, as afterwards the old delay is gone. Refused text compares 1/25
        // with 1/25 and so expects no undo step.
        const bool changes = document().frameDelay() != entry.delay;
        typeDelay(QString::fromUtf8(entry.typed));
        EXPECT_EQ(document().frameDelay(), entry.delay) << entry.typed;
        EXPECT_EQ(m_bar->delayField()->text(), QString::fromUtf8(entry.shown)) << entry.typed;
        EXPECT_EQ(undoSteps(), steps + (changes ? 1 : 0)) << entry.typed;
    }
    // Undo shows the restored delay.
    m_editor->undo();
    EXPECT_EQ(m_bar->delayField()->text(), QStringLiteral("1/25 s"));
    // Typing without Return applies nothing and keeps the text.
    m_bar->delayField()->setText(QStringLiteral("90"));
    // An unrelated model change, made to see that the bar's refresh does not overwrite text still
    // being typed.
    m_editor->setOnionNext(true);
    EXPECT_EQ(m_bar->delayField()->text(), QStringLiteral("90"));
    EXPECT_EQ(document().frameDelay(), (FrameDelay { 1, 25 }));
}

TEST_F(FrameBarTest, LoopMenuOnionTogglesAndStrip)
{
    QMenu* menu = control(FrameControl::loopMode)->menu();
    ASSERT_EQ(menu->actions().size(), 3);
    const size_t steps = undoSteps();
    menu->actions()[2]->trigger();
    EXPECT_EQ(document().loopMode(), LoopMode::pingPong);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(control(FrameControl::loopMode)->text(), QStringLiteral("Ping-pong"));

    click(FrameControl::onionPrevious);
    EXPECT_TRUE(m_editor->onionPrevious());
    // Changed through the model this time, so the button has to follow without being clicked.
    m_editor->setOnionPrevious(false);
    EXPECT_FALSE(control(FrameControl::onionPrevious)->isChecked());

    click(FrameControl::add);
    // The counter opens the strip, which is looked up only after this click.
    click(FrameControl::counter);
    ASSERT_NE(m_bar->frameStrip(), nullptr);
    auto* cell = m_bar->frameStrip()->findChild<QToolButton*>(QStringLiteral("Frame 1"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->iconSize(), QSize(64, 48));
    cell->click();
    // Frame indices count from 0 while the cell names count from 1. The add had left index 1
    // current, so 0 shows that the cell was followed.
    EXPECT_EQ(document().currentFrame(), 0);
    // The strip stays open on its cells.
    EXPECT_EQ(m_bar->frameStrip()->findChild<QToolButton*>(QStringLiteral("Frame 1")), cell);
}

TEST_F(FrameBarTest, FocusOfTheDelayFieldIsTextInput)
{
    // Keyboard focus needs an active window, and some platforms grant neither; the test is then
    // skipped, not failed.
    QApplication::setActiveWindow(m_bar.get());
    m_bar->delayField()->setFocus();
    QApplication::processEvents();
    if (!m_bar->delayField()->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_TRUE(m_editor->textInputFocused());
    m_bar->setFocus();
    m_bar->delayField()->clearFocus();
    EXPECT_FALSE(m_editor->textInputFocused());
}

} // namespace
} // namespace pixmoor
