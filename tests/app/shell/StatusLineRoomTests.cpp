// The status line of a part's window on a 1280 × 720 screen with the sidebar
// and the asset list shown: its texts keep apart and its hints show whole
// where they can.

#include "app/AppTestSupport.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/look/ElidedText.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PartEditor.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/StatusLine.hpp"
#include "editor/EditorModel.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using support::part;
using support::settle;

// The tooltip that a pause of the pointer over `widget` shows.
QString hoverToolTip(QWidget* widget)
{
    QToolTip::hideText();
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString shownInLine(const QLabel* label)
{
    const QVariant elided = label->property("shownText");
    return elided.isValid() ? elided.toString() : label->text();
}

class StatusLineRoom : public ::testing::TestWithParam<PaintTool>, public support::WindowFixture { };

// On a 1280 × 720 screen with the sidebar and the asset list, the canvas
// column leaves the line a few hundred pixels: its texts shrink, keep apart,
// and give way before the tool's hints, which are cut only where nothing
// else is left to give way, whole in their tooltip then.
TEST_P(StatusLineRoom, TextsKeepApartAndTheHintsGiveWayLast)
{
    auto project = Project::fromParts({ part("A", TargetMode::spectrum), part("B", TargetMode::sprites8) }, {});
    ASSERT_TRUE(project.has_value());
    DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1280, 690));
    settle();
    ProjectWindow& content = window->projectWindow();
    content.setSidebarShown(true);
    EditorModel* editor = content.focusedEditor();
    ASSERT_NE(editor, nullptr);
    editor->setShowAssets(true);
    editor->setTool(GetParam());
    settle();
    ASSERT_TRUE(content.partEditor()->findChild<QWidget*>(QStringLiteral("Asset list")));
    auto* line = content.partEditor()->findChild<StatusLine*>();
    ASSERT_NE(line, nullptr);

    const QFont caption = panel::captionFont(QApplication::font());
    std::vector<const QLabel*> texts;
    for (const QLabel* label : line->findChildren<QLabel*>())
        if (label->isVisible() && !shownInLine(label).isEmpty())
            texts.push_back(label);
    std::ranges::sort(texts, {}, [](const QLabel* label) { return label->geometry().left(); });
    ASSERT_FALSE(texts.empty());
    for (size_t index = 0; index < texts.size(); ++index) {
        const QLabel* label = texts[index];
        const std::string name = label->objectName().toStdString();
        EXPECT_GE(label->font().pointSizeF(), caption.pointSizeF() * 0.75 - 0.01) << name;
        EXPECT_GE(label->geometry().left(), 0) << name;
        EXPECT_LE(label->geometry().right(), line->width() - 1) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shownInLine(label)), label->contentsRect().width()) << name;
        if (shownInLine(label) != label->text()) {
            EXPECT_TRUE(shownInLine(label).endsWith(QChar(0x2026))) << name;
            EXPECT_GT(shownInLine(label).size(), 3) << name;
            EXPECT_EQ(hoverToolTip(const_cast<QLabel*>(label)), elided::toolTip(label->text())) << name;
        }
        if (index > 0) {
            EXPECT_GE(label->geometry().left() - texts[index - 1]->geometry().right() - 1, 4)
                << texts[index - 1]->objectName().toStdString() << " runs into " << name;
        }
    }

    // The hints show while there are any, and are cut only with every other
    // text of the line gone.
    QLabel* hints = line->hintLabel();
    if (!hints->text().isEmpty()) {
        EXPECT_TRUE(hints->isVisible());
        if (shownInLine(hints) != hints->text()) {
            EXPECT_EQ(texts, std::vector<const QLabel*> { hints });
        }
    }
    // Something is left out: the line's tooltip holds every text.
    for (QLabel* label : { line->modeLabel(), line->sizeLabel(), hints, line->baseHintLabel() }) {
        if (!label->text().isEmpty() && (!label->isVisible() || shownInLine(label) != label->text())) {
            EXPECT_TRUE(line->toolTip().contains(label->text())) << label->objectName().toStdString();
        }
    }
    testing::saveScreenShot(QStringLiteral("status-line-1280-%1").arg(QString::fromUtf8(GetParam().rawValue())));
}

INSTANTIATE_TEST_SUITE_P(Tools, StatusLineRoom, ::testing::ValuesIn(PaintTool::allCases()), [](const auto& info) {
    std::string name;
    for (const char c : info.param.rawValue())
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

} // namespace
} // namespace pixmoor
