/*
 * Draws the items of a map's layers from square pictures that are made in the background and kept
 * by column and row. A paint first compares the scene it is given with the current one, then draws
 * the pictures it has, fills gaps with scaled pictures of the last scene, and asks for what is
 * missing. The background work uses copies of the scene and of the item grids, and its delivery
 * puts the finished pictures and grids into the members if the scene is still the same. The
 * members have no lock, so paints, deliveries and failure handlers must run on one thread.
 */
#include "app/maps/ItemTiles.hpp"

#include "app/panels/BackgroundRunner.hpp"
#include "editor/MapImages.hpp"

#include <QPainter>

#include <cmath>
#include <system_error>
#include <unordered_map>

namespace pixmoor {

namespace {

// The outline of an item's box, as one-point rectangles filled once each: a
// point is blended once whatever clips the box, where a stroked rectangle
// that a clip or the picture's edge cuts is drawn as lines that blend their
// shared corners twice. The points are those a stroke of the rectangle gives
// where nothing cuts it: one point wide from the box's left and top edges to
// its right and bottom edges inclusive; for the selection's two points, one
// more outside and one inside each edge, but at the outer corners.
void outlineBox(QPainter& painter, const QRectF& box, bool selected)
{
    const double x0 = box.left(), y0 = box.top(), x1 = box.right(), y1 = box.bottom();
    if (!selected) {
        const QColor white(255, 255, 255, 128);
        painter.fillRect(QRectF(x0, y0, x1 - x0 + 1, 1), white);
        painter.fillRect(QRectF(x0, y1, x1 - x0 + 1, 1), white);
        // The sides start below the top row and end above the bottom one, as the white is half
        // transparent and would show a second blend. For a box from 0 to 8 they cover rows 1 to 7;
        // a box one point high or less has no rows between.
        if (y1 - y0 > 1) {
            painter.fillRect(QRectF(x0, y0 + 1, 1, y1 - y0 - 1), white);
            painter.fillRect(QRectF(x1, y0 + 1, 1, y1 - y0 - 1), white);
        }
        return;
    }
    const QColor yellow(Qt::yellow);
    // For a box from 0 to 8 the full rows are -1, 0, 7 and 8, the middle two starting a point
    // further left, and the sides below fill rows 1 to 6, two points wide.
    painter.fillRect(QRectF(x0, y0 - 1, x1 - x0 + 1, 1), yellow);
    painter.fillRect(QRectF(x0 - 1, y0, x1 - x0 + 2, 1), yellow);
    painter.fillRect(QRectF(x0 - 1, y1 - 1, x1 - x0 + 2, 1), yellow);
    painter.fillRect(QRectF(x0, y1, x1 - x0 + 1, 1), yellow);
    if (y1 - y0 > 2) {
        painter.fillRect(QRectF(x0 - 1, y0 + 1, 2, y1 - y0 - 2), yellow);
        painter.fillRect(QRectF(x1 - 1, y0 + 1, 2, y1 - y0 - 2), yellow);
    }
}

} // namespace

// Paints in the order of `drawn`, or of the whole list when it is null, so later items cover
// earlier ones. Positions are map pixels times the scale: an item of size 16 at x 10 under scale 2
// covers points 20 to 52. The painter's state is restored at the end.
void paintItems(QPainter& painter, const MapItemList& items, const std::vector<uint32_t>* drawn,
    const QRectF& exposed, const ItemLayerLook& look, const std::function<QImage(int64_t graphic)>& pattern)
{
    const double scale = look.scale;
    const double t = double(look.size) * scale;
    painter.save();
    // This holds for the outlines too: in a layer that is not opaque the half transparent white
    // comes out at about a quarter.
    painter.setOpacity(look.opaque ? 1.0 : 0.5);
    const size_t count = drawn ? drawn->size() : items.size();
    const MapItemList::Reader read(items);
    for (size_t at = 0; at < count; ++at) {
        const size_t item = drawn ? size_t((*drawn)[at]) : at;
        if (item >= items.size())
            break;
        const MapItem& placed = read[item];
        const QRectF rect(double(placed.x) * scale, double(placed.y) * scale, t, t);
        // The outline reaches a point past the box.
        if (!rect.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        // An empty picture means the graphic has no pattern to show; a translucent grey box then
        // marks where the item is.
        const QImage picture = pattern(placed.graphic);
        if (!picture.isNull())
            painter.drawImage(rect, picture);
        else
            painter.fillRect(rect, QColor(128, 128, 128, 153));
        // An empty selection equals no index, so without one each item gets the plain outline.
        outlineBox(painter, rect, look.selected == item);
    }
    painter.restore();
}

namespace {

// The patterns of a part as the canvas draws them, each made once, in the
// form the painter draws without converting.
class PatternSheet {
public:
    // Each early return leaves the count at 0, so that each graphic asked for is out of range and
    // gives an empty picture.
    explicit PatternSheet(const std::optional<PixelDocument>& part)
    {
        if (!part)
            return;
        const auto size = part->format.mode.patternSize();
        if (!size || *size < 1)
            return;
        m_sheet = documentImage(*part);
        if (m_sheet.isNull())
            return;
        m_side = *size;
        m_columns = part->format.width / *size;
        // Whole patterns count, and a cut one at the right or bottom edge does not: a part of 130
        // by 20 pixels with patterns of 8 has 16 columns and 2 rows, 32 in all. A part narrower
        // than a pattern counts 0, which keeps the division by the columns below from being
        // reached.
        m_count = m_columns * (part->format.height / *size);
    }
    int64_t count() const { return m_count; }
    QImage operator()(int64_t graphic)
    {
        if (graphic < 0 || graphic >= m_count)
            return {};
        // Patterns are numbered row by row: with 16 columns of 8 pixels, graphic 35 is cut from x
        // 24, y 16. The map changes on a first use, so a sheet belongs to a single run of the
        // background work.
        auto found = m_made.find(graphic);
        if (found == m_made.end())
            found = m_made
                        .emplace(graphic,
                            m_sheet
                                .copy(int(m_side * (graphic % m_columns)), int(m_side * (graphic / m_columns)),
                                    int(m_side), int(m_side))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied))
                        .first;
        return found->second;
    }

private:
    QImage m_sheet;
    int64_t m_side = 0;
    int64_t m_columns = 0;
    int64_t m_count = 0;
    std::unordered_map<int64_t, QImage> m_made;
};

// The map pixels behind a rectangle of points, widened to whole pixels.
ShownItems::Area pixelsBehind(const QRectF& points, double scale)
{
    // Rounding down and up keeps pixels that are partly covered: points 5 to 12 at scale 4 give 1
    // to 3. Floor also takes -0.5 to -1, where a plain cast would give 0.
    return ShownItems::Area { int64_t(std::floor(points.left() / scale)), int64_t(std::floor(points.top() / scale)),
        int64_t(std::ceil(points.right() / scale)), int64_t(std::ceil(points.bottom() / scale)) };
}

// How far past an item's box its points may lie, in map pixels: the
// selection's outline a point, and at scales below one more.
int64_t reachOf(double scale)
{
    // At scale 2 this gives 2, at 0.25 it gives 5. The lower bound on the scale keeps the division
    // finite, with a reach of about a thousand pixels at most.
    return int64_t(std::ceil(1.0 / std::max(scale, 1e-3))) + 1;
}

} // namespace

// The selection is left out of the comparison, so a new selection does not discard the scene's
// pictures. Lists are compared by shared storage rather than item by item, so an equal list stored
// apart counts as different.
bool ItemTiles::Layer::sameAs(const Layer& other) const
{
    return items.sharesStorageWith(other.items) && look.scale == other.look.scale && look.size == other.look.size
        && look.opaque == other.look.opaque && part == other.part;
}

bool ItemTiles::Scene::sameAs(const Scene& other) const
{
    if (width != other.width || height != other.height || scale != other.scale
        || layers.size() != other.layers.size())
        return false;
    for (size_t index = 0; index < layers.size(); ++index)
        if (!layers[index].sameAs(other.layers[index]))
            return false;
    return true;
}

// The runner and `arrived` are used without a check and must be set; `refused` may be empty.
ItemTiles::ItemTiles(QObject* receiver, std::function<void()> arrived, std::shared_ptr<BackgroundRunner> runner,
    std::function<void(bool)> refused)
    : m_receiver(receiver)
    , m_arrived(std::move(arrived))
    , m_runner(std::move(runner))
    , m_refused(std::move(refused))
{
}

ItemTiles::~ItemTiles()
{
    // Work still under way holds a plain pointer to this object. The stop asks it to end, and its
    // failure handler looks at the same stop before it touches a member.
    m_stop.request_stop();
}

// Gives the layer and item whose selection outline may reach the picture at `place`, the first
// such layer winning. It reads m_scene, so the scene must be up to date first. The outline goes
// one point past the box, and the two points added here leave one to spare. A selected index past
// the end of its list counts as no selection.
std::optional<std::pair<size_t, size_t>> ItemTiles::selectionAt(Place place) const
{
    for (size_t index = 0; index < m_scene.layers.size(); ++index) {
        const Layer& layer = m_scene.layers[index];
        if (!layer.look.selected || *layer.look.selected >= layer.items.size())
            continue;
        const MapItem& item = layer.items[*layer.look.selected];
        const double scale = m_scene.scale;
        const double t = double(layer.look.size) * scale;
        const QRectF reach = QRectF(double(item.x) * scale, double(item.y) * scale, t, t).adjusted(-2, -2, 2, 2);
        const QRectF picture(double(place.first) * side, double(place.second) * side, side, side);
        if (reach.intersects(picture))
            return std::pair(index, *layer.look.selected);
    }
    return std::nullopt;
}

void ItemTiles::paint(QPainter& painter, const QRectF& exposed, std::vector<Layer> layers, int64_t width, int64_t height)
{
    Scene scene { std::move(layers), width, height, 1 };
    // The first layer's scale stands for the whole scene, as the pictures are laid out in one grid
    // of points; the layers are expected to share it.
    if (!scene.layers.empty())
        scene.scale = scene.layers.front().look.scale;
    if (!scene.sameAs(m_scene)) {
        // Work for the old scene is told to end. A stop source cannot be reset, so the new scene
        // gets a fresh one, and the places asked for are forgotten so that they are asked for
        // anew.
        m_stop.request_stop();
        m_stop = std::stop_source();
        m_coming.clear();
        // Only the lists shown keep their grids; a layer whose list has none
        // keeps the grid of the list it showed before, to make its own from.
        std::map<const void*, Gathered> kept;
        std::vector<std::optional<Gathered>> before(scene.layers.size());
        for (size_t index = 0; index < scene.layers.size(); ++index) {
            const Layer& layer = scene.layers[index];
            if (auto found = m_grids.find(layer.items.identity()); found != m_grids.end()) {
                kept.insert(*found);
                continue;
            }
            if (index < m_scene.layers.size())
                if (auto found = m_grids.find(m_scene.layers[index].items.identity()); found != m_grids.end())
                    before[index] = found->second;
            // The layer's last list may itself have been replaced before its grid arrived. When
            // lists A, B and C follow each other quickly, C still starts from A's grid, handed on
            // through B.
            if (!before[index] && index < m_before.size())
                before[index] = m_before[index];
        }
        m_grids = std::move(kept);
        m_before = std::move(before);
        // If no picture of the outgoing scene has arrived, the older pictures stay as the fill-in.
        // They are kept with their own scene, whose scale is needed to draw them at the right
        // size.
        if (!m_tiles.empty()) {
            m_lastScene = std::move(m_scene);
            m_lastTiles = std::move(m_tiles);
        }
        m_tiles.clear();
        m_scene = std::move(scene);
    } else {
        // The selection is looked at picture by picture: a new one changes
        // only the pictures its outlines reach.
        for (size_t index = 0; index < scene.layers.size(); ++index)
            m_scene.layers[index].look.selected = scene.layers[index].look.selected;
    }
    if (exposed.isEmpty() || m_scene.layers.empty())
        return;

    const auto first = [](double from) { return int64_t(std::floor(from / side)); };
    // The end is exclusive: an area that ends exactly at 2 * side has picture 1 as its last and
    // does not ask for picture 2.
    const auto last = [](double to) { return int64_t(std::ceil(to / side)) - 1; };
    std::vector<Place> missing;
    for (int64_t row = first(exposed.top()); row <= last(exposed.bottom()); ++row)
        for (int64_t column = first(exposed.left()); column <= last(exposed.right()); ++column) {
            const Place place(column, row);
            const QRectF rect(double(column) * side, double(row) * side, side, side);
            const QRectF shown = rect.intersected(exposed);
            const auto selection = selectionAt(place);
            const auto found = m_tiles.find(place);
            // A picture with an outdated selection is asked for again but still drawn below until
            // the new one comes, so a change of selection leaves no gap.
            if (found == m_tiles.end() || found->second.selection != selection) {
                // A place already asked for with this same selection is not asked for twice,
                // however many paints come before it arrives.
                const auto asked = m_coming.find(place);
                if (asked == m_coming.end() || asked->second != selection)
                    missing.push_back(place);
                if (found == m_tiles.end()) {
                    // The last scene's pictures, scaled to this one.
                    const double ratio = m_scene.scale / m_lastScene.scale;
                    for (const auto& [lastPlace, picture] : m_lastTiles) {
                        const QRectF was
                            = QRectF(double(lastPlace.first) * side, double(lastPlace.second) * side, side, side);
                        const QRectF now(was.topLeft() * ratio, was.size() * ratio);
                        const QRectF target = now.intersected(shown);
                        if (target.isEmpty())
                            continue;
                        // Back from the new scale to the old picture's own points. Going from
                        // scale 2 to 4 the ratio is 2, so a piece 40 points wide on the canvas is
                        // read from 20 points of the old picture.
                        const QRectF source((target.topLeft() - now.topLeft()) / ratio, target.size() / ratio);
                        painter.drawImage(target, picture.image, source);
                    }
                    continue;
                }
            }
            // Only the part shown is copied.
            const QRect copied = shown.toAlignedRect().intersected(rect.toRect());
            painter.drawImage(copied.topLeft(), found->second.image, copied.translated(-rect.topLeft().toPoint()));
        }
    if (!missing.empty()) {
        try {
            ask(missing);
        } catch (const std::system_error&) {
            // No thread to be had: the places are asked for again at a later
            // paint, and the canvas says why its items are missing meanwhile.
            for (const Place& place : missing)
                m_coming.erase(place);
            m_threadRefused = true;
            if (m_refused)
                m_refused(true);
            return;
        }
        // The flag makes the all-clear go out once, at the first request that succeeds after a
        // refusal.
        if (std::exchange(m_threadRefused, false) && m_refused)
            m_refused(false);
    }
    // Pictures far from the view go once there are many.
    if (m_tiles.size() > 96) {
        // A margin of one picture around the exposed part is kept, so what was just drawn stays
        // even when it alone is more than the limit.
        const QRectF near = exposed.adjusted(-side, -side, side, side);
        std::erase_if(m_tiles, [&](const auto& entry) {
            return !QRectF(double(entry.first.first) * side, double(entry.first.second) * side, side, side)
                        .intersects(near);
        });
    }
}

// Hands the places to the background runner with all they need copied, as m_scene may change while
// the work runs. If the runner throws, the places stay noted in m_coming, and the caller has to
// take them out.
void ItemTiles::ask(const std::vector<Place>& places)
{
    struct Asked {
        Place place;
        std::optional<std::pair<size_t, size_t>> selection;
    };
    std::vector<Asked> asked;
    for (const Place& place : places) {
        const auto selection = selectionAt(place);
        // Noted with the selection it is asked for. A later request for the same place overwrites
        // this, which is how the delivery tells an outdated picture.
        m_coming[place] = selection;
        asked.push_back(Asked { place, selection });
    }
    std::vector<std::shared_ptr<const ShownItems::Grid>> grids;
    for (const Layer& layer : m_scene.layers) {
        const auto found = m_grids.find(layer.items.identity());
        grids.push_back(found != m_grids.end() ? found->second.grid : nullptr);
    }
    struct Made {
        Place place;
        Picture picture;
    };
    const std::stop_token stop = m_stop.get_token();
    m_runner->run(
        m_receiver,
        [this, scene = m_scene, asked, grids, before = m_before, stop](
            std::stop_token own) mutable -> BackgroundRunner::Delivery {
            // The work ends for either of two reasons: the runner stops it, or the scene it was
            // asked for is replaced.
            const auto stopped = [&] { return own.stop_requested() || stop.stop_requested(); };
            const double scale = scene.scale;
            const QRectF mapPoints(0, 0, double(scene.width) * scale, double(scene.height) * scale);
            const ShownItems::Area bounds { 0, 0, scene.width, scene.height };
            std::vector<PatternSheet> sheets;
            size_t gathered = 0;
            for (size_t index = 0; index < scene.layers.size(); ++index) {
                const Layer& layer = scene.layers[index];
                // A grid serves only the item size and map bounds it was made for. A size below 1
                // is compared as 1.
                const auto fits = [&](const std::shared_ptr<const ShownItems::Grid>& grid) {
                    return grid && grid->itemSize() == std::max<int64_t>(layer.look.size, 1)
                        && grid->bounds() == bounds;
                };
                // First tries to derive the grid from the one of an earlier list; where that gives
                // nothing, the check below finds the grid still unfit and gathers it from the
                // whole list.
                if (!fits(grids[index]) && index < before.size() && before[index] && fits(before[index]->grid))
                    if (auto edited = ShownItems::Grid::edited(
                            *before[index]->grid, before[index]->items, layer.items, 4096, own))
                        grids[index] = std::make_shared<const ShownItems::Grid>(std::move(*edited));
                if (!fits(grids[index])) {
                    grids[index] = std::make_shared<const ShownItems::Grid>(
                        ShownItems::Grid::make(layer.items, layer.look.size, bounds, own));
                    ++gathered;
                }
                sheets.emplace_back(layer.part);
                if (stopped())
                    return {};
            }
            std::vector<Made> made;
            for (const Asked& wanted : asked) {
                const QRectF rect(double(wanted.place.first) * side, double(wanted.place.second) * side, side, side);
                const QRectF shown = rect.intersected(mapPoints);
                QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
                // An image that could not be allocated is null. Throwing leads to the failure
                // handler, which frees the places to be asked for again.
                if (image.isNull())
                    throw std::bad_alloc();
                // A new image's points are undefined until filled.
                image.fill(Qt::transparent);
                if (!shown.isEmpty()) {
                    QPainter painter(&image);
                    // Items are painted in the points of the whole map, shifted so that this
                    // picture's corner is at 0, 0; the clip keeps them from showing beyond the
                    // map's edge.
                    painter.translate(-rect.topLeft());
                    painter.setClipRect(shown);
                    const ShownItems::Area area = pixelsBehind(shown, scale);
                    for (size_t index = 0; index < scene.layers.size(); ++index) {
                        const Layer& layer = scene.layers[index];
                        ItemLayerLook look = layer.look;
                        // The outline must agree with the selection the picture is filed under, so
                        // other layers lose theirs here, as does a picture the outline does not
                        // reach.
                        if (!wanted.selection || wanted.selection->first != index)
                            look.selected.reset();
                        // The grid narrows the list to items near the picture, with room for
                        // outlines that reach in from outside, and the next step picks from these
                        // what gets painted.
                        const auto candidates = grids[index]->meeting(area, reachOf(scale));
                        const auto drawn = ShownItems::shown(layer.items, candidates, area,
                            ShownItems::Look { look.size, scale, look.opaque, sheets[index].count(), look.selected },
                            own);
                        if (stopped())
                            return {};
                        paintItems(painter, layer.items, &drawn, shown, look,
                            [&sheet = sheets[index]](int64_t graphic) { return sheet(graphic); });
                    }
                }
                made.push_back(Made { wanted.place, Picture { std::move(image), wanted.selection } });
                if (stopped())
                    return {};
            }
            return [this, scene = std::move(scene), made = std::move(made), grids = std::move(grids),
                       gathered]() mutable {
                // Counted before the scene is compared, so grids gathered for a scene that has
                // since gone are included.
                m_gathered += gathered;
                if (!scene.sameAs(m_scene))
                    return;
                for (size_t index = 0; index < scene.layers.size(); ++index) {
                    const MapItemList& items = scene.layers[index].items;
                    // The list is kept beside its grid because a grid for an edited list is
                    // derived from both. The layer then has a grid of its own, and the one held
                    // over from before can go.
                    m_grids[items.identity()] = Gathered { items, grids[index] };
                    if (index < m_before.size())
                        m_before[index].reset();
                }
                for (Made& arrived : made) {
                    const auto asked = m_coming.find(arrived.place);
                    // A picture whose place is no longer awaited, or is awaited with another
                    // selection, is dropped; the request that replaced it brings its own.
                    if (asked == m_coming.end() || asked->second != arrived.picture.selection)
                        continue;
                    m_coming.erase(asked);
                    m_tiles[arrived.place] = std::move(arrived.picture);
                }
                m_arrived();
            };
        },
        stop,
        [this, asked, stop](std::exception_ptr) {
            // Out of memory: the places are asked for again at a later paint.
            if (stop.stop_requested())
                return;
            // Only entries that still carry this request's selection are removed, so a newer
            // request for the same place stays noted. After a stop nothing is touched, since
            // m_coming then belongs to another scene.
            for (const Asked& wanted : asked)
                if (const auto found = m_coming.find(wanted.place);
                    found != m_coming.end() && found->second == wanted.selection)
                    m_coming.erase(found);
        });
}

} // namespace pixmoor
