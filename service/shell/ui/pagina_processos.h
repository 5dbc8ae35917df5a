#pragma once
// The tab "Processos": its pages "Reprocessamento" and "Manutenção" (store and dates; the
// reprocessing and maintenance screens will fill them) and "Parâmetros" (start online,
// the programmed shutdown, the critics e-mail).

#include "service/core/configuracao_local.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;

namespace dravo {

class ChaveAlternancia;

class PaginaProcessos : public QWidget {
    Q_OBJECT
public:
    explicit PaginaProcessos(QWidget* parent = nullptr);

    void carregarLojas(const QStringList& itens);
    // The engine already holds these values: setting the controls sends nothing back.
    void aplicarConfiguracaoLocal(const ConfiguracaoLocal& valores);
    // The reprocessing and maintenance dates start over from today.
    void datasHoje();

Q_SIGNALS:
    void definirIniciarOnline(bool marcado);
    void definirEnviarEmail(bool marcado);
    void testeEnvioSolicitado();
    void definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto);

private:
    // The mail switch: "Testar envio" is enabled exactly while it is ticked; an operator's
    // change (not one read from the settings file) goes to the engine.
    void chkEnviarEmailClick(bool marcado);
    QWidget* criarPaginaReprocessamento();
    QWidget* criarPaginaManutencao();
    QWidget* criarPaginaParametros();
    void enviarFechamentoProgramado();

    QComboBox* m_lojaReprocesso = nullptr;
    QDateEdit* m_dataReprocesso = nullptr;
    QDateEdit* m_dataReprocessoAte = nullptr;
    QComboBox* m_lojaManutencao = nullptr;
    QDateEdit* m_dataManutencao = nullptr;
    QCheckBox* m_cbIniciarOn = nullptr;
    QSpinBox* m_nbHora = nullptr;
    QSpinBox* m_nbMin = nullptr;
    ChaveAlternancia* m_tsDesligar = nullptr;
    QCheckBox* m_chkEnviarEmail = nullptr;
    QPushButton* m_btnTesteEnvio = nullptr;
    bool m_aplicandoConfiguracao = false;  // controls set from the engine: no commands back
};

}  // namespace dravo
