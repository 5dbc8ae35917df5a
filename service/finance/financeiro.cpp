/*
 * Books the payment lines of a point-of-sale receipt into the back office's cash-flow table
 * TAB_FLUXO. ProcessaFinanceiro walks the lines, turns each payment code into a key through the
 * point of sale's meiospagto table, finds the type and entity, and then either only refreshes the
 * receipt's payment row (types 0, 5, 7), hands the line to the synthetic extension, or calls
 * ProcessaFinAnalitico once per instalment. ProcessaFinAnalitico works out customer, condition,
 * due date, amounts and cheque or card data, builds the column list and inserts with bounded
 * retries. Look-up results are kept in member caches that esquecer clears; instalarFinanceiro
 * wires it to switch-on and before every cycle. The counters vQuantParcConvenio, vValorParc,
 * BCliConvVale and the shared EstadoPagamentos carry state between the line loop and the insert.
 */
#include "financeiro.h"

#include "cadastro_automatico.h"
#include "sintetico.h"

#include "instalacao.h"
#include "vencimentos.h"
#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace dravo {

namespace {

// Whether the error text carries one of the marker words.
bool contemAlguma(const QString& texto, std::initializer_list<const char*> palavras)
{
    // Any marker word found by contemMarcador makes this true; an empty word list gives false.
    return std::any_of(palavras.begin(), palavras.end(),
                       [&](const char* p) { return contemMarcador(texto, QString::fromLatin1(p)); });
}

// An invalid date becomes a null variant typed as QDate, so the bound parameter is a date-typed
// NULL rather than an invalid date value.
QVariant dataOuNulo(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }


// Reads the reference the point of sale keeps for a payment code; ProcessaFinanceiro turns it into
// the back-office key with teclaFinalizadora.
const QString kSqlBuscaFinalizadora = QStringLiteral("select referencia from meiospagto where codigo = :codigo");

}  // namespace

// Without extensions, synthetic receivables and automatic customer registration go to the member
// m_semExtensoes instead.
Financeiro::Financeiro(Contexto& s, EstadoPagamentos& estado, ExtensoesFinanceiro* extensoes)
    : m_s(s), m_estado(estado), m_ext(extensoes ? *extensoes : m_semExtensoes)
{
}

void Financeiro::traco(const QString& texto) { m_s.depuracao().ModoDepuracao(texto); }

// Clears the six look-up caches, so the next line asks the databases again. m_cupomFinanceiro is
// not cleared here; ProcessaFinanceiro resets it for each receipt.
void Financeiro::esquecer()
{
    m_referencias.esquecer();
    m_tiposFin.esquecer();
    m_entidades.esquecer();
    m_tiposMov.esquecer();
    m_bancos.esquecer();
    m_lojas.esquecer();
}

LojaPraxal Financeiro::lojaDoCupom(const CupomFrente& cupom) const
{
    // Before the store is identified, the receipt's own number stands for it.
    return m_s.estado.CodLoja.definida() ? m_s.estado.CodLoja : LojaPraxal(cupom.nroloja.valor());
}

// The cache key joins the store's text and the key with '|', so the same key at two stores is
// asked separately. A key with no row yields an Entidade whose achada is false and whose fields
// keep their defaults, and that result is cached as well.
Financeiro::Entidade Financeiro::lerEntidade(const QString& finaliz, const CupomFrente& cupom)
{
    const LojaPraxal loja = lojaDoCupom(cupom);
    return m_entidades.obter(loja.texto() + QLatin1Char('|') + finaliz, [&] {
        Entidade e;
        QSqlQuery& q = m_s.DM.gst()
                           .mantida(QStringLiteral(
                               "SELECT TAB_ENTIDADE.COD_ENTIDADE, TAB_ENTIDADE.DES_ENTIDADE, TAB_ENTIDADE.NUM_TIPO, "
                               "TAB_ENTIDADE_LOJA.COD_CONDICAO, TAB_ENTIDADE_LOJA.NUM_CONDICAO, TAB_ENTIDADE_LOJA.NUM_DIA_BASE, "
                               "TAB_ENTIDADE.COD_CATEGORIA, TAB_ENTIDADE.COD_SUBCATEGORIA, TAB_ENTIDADE_LOJA.FLG_SINTETICO, "
                               "TAB_ENTIDADE_LOJA.COD_BANCO, TAB_ENTIDADE_LOJA.DES_CC, TAB_ENTIDADE_LOJA.PER_TAXA, "
                               "TAB_ENTIDADE_LOJA.FLG_CARTAO_PARC_ADM FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON "
                               "TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE "
                               "WHERE TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"))
                           .executar({{QStringLiteral(":DES_TECLA"), finaliz}, {QStringLiteral(":COD_LOJA"), loja}});
        if (q.next()) {
            e.achada = true;
            e.COD_ENTIDADE = q.value(0).toInt();
            e.DES_ENTIDADE = q.value(1).toString();
            e.NUM_TIPO = q.value(2).toInt();
            e.COD_CONDICAO = q.value(3).toInt();
            e.NUM_CONDICAO = q.value(4).toInt();
            e.NUM_DIA_BASE = q.value(5).toInt();
            e.COD_CATEGORIA = q.value(6);
            e.COD_SUBCATEGORIA = q.value(7);
            e.FLG_SINTETICO = q.value(8).toString().trimmed();
            e.COD_BANCO = q.value(9);
            e.DES_CC = q.value(10);
            e.PER_TAXA = q.value(11).toDouble();
            e.FLG_CARTAO_PARC_ADM = q.value(12).toString().trimmed();
        }
        // Releases the result of the kept prepared query, so it can be executed again for the next
        // key.
        q.finish();
        return e;
    });
}

bool Financeiro::ProcessaFinanceiro(const CupomFrente& cupom, const QList<QSqlRecord>& linhas)
{
    // Both are per-receipt: a failure left over from the previous receipt would stop this one, and
    // the reset makes the origin receipt be asked afresh.
    m_falhou = false;
    m_cupomFinanceiro.reset();
    traco(QStringLiteral("2"));
    for (const QSqlRecord& registro : linhas) {
        const LinhaPagamento l = LinhaPagamento::de(registro);
        // Per line, the instalment counter starts at 1 and the running sum of instalment values at
        // 0; ProcessaFinAnalitico reads and changes both.
        vQuantParcConvenio = 1;
        vValorParc = 0;
        BCliConvVale = false;
        m_estado.Finaliz.clear();
        traco(QStringLiteral("3"));
        try {
            QString referencia;
            {
                // The cache keeps the optional itself, so an unknown code is asked once, but the
                // warning below is logged for every line that carries it.
                const std::optional<QString> achada = m_referencias.obter(l.cod_finalizadora, [&] {
                    QSqlQuery& q = m_s.DMVexa.controle().mantida(kSqlBuscaFinalizadora).executar(
                        {{QStringLiteral(":codigo"), l.cod_finalizadora}});
                    std::optional<QString> r;
                    if (q.next() && !q.value(0).isNull())
                        r = q.value(0).toString();
                    q.finish();
                    return r;
                });
                const bool achou = achada.has_value();
                referencia = achada.value_or(QString());
                if (!achou) {
                    m_s.log().registrar({.data = l.dataproc.startOfDay(),
                                         .pdv = int(numeroDoTexto(l.num_pdv)),
                                         .cupom = int(numeroDoTexto(l.num_cupom)),
                                         .titulo = QStringLiteral("FINALIZADORA NÃO ENCONTRADA NO VEXA"),
                                         .texto = QStringLiteral("INSERT TAB_FLUXO Entidade do Frente : ")
                                                  + QString::number(l.cod_finalizadora),
                                         .mensagem = QStringLiteral("Por favor Verifique a Tabela MEIOSPAGTO no Vexa"),
                                         .tipo = TipoAvisoFrente,
                                         .verificarConexao = false});
                    // An unknown code still goes on with the reference "0"; the key, type and
                    // entity are then derived from it.
                    referencia = QStringLiteral("0");
                }
            }
            m_estado.Finaliz = teclaFinalizadora(referencia);
            // The type cache is passed so RetornaTipoFin can reuse answers within the cycle.
            m_estado.TipoFinCupom = RetornaTipoFin(m_s, m_estado.Finaliz, cupom, &m_tiposFin);
            const Entidade ent = lerEntidade(m_estado.Finaliz, cupom);
            m_estado.DesFinalizadora = ent.DES_ENTIDADE;
            m_estado.CodEntPraxal = ent.COD_ENTIDADE;
            m_estado.FlgMovSint = ent.FLG_SINTETICO;
            // An entity not found only changes the process text; the line goes on with entity code
            // 0 and the other defaults.
            if (!ent.achada)
                m_estado.Processo = QStringLiteral("VERIFICANDO CADASTRO DE FINALIZADORA...");
            traco(QStringLiteral("4"));
            const int tipo = m_estado.TipoFinCupom;
            // These types book no receivable: only the receipt's payment row is refreshed.
            if (tipo == 0 || tipo == 5 || tipo == 7) {
                AtualizaFinalizadoraCupomFiscal(m_s, cupom, m_estado.Processo);
            } else {
                // NUM_SEQ_FIN of the row: it grows by one for each booked line and for each
                // further instalment, so every row of the receipt gets its own sequence.
                m_estado.vNumSeqFinFlx += 1;
                if (m_estado.FlgMovSint == QLatin1String("S")) {
                    m_ext.ProcessaFinSintetico(m_s, m_estado, cupom, l);
                } else {
                    // With QUANT_PARC 3, ProcessaFinAnalitico runs with instalments 1, 2 and 3,
                    // and the counter then becomes 0. With QUANT_PARC 0 or 1 it runs once.
                    // ProcessaFinAnalitico can end the loop early by setting the counter to
                    // QUANT_PARC or to 0.
                    while (vQuantParcConvenio > 0) {
                        traco(QStringLiteral("5"));
                        ProcessaFinAnalitico(cupom, l, ent);
                        traco(QStringLiteral("500"));
                        if (vQuantParcConvenio < l.QUANT_PARC) {
                            vQuantParcConvenio += 1;
                            m_estado.vNumSeqFinFlx += 1;
                        } else {
                            vQuantParcConvenio = 0;
                        }
                    }
                }
            }
        } catch (const std::exception& e) {
            // A look-up of the line failed: recorded, and the next line goes on.
            m_s.log().registrar({.data = m_s.agora(),
                                 .pdv = int(numeroDoTexto(l.num_pdv)),
                                 .titulo = QStringLiteral("ProcessaFinanceiro"),
                                 .texto = QStringLiteral("Erro na procedure ProcessaFinanceiro"),
                                 .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                                 .instrucao = instrucaoDe(e)});
        }
        traco(QStringLiteral("501"));
        traco(QStringLiteral("502"));
        // Only a receipt that cannot be told stops the loop; rows already written for earlier
        // lines stay.
        if (m_falhou)
            return false;
    }
    return true;
}

// Types 1, 3, 4 and 9 use the receipt number and type 2 the cheque number (through strPadChL with
// '0' to six characters); other types start empty. With more than one instalment "/n" is appended:
// receipt 1234, instalment 2 gives "1234/2".
QString Financeiro::numeroDocumento(int tipo, const LinhaPagamento& l, int parcela)
{
    QString docto;
    if (tipo == 2) {
        const QString cheque = strPadChL(QString::number(numeroDoTexto(l.num_cheque)), QLatin1Char('0'), 6);
        const QString noCmc7 = l.num_cmc7.mid(11, 6);
        docto = noCmc7 == cheque ? noCmc7 : cheque;
    } else if (tipo == 1 || tipo == 3 || tipo == 4 || tipo == 9) {
        docto = QString::number(numeroDoTexto(l.num_cupom));
    }
    if (l.QUANT_PARC > 1)
        docto += QLatin1Char('/') + QString::number(parcela);
    return docto;
}

// Takes the first six characters SoNumero leaves of the card number: "411111xxxxxx1111" gives
// 411111. Nothing left gives 0.
int Financeiro::binCartao(const QString& numero)
{
    const QString d = SoNumero(numero).left(6);
    return d.isEmpty() ? 0 : d.toInt();
}

// Writes the TAB_FLUXO row for instalment vQuantParcConvenio of the line. An unknown customer or
// agreement entity is logged and ends with only the payment row refreshed. An untellable receipt
// sets m_falhou and ends without touching the payment row. Any thrown error is logged here and not
// passed on.
void Financeiro::ProcessaFinAnalitico(const CupomFrente& cupom, const LinhaPagamento& l, const Entidade& ent)
{
    Conexao& gst = m_s.DM.gst();
    m_estado.Processo = QStringLiteral("INCLUINDO FINANCEIRO: ");
    const int pdv = int(numeroDoTexto(l.num_pdv));
    const int numCupom = int(numeroDoTexto(l.num_cupom));
    const QDateTime dataLinha = l.dataproc.startOfDay();
    int tipo = m_estado.TipoFinCupom;
    try {
        traco(QStringLiteral("6"));
        // 1. The customer, for every type but card.
        int codCliPraxal = 0;
        QString nome, numCgc;
        traco(QStringLiteral("7"));
        traco(QStringLiteral("71 - TipoFinCupom") + QString::number(tipo));
        // Card payments have no customer: their partner is the store itself (below).
        if (tipo != 1) {
            traco(QStringLiteral("72 - Cod_Cliente_convenio:") + QString::number(l.cod_cliente_convenio));
            traco(QStringLiteral("73 - CPF:") + l.cpfcliente_convenio);
            traco(QStringLiteral("74 - Cod_Cliente:") + l.cod_cliente);
            traco(QStringLiteral("75 - CPF:") + l.num_cpfcgc_cheq);
            // Without an agreement customer code (below 1) the search uses the line's customer
            // code and cheque CPF; otherwise the agreement code and its CPF. Name and tax number
            // are then read from m_estado.CliCodCliPraxal, which the search fills.
            codCliPraxal = l.cod_cliente_convenio < 1
                               ? BuscaCodigoClientePraxal(m_s, m_estado, l.cod_cliente, l.num_cpfcgc_cheq)
                               : BuscaCodigoClientePraxal(m_s, m_estado, QString::number(l.cod_cliente_convenio),
                                                          l.cpfcliente_convenio);
            // Cut to 50 characters.
            nome = m_estado.CliCodCliPraxal.value(QStringLiteral("DES_CLIENTE")).toString().left(50);
            numCgc = m_estado.CliCodCliPraxal.value(QStringLiteral("NUM_CGC")).toString();
        }
        // 2. A credit sale whose customer the back office does not know ends here.
        if (codCliPraxal == 0 && tipo != 1) {
            // A cheque with StatusCli 1 registers the customer through the extension, but this
            // call still books nothing for the line.
            if (tipo == 2 && m_s.DM.StatusCli == 1) {
                m_ext.CadastroAutomatico(m_s, m_estado, cupom, l);
            } else {
                const QString texto = l.cod_cliente_convenio > 0
                                          ? QStringLiteral("Cód Cliente Convênio :") + QString::number(l.cod_cliente_convenio)
                                                + QStringLiteral(" CPF :") + l.cpfcliente_convenio
                                          : QStringLiteral("Cód Cliente :") + l.cod_cliente + QStringLiteral("CPF :")
                                                + l.num_cpfcgc_cheq;
                m_s.log().registrar({.data = dataLinha,
                                     .pdv = pdv,
                                     .cupom = numCupom,
                                     .titulo = QStringLiteral("1 - CLIENTE NÃO ENCONTRADO NO PRAXAL"),
                                     .texto = texto,
                                     .mensagem = QStringLiteral("Cliente não encontrado no Praxal"),
                                     .tipo = TipoErroDravo});
            }
            AtualizaFinalizadoraCupomFiscal(m_s, cupom, m_estado.Processo);
            return;
        }
        traco(QStringLiteral("8"));
        // 4. The payment condition: the entity's, or the customer's own on that entity.
        int numCondicao = ent.NUM_CONDICAO, codCondicao = ent.COD_CONDICAO, diaBase = ent.NUM_DIA_BASE;
        bool condicaoCliente = false;
        if (tipo != 1) {
            ConsultaPreparada& consulta =
                gst.mantida(QStringLiteral("SELECT * FROM VW_CONDICAO_CLIENTE WHERE COD_CLIENTE = :COD_CLIENTE"));
            QSqlQuery& q = consulta.executar({{QStringLiteral(":COD_CLIENTE"), codCliPraxal}});
            while (q.next()) {
                const QSqlRecord r = consulta.linha();
                if (r.value(QStringLiteral("COD_ENTIDADE")).toInt() == ent.COD_ENTIDADE) {
                    numCondicao = r.value(QStringLiteral("NUM_CONDICAO")).toInt();
                    codCondicao = r.value(QStringLiteral("COD_CONDICAO")).toInt();
                    diaBase = 0;
                    condicaoCliente = true;
                    break;
                }
            }
            q.finish();
        }
        traco(QStringLiteral("9"));
        // 5, 6. The movement date; a credit of types 4 and 5 booked on the agreement entity.
        const QDate movimento = l.dataproc;
        // Types 4 and 5 with both agreement codes set are booked from here on as type 3, under
        // entity CodConvVizir. Only the local tipo changes; m_estado.TipoFinCupom keeps the
        // original type.
        BCliConvVale = m_s.estado.CodConvVizir != 0 && m_estado.CodConvenio != 0 && (tipo == 4 || tipo == 5);
        if (BCliConvVale) {
            // The agreement entity must exist for the store with NUM_TIPO 3; a failed check also
            // gives false, so nothing is booked either way.
            if (!validaCodConvenioVIZIR(m_s.estado.CodLoja, m_s.estado.CodConvVizir)) {
                m_s.log().registrar({.data = dataLinha,
                                     .pdv = pdv,
                                     .cupom = numCupom,
                                     .titulo = QStringLiteral("Entidade Convenio VIZIR"),
                                     .texto = QStringLiteral("Código da entidade convênio informado no VIZIR não cadastrado "
                                                             "no Praxal ou com tipo diferente de convênio"),
                                     .mensagem = QStringLiteral("Verifique o código informado no campo 22 do VIZIR, o "
                                                                "financeiro não será processado"),
                                     .tipo = TipoAvisoDravo,
                                     .verificarConexao = false});
                AtualizaFinalizadoraCupomFiscal(m_s, cupom, m_estado.Processo);
                return;
            }
            tipo = 3;
        }
        traco(QStringLiteral("10"));

        // 7. The row: its columns depend on the type.
        QStringList colunas;
        QList<ParametroSql> params;
        // Keeps colunas and params in step, so a column's index in colunas is its parameter's
        // index in params; the due-date override and the retry check rely on this.
        const auto coluna = [&](const char* nome, const QVariant& valor) {
            colunas << QLatin1String(nome);
            params.append({QLatin1Char(':') + QLatin1String(nome), valor});
        };
        const LojaPraxal loja = lojaDoCupom(cupom);
        QVariant codParceiro = codCliPraxal, desParceiro = nome, cgcParceiro = numCgc;
        // The store's name and tax number are cached per store; a store missing from TAB_LOJA
        // leaves them as null variants.
        if (tipo == 1) {
            const DadosLoja dados = m_lojas.obter(loja.valor(), [&] {
                DadosLoja d;
                QSqlQuery& q =
                    gst.mantida(QStringLiteral("SELECT COD_LOJA, DES_LOJA, NUM_CGC FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"))
                        .executar({{QStringLiteral(":COD_LOJA"), loja}});
                if (q.next()) {
                    d.DES_LOJA = q.value(1);
                    d.NUM_CGC = q.value(2);
                }
                q.finish();
                return d;
            });
            codParceiro = loja;
            desParceiro = dados.DES_LOJA;
            cgcParceiro = dados.NUM_CGC;
        }
        coluna("COD_LOJA", loja);
        coluna("TIPO_CONTA", 1);
        // 3 marks the store as partner (card), 0 the customer.
        coluna("TIPO_PARCEIRO", tipo == 1 ? 3 : 0);
        coluna("COD_PARCEIRO", codParceiro);
        coluna("DES_PARCEIRO", desParceiro);
        coluna("NUM_CGC_CPF", cgcParceiro);
        coluna("NUM_CGC_CPF_TITULAR", tipo == 2 ? numCgc : QString());
        coluna("DES_TITULAR", tipo == 2 ? nome : QString());
        coluna("COD_ENTIDADE", BCliConvVale ? m_s.estado.CodConvVizir : m_estado.CodEntPraxal);
        coluna("DTA_EMISSAO", movimento);
        coluna("DTA_ENTRADA", movimento);
        coluna("NUM_PEDIDO", 0);
        traco(QStringLiteral("11"));
        // 8. The document number.
        coluna("NUM_DOCTO", numeroDocumento(tipo, l, vQuantParcConvenio));
        // 9. Cheque data.
        if (tipo == 2) {
            // 999 is used when the cheque has no bank number or the number is not in tab_banco.
            // The cache also keeps "not registered", so that bank is not asked again this cycle.
            int banco = 999;
            const int numBanco = int(numeroDoTexto(l.num_banco));
            if (numBanco != 0) {
                const bool registrado = m_bancos.obter(numBanco, [&] {
                    QSqlQuery& q =
                        gst.mantida(QStringLiteral("select tab_banco.cod_banco from tab_banco where cod_banco = :Cod_Banco"))
                            .executar({{QStringLiteral(":Cod_Banco"), numBanco}});
                    const bool achou = q.next();
                    q.finish();
                    return achou;
                });
                if (registrado)
                    banco = numBanco;
            }
            const bool comCmc7 = !l.num_cmc7.isEmpty();
            coluna("COD_BANCO", banco);
            coluna("COD_BARRA", comCmc7 ? SoNumero(l.num_cmc7) : QString());
            // A cheque read by CMC7 is booked as accepted, with the movement date as accept date;
            // without CMC7 DTA_ACEITE is left out.
            coluna("FLG_ACEITE", comCmc7 ? QStringLiteral("S") : QStringLiteral("N"));
            coluna("TIPO_ACEITE", 4);
            if (comCmc7)
                coluna("DTA_ACEITE", movimento);
        }
        traco(QStringLiteral("12"));
        // 10. The agreement code.
        if (tipo == 3)
            coluna("COD_CONVENIO", RetornaCodConv(codCliPraxal));
        // 11. Terminal, receipt (the origin receipt of a payment exchange), condition,
        // category, the entity's bank.
        // Asked once per receipt: its exchange rows do not change while it is carried.
        const QString perguntado = QStringLiteral("%1|%2|%3|%4")
                                       .arg(cupom.nroloja.valor())
                                       .arg(pdv)
                                       .arg(numCupom)
                                       .arg(movimento.toString(Qt::ISODate));
        if (!m_cupomFinanceiro || m_cupomPerguntado != perguntado) {
            m_cupomFinanceiro = verificaCupomTrocaFinalizadora(m_s, cupom.nroloja, pdv, numCupom, movimento);
            m_cupomPerguntado = perguntado;
        }
        const std::optional<int> cupomFinanceiro = m_cupomFinanceiro;
        if (!cupomFinanceiro) {
            // Which receipt the payment belongs to cannot be told (recorded): nothing is
            // booked, never under receipt 0, and the receipt is read again.
            m_falhou = true;
            vQuantParcConvenio = 0;
            return;
        }
        coluna("NUM_PDV", pdv);
        coluna("NUM_CUPOM_FISCAL", *cupomFinanceiro);
        coluna("NUM_CONDICAO", numCondicao);
        coluna("COD_CONDICAO", codCondicao);
        coluna("COD_CATEGORIA", ent.COD_CATEGORIA);
        coluna("COD_SUBCATEGORIA", ent.COD_SUBCATEGORIA);
        coluna("COD_BANCO_PGTO", ent.COD_BANCO);
        coluna("DES_CC", ent.DES_CC);
        traco(QStringLiteral("13"));
        // 12. The due date, by the first rule that applies.
        QDate vencimento;
        const auto pelaCondicao = [&] {
            return CalcDataCondicao(gst, numCondicao, codCondicao, diaBase, movimento, movimento);
        };
        // For card and cheque, and for types 3, 4 and 9 without a customer condition, the deposit
        // date wins when valid, else the condition. With a customer condition, code 8 goes through
        // CalculaCarencia. Other types stay invalid (NULL) unless step 13 sets a date.
        if (tipo == 1 || tipo == 2) {
            vencimento = l.datadep.isValid() ? l.datadep : pelaCondicao();
        } else if ((tipo == 3 || tipo == 4 || tipo == 9) && condicaoCliente) {
            const QDate d = pelaCondicao();
            vencimento = codCondicao == 8
                             ? CalculaCarencia(gst, m_s.log(), numCondicao, m_estado.CodEntPraxal, movimento, d)
                             : d;
        } else if (tipo == 3 || tipo == 4 || tipo == 9) {
            vencimento = l.datadep.isValid() ? l.datadep : pelaCondicao();
        }
        traco(QStringLiteral("14"));
        // 13. Amounts and instalments. An administrator that does not pay instalment by
        // instalment ("S", or any value but "N") pays the whole sale once, 30 days on.
        long double valorParcela = l.val_receb_fin;
        int numParcela = 1, qtdParcela = 1;
        // Example: 100.00 in 3 instalments of 33.33. Instalments 1 and 2 get 33.33; at instalment
        // 3 the sum is 99.99, so it gets 33.33 + (100.00 - 99.99) = 33.34. Due dates fall 30, 60
        // and 90 days after the movement.
        if (l.QUANT_PARC > 0 && ent.FLG_CARTAO_PARC_ADM == QLatin1String("N")) {
            vValorParc += l.QUANT_VAL_PARC;
            valorParcela = l.QUANT_PARC == vQuantParcConvenio
                               ? (long double)l.QUANT_VAL_PARC + ((long double)l.val_receb_fin - vValorParc)
                               : (long double)l.QUANT_VAL_PARC;
            numParcela = vQuantParcConvenio;
            qtdParcela = l.QUANT_PARC;
            vencimento = movimento.addDays(30LL * vQuantParcConvenio);
        } else if (l.QUANT_PARC >= 1) {
            // Only an instalment sale: a single payment keeps the date of its condition.
            vencimento = movimento.addDays(30LL * vQuantParcConvenio);
            vQuantParcConvenio = l.QUANT_PARC;
        }
        coluna("DTA_VENCIMENTO", dataOuNulo(vencimento));
        // VAL_PARCELA and VAL_TESOURARIA both take this value from dinheiro.
        const double valor = dinheiro(valorParcela);
        coluna("VAL_PARCELA", valor);
        coluna("NUM_PARCELA", numParcela);
        coluna("QTD_PARCELA", qtdParcela);
        coluna("FLG_LEITURA_VDA", QStringLiteral("S"));
        // 14. The supervisor.
        coluna("COD_SUPERVISOR", int(numeroDoTexto(l.cod_supervisor)));
        traco(QStringLiteral("15"));
        // 15. Card data.
        if (tipo == 1) {
            // Without a SiTef authorization (below 1), brand and BIN are written as 0; the other
            // card columns are written as they come.
            const bool semAutorizacao = numeroDoTexto(l.autor_sitef) < 1;
            coluna("COD_BANDEIRA_TEF", semAutorizacao ? 0 : int(numeroDoTexto(l.band_sitef)));
            coluna("NUM_BIN_TEF", semAutorizacao ? 0 : binCartao(l.num_bin_sitef));
            coluna("NUM_NSU_HOST_TEF", l.nsu_host);
            coluna("NUM_NSU_SITEF", l.autor_sitef);
            coluna("COD_INSTITUICAO_TEF", l.cod_rede_sitef);
            coluna("COD_ESTABELECIMENTO_TEF", l.cod_estabelecimento);
        }
        // 16. Time, operator, totals, administration fee (not rounded).
        const QTime hora = l.hora_mov.isValid() ? QTime(l.hora_mov.hour(), l.hora_mov.minute(), l.hora_mov.second())
                                                : QTime();
        coluna("HRA_MOV", hora.isValid() ? QVariant(hora) : QVariant(QMetaType(QMetaType::QTime)));
        coluna("COD_OPERADOR", int(numeroDoTexto(l.cod_operador)));
        coluna("VAL_TOTAL_NF", l.val_receb_fin);
        // A percentage of the line's whole value, not of the instalment: 2.5 on 200.00 gives 5.0.
        coluna("VAL_TAXA_ADM", double(ent.PER_TAXA * (long double)l.val_receb_fin / 100));
        traco(QStringLiteral("16"));
        // 17. The operation code, when the back office has it.
        const int codTipo = m_tiposMov.obter(codigoTipoOperacao(l.tipo_operacao), [&] {
            int codigo = 0;
            QSqlQuery& q = gst.mantida(QStringLiteral("SELECT COD_TIPO, STATUS_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO =:COD_TIPO"))
                               .executar({{QStringLiteral(":COD_TIPO"), codigoTipoOperacao(l.tipo_operacao)}});
            if (q.next())
                codigo = q.value(0).toInt();
            q.finish();
            return codigo;
        });
        coluna("COD_TIPO", codTipo);
        coluna("VAL_TESOURARIA", valor);
        coluna("NUM_SEQ_FIN", m_estado.vNumSeqFinFlx);
        coluna("FLG_IMPORT", QStringLiteral("N"));
        // 18. Store credit: the agreement's due date, else the point of sale's crediario.
        if (m_estado.Finaliz == QLatin1String("06") && tipo == 2) {
            const QDate conv = l.Dta_venc_convenio;
            // DTA_VENCIMENTO is always added above, so this index is valid.
            int i = colunas.indexOf(QStringLiteral("DTA_VENCIMENTO"));
            if (conv.isValid() && conv > QDate(2000, 1, 1)) {
                traco(QStringLiteral("594"));
                params[i].second = conv;
                traco(QStringLiteral("595"));
            } else {
                QSqlQuery& q = m_s.DMVexa.vexa()
                                   .mantida(QStringLiteral("select dataVencimento from crediario where nroloja =:pLOJA and "
                                                           "pdv =:pPDV and nrocupom =:pCUPOM and dataproc =:pDATA"))
                                   .executar({{QStringLiteral(":pLOJA"), cupom.nroloja},
                                              {QStringLiteral(":pPDV"), l.num_pdv},
                                              {QStringLiteral(":pCUPOM"), cupom.nrocupom},
                                              {QStringLiteral(":pDATA"), movimento}});
                if (q.next() && q.value(0).toDate().isValid())
                    params[i].second = q.value(0).toDate();
                q.finish();
            }
        }
        QString lista;
        for (const auto& [nome, v] : params)
            lista += QStringLiteral("\n Param : ") + nome + QStringLiteral(" - Valor : ") + v.toString();
        traco(QStringLiteral("591 - ") + lista);

        // 19. The insert, tried again while a card receivable refused for a lock or a key
        // is still not there (at most three inserts).
        const QString sql = QStringLiteral("INSERT INTO TAB_FLUXO (") + colunas.join(QStringLiteral(", "))
                            + QStringLiteral(") VALUES (:") + colunas.join(QStringLiteral(", :")) + QLatin1Char(')');
        // Only card rows refused with one of the marker words, and with no financed TAB_CUPOM_PDV
        // row for the sequence, are retried. The counter reaches 1 and 2 on the retries and 3 on
        // the third refusal, which is logged.
        for (int tentativas = 0;;) {
            try {
                traco(QStringLiteral("592 - 3"));
                gst.mantida(sql).executarConfirmando(params);
                traco(QStringLiteral("60"));
                break;
            } catch (const std::exception& e) {
                const QString erro = RegistroOcorrencias::textoExcecao(e);
                traco(QStringLiteral("ERRO FINANC SQL") + sql);
                traco(QStringLiteral("ERRO FIN_ANALITICO:") + erro);
                bool novaTentativa = false;
                // The marker words are matched against the error text; any other refusal, or any
                // non-card type, goes straight to the no-retry path.
                if (tipo == 1 && contemAlguma(erro, {"EXISTE", "EXISTENTE", "CONFLITO", "PK_FLUXO", "DEADLOCK"})) {
                    traco(QStringLiteral("ProcessaFinAnalitico - Falha na inserção do financeiro e verificacao de titulo "
                                         "existente 1"));
                    traco(QStringLiteral("ProcessaFinAnalitico - Parametros de verificação de existencia do financeiro: ")
                          + movimento.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + loja.texto()
                          + QLatin1Char(' ') + QString::number(pdv) + QLatin1Char(' ')
                          + params[colunas.indexOf(QStringLiteral("NUM_CUPOM_FISCAL"))].second.toString() + QLatin1Char(' ')
                          + QString::number(m_estado.vNumSeqFinFlx));
                    // When the row is already marked as financed, the insert is not retried, and
                    // the refusal falls to the no-retry check below.
                    if (!verificaExistenciaFinanceiro(movimento, loja, pdv,
                                                      params[colunas.indexOf(QStringLiteral("NUM_CUPOM_FISCAL"))].second.toInt(),
                                                      m_estado.vNumSeqFinFlx)) {
                        traco(QStringLiteral("ProcessaFinAnalitico - Falha na inserção do financeiro e verificacao de "
                                             "titulo existente 2"));
                        novaTentativa = true;
                    }
                }
                traco(QStringLiteral("ERRO FINANCEIRO : ") + erro);
                const auto registrarFalha = [&] {
                    m_s.log().registrar({.data = dataLinha,
                                         .pdv = pdv,
                                         .cupom = numCupom,
                                         .titulo = QStringLiteral("Erro na inclusão do financeiro. ")
                                                   + RegistroOcorrencias::classeExcecao(e),
                                         .texto = QStringLiteral("ProcessaFinAnalitico : ") + m_estado.Processo,
                                         .mensagem = erro});
                };
                if (!novaTentativa) {
                    // A refusal of the receivable's own key is that receivable already
                    // there (a receipt read again), as the refusal texts that say so.
                    if (!contemAlguma(erro, {"EXISTE", "EXISTENTE", "CONFERIDA", "PK_FLUXO"}))
                        registrarFalha();
                    break;
                }
                if (++tentativas > 2) {
                    // Refused to the end while still missing: never dropped without a word.
                    registrarFalha();
                    break;
                }
                traco(QStringLiteral("ProcessaFinAnalitico - goto novaTentativaInsercao. Tentativa ")
                      + QString::number(tentativas) + QStringLiteral(" de 2"));
            }
        }
        // Reached after a successful insert or after the retry loop gives up, so the payment row
        // is refreshed either way.
        AtualizaFinalizadoraCupomFiscal(m_s, cupom, m_estado.Processo);
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = m_s.agora(),
                             .pdv = pdv,
                             .titulo = QStringLiteral("ProcessaFinAnalitico"),
                             .texto = QStringLiteral("Erro na procedure ProcessaFinAnalitico"),
                             .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
    }
}

// Counts TAB_CUPOM_PDV rows for the sale's date, store, terminal, receipt and sequence flagged
// FLG_FINANCEIRO 'S'. A failure is logged and reported as existing, so the caller does not retry
// the insert.
bool Financeiro::verificaExistenciaFinanceiro(const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom, int pSeqFin)
{
    try {
        QSqlQuery& q = m_s.DM.gst()
                           .mantida(QStringLiteral(
                               "SELECT COUNT(*) AS QTD_REG FROM TAB_CUPOM_PDV WHERE DTA_VENDA = :DTA_ENTRADA AND "
                               "COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND "
                               "NUM_SEQ_FIN = :NUM_SEQ_FIN AND FLG_FINANCEIRO = 'S'"))
                           .executar({{QStringLiteral(":DTA_ENTRADA"), pData},
                                      {QStringLiteral(":COD_LOJA"), pLoja},
                                      {QStringLiteral(":NUM_PDV"), pPdv},
                                      {QStringLiteral(":NUM_CUPOM_FISCAL"), pCupom},
                                      {QStringLiteral(":NUM_SEQ_FIN"), pSeqFin}});
        const bool existe = q.next() && q.value(0).toInt() > 0;
        q.finish();
        return existe;
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = pData.startOfDay(),
                             .pdv = pPdv,
                             .cupom = pCupom,
                             .titulo = QStringLiteral("verificaExistenciaFinanceiro"),
                             .texto = QStringLiteral("Erro na function verificaExistenciaFinanceiro"),
                             .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        return true;
    }
}

bool Financeiro::validaCodConvenioVIZIR(LojaPraxal pCodLoja, int pCodEntidade)
{
    try {
        QSqlQuery& q = m_s.DM.gst()
                           .mantida(QStringLiteral(
                               "SELECT COUNT(*) FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON "
                               "TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE WHERE TAB_ENTIDADE.COD_ENTIDADE = "
                               ":COD_ENTIDADE AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA AND TAB_ENTIDADE.NUM_TIPO = 3"))
                           .executar({{QStringLiteral(":COD_ENTIDADE"), pCodEntidade}, {QStringLiteral(":COD_LOJA"), pCodLoja}});
        const bool valida = q.next() && q.value(0).toInt() > 0;
        q.finish();
        return valida;
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QStringLiteral("validaCodConvenioVIZIR"), true, e);
        return false;
    }
}

// Runs a one-off query rather than a kept one; no row or a failure gives 0.
int Financeiro::RetornaCodConv(int CodCliente)
{
    try {
        QSqlQuery q = m_s.DM.gst().executar(QStringLiteral("SELECT COD_CONVENIO FROM TAB_CLIENTE WHERE COD_CLIENTE = :CODIGO"),
                                            {{QStringLiteral(":CODIGO"), CodCliente}});
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QStringLiteral("RetornaCodConv"), true, e);
        return 0;
    }
}

namespace {

// The receivables of synthetic entities and the registration of a cheque's customer.
class ExtensoesFinanceiroServico : public ExtensoesFinanceiro {
public:
    // Both overrides only pass the call on to the module-level functions of the same name.
    void ProcessaFinSintetico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom,
                              const LinhaPagamento& linha) override
    {
        dravo::ProcessaFinSintetico(s, estado, cupom, linha);
    }
    void CadastroAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom,
                            const LinhaPagamento& linha) override
    {
        dravo::CadastroAutomatico(s, estado, cupom, linha);
    }
};

}  // namespace

void instalarFinanceiro(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    // The extensions are kept first because Financeiro holds a reference to them. Both live in the
    // step table, which the lambdas below rely on to keep f alive.
    ExtensoesFinanceiroServico& ext = quadro.manter(std::make_unique<ExtensoesFinanceiroServico>());
    Financeiro& f = quadro.manter(std::make_unique<Financeiro>(s, estado, &ext));
    quadro.aoLigar([&f] { f.esquecer(); });
    quadro.antesDoCiclo([&f] {
        // Keys, entities, types and banks may have changed in the back office since the last cycle.
        f.esquecer();
        return false;
    });
    // Failures are recorded line by line and the receipt goes on, except when the receipt
    // a payment belongs to cannot be told: the receipt is then read again.
    quadro.registrar(PassoCupom::Financeiro,
                     [&f](CupomEmCurso& c) { return f.ProcessaFinanceiro(c.cupom, c.detalhes.financeiro); });
}

}  // namespace dravo
