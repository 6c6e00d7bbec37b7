#pragma once

#include <QString>

class QMessageBox;

namespace pixmoor {

// Shows `text` as `alert`'s message and `detail` (where there is one) below
// it, laid out for the room the alert gives them: a name or a path goes on
// over a few lines where it is wider than one, and past those its middle is
// cut, so that its quotation marks and its extension show. What is copied
// from the alert is the texts as given, never as laid out: Ctrl+C (or Copy in
// a text's menu) copies what is selected of either, or, where nothing is,
// the message and its detail whole.
void setAlertText(QMessageBox* alert, const QString& text, const QString& detail = {});

} // namespace pixmoor
