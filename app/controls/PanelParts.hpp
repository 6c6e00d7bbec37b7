#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
class QFont;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The small pieces every options panel is built from, so that panels look
// alike: the header with its Done button, the text styles and dividers.
namespace pixmoor::panel {

// A leading-aligned column with `spacing` between rows and `padding` on every side.
QVBoxLayout* column(QWidget* owner, int spacing = 16, int padding = 16);
// The title in the headline font, a flexible space and a "Done" button.
QWidget* header(const QString& title, std::function<void()> done, QPushButton** doneButton = nullptr);
// Wrapping texts in the callout, caption and headline styles; caption and
// note texts are in the secondary colour.
QLabel* text(const QString& text = {});
QLabel* callout(const QString& text = {});
QLabel* caption(const QString& text = {});
QLabel* subheadline(const QString& text = {});
QLabel* warning(const QString& text);
QFrame* divider();
// The bar of a sheet that edits a draft: "Cancel" where a sheet is dismissed,
// the title in the middle, "Apply" (the default button) where it is confirmed.
QWidget* draftBar(const QString& title, QPushButton*& cancel, QPushButton*& apply);
// The font of caption texts: the given font at 0.85 of its size.
QFont captionFont(QFont font);
// A picker after its label, in one row.
QWidget* labelled(const QString& title, QWidget* control);

} // namespace pixmoor::panel
