#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"

#include "EventCeiling.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

const QChar ellipsis(0x2026);
// As long as the project's limits let a name be.
const QString megabyteName(qsizetype(1) << 20, u'W');

struct ElideCase {
    const char* name;
    Qt::TextElideMode mode;
    QString text;
    int width;
};

class ElidedLine : public ::testing::TestWithParam<ElideCase> { };

// The line fits its width, keeps the text's start or end as the mode says,
// and marks where it was cut.
TEST_P(ElidedLine, FitsItsWidthAndMarksTheCut)
{
    const ElideCase& row = GetParam();
    const QFontMetrics metrics(QApplication::font());
    const QString shown = elided::text(metrics, row.text, row.width, row.mode);
    EXPECT_LE(metrics.horizontalAdvance(shown), row.width);
    EXPECT_LT(shown.size(), row.width + 2);
    // Measured whole only where it is short.
    if (row.text.size() < 100 && metrics.horizontalAdvance(row.text) <= row.width) {
        EXPECT_EQ(shown, row.text);
        return;
    }
    // Where not even "…" fits, nothing shows.
    if (row.width < metrics.horizontalAdvance(ellipsis)) {
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        return;
    }
    EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
    if (row.mode != Qt::ElideLeft) {
        EXPECT_TRUE(row.text.startsWith(shown.left(shown.indexOf(ellipsis)))) << shown.toStdString();
    }
    if (row.mode != Qt::ElideRight) {
        EXPECT_TRUE(row.text.endsWith(shown.mid(shown.indexOf(ellipsis) + 1))) << shown.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ElidedLine,
    ::testing::Values(ElideCase { "shortName", Qt::ElideRight, QStringLiteral("Tiles 2"), 200 },
        ElideCase { "megabyteRight", Qt::ElideRight, megabyteName, 300 },
        ElideCase { "megabyteLeft", Qt::ElideLeft, megabyteName, 300 },
        ElideCase { "megabyteMiddle", Qt::ElideMiddle, QStringLiteral("Start") + megabyteName + "End", 300 },
        // Pairs of surrogates and combining marks are never split.
        ElideCase {
            "accentsAndEmoji", Qt::ElideRight, QString(4000, u'e') + QString::fromUtf8("\u0301\U0001F600"), 120 },
        ElideCase { "noRoom", Qt::ElideRight, megabyteName, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElidedText, TheShownPartStopsAtACharacterBoundary)
{
    // "é" as e and a combining acute accent: the cut does not part them.
    QString text;
    for (int index = 0; index < 100; ++index)
        text += QStringLiteral("e\u0301");
    const QString part = elided::shownPart(text, 20);
    EXPECT_LE(part.size(), 21);
    EXPECT_EQ(part.size() % 2, 0);
    EXPECT_TRUE(text.startsWith(part));
}

struct ParagraphCase {
    const char* name;
    QString text;
    // What the paragraph keeps of the text (a fragment), and how long it may be at most.
    QString keeps;
    qsizetype longest;
};

class ElidedParagraph : public ::testing::TestWithParam<ParagraphCase> { };

TEST_P(ElidedParagraph, CutsLongWordsAndKeepsToItsLines)
{
    const ParagraphCase& row = GetParam();
    const QFontMetrics metrics(QApplication::font());
    constexpr int width = 300;
    const QString shown = elided::paragraph(metrics, row.text, width, 4);
    EXPECT_TRUE(shown.contains(row.keeps)) << shown.left(200).toStdString();
    EXPECT_LE(shown.size(), row.longest);
    // Words break at spaces, and a path also where a zero-width space marks it.
    static const QRegularExpression breaks(QStringLiteral("[ \u200B]"));
    for (const QString& word : shown.split(breaks))
        EXPECT_LE(metrics.horizontalAdvance(word), width) << word.left(40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Alerts, ElidedParagraph,
    ::testing::Values(
        ParagraphCase { "plain", QStringLiteral("A part needs a name."), QStringLiteral("A part needs a name."), 20 },
        ParagraphCase { "longName", QStringLiteral("The map “") + megabyteName + QStringLiteral("” uses this part."),
            QStringLiteral("The map “WWW"), 400 },
        ParagraphCase { "manyWords", QStringLiteral("W ").repeated(1 << 19), QStringLiteral("W W W"), 1000 },
        ParagraphCase { "hyphenatedName", QStringLiteral("Save the document “proj-as.png”? A well-known file."),
            QStringLiteral("“proj\u2011as.png”? A well-known file."), 60 },
        // Every character of a path wider than a line is kept, over several lines.
        ParagraphCase { "longPath",
            QStringLiteral("Open “/home/builder/a-long-folder-name-for-the-sources/pixmoor-checkout/build-asan/share/"
                           "pixmoor/manual/index.html” in a web browser to read it."),
            QStringLiteral("Open “/\u200Bhome/\u200Bbuilder/\u200Ba\u2011long\u2011folder\u2011name\u2011for\u2011the"
                           "\u2011sources/\u200Bpixmoor\u2011checkout/\u200Bbuild\u2011asan/\u200Bshare/\u200Bpixmoor/"
                           "\u200Bmanual/\u200Bindex.html” in a web browser to read it."),
            200 }),
    [](const auto& info) { return std::string(info.param.name); });

// An alert with no window behind it stands at the centre of its screen.
TEST(SheetPlacerWithoutWindow, CentresTheAlertOnItsScreen)
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Pixmoor"),
        QStringLiteral("The document “Castle.pixmoor” could not be opened."), QMessageBox::Ok);
    makeSheet(&alert);
    alert.show();
    const QRect available = alert.screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert.isVisible(); }, eventCeilingMs));
    QApplication::processEvents();
    const QPoint centre = alert.frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - available.center().x()), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - available.center().y()), 1) << centre.y();
}

} // namespace
} // namespace pixmoor
