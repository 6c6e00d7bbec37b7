// Item edits as a user makes them, in the map editor's view (canvas and
// toolstrip, 1280 × 800 points, offscreen platform), on four maps of an
// 8-pixel tile part of 128 patterns, the objects layer active, Select tool:
// /0 50,000 items at random places of a 64 × 48 map;
// /1 400,000 items at random places of a 256 × 192 map;
// /2 1 Mi items spread over a map of 16 × 12 cells, at every one of its
//    pixels some 85 times, all in view;
// /3 1 Mi items stacked on one cell of a 256 × 256 map, two properties each.
// Each figure is the processor time of the GUI thread (ms) for one thing a
// user does, through the canvas's mouse events and the toolstrip's buttons,
// from the event until its handling and the repaint it asks for are done:
// - select_ms: a click on an item with the Select tool (an item off the grid
//   is also snapped to it, as a drag of no length);
// - delete_ms: the toolstrip's Delete Item;
// - undo_ms, redo_ms: the toolstrip's Undo and Redo of that delete;
// - stamp_ms: a click with the Stamp tool (refused on a map at the item count);
// - move_ms: a drag of the selected item by two cells;
// - edit_ms: a property of the selected item changed in the item sheet (Save);
// - later_ms: what the GUI thread spent after each of those, as the canvas's
//   pictures arrived (half a second of events each);
// - mem10_mib: what the heap holds more after ten clicks and deletes, the
//   undo history keeping each step, once the canvas has settled.
// The figures of a version are to be read beside those of the one before it,
// built from this file in the same run.
#include "BenchApplication.hpp"
#include "app/maps/ItemSheet.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/ArtworkMapDocument.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/project/ProjectPart.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QUndoStack>

#include <malloc.h>

#include <ctime>
#include <memory>
#include <random>

using namespace pixmoor;

namespace {

enum Layout : int64_t { scattered, many, spread, stacked };

struct Made {
    std::optional<Project> project;
    // The map pixel clicked: an item covers it.
    int64_t x;
    int64_t y;
};

Made itemsProject(int64_t layout)
{
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t((index * 7 + index / 128) % 16);
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    const int64_t width = layout == scattered ? 64 : layout == many ? 256 : layout == spread ? 16 : 256;
    const int64_t height = layout == scattered ? 48 : layout == many ? 192 : layout == spread ? 12 : 256;
    ProjectMap map("World", width, height, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, width, height);
    const size_t count = layout == scattered ? 50000 : layout == many ? 400000 : size_t(1) << 20;
    std::vector<MapItem> items(count);
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        MapItem& item = items[i];
        item.name = "Object " + std::to_string(i + 1);
        if (layout == spread) {
            const int64_t place = int64_t(i % 12288);
            item.x = place % 128;
            item.y = place / 128;
            item.graphic = (int64_t(i / 12288) + place) % 128;
        } else if (layout == stacked) {
            item.x = 8;
            item.y = 8;
            item.graphic = 1;
            item.properties = { { "health", std::to_string(i % 100) }, { "kind", "crate" } };
        } else {
            item.x = int64_t(random() % uint32_t(width * 8));
            item.y = int64_t(random() % uint32_t(height * 8));
            item.graphic = int64_t(random() % 128);
        }
    }
    // A map pixel in view that an item covers.
    Made made { std::nullopt, 0, 0 };
    for (size_t i = count; i-- > 0;)
        if (items[i].x >= 8 && items[i].y >= 8 && items[i].x < 96 && items[i].y < 64) {
            made.x = items[i].x + 3;
            made.y = items[i].y + 3;
            break;
        }
    map.layers[1].items = MapItemList(std::move(items));
    made.project = *Project::fromParts({ tiles }, { std::move(map) });
    return made;
}

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Editor {
    explicit Editor(int64_t layout)
        : made(itemsProject(layout))
        , document(*made.project)
        , maps(document)
        , manager(new QUndoStackManager(&stack))
        , model(maps, document.mapIDs().front())
        , view(model)
    {
        model.setUndoManager(manager);
        model.setActiveLayer(1);
        view.resize(1280, 800);
        view.show();
        view.refreshNow();
        button<QToolButton>("Map Select")->click();
        settle();
    }

    template <class Button> Button* button(const char* name) const
    {
        return view.toolstrip()->findChild<Button*>(QString::fromLatin1(name));
    }
    // The surface point of a map pixel.
    QPoint at(int64_t x, int64_t y) const
    {
        const double scale = model.scale();
        return QPoint(
            MapCanvas::inset + int((double(x) + 0.5) * scale), MapCanvas::inset + int((double(y) + 0.5) * scale));
    }
    QWidget* surface() const { return view.canvas()->surface(); }

    // A map pixel in view that the last item there covers (not timed).
    std::pair<int64_t, int64_t> target() const
    {
        const auto map = model.map();
        const auto& items = *map->layers[1].items;
        for (size_t i = items.size(); i-- > 0;) {
            const MapItem& item = items[i];
            if (item.x >= 8 && item.y >= 8 && item.x < 96 && item.y < 64)
                return { item.x + 3, item.y + 3 };
        }
        return { made.x, made.y };
    }

    // Half a second of events, as background pictures arrive; the GUI
    // thread's time meanwhile.
    double settle() const
    {
        const double start = threadMilliseconds();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 500) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
        return threadMilliseconds() - start;
    }

    // The GUI thread's time for `act` and the events it posts.
    template <class Act> double timed(Act act)
    {
        const double start = threadMilliseconds();
        act();
        QCoreApplication::processEvents();
        const double spent = threadMilliseconds() - start;
        later += settle();
        ++actions;
        return spent;
    }

    // A mouse event at the surface point, as the window system gives it.
    void mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) const
    {
        const QPointF local(point);
        QMouseEvent event(type, local, surface()->mapToGlobal(local),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    }
    void click(int64_t x, int64_t y) const
    {
        mouse(QEvent::MouseButtonPress, at(x, y), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(x, y), Qt::NoButton);
    }
    void drag(int64_t x, int64_t y, int64_t toX, int64_t toY) const
    {
        mouse(QEvent::MouseButtonPress, at(x, y), Qt::LeftButton);
        mouse(QEvent::MouseMove, at((x + toX) / 2, (y + toY) / 2), Qt::LeftButton);
        mouse(QEvent::MouseMove, at(toX, toY), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(toX, toY), Qt::NoButton);
    }

    Made made;
    ArtworkDocument document;
    ArtworkMapDocument maps;
    QUndoStack stack;
    QUndoStackManager* manager;
    MapEditorModel model;
    MapEditorView view;
    double later = 0;
    int64_t actions = 0;
};

size_t heapInUse()
{
    // Small blocks and those of their own mapping (large ones).
    const struct mallinfo2 now = mallinfo2();
    return now.uordblks + now.hblkhd;
}

void BM_ItemEdits(benchmark::State& state)
{
    bench::application();
    Editor editor(state.range(0));
    double select = 0, remove = 0, undo = 0, redo = 0, stamp = 0, move = 0, edit = 0, memory = 0;
    for (auto _ : state) {
        // Ten clicks and deletes, each an undo step.
        const size_t before = heapInUse();
        for (int step = 0; step < 10; ++step) {
            const auto [x, y] = editor.target();
            select += editor.timed([&] { editor.click(x, y); }) / 10;
            remove += editor.timed([&] { editor.button<QPushButton>("Delete item")->click(); }) / 10;
        }
        memory += double(heapInUse() - std::min(heapInUse(), before)) / double(1 << 20);
        undo += editor.timed([&] { editor.button<QToolButton>("Map Undo")->click(); });
        redo += editor.timed([&] { editor.button<QToolButton>("Map Redo")->click(); });

        const auto [x, y] = editor.target();
        editor.button<QToolButton>("Map Stamp")->click();
        stamp += editor.timed([&] { editor.click(x + 16, y); });
        editor.button<QToolButton>("Map Select")->click();

        editor.click(x, y);
        editor.settle();
        move += editor.timed([&] { editor.drag(x, y, x + 16, y + 16); });

        editor.button<QPushButton>("Edit item")->click();
        QCoreApplication::processEvents();
        editor.view.refreshNow();
        ItemSheet* sheet = editor.view.itemSheet();
        if (!sheet) {
            state.SkipWithError(editor.model.selectedItem() ? "no item sheet" : "no item selected");
            return;
        }
        sheet->findChild<QLineEdit*>("Item type")->setText(QStringLiteral("door %1").arg(state.iterations()));
        edit += editor.timed([&] { sheet->findChild<QPushButton*>("Save item")->click(); });
        // Back where the round started: the moved item, and the stamped one.
        editor.button<QToolButton>("Map Undo")->click();
        editor.button<QToolButton>("Map Undo")->click();
        editor.button<QToolButton>("Map Undo")->click();
        editor.settle();
    }
    const double rounds = double(state.iterations());
    state.counters["select_ms"] = select / rounds;
    state.counters["delete_ms"] = remove / rounds;
    state.counters["undo_ms"] = undo / rounds;
    state.counters["redo_ms"] = redo / rounds;
    state.counters["stamp_ms"] = stamp / rounds;
    state.counters["move_ms"] = move / rounds;
    state.counters["edit_ms"] = edit / rounds;
    state.counters["later_ms"] = editor.later / double(std::max<int64_t>(editor.actions, 1));
    state.counters["mem10_mib"] = memory / rounds;
}
BENCHMARK(BM_ItemEdits)->Arg(scattered)->Arg(many)->Arg(spread)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
