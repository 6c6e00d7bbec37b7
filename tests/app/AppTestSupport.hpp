#pragma once

#include "BlankParts.hpp"
#include "PostedEvents.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "formats/palettes/PixmoorPalette.hpp"
#include "formats/project/Project.hpp"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pixmoor::support {

// Lets queued updates and layouts land: every posted event is delivered,
// and whatever those post in turn.
inline void settle() { flushPostedEvents(); }

// The names of the document's parts, in order.
inline std::vector<std::string> partNames(const ArtworkDocument& document)
{
    std::vector<std::string> names;
    for (const ProjectPart& p : document.project().parts())
        names.push_back(p.name);
    return names;
}

// A palette of `colours` RGB333 shades, each a step from the one before.
inline PixmoorPalette shades(int64_t colours, std::string name = "Shades")
{
    PixmoorPalette made;
    made.name = std::move(name);
    made.bits = PixmoorPalette::Bits::rgb333();
    for (int64_t index = 0; index < colours; ++index)
        made.colours.push_back({ index % 8, (index / 8) % 8, (index / 64) % 8 });
    return made;
}

// Chooses the ZX Spectrum Next's `mode` in a New Document sheet, as the
// user does, and presses its Create button.
inline void createNextDocument(QWidget& sheet, TargetMode mode)
{
    auto* target = sheet.findChild<QComboBox*>(QStringLiteral("New document target"));
    const int next = target->findText(QStringLiteral("ZX Spectrum Next"));
    target->setCurrentIndex(next);
    emit target->activated(next);
    auto* modes = sheet.findChild<QComboBox*>(QStringLiteral("New document mode"));
    const int chosen = modes->findData(int(mode));
    modes->setCurrentIndex(chosen);
    emit modes->activated(chosen);
    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("New document create")), Qt::LeftButton);
}

} // namespace pixmoor::support
