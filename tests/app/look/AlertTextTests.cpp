#include "app/look/AlertText.hpp"
#include "app/look/SheetPlacer.hpp"

#include "EventCeiling.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pixmoor {
// Named apart: the test sources compile as one.
namespace alert_text_tests {
namespace {

const QChar ellipsis(0x2026);

// What a reader sees of a label's text: the marks where a line may break are
// of no width, and a hyphen that does not break is a hyphen.
QString readable(QString shown)
{
    return shown.remove(QChar(0x200B)).replace(QChar(0x2011), QLatin1Char('-'));
}

// A 72-character part name, and a path wider than a line.
const QString partName = QStringLiteral("rolling-hills-and-mountains-of-the-far-north-coast-with-lakes-v2.pixmoor");
const QString path = QStringLiteral("/home/someone/Documents/pixel-art/projects/castle-on-the-cliff/exports/"
                                    "second-attempt/castle-tiles-final-version.tmj");

struct AlertNameCase {
    const char* name;
    QString text;
    QString detail;
    // The quoted name in the text or the detail, and whether it shows whole.
    QString quoted;
    bool whole;
};

class AlertName : public ::testing::TestWithParam<AlertNameCase> {
protected:
    void TearDown() override { QApplication::clipboard()->clear(); }
};

// The alert shows the name whole over a few lines where it fits, or its start
// and its end around "…", quotation marks and extension kept; Ctrl+C copies
// the texts as given, and a selection of the name copies the name.
TEST_P(AlertName, ShowsTheNameOverAFewLinesAndCopiesItAsGiven)
{
    const AlertNameCase& row = GetParam();
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Pixmoor"), QString(), QMessageBox::Ok);
    setAlertText(&alert, row.text, row.detail);
    makeSheet(&alert);
    alert.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert.isVisible(); }, eventCeilingMs));
    QApplication::processEvents();

    const bool inDetail = row.detail.contains(row.quoted.left(20));
    auto* label = alert.findChild<QLabel*>(
        inDetail ? QStringLiteral("qt_msgbox_informativelabel") : QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const QString shown = readable(label->text());
    if (row.whole) {
        EXPECT_TRUE(shown.contains(row.quoted)) << shown.toStdString();
    } else {
        EXPECT_TRUE(shown.contains(row.quoted.left(12))) << shown.left(60).toStdString();
        EXPECT_GT(shown.indexOf(row.quoted.right(12)), shown.indexOf(ellipsis)) << shown.right(60).toStdString();
        EXPECT_GT(shown.indexOf(ellipsis), shown.indexOf(row.quoted.left(12)));
    }
    // The name takes a few lines of the alert, which stays within half the
    // screen's width and keeps to the lines it has.
    const QScreen* screen = alert.screen();
    EXPECT_LE(alert.width(), std::max(500, screen->availableGeometry().width() / 2) + 40);
    const int lineHeight = label->fontMetrics().lineSpacing();
    EXPECT_LE(label->heightForWidth(label->width()), 7 * lineHeight) << label->text().toStdString();
    EXPECT_LE(label->height(), 7 * lineHeight);
    if (row.whole) {
        EXPECT_GE(label->heightForWidth(label->width()), 2 * lineHeight);
    }

    // Nothing selected: the message and its detail, as given.
    QWidget* focus = alert.focusWidget() ? alert.focusWidget() : &alert;
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), row.detail.isEmpty() ? row.text : row.text + "\n\n" + row.detail);

    // The name selected, as a user drags over it: the name, as given.
    const qsizetype open = label->text().indexOf(QChar(0x201C));
    const qsizetype close = label->text().indexOf(QChar(0x201D), open);
    ASSERT_GE(open, 0);
    ASSERT_GT(close, open);
    label->setFocus();
    label->setSelection(int(open), int(close + 1 - open));
    ASSERT_TRUE(label->hasSelectedText());
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), row.quoted);

    // The text's menu copies the same.
    QApplication::clipboard()->clear();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), label->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(label, &menuEvent);
    auto* menu = label->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    const auto copy = std::ranges::find_if(actions, [](QAction* action) { return action->text() == "Copy"; });
    ASSERT_NE(copy, actions.end());
    (*copy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), row.quoted);
    menu->close();
}

QString quotedInText(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

const QString megabyteName = QStringLiteral("Level ") + QString(qsizetype(1) << 20, u'W') + QStringLiteral(".pixmoor");

INSTANTIATE_TEST_SUITE_P(Names, AlertName,
    ::testing::Values(
        AlertNameCase { "partNameOf72Characters",
            QStringLiteral("The part %1 is missing from the project or damaged.").arg(quotedInText(partName)), {},
            quotedInText(partName), true },
        AlertNameCase { "longPathInTheDetail", QStringLiteral("The export could not be written."),
            QStringLiteral("The export could not be written to %1: Permission denied").arg(quotedInText(path)),
            quotedInText(path), true },
        AlertNameCase { "megabyteName", QStringLiteral("The map %1 uses this part.").arg(quotedInText(megabyteName)),
            {}, quotedInText(megabyteName), false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace alert_text_tests
} // namespace pixmoor
