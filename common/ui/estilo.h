#pragma once
// The programs' look: a neutral slate-grey scheme (Fusion style, a dark slate palette and
// a few rules for tabs, headers and group boxes). Applied once, before the first window.

class QApplication;
class QPalette;

namespace dravo {

void aplicarEstiloPadrao(QApplication& app);
QPalette paletaPadrao();

}  // namespace dravo
