#pragma once

#include <QString>

namespace qv::app {

QString libraryName();

} // namespace qv::app
