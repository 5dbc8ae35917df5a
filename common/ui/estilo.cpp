/*
 * Builds the programs' shared look from a fixed palette of slate colours and a style sheet string,
 * which aplicarEstiloPadrao applies together on top of the Fusion style. paletaPadrao can also be
 * used on its own. Part of its colours are derived from two base colours, so the 3D shades follow
 * them.
 */
#include "estilo.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace dravo {

namespace {

// These base colours are reused by several palette roles; changing kBotao or kJanela also shifts
// the derived Light, Midlight, Mid and Dark shades.
const QColor kJanela(0x3a, 0x44, 0x50);
const QColor kBase(0x2c, 0x34, 0x3e);
const QColor kBaseAlternada(0x33, 0x3c, 0x47);
const QColor kTexto(0xe6, 0xea, 0xee);
const QColor kTextoDesabilitado(0x86, 0x90, 0x9c);
const QColor kBotao(0x48, 0x53, 0x61);
const QColor kDestaque(0x4a, 0x7f, 0xbf);

// These rules cover only widgets the palette cannot style alone: the tab bar, headers, group box
// frames and the progress bar. Several hex colours here repeat the constants above (#3a4450,
// #2c343e, #4a7fbf, #e6eaee), so the two must be edited together.
const char* const kRegras = R"(
QToolTip { color: #1f262e; background: #f3f5f7; border: 1px solid #8c97a3; padding: 2px; }
QTabWidget::pane { border: 1px solid #56616e; top: -1px; background: #3a4450; }
QTabBar::tab { background: #2f3842; color: #c9d0d8; border: 1px solid #56616e; border-bottom: none;
               padding: 3px 12px; margin-right: 2px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar::tab:selected { background: #3a4450; color: #ffffff; }
QTabBar::tab:hover:!selected { background: #3e4955; }
QTabBar::tab:disabled { color: #76808b; }
QHeaderView::section { background: #46515e; color: #e6eaee; border: none; border-right: 1px solid #5b6673;
                       border-bottom: 1px solid #5b6673; padding: 2px 6px; }
QTableView { gridline-color: #46505c; selection-background-color: #4a7fbf; }
QGroupBox { border: 1px solid #56616e; border-radius: 3px; margin-top: 8px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; }
QPushButton { padding: 3px 14px; min-width: 56px; }
QProgressBar { border: 1px solid #56616e; border-radius: 2px; background: #2c343e; text-align: center; }
QProgressBar::chunk { background: #4a7fbf; }
)";

}  // namespace

QPalette paletaPadrao()
{
    QPalette p;
    p.setColor(QPalette::Window, kJanela);
    p.setColor(QPalette::WindowText, kTexto);
    p.setColor(QPalette::Base, kBase);
    p.setColor(QPalette::AlternateBase, kBaseAlternada);
    p.setColor(QPalette::Text, kTexto);
    p.setColor(QPalette::Button, kBotao);
    p.setColor(QPalette::ButtonText, kTexto);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kDestaque);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xf3, 0xf5, 0xf7));
    p.setColor(QPalette::ToolTipText, QColor(0x1f, 0x26, 0x2e));
    p.setColor(QPalette::PlaceholderText, kTextoDesabilitado);
    p.setColor(QPalette::Link, QColor(0x8c, 0xb8, 0xe8));
    // QColor::lighter and darker take percentages: lighter(130) gives a colour 30% brighter than
    // the button, and darker(150) divides the window's brightness by 1.5.
    p.setColor(QPalette::Light, kBotao.lighter(130));
    p.setColor(QPalette::Midlight, kBotao.lighter(115));
    p.setColor(QPalette::Mid, kJanela.darker(120));
    p.setColor(QPalette::Dark, kJanela.darker(150));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x18, 0x1d));
    // This must come after the calls above, which set every colour group at once and would
    // otherwise overwrite these Disabled colours; Active and Inactive keep the earlier values.
    for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, papel, kTextoDesabilitado);
    p.setColor(QPalette::Disabled, QPalette::Base, kJanela);
    p.setColor(QPalette::Disabled, QPalette::Button, kJanela.lighter(105));
    return p;
}

void aplicarEstiloPadrao(QApplication& app)
{
    // When Fusion cannot be created the current style is kept, but the palette and the rules are
    // still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(paletaPadrao());
    app.setStyleSheet(QString::fromLatin1(kRegras));
}

}  // namespace dravo
