#pragma once

#include <QList>
#include <QStringList>

#include <utility>

class QWidget;

using WidgetPair = std::pair<const QWidget *, const QWidget *>;

// What keeps a user from reading a caption or clicking a control, among the visible controls
// placed directly on `client`: a caption its control cuts off, a tab, a column title or a list's
// entry cut off, a control that reaches past the client's edge, and two controls that overlap
// (except the pairs that lie on one another by design). One line per fault, naming the
// controls; empty when none.
QStringList LayoutFaults(const QWidget *client, const QList<WidgetPair> &designedOverlaps = {});
