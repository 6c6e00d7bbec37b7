#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace pixmoor {

// A list of rows that a panel rebuilds whenever what it shows changes.
//
// The old list leaves the widget tree at once (so that lookups no longer find
// it) and is deleted once the event that may be running inside one of its
// controls is over. The new one, a column that `build` fills, takes its place
// in `section` at `index` (-1: at the end) and is shown at once, rows and all.
template <typename Build> void replaceRows(QPointer<QWidget>& list, QBoxLayout* section, int index, Build&& build)
{
    if (list) {
        list->hide();
        list->setParent(nullptr);
        list->deleteLater();
    }
    list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    build(rows);
    section->insertWidget(index, list);
    list->show();
}

} // namespace pixmoor
