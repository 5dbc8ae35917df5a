#pragma once
// The tab "Modo Depuração": the trace options (debug mode, file, step by step), "Avançar"
// for a waiting trace point, the trace lines, and the viewer's button.

#include <QWidget>

class QCheckBox;
class QIcon;
class QPlainTextEdit;
class QPushButton;

namespace dravo {

class Depuracao;

class PaginaDepuracao : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLinhas = 5000;

    PaginaDepuracao(Depuracao& depuracao, const QIcon& iconeQuadrivo, QWidget* parent = nullptr);
    void definirQuadrivoHabilitado(bool habilitado);

Q_SIGNALS:
    void quadrivoSolicitado();

private:
    // The options follow the trace object (it unticks file and step with the mode).
    void sincronizar();

    Depuracao& m_depuracao;
    QCheckBox* m_cbModo = nullptr;
    QCheckBox* m_cbArquivo = nullptr;
    QCheckBox* m_cbPasso = nullptr;
    QPushButton* m_btnAvancar = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_btnQuadrivo = nullptr;
};

}  // namespace dravo
