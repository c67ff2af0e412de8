#pragma once

// The search box of the wallet pages: padding 20, 8, 20, 12 around the kit's
// search field, a box 40 high on the page tone, radius 10, holding the search
// icon (16, 14 from the left, 5 to the text) and a 14-point field in the hint
// tone. Callers read the field.

#include "app/ui/app_search_field.h"

#include <QWidget>

namespace qv::wallet {

class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);

    AppSearchField *field() const { return m_field; }
    QString text() const { return m_field->text(); }

private:
    AppSearchField *m_field;
};

} // namespace qv::wallet
