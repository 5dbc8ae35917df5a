/*
 * Walks the step table's slots. Receipt steps and undo hooks stop at the first step that returns
 * false. Cycle passes, worker passes, start-up hooks, switch-on hooks and per-receipt hooks run
 * every registered callable in order.
 */
#include "quadro_passos.h"

namespace dravo {

bool QuadroPassos::executar(PassoCupom onde, CupomEmCurso& cupom) const
{
    const auto it = m_cupom.find(onde);
    // A slot with nothing registered counts as success, so the driver goes on to the receipt's
    // next slot.
    if (it == m_cupom.end())
        return true;
    for (const Passo& p : it->second)
        if (!p(cupom))
            return false;
    return true;
}

bool QuadroPassos::preenchido(PassoCupom onde) const
{
    const auto it = m_cupom.find(onde);
    return it != m_cupom.end() && !it->second.empty();
}

void QuadroPassos::executar(PassoCiclo onde, const QDate& dataProc) const
{
    if (const auto it = m_ciclo.find(onde); it != m_ciclo.end())
        for (const PassoDia& p : it->second)
            p(dataProc);
}

void QuadroPassos::executar(PassoTrabalho onde, LojaPraxal codLoja, const QDateTime& agora) const
{
    if (const auto it = m_trabalho.find(onde); it != m_trabalho.end())
        for (const PassoDoTrabalho& p : it->second)
            p(codLoja, agora);
}

void QuadroPassos::partir() const
{
    for (const auto& f : m_naPartida)
        f();
}

void QuadroPassos::ligar() const
{
    for (const auto& f : m_aoLigar)
        f();
}

bool QuadroPassos::verificarAntesDoCiclo() const
{
    bool parar = false;
    // f() is evaluated before the `||`, so a true from an earlier check never short-circuits the
    // later ones. Every check runs, and one true is enough to stop.
    for (const auto& f : m_antesDoCiclo)
        parar = f() || parar;
    return parar;
}

void QuadroPassos::iniciarCupom(const CupomEmCurso& c) const
{
    for (const auto& f : m_aoIniciarCupom)
        f(c);
}

bool QuadroPassos::desfazerCupom(const CupomFrente& c) const
{
    for (const auto& f : m_desfazer)
        if (!f(c))
            return false;
    return true;
}

}  // namespace dravo
