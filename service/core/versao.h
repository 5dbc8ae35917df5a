#pragma once
#include <QString>

namespace dravo {
// Version of this build as "%d.%d.%d.%d" (major, minor, release, build).
QString FN_BuscaVersaoExe();
}
