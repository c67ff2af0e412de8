/*
 * Empties a layout recursively; deleting widgets later lets one of them trigger the clearing from
 * its own handler.
 */
#include "app/ui/layout_util.h"

#include <QLayout>
#include <QWidget>

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() gave up ownership; for a nested layout this deletes the layout itself.
        delete item;
    }
}
