/*
 * Carries pending point-of-sale closings into the back office's cash ledger. ProcessaFechamento
 * first fetches the pending list and resolves the store, the type of movement 24 and the cash
 * entity, once per pass. It then builds a movement for each closing, inserts it unless
 * fechamentoGravado finds it written, and marks the closing read. instalarFechamento hooks this
 * pass to the cycle's closing step. registrarFalha sends every failure to the log.
 */
#include "fechamento.h"

#include "instalacao.h"
#include "pagamentos.h"
#include "tesouraria.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/erros.h"

namespace dravo {

namespace {

// Defaults serve failures that happen before any closing is chosen: the current time, terminal 0
// and receipt 0.
void registrarFalha(Contexto& s, const std::exception& e, const QDateTime& data = {}, int pdv = 0, int cupom = 0)
{
    s.log().registrar({.data = data.isValid() ? data : s.agora(),
                       .pdv = pdv,
                       .cupom = cupom,
                       .titulo = QStringLiteral("ProcessaFechamento"),
                       .texto = QStringLiteral("Erro na procedure ProcessaFechamento"),
                       .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                       .instrucao = instrucaoDe(e)});
}

}  // namespace

void ProcessaFechamento(Contexto& s)
{
    Depuracao& dep = s.depuracao();
    dep.ModoDepuracao(QStringLiteral("1 - ProcessaFechamento"));
    QList<FechamentoFrente> lista;
    LojaPraxal loja = s.estado.CodLoja;
    // Keeps 0 when buscaTipoMov finds no type 24. entidade falls back to 1 the same way when no
    // cash entity is found.
    int tipo = 0;
    int entidade = 1;
    try {
        // A failure in this setup ends the whole pass, because no closing can be built without the
        // store, type and entity.
        lista = fechamentosPendentes(s, s.estado.CodLojaVexa);
        if (lista.isEmpty()) {
            dep.ModoDepuracao(QStringLiteral("2 - ProcessaFechamento"));
            return;
        }
        // Before the store is identified, the closings' own store stands for it.
        if (!loja.definida())
            loja = LojaPraxal(lista.first().nroloja.valor());
        dep.ModoDepuracao(QStringLiteral("10 - ProcessaFechamento"));
        if (const auto t = buscaTipoMov(s, 24))
            tipo = t->codigo;
        entidade = buscaEntidadeDinheiro(s, loja).value_or(1);
    } catch (const std::exception& e) {
        registrarFalha(s, e);
        return;
    }
    // std::as_const keeps the range loop from detaching the shared QList.
    for (const FechamentoFrente& f : std::as_const(lista)) {
        // Computed before the try so that the failure entry can carry this closing's terminal and
        // receipt.
        const int pdv = int(numeroDoTexto(f.Pdv));
        const int numero = int(numeroDoTexto(f.nrocupom));
        dep.ModoDepuracao(QStringLiteral("20 - ProcessaFechamento ") + f.Pdv + QLatin1Char(' ') + f.nrocupom);
        try {
            const MovimentoCaixa m = movimentoFechamento(f, loja, entidade, tipo, 1);
            // Written by the treasury already (its read mark may have failed): only the mark is missing.
            if (!fechamentoGravado(s, m)) {
                try {
                    insereMovimentoCaixa(s, m);
                    dep.ModoDepuracao(QStringLiteral("30 - ProcessaFechamento"));
                } catch (const std::exception& e) {
                    // There already, or the day's treasury conferred: read without an entry.
                    if (!recusaToleradaTesouraria(RegistroOcorrencias::textoExcecao(e)))
                        throw;
                    dep.ModoDepuracao(QStringLiteral("31 - ProcessaFechamento ") + RegistroOcorrencias::textoExcecao(e));
                }
            }
            // The mark comes after the movement. If the mark fails, the next pass finds the
            // movement through fechamentoGravado and only marks the closing.
            UpdateLVFechamento(s, f);
            dep.ModoDepuracao(QStringLiteral("40 - ProcessaFechamento"));
        } catch (const std::exception& e) {
            // Rolled back where it was begun; this closing waits for the next pass, the
            // others go on.
            registrarFalha(s, e, f.DataProc.startOfDay(), pdv, numero);
        }
    }
    dep.ModoDepuracao(QStringLiteral("47 - ProcessaFechamento"));
}

void instalarFechamento(QuadroPassos& quadro, Contexto& s)
{
    // The step's date is ignored, and s is captured by reference, so the Contexto must live as
    // long as the quadro's steps.
    quadro.registrar(PassoCiclo::Fechamento, [&s](const QDate&) { ProcessaFechamento(s); });
}

}  // namespace dravo
