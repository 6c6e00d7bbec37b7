#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"

#include "EventCeiling.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolTip>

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

// What a reader sees of a shown paragraph: the marks where a line may break
// are of no width, and a hyphen that does not break is a hyphen.
QString readable(QString shown)
{
    return shown.remove(QChar(0x200B)).replace(QChar(0x2011), QLatin1Char('-'));
}

// A 72-character part name, of the kind that used to lose its end.
const QString longPartName = QStringLiteral("rolling-hills-and-mountains-of-the-far-north-coast-with-lakes-v2.pixmoor");
const QString longPath = QStringLiteral("/home/builder/a-long-folder-name-for-the-sources/pixmoor-checkout/"
                                        "build-asan/share/pixmoor/manual/index.html");

struct ParagraphCase {
    const char* name;
    QString text;
    // What the paragraph shows of the text, as read (fragments), and how long it may be at most.
    QStringList keeps;
    qsizetype longest;
    // Whether some of the text is left out.
    bool cut;
};

class ElidedParagraph : public ::testing::TestWithParam<ParagraphCase> { };

TEST_P(ElidedParagraph, KeepsNamesWholeOverAFewLinesAndCopiesAsGiven)
{
    const ParagraphCase& row = GetParam();
    ASSERT_EQ(longPartName.size(), 72);
    const QFontMetrics metrics(QApplication::font());
    constexpr int width = 300;
    const elided::ShownParagraph shown = elided::layOutParagraph(metrics, row.text, width, 6);
    for (const QString& kept : row.keeps)
        EXPECT_TRUE(readable(shown.text).contains(kept)) << shown.text.left(300).toStdString();
    EXPECT_LE(shown.text.size(), row.longest);
    EXPECT_EQ(shown.cut, row.cut);
    // Words break at spaces, after hyphens, and where a zero-width space marks it.
    static const QRegularExpression breaks(QStringLiteral("[ \u200B]|(?<=-)"));
    for (const QString& word : shown.text.split(breaks))
        EXPECT_LE(metrics.horizontalAdvance(word), width) << word.left(40).toStdString();
    // What the whole paragraph stands for is the text as given, and so is
    // any stretch of it: a name copied from it is the name.
    EXPECT_EQ(shown.given(row.text, 0, shown.text.size()), row.text);
    const qsizetype open = shown.text.indexOf(QChar(0x201C));
    const qsizetype close = shown.text.indexOf(QChar(0x201D), open);
    if (open >= 0 && close > open) {
        const qsizetype givenOpen = row.text.indexOf(QChar(0x201C));
        const QString name = row.text.mid(givenOpen, row.text.indexOf(QChar(0x201D), givenOpen) + 1 - givenOpen);
        EXPECT_EQ(shown.given(row.text, open, close + 1), name);
    }
}

INSTANTIATE_TEST_SUITE_P(Alerts, ElidedParagraph,
    ::testing::Values(ParagraphCase { "plain", QStringLiteral("A part needs a name."),
                          { QStringLiteral("A part needs a name.") }, 20, false },
        // A name of a megabyte: its start and its end, the quotation marks kept.
        ParagraphCase { "megabyteName",
            QStringLiteral("The map “") + megabyteName + QStringLiteral(".pixmoor” uses this part."),
            { QStringLiteral("The map “WWW"), QStringLiteral("WWW…WWW"),
                QStringLiteral("WWW.pixmoor” uses this part.") },
            1000, true },
        ParagraphCase { "manyWords", QStringLiteral("W ").repeated(1 << 19), { QStringLiteral("W W W") }, 1000, true },
        ParagraphCase { "hyphenatedName", QStringLiteral("Save the document “proj-as.png”? A well-known file."),
            { QStringLiteral("“proj-as.png”? A well-known file.") }, 60, false },
        // Wider than a line, and shown whole over the next ones.
        ParagraphCase { "partNameOf72Characters",
            QStringLiteral("The part “") + longPartName + QStringLiteral("” is missing from the project or damaged."),
            { QStringLiteral("The part “") + longPartName + QStringLiteral("” is missing") }, 200, false },
        ParagraphCase { "longPath",
            QStringLiteral("Open “") + longPath + QStringLiteral("” in a web browser to read it."),
            { QStringLiteral("Open “") + longPath + QStringLiteral("” in a web browser to read it.") }, 200, false },
        // Past a few lines: the path's start, and its end with the extension.
        ParagraphCase { "pathPastAFewLines",
            QStringLiteral("Open “") + QStringLiteral("/home/builder").repeated(40) + QStringLiteral("/index.html”."),
            { QStringLiteral("Open “/home/builder/home"), QStringLiteral("/home/builder/index.html”.") }, 400, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A tooltip shows a name whole on lines of at most a third of the screen;
// one of a megabyte is cut in its middle, its end kept.
TEST(ElidedToolTip, ShowsTheWholeNameOnLinesAndCutsAMegabyte)
{
    const QFontMetrics metrics(QToolTip::font());
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width() / 3;
    const QString name = QStringLiteral("Level ") + longPartName.repeated(4);
    const QString shown = elided::toolTip(name);
    EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')), name);
    EXPECT_GT(shown.count(QLatin1Char('\n')), 0);
    for (const QString& line : shown.split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();

    const QString huge = QStringLiteral("Start") + megabyteName + QStringLiteral("End.pixmoor");
    const QString cut = elided::toolTip(huge);
    EXPECT_LT(cut.size(), 10000);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("StartWWW"))) << cut.left(40).toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("WWWEnd.pixmoor"))) << cut.right(40).toStdString();
    EXPECT_TRUE(cut.contains(ellipsis));
    for (const QString& line : cut.split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), room);
    // A view that shows a name whole has no tooltip of it.
    EXPECT_EQ(elided::cutToolTip(name, name), QString());
    EXPECT_EQ(elided::cutToolTip(name, name.left(10) + ellipsis), shown);
}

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
