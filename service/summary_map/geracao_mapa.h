#pragma once
// The fiscal summary map of each terminal's day: every unread day-closing row (ecf) of the
// store, at least ten minutes old, becomes one TAB_MR row of the back office, with its
// taxable bases split into the nine rate slots of the map and the day's ICMS, and the ecf
// row is marked read. The rate slots come from the point-of-sale rates (tributacoes) and
// the back office's slot of each rate (TAB_TRIBUTACAO.COD_BC_MR).

#include "service/core/numero_loja.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace dravo {

class Contexto;
class QuadroPassos;

// What the map asks of the terminals' and the tax codes' owners; the cycle puts the real
// routines here.
struct ConsultasMapa {
    // The terminal is registered in the back office (validaCadastroPDV; it reports an
    // unregistered terminal once itself).
    std::function<bool(const QDate& dia, LojaPraxal loja, int pdv)> terminalCadastrado;
    // The terminal has no SAT equipment (VerificaSAT), how many NFC-e terminals match it
    // (VerificaNFCE).
    std::function<bool(int pdv, LojaPraxal loja)> VerificaSAT;
    std::function<int(int pdv, LojaPraxal loja)> VerificaNFCE;
    // The point-of-sale tax code of an ICMS rate (BuscaTipoFinalizadoraTributacao): empty
    // when none matches, nullopt when it could not be read (recorded).
    std::function<std::optional<QString>(double icms)> tipoDaAliquota;
    // The terminal's tax rounding (VerificaPdvTruncaArredonda: not 0 truncates, 0
    // rounds); nullopt when it could not be read (recorded).
    std::function<std::optional<int>(int pdv, LojaPraxal loja)> truncaArredonda;
    // The point-of-sale rates (tributacoes.percentual as text, "18.00"), in table order.
    // Raises when they cannot be read.
    std::function<QList<QString>()> aliquotasFrente;
};

// The nine rate slots of the map (vA_COD_BC_MR / vA_ALIQ): slot n is the column
// VAL_BC_ICMS_n. A slot without a code has none; -1 marks a slot that no rate claimed
// while some rate has no slot.
struct FaixasMapa {
    std::array<std::optional<int>, 9> codigo;
    std::array<QString, 9> aliquota;
    bool carregadas = false;  // filled from a complete read of the rates

    // No slot has a rate's code (nothing read yet, or no rate had a slot then).
    bool vazias() const;

    // Fills the slots from the rates in table order: the slot of each rate from
    // slotDaAliquota (-1: none; 9 and above ignored); a later rate of the same slot
    // replaces the earlier. Raises what slotDaAliquota raises.
    static FaixasMapa de(const QList<QString>& aliquotas, const std::function<int(const QString&)>& slotDaAliquota,
                         const std::function<void(const QString&)>& rastro = {});
};

class GeracaoMapaResumo {
public:
    GeracaoMapaResumo(Contexto& s, ConsultasMapa consultas);

    // Loads the rate slots (at start). A failure is recorded and leaves them empty; empty
    // slots are loaded again before a map is written.
    void configurarMapaResumo();
    const FaixasMapa& faixas() const { return m_faixas; }

    // One pass over every unread day-closing row of the store (the arguments do not
    // restrict it). Never raises: a failure is recorded once and ends the pass.
    void ExecutaMapaResumo(int TipoProc, const QDateTime& DataProc);

    // The day value of one point-of-sale tax code of a terminal (tribecf.valor of the
    // store CodLojaVexa; NroLoja is not used); 0 when there is none, nullopt when it could
    // not be read (recorded).
    std::optional<double> BuscaValorTributacaoMapaResumo(LojaVexa NroLoja, const QString& Pdv,
                                                         const QString& tipofinalizadora, const QDateTime& DataProc);

private:
    struct LinhaEcf;
    // The row read, waiting for its receipts, or left unread with the pass ended.
    enum class Desfecho { Lido, Espera, Fim };
    Desfecho tratarLinha(const LinhaEcf& l, int posicao, int total);
    bool marcarLido(const LinhaEcf& l);
    void carregarFaixasSeVazias();

    Contexto& m_s;
    ConsultasMapa m_c;
    FaixasMapa m_faixas;
};

// The map pass of the cycle and the rate slots at start.
void instalarMapaResumo(QuadroPassos& quadro, Contexto& s, ConsultasMapa consultas);

}  // namespace dravo
