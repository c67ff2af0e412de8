#pragma once

// Small helpers for layouts that are rebuilt in place.

class QLayout;

// Takes every item out of `layout`: widgets are hidden at once and deleted
// later, nested layouts emptied the same way.
void clearLayout(QLayout *layout);
