#pragma once
// The cycle's step table: the fixed order of a receipt's transfers and of the passes
// around a cycle, as named slots that the subsystems fill. The driver (service/cycle)
// owns the order and walks the table; each subsystem registers its steps into its slots
// from its own folder (an instalar… function taking the table and the context), and the
// cycle installs each subsystem with one line. An empty slot does nothing; a slot may
// hold several steps, run in the order they were registered.

#include "cupom_frente.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dravo {

// The receipt being carried, as every step of it sees it.
struct CupomEmCurso {
    const CupomFrente& cupom;
    const DetalhesCupom& detalhes;
    LojaPraxal loja;  // back-office store the receipt is booked to (the orders service)
    int lote = 0;  // its e-commerce order lot (0 or less: none)
    // Names the stage being carried (the driver's Processo, the text of an error
    // recorded for the receipt).
    std::function<void(const QString&)> etapa;
};

// A receipt's transfers, in the order the driver runs them.
enum class PassoCupom {
    TrocaPagamento,    // payment exchange (type 6), before the protected part
    Finalizadoras,     // payment lines (receipts without an order lot)
    Recebimento,       // account receipts: the first step of the protected part
    Cancelamento,      // a cancelling receipt, or a receipt whose document is cancelled
    Itens,             // items and stock (not for a receipt whose own document is cancelled)
    Financeiro,        // receivables (without an order lot)
    FinanceiroEmLote,  // receivables of a receipt of an order lot
    Tesouraria,        // treasury (without an order lot)
};

// The passes of a cycle around its receipts.
enum class PassoCiclo {
    ReprocessosDiarios,    // before the cursor opens: the daily sweep of receipts that did not arrive
    Fechamento,            // after the receipts: terminal closings
    MapaResumo,            // the fiscal summary map of the day (DataProc)
    Criticas,              // the critics e-mail
    ReprocessosAgendados,  // reprocessing requests scheduled in the back office
};

// The worker run's passes after its cycle.
enum class PassoTrabalho {
    VarreduraCancelamentos,  // read cancellations not completed (ReprocessaCancelamento)
    Sangrias,                // withdrawals (PR_ProcessaSangria)
};

class QuadroPassos {
public:
    // A receipt's step: false when it failed (recorded where it failed); the receipt is
    // held and read again by the next cycle. It may also raise: the driver records it.
    using Passo = std::function<bool(CupomEmCurso&)>;
    using PassoDia = std::function<void(const QDate& dataProc)>;
    using PassoDoTrabalho = std::function<void(LojaPraxal codLoja, const QDateTime& agora)>;

    void registrar(PassoCupom onde, Passo passo) { m_cupom[onde].push_back(std::move(passo)); }
    void registrar(PassoCiclo onde, PassoDia passo) { m_ciclo[onde].push_back(std::move(passo)); }
    void registrar(PassoTrabalho onde, PassoDoTrabalho passo) { m_trabalho[onde].push_back(std::move(passo)); }
    // Once at the service's start, with the connections open (reference data a pass
    // keeps for the whole run).
    void naPartida(std::function<void()> f) { m_naPartida.push_back(std::move(f)); }
    // Built at every switch-on (the statements the steps keep).
    void aoLigar(std::function<void()> f) { m_aoLigar.push_back(std::move(f)); }
    // Checked before every cycle (true: the reading must stop, the service goes offline).
    void antesDoCiclo(std::function<bool()> f) { m_antesDoCiclo.push_back(std::move(f)); }
    // Before the first step of each receipt (the state a subsystem keeps per receipt
    // starts clean here).
    void aoIniciarCupom(std::function<void(const CupomEmCurso&)> f) { m_aoIniciarCupom.push_back(std::move(f)); }
    // The back-office undo of a receipt interrupted by a reconnection (false: it failed,
    // recorded).
    void aoDesfazerCupom(std::function<bool(const CupomFrente&)> f) { m_desfazer.push_back(std::move(f)); }

    // Keeps a subsystem's own objects alive as long as the table.
    template <class T>
    T& manter(std::unique_ptr<T> objeto)
    {
        T& ref = *objeto;
        m_mantidos.push_back(std::shared_ptr<void>(std::move(objeto)));
        return ref;
    }

    // Runs the steps of a slot in order; false at the first that failed.
    bool executar(PassoCupom onde, CupomEmCurso& cupom) const;
    bool preenchido(PassoCupom onde) const;
    void executar(PassoCiclo onde, const QDate& dataProc) const;
    void executar(PassoTrabalho onde, LojaPraxal codLoja, const QDateTime& agora) const;
    void partir() const;
    void ligar() const;
    // True when one check asks the reading to stop (every check runs).
    bool verificarAntesDoCiclo() const;
    bool desfazerCupom(const CupomFrente& c) const;
    void iniciarCupom(const CupomEmCurso& c) const;

private:
    std::map<PassoCupom, std::vector<Passo>> m_cupom;
    std::map<PassoCiclo, std::vector<PassoDia>> m_ciclo;
    std::map<PassoTrabalho, std::vector<PassoDoTrabalho>> m_trabalho;
    std::vector<std::function<void()>> m_naPartida;
    std::vector<std::function<void()>> m_aoLigar;
    std::vector<std::function<bool()>> m_antesDoCiclo;
    std::vector<std::function<bool(const CupomFrente&)>> m_desfazer;
    std::vector<std::function<void(const CupomEmCurso&)>> m_aoIniciarCupom;
    std::vector<std::shared_ptr<void>> m_mantidos;
};

}  // namespace dravo
