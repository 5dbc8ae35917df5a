// The store this copy serves: found through its CNPJ or forced by the configuration, and
// the company's cash customer.

#include "servico.h"

#include "service/core/depuracao.h"
#include "service/data/erros.h"
#include "service/finance/pagamentos.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo {

// Returns the COD_LOJA of the first TAB_LOJA row whose NUM_CGC equals cgc. Rows are ordered by
// COD_LOJA, so when several stores share a CNPJ the lowest code wins. The result is 0 when no row
// matches.
int Servico::BuscarCGCLojaPraxal(const QString& cgc)
{
    QSqlQuery q = DM.gst().executar(
        QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, TAB_LOJA.DES_FANTASIA, "
                       "TAB_LOJA.NUM_VER_BD_R FROM TAB_LOJA WHERE TAB_LOJA.NUM_CGC = :NUM_CGC "
                       "ORDER BY TAB_LOJA.COD_LOJA"),
        {{QStringLiteral(":NUM_CGC"), cgc}});
    return q.next() ? q.value(0).toInt() : 0;
}

// Chooses the store and fills estado.CodLoja and estado.CodLojaVexa, then reads the remaining
// configuration values. It checks that the store exists and is active in TAB_LOJA and that
// verificaInstanciaAberta(0) passes. Only then does it publish the caption and the store list.
// Each failure returns false, and the two store checks also post a warning.
bool Servico::identificarLoja()
{
    // CliCGCLojaVexa: the point-of-sale store list; its current row is the first store.
    m_lojasFrente.clear();
    {
        // The list is read in nroloja order, so first() is the lowest-numbered point-of-sale
        // store. That store is the default choice.
        QSqlQuery q = DMVexa.controle().executar(
            QStringLiteral("select nroloja, cgc, razao, nome_fantasia from pf_loja order by nroloja"));
        while (q.next())
            m_lojasFrente.append({LojaVexa(q.value(0).toInt()), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    // Cleared before the choice, so an empty pf_loja leaves no current store and every CNPJ lookup
    // gets an empty string.
    m_lojaAtual.reset();
    if (!m_lojasFrente.isEmpty())
        m_lojaAtual = m_lojasFrente.first();

    const QString campo75 = cfg.campo(75);
    const QString campo77 = cfg.campo(77);
    ModoDepuracao(QStringLiteral("2 - FormCreate ") + campo75);
    // An empty value or "0" in field 75 means no forced store, and the choice falls to field 77 or
    // to the first store.
    if (!campo75.isEmpty() && campo75 != QLatin1String("0")) {
        BuscarCGCLojaPraxal(m_lojaAtual ? m_lojaAtual->cgc : QString());
        const int codigo = paraInteiro(campo75, VizirRecord::nomeCampo(75));
        // A forced store has the same number on both sides.
        estado.CodLoja = LojaPraxal(codigo);
        estado.CodLojaVexa = LojaVexa(codigo);
    } else {
        ModoDepuracao(QStringLiteral("3 - FormCreate ") + campo77);
        // A non-empty field 77 drops the default and picks the store whose cgc equals it. For
        // example, with stores 1 (CNPJ A) and 2 (CNPJ B) and field 77 set to B, store 2 is chosen.
        // If no CNPJ matches, no store is chosen, and CodLojaVexa takes LojaVexa()'s default.
        if (!campo77.isEmpty()) {
            m_lojaAtual.reset();
            for (const LojaFrente& l : std::as_const(m_lojasFrente))
                if (l.cgc == campo77) {
                    m_lojaAtual = l;
                    break;
                }
        }
        ModoDepuracao(QStringLiteral("4 - FormCreate ") + (m_lojaAtual ? m_lojaAtual->cgc : QString()));
        // CodLoja is the TAB_LOJA code found through the chosen store's CNPJ. It is 0 when nothing
        // matches, and the check below turns that into the divergence warning.
        estado.CodLoja = LojaPraxal(static_cast<quint16>(BuscarCGCLojaPraxal(m_lojaAtual ? m_lojaAtual->cgc : QString())));
        estado.CodLojaVexa = m_lojaAtual ? m_lojaAtual->nroloja : LojaVexa();
    }
    ModoDepuracao(QStringLiteral("5 - FormCreate ") + estado.CodLoja.texto());
    ModoDepuracao(QStringLiteral("6 - FormCreate ") + estado.CodLojaVexa.texto());

    // CodConvVizir is overwritten only when field 22 is filled; otherwise it keeps its previous
    // value.
    if (!cfg.campo(22).isEmpty())
        estado.CodConvVizir = paraInteiro(cfg.campo(22), VizirRecord::nomeCampo(22));
    ModoDepuracao(QStringLiteral("7 - FormCreate ") + QString::number(estado.CodConvVizir));

    if (estado.CodLoja.valor() < 1) {
        m_porta.mensagem({TipoMensagem::Aviso, kTituloAplicacao, QStringLiteral("CNPJ do Vexa divergente do PRAXAL!")});
        return false;
    }
    // CliLoja: the active store with its parameters.
    QStringList itens;
    {
        // The LEFT JOIN keeps stores that have no parameter row. FLG_DESATIVADA = 'N' leaves out
        // deactivated stores, so an inactive store yields no items. Each item reads "code - name".
        QSqlQuery q = DM.gst().executar(
            QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_LOJA FROM TAB_LOJA "
                           "LEFT JOIN TAB_PARAMETRO_LOJA ON TAB_PARAMETRO_LOJA.COD_LOJA = TAB_LOJA.COD_LOJA "
                           "WHERE TAB_LOJA.COD_LOJA = :COD_LOJA AND TAB_LOJA.FLG_DESATIVADA = 'N' "
                           "ORDER BY TAB_LOJA.COD_LOJA"),
            {{QStringLiteral(":COD_LOJA"), estado.CodLoja}});
        while (q.next())
            itens << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    }
    if (itens.isEmpty()) {
        m_porta.mensagem({TipoMensagem::Aviso, kTituloAplicacao, QStringLiteral("Não encontrado a Loja no Praxal.")});
        return false;
    }

    estado.vNumTipoFrente = paraInteiro(cfg.campo(46), VizirRecord::nomeCampo(46));
    if (!verificaInstanciaAberta(0))
        return false;
    // The caption and the list reach the window only after every check has passed.
    m_porta.legenda(QStringLiteral("Dravo Vexa - LOJA: ") + estado.CodLoja.texto());
    m_porta.lojas(itens);
    return true;
}

// Looks up the code given by RetornaClienteAVista in TAB_CLIENTE. A missing row clears
// CliCliAVista, so a customer from an earlier call is never left in place, and the method returns
// false.
bool Servico::RetornaClienteAVistaCadastrado()
{
    // CliCliAVista: the cash customer as a partner.
    const int codigo = dravo::RetornaClienteAVista(*this);
    QSqlQuery q = DM.gst().executar(
        QStringLiteral("SELECT TAB_CLIENTE.COD_CLIENTE AS COD_PARCEIRO, TAB_CLIENTE.DES_CLIENTE AS DES_PARCEIRO, "
                       "TAB_CLIENTE.NUM_CGC AS NUM_CGC_CPF FROM TAB_CLIENTE WHERE TAB_CLIENTE.COD_CLIENTE = :COD_CLIENTE"),
        {{QStringLiteral(":COD_CLIENTE"), codigo}});
    if (!q.next()) {
        CliCliAVista.reset();
        return false;
    }
    CliCliAVista = ClienteAVista{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return true;
}

}  // namespace dravo
