#pragma once
// The viewer's main window: a side menu (search and one button per screen), a top panel
// with the title, one tab per open screen, a bottom line. No statement runs here: the
// screens post theirs to the worker.

#include "registro_telas.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace dravo {
class FilaMensagens;
}

namespace dravo::quadrivo {

class FrmPrincipal : public QWidget {
    Q_OBJECT
public:
    FrmPrincipal(Trabalhador& trabalhador, RegistroTelas registro, int BDFrente, QuerysFrente querys = {},
                 QWidget* parent = nullptr);
    ~FrmPrincipal() override;

    int BDFrente() const { return m_BDFrente; }
    const QuerysFrente& querys() const { return m_querys; }
    Trabalhador& trabalhador() { return m_trabalhador; }
    FilaMensagens& mensagens() { return *m_fila; }

    // Opens the screen of class pClassFormulario in the tab "Tbs" + pNomeBotao (titled
    // pDescricaoBotao), or brings that tab forward when it is open already.
    void PR_AbreForm(const QString& pNomeBotao, const QString& pDescricaoBotao, const QString& pClassFormulario);
    // Closes the tab that holds `form` (the screen with it), brings the last tab forward
    // and shows the menu panels.
    void PR_fecharTela(QWidget* form);
    // Shows the top panel, the side menu and the bottom line.
    void PR_Menu();

    void abrirMenu(bool aberto);
    bool menuAberto() const { return m_menuAberto; }
    QTabWidget* pcTelas() const { return m_pcTelas; }

    static inline const QString kErroAbrirForm = QStringLiteral("ERRO : Problemas ao abrir form. ");

private:
    void sbPesquisaChange(const QString& texto);
    QPushButton* botaoMenu(const QString& nome, const QString& texto, const QString& classe);

    Trabalhador& m_trabalhador;
    RegistroTelas m_registro;
    int m_BDFrente;
    QuerysFrente m_querys;
    FilaMensagens* m_fila = nullptr;
    QWidget* m_pnTop = nullptr;
    QWidget* m_svMenu = nullptr;
    QWidget* m_pnButtoes = nullptr;
    QLabel* m_lblProgresso = nullptr;
    QProgressBar* m_pbProgresso = nullptr;
    QLineEdit* m_sbPesquisa = nullptr;
    QList<QPushButton*> m_botoes;
    QTabWidget* m_pcTelas = nullptr;
    bool m_menuAberto = false;
};

}  // namespace dravo::quadrivo
