#pragma once

#include "QtApplication.hpp"

#include <QApplication>

namespace pixmoor::bench {

// The application object the widget benchmarks need.
inline QApplication& application()
{
    return applicationOf<QApplication>();
}

} // namespace pixmoor::bench
