#pragma once

#include "app/look/SheetPlacer.hpp"

#include <QDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pixmoor::testing {

// A shown sheet stands over the middle of its window (within a pixel, unless
// the screen's edge stops it, where it touches that edge), wholly inside the
// available area of the window's screen, and wide enough for its title.
inline ::testing::AssertionResult placedOverItsWindow(const QDialog& sheet)
{
    const QWidget* window = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
    if (!window || !sheet.isVisible())
        return ::testing::AssertionFailure() << "not a shown sheet over a window";
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = sheet.frameGeometry();
    const QRect over = window->frameGeometry();
    const QString where = QStringLiteral("sheet %1,%2 %3×%4 over window %5,%6 %7×%8 on %9×%10")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(over.x())
                              .arg(over.y())
                              .arg(over.width())
                              .arg(over.height())
                              .arg(available.width())
                              .arg(available.height());
    if (!available.contains(frame))
        return ::testing::AssertionFailure() << "reaches past the screen: " << where.toStdString();
    // Twice the centres, so that odd sizes compare exactly.
    const int dx = (frame.left() + frame.right()) - (over.left() + over.right());
    const int dy = (frame.top() + frame.bottom()) - (over.top() + over.bottom());
    const bool xStopped = frame.left() == available.left() || frame.right() == available.right();
    const bool yStopped = frame.top() == available.top() || frame.bottom() == available.bottom();
    if ((std::abs(dx) > 2 && !xStopped) || (std::abs(dy) > 2 && !yStopped))
        return ::testing::AssertionFailure() << "off its window's centre: " << where.toStdString();
    if (sheet.width() < SheetPlacer::titleWidth(sheet))
        return ::testing::AssertionFailure() << "narrower than its title “" << sheet.windowTitle().toStdString()
                                             << "” needs: " << where.toStdString();
    return ::testing::AssertionSuccess();
}

// Where PIXMOOR_SHOT_FOLDER names a folder (a run under a window system, to
// look at), the whole screen as it stands is saved there as `name`.png.
inline void saveScreenShot(const QString& name)
{
    const QString folder = qEnvironmentVariable("PIXMOOR_SHOT_FOLDER");
    if (folder.isEmpty())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace pixmoor::testing
