#pragma once

#include "document/PixelDocument.hpp"
#include "maps/MapItemList.hpp"
#include "maps/ShownItems.hpp"

#include <QImage>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QObject;
class QPainter;

namespace pixmoor {

class BackgroundRunner;

// How the map canvas draws the items of one items layer.
struct ItemLayerLook {
    // Points a map pixel, and the side of an item's box in map pixels.
    double scale = 1;
    int64_t size = 8;
    // Drawn at full opacity (the active layer, or a map's only layer);
    // otherwise at half.
    bool opaque = true;
    // The item outlined as the selection.
    std::optional<size_t> selected;
};

// Draws items of a layer over what `painter` holds, each in the layer's
// order: its box filled with its pattern (`pattern` gives none for a grey
// square), then outlined. Only those whose box meets `exposed` (map points),
// and of those only the ones `drawn` names (ascending indices into `items`),
// or every one without it.
void paintItems(QPainter& painter, const MapItemList& items, const std::vector<uint32_t>* drawn,
    const QRectF& exposed, const ItemLayerLook& look, const std::function<QImage(int64_t graphic)>& pattern);

// The items of a map's large items layers, drawn in the background into
// pictures of side × side points, from which the canvas paints what it shows:
// a paint costs what it shows however many items the layers hold. Each
// picture is drawn from only the items that change it (ShownItems).
//
// While a picture is made, the one it replaces shows: the last picture of
// that place, or the pictures of the last layers or scale, scaled.
class ItemTiles {
public:
    static constexpr int side = 256;

    // One visible items layer, as the canvas draws it.
    struct Layer {
        MapItemList items;
        ItemLayerLook look;
        // The layer's part, whose patterns the items show; none for grey
        // squares only.
        std::optional<PixelDocument> part;

        // A list of the same storage is the same list: it is held here, so
        // it is never changed in place meanwhile.
        bool sameAs(const Layer& other) const;
    };

    // `receiver` is told (`arrived`) when pictures arrive; the work runs on
    // `runner`. Each time the system refuses the work a thread, `refused` is
    // told (true), and told once (false) when a later paint has started it.
    ItemTiles(QObject* receiver, std::function<void()> arrived, std::shared_ptr<BackgroundRunner> runner,
        std::function<void(bool)> refused = {});
    ~ItemTiles();

    // Paints the items of `layers` (in order, over each other) that meet
    // `exposed` (map points, within the map of `width` × `height` map
    // pixels), asking for the pictures it lacks.
    void paint(QPainter& painter, const QRectF& exposed, std::vector<Layer> layers, int64_t width, int64_t height);

    // Grids made by a look at every item of a list, as the pictures
    // delivered so far needed them (for tests: an edit follows the grid of
    // the list before it instead).
    size_t gridsGathered() const { return m_gathered; }

private:
    struct Picture {
        QImage image;
        // The selected item (layer, index) that the picture shows, where its
        // outline reaches the picture.
        std::optional<std::pair<size_t, size_t>> selection;
    };
    using Place = std::pair<int64_t, int64_t>;
    struct Scene {
        std::vector<Layer> layers;
        int64_t width = 0;
        int64_t height = 0;
        double scale = 1;
        bool sameAs(const Scene& other) const;
    };
    // The selected item whose outline reaches the picture at `place`.
    std::optional<std::pair<size_t, size_t>> selectionAt(Place place) const;
    void ask(const std::vector<Place>& places);

    QObject* m_receiver;
    std::function<void()> m_arrived;
    std::shared_ptr<BackgroundRunner> m_runner;
    std::function<void(bool)> m_refused;
    bool m_threadRefused = false;

    // What the pictures show, and the pictures of it.
    Scene m_scene;
    std::map<Place, Picture> m_tiles;
    // The pictures of the scene before, shown scaled where a picture is
    // missing.
    Scene m_lastScene;
    std::map<Place, Picture> m_lastTiles;
    // The places whose pictures are being made, with the selection they are
    // made for.
    std::map<Place, std::optional<std::pair<size_t, size_t>>> m_coming;
    std::stop_source m_stop;
    // The layers' items by place, made in the background for each list
    // (held with it, so that its storage is not another's meanwhile).
    struct Gathered {
        MapItemList items;
        std::shared_ptr<const ShownItems::Grid> grid;
    };
    std::map<const void*, Gathered> m_grids;
    // For each layer of the scene whose list has no grid yet, the grid of
    // the list the layer showed before, from which its own is made when the
    // two differ in a few items (an edit).
    std::vector<std::optional<Gathered>> m_before;
    size_t m_gathered = 0;
};

} // namespace pixmoor
