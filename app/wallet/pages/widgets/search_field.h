#pragma once

// The search box of the wallet pages: padding 20, 8, 20, 12 around a box 40
// high, #F7F8FA, radius 10, holding the search icon (16, 14 from the left,
// 5 to the text) and a borderless 14-point field whose hint is #999999.
// Callers read the field.

#include <QLineEdit>
#include <QWidget>

namespace qv::wallet {

class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QString text() const { return m_field->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field;
};

} // namespace qv::wallet
