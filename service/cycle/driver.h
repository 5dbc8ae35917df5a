#pragma once
// One cycle of the integration (ExecutaFrenteRetaguarda): the unread receipts in cursor
// order, each held, skipped (marked read) or carried through the transfers in a fixed
// order; then the day-level passes and the heartbeat.

#include "service/core/cupom_frente.h"
#include "cursor_cupons.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace dravo {

class Contexto;

// The transfers and look-ups the cycle calls. Until each one's piece of work lands, its
// default here does nothing and says so: no exchange, payment lines, account receipts,
// cancellation, items, finance or treasury are written; receipts belong to no e-commerce
// order; no closing, summary map, critics or scheduled reprocessing runs; no duplicate
// document is known and no sequence row is written (receipts are still marked read).
class TransferenciasCiclo {
public:
    virtual ~TransferenciasCiclo() = default;
    // Statements of the transfers, built at switch-on.
    virtual void SetSQL() {}
    // Tax-code binding check before each cycle (true: the reading must stop). Taken as
    // consistent here.
    virtual bool validaVinculoTributacoes() { return false; }
    // Sweep of read cancellations after each cycle. Sweeps nothing here.
    virtual void ReprocessaCancelamento(int /*pCodLoja*/, const QDateTime& /*pData*/) {}
    // Back-office undo of a receipt interrupted by a reconnection (false: it failed and
    // was recorded). Undoes nothing here.
    virtual bool cancelamentoVendaCOO(const CupomFrente&) { return true; }
    // Day-level jobs before the receipts.
    virtual void executaReprocessosDiarios() {}
    // Per receipt.
    virtual void ProcessaTrocaPagamento(const CupomFrente&) {}
    virtual int retornaLotePedido(const CupomFrente&) { return 0; }
    virtual void ProcessaCupomFinalizadora(const CupomFrente&) {}
    virtual void ProcessaRecebimento(const CupomFrente&) {}
    virtual int trataLojaEcommerce(const CupomFrente&, int codLoja) { return codLoja; }
    // The cancellation step (false: it failed and was recorded; the receipt is held).
    virtual bool processaCancelamentoCupom(const CupomFrente&) { return true; }
    virtual void ProcessaItens(const CupomFrente&, int /*loja*/) {}
    virtual void ProcessaFinanceiro(const CupomFrente&) {}
    virtual void updateFinanceiroEmLote(const CupomFrente&, int /*lote*/) {}
    virtual void ProcessaTesouraria(const CupomFrente&) {}
    // Electronic documents and the sequence row.
    virtual bool validaCfeDuplicado(const CupomFrente&) { return false; }
    virtual int FN_SAT_NFCE_NumSerie(const CupomFrente&) { return 9; }
    // Whether the receipt already has its sequence row; nullopt when it cannot be told.
    virtual std::optional<bool> existeTabSeqCupom(const CupomFrente&) { return false; }
    virtual int QryVerificaCfeExiste(const CupomFrente&, int /*loja*/) { return 1; }
    virtual int VerificaNFCE(int /*pdv*/, int /*loja*/) { return 0; }
    virtual bool VerificaSAT(int, int) { return true; }
    // The key and number the sequence row gets (an authorised document of the receipt
    // may replace the cursor's). Default: the cursor's.
    virtual std::pair<QString, QString> documentoDoCupom(const CupomFrente& c) { return {c.CHAVE_NFE, c.NUMERO_NFE}; }
    // Writes the sequence row and marks the receipt read (false: it failed and was
    // recorded; the receipt is held). Default: marks it read only.
    virtual bool insereTabSeqCupom(const CupomFrente& c, const QString& /*chave*/, const QString& /*numero*/);
    // The receipt marked unread in all its tables (undo after a reconnection; false: it
    // failed and was recorded). Default: cupom only.
    virtual bool atualizaLVfrenteCOO(const CupomFrente& c);
    virtual void InsereCfe(int /*tipo*/, int /*loja*/, const QDate&, const QDate&) {}
    virtual void ReprocessaCupomSatSemChave(int /*loja*/, const QDate&, const QDate&) {}
    // Day-level passes.
    virtual void ProcessaFechamento() {}
    virtual void ExecutaMapaResumo(int /*TipoProc*/, const QDate&) {}
    virtual void envioAnaliseCriticas() {}
    virtual void executaReprocessoCupomAgendado() {}

    Contexto* contexto = nullptr;       // set by the driver
    const CursorCupons* cursor = nullptr;  // set by the driver: the receipt's detail sets
    QString* processo = nullptr;           // set by the driver: its Processo, for transfers that name their stage
};

// How a cycle ended, for the window, the headless output and the tests.
struct ResumoCiclo {
    int lidos = 0;        // receipts in the cursor
    int transferidos = 0; // carried and marked read
    int ignorados = 0;    // skipped and marked read
    int retidos = 0;      // left unread (held or failed)
    bool interrompido = false;
};

class DriverCiclo {
public:
    DriverCiclo(Contexto& contexto, TransferenciasCiclo& transferencias);

    // The cursor statement (at switch-on).
    void SetSQL();
    ResumoCiclo ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc);

    const QString& Processo() const { return m_processo; }
    CursorCupons& cursor() { return m_cursor; }

private:
    enum class Destino { Transferido, Ignorado, Retido };
    struct EstadoCiclo {
        QDate ultimoAvisoAbertura;                // the day-opening warning: once per date
        bool aberturaIlegivelRegistrada = false;  // an unreadable day opening: recorded once
    };
    Destino processarCupom(const CupomFrente& c, EstadoCiclo& estado);
    void passo(const char* nome, const std::function<void()>& f);

    Contexto& m_s;
    TransferenciasCiclo& m_t;
    CursorCupons m_cursor;
    QString m_processo;
};

// Tax numbers of the point-of-sale store whose store 100 movement is marked read.
bool cnpjMarcaLoja100(const QString& cgc);

}  // namespace dravo
