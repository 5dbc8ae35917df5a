#pragma once
// The program's icon, drawn (no image file to ship).

#include <QIcon>

namespace dravo {

QIcon iconeAplicacao();

}  // namespace dravo
