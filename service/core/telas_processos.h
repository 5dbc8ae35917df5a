#pragma once
// The operator's runs of the processes tab (reprocessing and maintenance): what the
// window asks (one request per press of "Executar", with the confirmations the operator
// already gave) and what a run tells the window while it goes. A run happens on the
// engine thread; it never waits for the operator: when it needs a confirmation it has
// not been given it asks (SaidaTela::pergunta) and ends before changing anything, and
// the window sends the same request again with that confirmation added.

#include "numero_loja.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace dravo {

// The reprocessing options, in screen order (controleChecksReprocesso's index).
enum class OpcaoReprocesso { Nenhuma = -1, MapaResumo = 0, Financeiro = 1, TotalPorEcf = 2, Total = 3,
                             CuponsNaoSubiram = 4, Cupom = 5 };

// The confirmations a run may need (OK / Cancel boxes of the screens).
enum class Confirmacao {
    CancelamentoLeitura,      // "Confirma cancelamento da Leitura de Vendas?"
    CuponsNaoSubiram,         // "O Reprocesso de cupons que não subiram somente reprocessa …"
    TesourariaConferida,      // "A tesouraria deste caixa já se encontra conferida …"
    AtualizacaoDocumentos,    // "Essa opção atualiza todos os cupons já emitidos como SAT …"
    RegistroCancelamentos,    // "Essa opção atualiza as informações de CHAVE e CFE …"
    MarcacaoProcessados,      // "Ao continuar a operação todos os cupons anterior …"
};

// "Executar" of the reprocessing page.
struct PedidoReprocesso {
    bool lojaSelecionada = false;  // cbxReproLoja holds a store (the service's own)
    QDate de, ate;                 // edtExeProc, edtExeProcAte (invalid: not given)
    OpcaoReprocesso opcao = OpcaoReprocesso::Nenhuma;
    bool deletaMapa = false;       // CB_DeletaMapa
    bool deletaFinanceiro = false; // Flg_DeletaFinanc
    QStringList pdvs;              // Total por ECF's: the ticked terminals, 3 characters ("001")
    QString pdvCupom;              // Cupom: the terminal chosen (3 characters; empty: none)
    QStringList cupons;            // Cupom: the flagged receipts (6 characters)
    QList<Confirmacao> confirmadas;
};

// "Executar" of the maintenance page.
struct PedidoManutencao {
    bool lojaSelecionada = false;  // cbxmanLoja holds a store
    QDate data;                    // edtManProc (invalid: not given)
    bool mapaResumo = false, produtos = false, financeiro = false, total = false;  // RadioButton5..8
    bool satNfce = false;          // CbxSAT
    bool cancSatNfce = false;      // CkbCancSatNfce
    bool pausaEntrePdvs = true;    // the one-second pause between terminals of the document update
    QList<Confirmacao> confirmadas;
};

// A receipt of the grid of the "Cupom" option.
struct CupomReprocesso {
    int loja = 0;       // COD_LOJA (point-of-sale store)
    QString cupom;      // NUM_CUPOM
    QString pdv;        // NUM_PDV
    QDate data;         // DATAPROC
    bool operator==(const CupomReprocesso&) const = default;
};

// What a run of the processes tab tells the window, besides the usual information label
// and message boxes of PortaJanela.
class SaidaTela {
public:
    virtual ~SaidaTela() = default;
    virtual void linhaLog(const QString& /*texto*/) {}  // memoLogRep (reprocessing only)
    virtual void limparLog() {}
    virtual void informacao(const QString& /*texto*/) {}  // lblInformacoes
    virtual void mensagem(const QString& /*texto*/) {}    // an information box of the run
    // A confirmation is needed: the run ended without changing anything.
    virtual void pergunta(Confirmacao /*qual*/, const QString& /*texto*/) {}

    // Whether the operator gave that confirmation; when not, it is asked for (the run
    // must then end without changing anything).
    bool confirmada(const QList<Confirmacao>& dadas, Confirmacao qual, const QString& texto)
    {
        if (dadas.contains(qual))
            return true;
        pergunta(qual, texto);
        return false;
    }
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::PedidoReprocesso)
Q_DECLARE_METATYPE(dravo::PedidoManutencao)
Q_DECLARE_METATYPE(dravo::CupomReprocesso)
Q_DECLARE_METATYPE(dravo::Confirmacao)
Q_DECLARE_METATYPE(dravo::OpcaoReprocesso)
