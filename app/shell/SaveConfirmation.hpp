#pragma once

#include "app/shell/DocumentContent.hpp"

class QWidget;

namespace pixmoor {

// Before a project is written as a document PNG, which keeps only its first
// part: when that would leave anything out, asks the user (window-modal over
// `parent`) and returns whether to go on. Always true for the project file or
// for a project that a PNG holds whole.
bool confirmSave(QWidget* parent, const Project& project, const DocumentContentType& contentType);

} // namespace pixmoor
