#include "sintetico.h"

#include "pagamentos.h"
#include "vencimentos.h"
#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/depuracao.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <optional>
#include <vector>

namespace dravo {

namespace {

// The day row of a synthetic entity (QryExisteLanc's key): only rows without finance
// sequence, so an analytic receivable of the same entity and day is never taken for it.
const QString kCondicaoDia = QStringLiteral(
    "COD_LOJA = :COD_LOJA AND TIPO_CONTA = 1 AND TIPO_PARCEIRO = 3 AND COD_PARCEIRO = :COD_PARCEIRO AND "
    "DTA_EMISSAO = :DTA_EMISSAO AND COD_ENTIDADE = :COD_ENTIDADE AND NUM_SEQ_FIN IS NULL AND FLG_LEITURA_VDA = 'S'");

struct ChaveDia {
    LojaPraxal loja;
    int parceiro = 0;
    QDate dia;
    int entidade = 0;
    QList<ParametroSql> parametros() const
    {
        return {{QStringLiteral(":COD_LOJA"), loja},
                {QStringLiteral(":COD_PARCEIRO"), parceiro},
                {QStringLiteral(":DTA_EMISSAO"), dia},
                {QStringLiteral(":COD_ENTIDADE"), entidade}};
    }
};

bool nada(double valor) { return qRound64(valor * 100) == 0; }

// What the day's payment lines of a key amount to, receipts registered as cancelled and
// the lines of cancelling receipts (operation 11) left out. A line holds its whole amount as VAL_RECEBIDO per instalment when it was split
// into instalments, else as its net amount plus the change it gave (an administrator
// paying an instalment sale at once is recorded net of the change).
double totalDoDia(Contexto& s, LojaPraxal loja, const QDate& dia, qint64 codFinalizadora)
{
    const Dialeto& d = s.DM.dialeto();
    const auto zero = [&](const char* coluna) { return d.nuloComo(QLatin1String(coluna), QStringLiteral("0")); };
    const QString sql =
        QStringLiteral("SELECT SUM(CASE WHEN %1 > 1 THEN %2 ELSE %3 + %4 END) FROM TAB_CUPOM_FINALIZADORA F "
                       "WHERE F.COD_LOJA = :COD_LOJA AND F.DTA_VENDA = :DTA_VENDA AND F.COD_FINALIZADORA = :COD_FINALIZADORA "
                       "AND %5 <> 11 AND NOT EXISTS (SELECT 1 FROM TAB_CUPOM_CANCELADO C WHERE C.COD_LOJA = F.COD_LOJA AND "
                       "C.DTA_SEQ = F.DTA_VENDA AND C.NUM_PDV = F.NUM_PDV AND C.NUM_SEQ = F.NUM_CUPOM_FISCAL)")
            .arg(d.nuloComo(QStringLiteral("F.QTD_PARCELA"), QStringLiteral("1")), zero("F.VAL_RECEBIDO"),
                 zero("F.VAL_LIQUIDO"), zero("F.VAL_TROCO"), zero("F.COD_TIPO"));
    QSqlQuery& q = s.DM.gst().mantida(sql).executar({{QStringLiteral(":COD_LOJA"), loja},
                                                     {QStringLiteral(":DTA_VENDA"), dia},
                                                     {QStringLiteral(":COD_FINALIZADORA"), codFinalizadora}});
    const double total = proximaLinha(q) ? q.value(0).toDouble() : 0;
    q.finish();
    return dinheiro(total);
}

// Writes the total into the day's row(s); answers how many there were. A row left at
// nothing goes when the back office has not touched it (as the receipt rows a
// cancellation removes).
int acertaDia(Contexto& s, const ChaveDia& chave, double total)
{
    Conexao& gst = s.DM.gst();
    QSqlQuery& q = gst.mantida(QStringLiteral("SELECT COUNT(NUM_REGISTRO) AS NUM_REGISTRO FROM TAB_FLUXO WHERE ") + kCondicaoDia)
                       .executar(chave.parametros());
    const int linhas = proximaLinha(q) ? q.value(0).toInt() : 0;
    q.finish();
    if (linhas == 0)
        return 0;
    if (nada(total))
        gst.mantida(QStringLiteral("DELETE FROM TAB_FLUXO WHERE ") + kCondicaoDia
                    + QStringLiteral(" AND FLG_QUITADO = 'N' AND NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 "
                                     "AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS NULL"))
            .executar(chave.parametros());
    // The treasury's amount of the title follows it, as a receivable's equals its amount.
    QList<ParametroSql> p = chave.parametros();
    p.append({QStringLiteral(":VALPAR"), total});
    p.append({QStringLiteral(":VALTOTAL"), total});
    p.append({QStringLiteral(":VAL_TESOURARIA"), total});
    gst.mantida(QStringLiteral("UPDATE TAB_FLUXO SET VAL_PARCELA = :VALPAR, VAL_TOTAL_NF = :VALTOTAL, VAL_TESOURARIA = "
                               ":VAL_TESOURARIA WHERE ")
                + kCondicaoDia)
        .executar(p);
    return linhas;
}

// The store's row (CliLojaFinanc); code 0 when there is none.
struct LojaFinanceiro {
    int codigo = 0;
    QVariant DES_LOJA, NUM_CGC;
};
LojaFinanceiro lojaFinanceiro(Contexto& s)
{
    LojaFinanceiro l;
    const QList<QVariantList> linhas =
        s.consultaDoCiclo(s.DM.gst(), QStringLiteral("SELECT COD_LOJA, DES_LOJA, NUM_CGC FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"),
                          {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja}});
    if (!linhas.isEmpty()) {
        l.codigo = linhas.first().value(0).toInt();
        l.DES_LOJA = linhas.first().value(1);
        l.NUM_CGC = linhas.first().value(2);
    }
    return l;
}

// The refusals that say the row is there or the day's treasury is conferred.
bool recusaTolerada(const QString& texto)
{
    for (const auto* marcador : {u"EXISTE", u"CONFERIDA", u"PK_FLUXO"})
        if (contemMarcador(texto, marcador))
            return true;
    return false;
}

}  // namespace

void ProcessaFinSintetico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& linha)
{
    Depuracao& dep = s.depuracao();
    Conexao& gst = s.DM.gst();
    estado.Processo = QStringLiteral("INCLUINDO FINANCEIRO SINTETICO: ");
    const int pdv = int(numeroDoTexto(linha.num_pdv));
    const int numCupom = int(numeroDoTexto(linha.num_cupom));
    try {
        // The partner: the store, else the company's cash customer.
        const LojaFinanceiro loja = lojaFinanceiro(s);
        int parceiro = loja.codigo;
        if (parceiro == 0) {
            const int aVista = s.CliCliAVista ? s.CliCliAVista->codigo : 0;
            if (estado.TipoFinCupom > 1 && aVista == 0) {
                AtualizaFinalizadoraCupomFiscal(s, cupom, estado.Processo);
                return;
            }
            parceiro = aVista;
        }
        const ChaveDia chave{s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(linha.cod_loja), parceiro,
                             linha.dataproc, estado.CodEntPraxal};
        dep.ModoDepuracao(QStringLiteral("ProcessaFinSintetico - Loja: ") + chave.loja.texto() + QStringLiteral(" Parceiro: ")
                          + QString::number(parceiro) + QStringLiteral(" Entidade: ") + QString::number(chave.entidade)
                          + QStringLiteral(" Data: ") + chave.dia.toString(QStringLiteral("dd/MM/yyyy")));

        // What a new row needs, asked before the write (a failed question records itself).
        const CondicaoEntidade ent = condicaoEntidade(s, chave.loja, chave.entidade);
        const QDate vencimento =
            CalcDataCondicao(gst, ent.NUM_CONDICAO, ent.COD_CONDICAO, ent.NUM_DIA_BASE, chave.dia, chave.dia);
        const std::optional<int> cupomFiscal = verificaCupomTrocaFinalizadora(s, cupom.nroloja, pdv, numCupom, chave.dia);
        if (!cupomFiscal)
            throw ErroRegistrado(QStringLiteral("verificaCupomTrocaFinalizadora"));

        Transacao tr(gst);
        const double total = totalDoDia(s, chave.loja, chave.dia, numeroDoTexto(estado.Finaliz));
        dep.ModoDepuracao(QStringLiteral("ProcessaFinSintetico - Total do dia: ") + QString::number(total, 'f', 2));
        if (acertaDia(s, chave, total) == 0 && !nada(total)) {
            QList<ParametroSql> p = chave.parametros();
            p += QList<ParametroSql>{
                {QStringLiteral(":DES_PARCEIRO"), loja.DES_LOJA},
                {QStringLiteral(":NUM_CGC_CPF"), loja.NUM_CGC},
                // The holder is the customer found for an analytic line, never looked for here.
                {QStringLiteral(":NUM_CGC_CPF_TITULAR"), QStringLiteral("")},
                {QStringLiteral(":DES_TITULAR"), QStringLiteral("")},
                {QStringLiteral(":DTA_ENTRADA"), chave.dia},
                {QStringLiteral(":NUM_DOCTO"), strPadChL(linha.num_cheque, QLatin1Char('0'), 6)},
                {QStringLiteral(":NUM_PDV"), pdv},
                {QStringLiteral(":NUM_CUPOM_FISCAL"), *cupomFiscal},
                {QStringLiteral(":NUM_CONDICAO"), ent.NUM_CONDICAO},
                {QStringLiteral(":COD_CONDICAO"), ent.COD_CONDICAO},
                {QStringLiteral(":COD_CATEGORIA"), ent.COD_CATEGORIA},
                {QStringLiteral(":COD_SUBCATEGORIA"), ent.COD_SUBCATEGORIA},
                {QStringLiteral(":COD_BANCO_PGTO"), ent.COD_BANCO},
                {QStringLiteral(":DES_CC"), ent.DES_CC},
                {QStringLiteral(":DTA_VENCIMENTO"),
                 vencimento.isValid() ? QVariant(vencimento) : QVariant(QMetaType(QMetaType::QDate))},
                {QStringLiteral(":VAL_PARCELA"), total},
                {QStringLiteral(":VAL_TESOURARIA"), total},
                {QStringLiteral(":VAL_TOTAL_NF"), total},
            };
            gst.mantida(QStringLiteral(
                            "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, "
                            "NUM_CGC_CPF_TITULAR, DES_TITULAR, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, "
                            "NUM_PDV, NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, COD_CATEGORIA, COD_SUBCATEGORIA, "
                            "COD_BANCO_PGTO, DES_CC, DTA_VENCIMENTO, VAL_PARCELA, VAL_TESOURARIA, VAL_TOTAL_NF, NUM_PARCELA, "
                            "QTD_PARCELA, FLG_LEITURA_VDA) VALUES (:COD_LOJA, 1, 3, :COD_PARCEIRO, :DES_PARCEIRO, :NUM_CGC_CPF, "
                            ":NUM_CGC_CPF_TITULAR, :DES_TITULAR, :COD_ENTIDADE, :DTA_EMISSAO, :DTA_ENTRADA, 0, :NUM_DOCTO, "
                            ":NUM_PDV, :NUM_CUPOM_FISCAL, :NUM_CONDICAO, :COD_CONDICAO, :COD_CATEGORIA, :COD_SUBCATEGORIA, "
                            ":COD_BANCO_PGTO, :DES_CC, :DTA_VENCIMENTO, :VAL_PARCELA, :VAL_TESOURARIA, :VAL_TOTAL_NF, 1, 1, 'S')"))
                .executar(p);
        }
        tr.confirmar();
    } catch (const ErroRegistrado&) {
        // Recorded where it happened; nothing was written.
    } catch (const std::exception& e) {
        // Rolled back on leaving the transaction's scope.
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("ProcessaFinSintetico - Erro ") + texto);
        if (!recusaTolerada(texto))
            s.log().registrar({.data = linha.dataproc.startOfDay(),
                               .pdv = pdv,
                               .cupom = numCupom,
                               .titulo = QStringLiteral("ProcessaFinSintetico"),
                               .texto = QStringLiteral("Erro na procedure ProcessaFinSintetico"),
                               .mensagem = QStringLiteral("Erro : ") + texto,
                               .instrucao = instrucaoDe(e)});
    }
    AtualizaFinalizadoraCupomFiscal(s, cupom, estado.Processo);
}

void recalculaSinteticosDoDia(Contexto& s, LojaPraxal loja, const QDate& dia)
{
    struct Linha {
        ChaveDia chave;
        QString tecla;
    };
    std::vector<Linha> linhas;
    {
        QSqlQuery& q = s.DM.gst()
                           .mantida(QStringLiteral(
                               "SELECT DISTINCT F.COD_PARCEIRO, F.COD_ENTIDADE, E.DES_TECLA FROM TAB_FLUXO F "
                               "LEFT JOIN TAB_ENTIDADE_LOJA E ON E.COD_ENTIDADE = F.COD_ENTIDADE AND E.COD_LOJA = F.COD_LOJA "
                               "WHERE F.COD_LOJA = :COD_LOJA AND F.DTA_EMISSAO = :DTA_EMISSAO AND F.TIPO_CONTA = 1 AND "
                               "F.TIPO_PARCEIRO = 3 AND F.NUM_SEQ_FIN IS NULL AND F.FLG_LEITURA_VDA = 'S'"))
                           .executar({{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":DTA_EMISSAO"), dia}});
        while (proximaLinha(q))
            linhas.push_back({{loja, q.value(0).toInt(), dia, q.value(1).toInt()},
                              q.value(2).isNull() ? QString() : q.value(2).toString().trimmed()});
        q.finish();
    }
    for (const Linha& l : linhas) {
        // An entity no longer keyed in the store: its row stays as it is.
        if (l.tecla.isEmpty())
            continue;
        acertaDia(s, l.chave, totalDoDia(s, loja, dia, numeroDoTexto(l.tecla)));
    }
}

}  // namespace dravo
