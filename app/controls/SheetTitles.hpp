#pragma once

namespace pixmoor::sheetTitles {

// The titles of the editor's sheets, shown both by the sheet's window and
// inside it. The menu items that open them keep their own texts.
inline constexpr const char* transformBrush = "Transform brush";
inline constexpr const char* replaceColours = "Replace colours";
inline constexpr const char* drawingHelpers = "Drawing helpers";
inline constexpr const char* perspective = "Perspective";
inline constexpr const char* palettes = "Palettes";

} // namespace pixmoor::sheetTitles
