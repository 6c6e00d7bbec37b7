#pragma once

#include "app/canvas/CanvasImage.hpp"
#include "app/canvas/CanvasRenderer.hpp"
#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "editor/EditorModel.hpp"
#include "paint/BrushModeSettings.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pixmoor::canvas_testing {

// A model over a copy of the document, with no brush file and no shared preference.
inline std::shared_ptr<EditorModel> makeEditor(PixelDocument document)
{
    return EditorModel::makeShared(std::move(document), BrushModeSettings(), false);
}

inline PixelDocument blank(TargetMode mode, int64_t width, int64_t height, bool halfWidth = false)
{
    return PixelDocument::blank(mode, width, height, halfWidth);
}

// Sets one stored pixel byte of the current frame.
inline void setPixel(PixelDocument& document, int64_t x, int64_t y, uint8_t value)
{
    document.frame().pixels.set(size_t(y * document.width() + x), value);
}

// Fixed colours, so that golden pictures do not follow the standard ones.
inline CanvasColours testColours()
{
    return CanvasColours {
        .cyan = QColor(0, 200, 255),
        .teal = QColor(0, 160, 160),
        .pink = QColor(255, 0, 128),
        .orange = QColor(255, 140, 0),
        .yellow = QColor(255, 230, 0),
    };
}

// One drawing pass of a renderer into an opaque picture of the view's size,
// the view's grey behind the document.
inline QImage render(const EditorModel& editor, CanvasRole role, const CanvasViewport& viewport,
    const std::vector<OnionSkin>& onions = {})
{
    QImage target(int(viewport.viewWidth), int(viewport.viewHeight), QImage::Format_RGB32);
    target.fill(QColor(20, 20, 20));
    const QImage picture = indexedImage(editor.displayDocument());
    QPainter painter(&target);
    const CanvasRenderer renderer { editor, role, viewport, picture, onions, testColours() };
    renderer.draw(painter);
    painter.end();
    return target;
}

// Compares a picture pixel for pixel with tests/app/fixtures/canvas/<name>.png.
// With PIXMOOR_UPDATE_GOLDEN set in the environment the fixture is written
// instead (a new golden picture is looked at before it is checked in).
inline void expectGolden(const QImage& actual, const std::string& name)
{
    const QString path = QStringLiteral(PIXMOOR_FIXTURES "/canvas/%1.png").arg(QString::fromStdString(name));
    const QImage rendered = actual.convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("PIXMOOR_UPDATE_GOLDEN")) {
        QDir().mkpath(QStringLiteral(PIXMOOR_FIXTURES "/canvas"));
        ASSERT_TRUE(rendered.save(path)) << path.toStdString();
        return;
    }
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden picture " << path.toStdString();
    ASSERT_EQ(expected.size(), rendered.size()) << name;
    int64_t differing = 0;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x)
            differing += rendered.pixel(x, y) != expected.pixel(x, y);
    if (differing != 0) {
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        const QString saved = keep.filePath(QString::fromStdString(name) + QStringLiteral(".png"));
        rendered.save(saved);
        ADD_FAILURE() << name << ": " << differing << " pixels differ; rendered picture kept in "
                      << saved.toStdString();
    }
}

} // namespace pixmoor::canvas_testing
