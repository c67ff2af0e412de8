/*
 * Keeps one page, built by the factory on first use and reused at later openings, and pushes it on
 * the navigator unless it is already there.
 */
#include "app/web3/browser/browser_pages.h"

#include <QWidget>

namespace qv::web3 {

BrowserPages::BrowserPages(QObject *parent) : QObject(parent)
{
}

BrowserPages::~BrowserPages()
{
    delete m_page.data();
}

void BrowserPages::show()
{
    if (!m_navigator)
        return;
    if (m_open) {
        emit switchRequested();
        return;
    }
    if (!m_page && m_factory)
        m_page = m_factory();
    m_open = true;
    QPointer<BrowserPages> self(this);
    m_navigator->pushPage(m_page, [self] {
        if (self)
            self->m_open = false;
    });
}

void BrowserPages::close()
{
    // m_open is left alone here; the popped callback clears it.
    if (m_navigator && m_open)
        m_navigator->popPage();
}

} // namespace qv::web3
