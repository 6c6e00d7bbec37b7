// The map editor on a 1024 × 1024 map, as the window runs it: exports made
// after their dialog on a thread of their own, with progress and Cancel.
#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "app/SheetPlacement.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::MapWindowFixture;
using testing::plainMap;

constexpr int64_t bigSide = 1024;

// A 1024 × 1024 map with every cell filled.
ProjectMap bigFilledMap()
{
    ProjectMap map = plainMap("World", bigSide, bigSide);
    std::vector<std::optional<TileEntry>> cells(size_t(bigSide * bigSide));
    for (size_t cell = 0; cell < cells.size(); ++cell)
        cells[cell] = *TileEntry::make(int64_t(cell * 7 % 128), 0, cell % 5 == 0, false, false, false);
    map.layers.front().cells = MapCellList(std::move(cells));
    return map;
}

struct BigMapView : MapWindowFixture {
    BigMapView()
        : MapWindowFixture(bigFilledMap())
        , view(model)
    {
        view.resize(1280, 720);
        view.setTargetChooser([this](QWidget*, const QString& name, bool folder, auto done) {
            asked.emplace_back(name, folder);
            // What the export has done by the time the dialog asks.
            runningWhenAsked = view.exportRunning();
            done(answer);
        });
        view.show();
        view.refreshNow();
    }
    void choose(int kind)
    {
        view.toolstrip()->control<QToolButton>("Map export")->menu()->actions().at(kind)->trigger();
        // The window shows the dialog once the model has told it.
        QCoreApplication::processEvents();
    }

    MapEditorView view;
    std::vector<std::pair<QString, bool>> asked;
    bool runningWhenAsked = false;
    std::optional<QString> answer;
};

// The dialog asks at once; the files are made afterwards while the window
// goes on taking input (a stamp lands on the map meanwhile), the progress
// sheet shows, and its Cancel leaves nothing written and nothing pending.
TEST(MapBigMap, AnExportAsksFirstWorksAfterTheDialogAndCancels)
{
    QTemporaryDir folder;
    BigMapView fixture;
    fixture.answer = folder.filePath(QStringLiteral("World LDtk"));
    fixture.choose(5);
    ASSERT_EQ(fixture.asked.size(), 1u);
    EXPECT_EQ(fixture.asked[0], std::pair(QStringLiteral("World LDtk"), true));
    EXPECT_FALSE(fixture.runningWhenAsked);
    ASSERT_TRUE(fixture.view.exportRunning());

    // The window goes on: a click with the stamp.
    fixture.model.setBrush(TileBrush(testing::cellTile(99)));
    QWidget* surface = fixture.view.canvas()->surface();
    const double cell = double(fixture.model.cellSize()) * fixture.model.scale();
    QTest::mouseClick(surface, Qt::LeftButton, {},
        QPoint(MapCanvas::inset + int(2.5 * cell), MapCanvas::inset + int(1.5 * cell)));
    EXPECT_EQ(fixture.map().entry(0, 2, 1), testing::cellTile(99));

    // The sheet comes when the export takes longer than a moment.
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            progress = fixture.view.exportProgress();
            return !fixture.view.exportRunning() || (progress && progress->isVisible());
        },
        eventCeilingMs));
    ASSERT_TRUE(fixture.view.exportRunning()) << "the export ended before its progress showed";
    EXPECT_TRUE(progress->labelText().contains(QStringLiteral("World LDtk")));
    EXPECT_TRUE(testing::placedOverItsWindow(*progress));
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("Cancel export"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.view.exportRunning(); }, eventCeilingMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(*fixture.answer));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);
    EXPECT_EQ(fixture.model.exportProblem(), std::nullopt);
    EXPECT_FALSE(fixture.view.exportProgress() && fixture.view.exportProgress()->isVisible());
}

// Left alone, the export writes the map as it was chosen: the stamp made
// while it ran is not in it.
TEST(MapBigMap, AnExportLeftAloneWritesTheMapAsChosen)
{
    QTemporaryDir folder;
    BigMapView fixture;
    fixture.answer = folder.filePath(QStringLiteral("out"));
    fixture.choose(4);
    ASSERT_TRUE(fixture.view.exportRunning());
    ProjectMap changed = fixture.map();
    changed.setEntry(testing::cellTile(99), 0, 0, 0);
    fixture.setMap(changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.view.exportRunning(); }, eventCeilingMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model.exportProblem(), std::nullopt);
    EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);
    QFile file(folder.filePath(QStringLiteral("out/World.tmj")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray start = file.read(1 << 16);
    const qsizetype data = start.indexOf("\"data\": [");
    ASSERT_GE(data, 0);
    // The first cell's gid: tile 0, mirrored (every fifth cell is), not 100.
    EXPECT_TRUE(start.mid(data, 40).contains("2147483649")) << start.mid(data, 40).toStdString();
}

// The canvas point of the middle of a cell.
QPoint cellCentre(const MapEditorModel& model, int64_t column, int64_t row)
{
    const double cell = double(model.cellSize()) * model.scale();
    return QPoint(MapCanvas::inset + int((double(column) + 0.5) * cell), MapCanvas::inset + int((double(row) + 0.5) * cell));
}

void sendMouse(QWidget* surface, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, surface->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        held, Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
}

// A stamp drag's moves cost what they change and what is shown: what takes
// a pass over the whole map (its rule breaches, the count of placed tiles)
// is read once when the drag ends, not on every move.
TEST(MapBigMap, AStampDragReadsTheWholeMapWhenItEnds)
{
    BigMapView fixture;
    ProjectMap map = fixture.map();
    for (int64_t column = 0; column < bigSide; ++column)
        map.setEntry(std::nullopt, 0, column, 1);
    fixture.setMap(map);
    fixture.view.refreshNow();
    QWidget* surface = fixture.view.canvas()->surface();
    const QString placed = QStringLiteral("%1 tiles placed").arg(bigSide * (bigSide - 1));
    ASSERT_EQ(surface->accessibleDescription(), placed);
    ASSERT_FALSE(fixture.view.breachBox()->isVisibleTo(&fixture.view));

    // Tile 300 is past the Next tilemap's 256 tiles: a breach.
    fixture.model.setBrush(TileBrush(testing::cellTile(300)));
    sendMouse(surface, QEvent::MouseButtonPress, cellCentre(fixture.model, 2, 1), Qt::LeftButton);
    for (int64_t column = 3; column < 12; ++column) {
        sendMouse(surface, QEvent::MouseMove, cellCentre(fixture.model, column, 1), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(fixture.map().entry(0, column, 1), testing::cellTile(300));
        EXPECT_FALSE(fixture.view.breachBox()->isVisibleTo(&fixture.view)) << column;
        EXPECT_EQ(surface->accessibleDescription(), placed) << column;
    }
    sendMouse(surface, QEvent::MouseButtonRelease, cellCentre(fixture.model, 11, 1), Qt::NoButton);
    QCoreApplication::processEvents();
    fixture.view.refreshNow();
    EXPECT_TRUE(fixture.view.breachBox()->isVisibleTo(&fixture.view));
    EXPECT_TRUE(fixture.view.breachBox()->accessibleDescription().contains(QStringLiteral("256 and above")))
        << fixture.view.breachBox()->accessibleDescription().toStdString();
    EXPECT_EQ(surface->accessibleDescription(), QStringLiteral("%1 tiles placed").arg(bigSide * (bigSide - 1) + 10));
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), QStringLiteral("Map Edit"));
}

} // namespace
} // namespace pixmoor
