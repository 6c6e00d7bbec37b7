#include "app/shell/EditorViewContent.hpp"

namespace pixmoor {

// TODO: each of these returns its view once that view is built; until then the
// place stays empty rather than showing a stand-in.

QWidget* makePaintSurface(EditorModel&)
{
    return nullptr;
}

QWidget* makeAssetList(EditorModel&)
{
    return nullptr;
}

QWidget* makeFrameBar(EditorModel&)
{
    return nullptr;
}

void fillSidePanel(EditorView&) { }

void fillStatusLine(EditorView&) { }

void fillToolbar(EditorView&) { }

QWidget* makeEditorPanel(EditorView::Sheet, EditorModel&)
{
    return nullptr;
}

QWidget* makeTilePropertiesPanel(ArtworkDocument&, QUuid, EditorModel&)
{
    return nullptr;
}

QWidget* makeMapEditorView(MapEditorModel&)
{
    return nullptr;
}

QDialog* makeNewMapSheet(ArtworkDocument&, std::function<void(ProjectMap)>, QWidget*)
{
    return nullptr;
}

} // namespace pixmoor
