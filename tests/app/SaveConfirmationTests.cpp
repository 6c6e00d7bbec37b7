/*
 * Checks when confirmSave warns about a lossy save and how the button clicked becomes its result;
 * a test expecting the warning queues its answer before the call, which does not return until the
 * box is answered.
 */
#include "app/shell/SaveConfirmation.hpp"
#include "app/AppTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using pixmoor::support::part;

// Clicks the warning's button titled `title` once it is up; records what it said.
void answerWarning(const QString& title, QString* shown)
{
    // The zero timer waits for an event loop, here the one that runs while the box is up, so
    // `shown` must outlive that call.
    QTimer::singleShot(0, [title, shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            *shown = box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title)
                    button->click();
        }
    });
}

TEST(SaveConfirmation, AsksBeforeAPngDropsPartsAndMaps)
{
    const Project project
        = *Project::fromParts({ part("Title", TargetMode::next320), part("Hero", TargetMode::sprites8) });
    QString shown;
    answerWarning(QStringLiteral("Cancel"), &shown);
    EXPECT_FALSE(confirmSave(nullptr, project, DocumentContentType::png()));
    // Two parts less the one a PNG keeps leaves 1.
    EXPECT_TRUE(shown.contains(QStringLiteral("1 other part")));

    // Emptied so that the last check proves a second warning, not the first one's text.
    shown.clear();
    answerWarning(QStringLiteral("Save as PNG"), &shown);
    EXPECT_TRUE(confirmSave(nullptr, project, DocumentContentType::png()));
    EXPECT_FALSE(shown.isEmpty());
}

TEST(SaveConfirmation, NeedsNoAnswerWhenNothingIsLost)
{
    const Project whole
        = *Project::fromParts({ part("Title", TargetMode::next320), part("Hero", TargetMode::sprites8) });
    // No click is queued here, so both calls must return without a box.
    EXPECT_TRUE(confirmSave(nullptr, whole, DocumentContentType::document()));
    EXPECT_TRUE(confirmSave(nullptr, Project(part("Screen", TargetMode::spectrum)), DocumentContentType::png()));
}

} // namespace
} // namespace pixmoor
