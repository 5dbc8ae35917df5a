#include "finalizadoras.h"

#include "cadastro_automatico.h"
#include "cancelamento_financeiro.h"
#include "instalacao.h"
#include "pagamentos.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <memory>

namespace dravo {

namespace {

// QryInsereCupomFin.
const QString kSqlInsereCupomFin = QStringLiteral(
    "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, COD_OPERADOR, COD_CLIENTE, "
    "NUM_CPF_CNPJ, VAL_RECEBIDO, VAL_TROCO, COD_TIPO, HORA_MOV, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO, "
    "DTA_VENCIMENTO_CHEQUE, NUM_DOCTO, COD_BANCO, COD_BARRA, NUM_PARCELA, QTD_PARCELA, COD_SUPERVISOR, NUM_NSU_SITEF, "
    "NUM_BIN_TEF, COD_VENDEDOR, NUM_CPF_NFX, NUM_TIPO_TROCO) VALUES (:COD_LOJA, :DTA_VENDA, :NUM_CUPOM_FISCAL, :NUM_PDV, "
    ":COD_OPERADOR, :COD_CLIENTE, :NUM_CPF_CNPJ, :VAL_RECEBIDO, :VAL_TROCO, :COD_TIPO, :HORA_MOV, :NUM_SEQ_FIN, "
    ":COD_FINALIZADORA, :VAL_LIQUIDO, :DTA_VENCIMENTO_CHEQUE, :NUM_DOCTO, :COD_BANCO, :COD_BARRA, :NUM_PARCELA, "
    ":QTD_PARCELA, :COD_SUPERVISOR, :NUM_NSU_SITEF, :NUM_BIN_TEF, :COD_VENDEDOR, :NUM_CPF_NFX, :NUM_TIPO_TROCO)");
// QryBuscaFinalizadora (point-of-sale control database).
const QString kSqlBuscaFinalizadora = QStringLiteral("select referencia from meiospagto where codigo = :codigo");
// QryTipoEntidade.
const QString kSqlTipoEntidade = QStringLiteral(
    "select tab_entidade.num_tipo AS TIPO_FIN, tab_entidade_loja.flg_cartao_parc_adm from tab_entidade inner join "
    "tab_entidade_loja on (tab_entidade.cod_entidade = tab_entidade_loja.cod_entidade) where "
    "tab_entidade_LOJA.cod_loja = :COD_LOJA and tab_entidade_loja.des_tecla = :DES_TECLA");
// QryBuscaTipoTroco (point-of-sale control database).
const QString kSqlBuscaTipoTroco = QStringLiteral("select contravale as contraVale from meiospagto where referencia = :codigo");

// An exchange's origin receipt not carried yet (it is read by the cursor).
const QString kSqlOrigemPorLer = QStringLiteral(
    "select count(*) from cupom where nroloja = :nroloja and pdv = :pdv and nrocupom = :nrocupom and "
    "dataproc = :dataproc and lvretaguarda = 0 and FlagFimCupom = 1");

// Day zero of the point of sale's dates: a deposit date not after it is no date.
const QDate kDiaZero(1899, 12, 30);

QVariant nulo(QMetaType::Type tipo) { return QVariant(QMetaType(tipo)); }

QVariant textoOuNulo(const QString& texto) { return texto.isEmpty() ? nulo(QMetaType::QString) : QVariant(texto); }

// The entity a payment key stands for in the store.
struct EntidadeFinalizadora {
    int tipo = 0;          // TIPO_FIN (0 when the key is not registered for the store)
    QString parcelaAdm;    // flg_cartao_parc_adm
};

}  // namespace

// The look-ups of a payment line that cannot change while a cycle runs.
struct ConsultasFinalizadoras {
    MemoriaDoCiclo<int, QString> referencias;                // meiospagto.referencia by codigo
    MemoriaDoCiclo<QString, EntidadeFinalizadora> entidades;  // by store and payment key
    MemoriaDoCiclo<qint64, int> contravales;                  // meiospagto.contravale by referencia
    void esquecer()
    {
        referencias.esquecer();
        entidades.esquecer();
        contravales.esquecer();
    }
};

bool ProcessaCupomFinalizadora(Contexto& s, EstadoPagamentos& estado, const CupomEmCurso& emCurso,
                               ConsultasFinalizadoras* consultas)
{
    const CupomFrente& c = emCurso.cupom;
    const DetalhesCupom& d = emCurso.detalhes;
    if (d.finalizadoras.isEmpty())
        return true;
    Depuracao& dep = s.depuracao();
    Conexao& gst = s.DM.gst();

    // The receipt the lines are booked under (the origin receipt of a payment exchange).
    // When it cannot be told nothing is written: the receipt is read again.
    const std::optional<int> cupomFiscal =
        verificaCupomTrocaFinalizadora(s, c.nroloja, c.numeroPdv(), c.numeroCupom(), c.dataproc);
    if (!cupomFiscal)
        return false;

    const QDate base = c.dataproc;  // instalment due dates count from the movement date
    const int quantidadeLinhas = int(d.finalizadoras.size());
    const QString cpfNfx =
        d.cpfCnpjCliente.isEmpty() || d.cpfCnpjCliente == QLatin1String("0") ? QStringLiteral("0") : d.cpfCnpjCliente;
    int seqFin = 0;
    ConsultasFinalizadoras doCupom;
    ConsultasFinalizadoras& memoria = consultas ? *consultas : doCupom;
    try {
        for (const QSqlRecord& registro : d.finalizadoras) {
            const LinhaPagamento l = LinhaPagamento::de(registro);

            // Payment key: the method's referencia, "0" in front of a single digit.
            const QString referencia = memoria.referencias.obter(l.cod_finalizadora, [&] {
                QString r;
                QSqlQuery& q = s.DMVexa.controle().mantida(kSqlBuscaFinalizadora).executar(
                    {{QStringLiteral(":codigo"), l.cod_finalizadora}});
                if (proximaLinha(q))
                    r = q.value(0).toString().trimmed();
                q.finish();
                return r;
            });
            const QString tecla = teclaFinalizadora(referencia);
            const qint64 codFinalizadora = numeroDoTexto(referencia);
            const QString chaveEntidade = s.estado.CodLoja.texto() + QLatin1Char('|') + tecla;
            const EntidadeFinalizadora entidade = memoria.entidades.obter(chaveEntidade, [&] {
                EntidadeFinalizadora e;
                QSqlQuery& q = gst.mantida(kSqlTipoEntidade).executar({{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                                                                       {QStringLiteral(":DES_TECLA"), tecla}});
                if (proximaLinha(q)) {
                    e.tipo = q.value(0).toInt();
                    e.parcelaAdm = q.value(1).toString().trimmed();
                }
                q.finish();
                return e;
            });
            estado.Finaliz = tecla;
            estado.TipoFinCupom = entidade.tipo;

            // Customer: the agreement's, else the cheque holder's, else the receipt's own
            // code. The document is that of the customer found, else the one given.
            QVariant codCliente;
            QString cpfCnpj;
            const auto cliente = [&](const QString& codigo, const QString& documento) {
                int encontrado = BuscaCodigoClientePraxal(s, estado, codigo, documento);
                // A cheque holder the back office does not know is registered now (when
                // the registration is on), before the line is written: this reading and
                // any later one of the receipt then book the same customer. A document
                // that is not a number is left to the receivables, which report it.
                if (encontrado == 0 && entidade.tipo == 2 && s.DM.StatusCli == 1 && l.cod_cliente_convenio < 1) {
                    std::optional<int> registrado;
                    try {
                        registrado = registraClienteAutomatico(s, estado, c, l);
                    } catch (const ErroConversao&) {
                    }
                    if (registrado)
                        encontrado = BuscaCodigoClientePraxal(s, estado, codigo, documento);
                }
                codCliente = encontrado;
                cpfCnpj = encontrado > 0 ? estado.CliCodCliPraxal.value(QStringLiteral("NUM_CGC")).toString().trimmed()
                                         : documento;
            };
            if (l.cod_cliente_convenio < 1) {
                if (!l.num_cpfcgc_cheq.isEmpty()) {
                    cliente(l.cod_cliente, l.num_cpfcgc_cheq);
                } else {
                    codCliente = numeroDoTexto(l.cod_cliente);
                    cpfCnpj = l.num_cpfcgc_cheq;
                }
            } else {
                cliente(QString::number(l.cod_cliente_convenio), l.cpfcliente_convenio);
            }

            // Change: the receipt's goes to its last line (none for a voucher given as
            // change); another line keeps its own, in cents.
            long double troco = entidade.tipo == 7 ? 0.0L : static_cast<long double>(l.val_troco);
            long double valTroco = 0;
            long double valLiquido = l.val_receb_fin;
            if (l.num_seq_fin == quantidadeLinhas) {
                valTroco = troco;
                valLiquido = static_cast<long double>(l.val_receb_fin) - troco;
            } else if (l.val_troco_fin >= 1) {
                troco = entidade.tipo == 7 ? 0.0L : static_cast<long double>(l.val_troco_fin) / 100.0L;
                valTroco = troco;
                valLiquido = static_cast<long double>(l.val_receb_fin) - troco;
            }
            const int codTipo = codigoTipoOperacao(l.tipo_operacao);
            int tipoTroco = 0;
            if (codTipo == 91 && troco > 0)
                tipoTroco = 2;
            if (entidade.tipo == 7) {
                // A voucher method that gives no voucher as change: its change is change proper.
                const int contraVale = memoria.contravales.obter(codFinalizadora, [&] {
                    QSqlQuery& q = s.DMVexa.controle().mantida(kSqlBuscaTipoTroco).executar(
                        {{QStringLiteral(":codigo"), codFinalizadora}});
                    const int valor = proximaLinha(q) ? q.value(0).toInt() : 0;
                    q.finish();
                    return valor;
                });
                if (contraVale == 0) {
                    valTroco = static_cast<long double>(l.val_troco_fin) / 100.0L;
                    tipoTroco = 2;
                }
            }

            const QVariant vencimentoCheque =
                l.datadep.isValid() && l.datadep > kDiaZero ? QVariant(l.datadep) : nulo(QMetaType::QDate);
            const QTime hora = l.hora_mov.isValid() ? QTime(l.hora_mov.hour(), l.hora_mov.minute(), l.hora_mov.second())
                                                    : QTime();
            const QString documentoBase = l.num_cheque.isEmpty()
                                              ? l.num_cupom
                                              : QStringLiteral("%1").arg(numeroDoTexto(l.num_cheque), 6, 10, QLatin1Char('0'));
            const QString nsu = numeroDoTexto(l.autor_sitef) < 1 ? QStringLiteral("0") : l.autor_sitef;
            const LojaPraxal loja = s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(l.cod_loja);
            const qint64 pdv = numeroDoTexto(l.num_pdv);

            int parcela = 1;
            long double acumulado = 0;
            do {
                ++seqFin;
                long double valRecebido = l.val_receb_fin;
                int numParcela = 1;
                int qtdParcela = 1;
                QVariant vencimento = vencimentoCheque;
                if (l.QUANT_PARC >= 1) {
                    if (entidade.parcelaAdm != QLatin1String("N")) {
                        // The administrator pays the whole sale at once: one row of the net amount.
                        valRecebido = valLiquido;
                        vencimento = base.addDays(30);
                        parcela = l.QUANT_PARC;
                    } else {
                        // One row per instalment; the last one takes what the others left.
                        acumulado += static_cast<long double>(l.QUANT_VAL_PARC);
                        valRecebido = parcela == l.QUANT_PARC
                                          ? static_cast<long double>(l.val_receb_fin) - acumulado + l.QUANT_VAL_PARC
                                          : static_cast<long double>(l.QUANT_VAL_PARC);
                        numParcela = parcela;
                        qtdParcela = l.QUANT_PARC;
                        vencimento = base.addDays(30LL * parcela);
                    }
                }
                QString documento = documentoBase;
                if (l.QUANT_PARC > 1)
                    documento += QLatin1Char('/') + QString::number(parcela);

                const QList<ParametroSql> p{
                    {QStringLiteral(":COD_LOJA"), loja},
                    {QStringLiteral(":DTA_VENDA"), l.dataproc},
                    {QStringLiteral(":NUM_CUPOM_FISCAL"), *cupomFiscal},
                    {QStringLiteral(":NUM_PDV"), pdv},
                    {QStringLiteral(":COD_OPERADOR"), numeroDoTexto(l.cod_operador)},
                    {QStringLiteral(":COD_CLIENTE"), codCliente},
                    {QStringLiteral(":NUM_CPF_CNPJ"), cpfCnpj},
                    {QStringLiteral(":VAL_RECEBIDO"), dinheiro(valRecebido)},
                    {QStringLiteral(":VAL_TROCO"), dinheiro(valTroco)},
                    {QStringLiteral(":COD_TIPO"), codTipo},
                    {QStringLiteral(":HORA_MOV"), hora.isValid() ? QVariant(hora) : nulo(QMetaType::QTime)},
                    {QStringLiteral(":NUM_SEQ_FIN"), seqFin},
                    {QStringLiteral(":COD_FINALIZADORA"), codFinalizadora},
                    {QStringLiteral(":VAL_LIQUIDO"), dinheiro(valLiquido)},
                    {QStringLiteral(":DTA_VENCIMENTO_CHEQUE"), vencimento},
                    {QStringLiteral(":NUM_DOCTO"), documento},
                    {QStringLiteral(":COD_BANCO"), l.num_banco.isEmpty() ? nulo(QMetaType::LongLong)
                                                                        : QVariant(numeroDoTexto(l.num_banco))},
                    {QStringLiteral(":COD_BARRA"), textoOuNulo(l.num_cmc7)},
                    {QStringLiteral(":NUM_PARCELA"), numParcela},
                    {QStringLiteral(":QTD_PARCELA"), qtdParcela},
                    {QStringLiteral(":COD_SUPERVISOR"), numeroDoTexto(l.cod_supervisor)},
                    {QStringLiteral(":NUM_NSU_SITEF"), nsu},
                    {QStringLiteral(":NUM_BIN_TEF"), numeroDoTexto(l.num_bin_sitef.left(6))},
                    {QStringLiteral(":COD_VENDEDOR"), numeroDoTexto(l.cod_vendedor)},
                    {QStringLiteral(":NUM_CPF_NFX"), cpfNfx},
                    {QStringLiteral(":NUM_TIPO_TROCO"), tipoTroco},
                };
                try {
                    dep.ModoDepuracao(QStringLiteral("Cupom finalizadora, Loja: ") + loja.texto() + QStringLiteral(" Data: ")
                                      + l.dataproc.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" PDV: ")
                                      + QString::number(pdv) + QStringLiteral(" Cupom: ") + QString::number(*cupomFiscal)
                                      + QStringLiteral(" Seq: ") + QString::number(seqFin));
                    gst.mantida(kSqlInsereCupomFin).executarConfirmando(p);
                    dep.ModoDepuracao(QStringLiteral("Cupom finalizadora, depois do insert"));
                } catch (const ErroBanco& e) {
                    // The row is already there (a receipt read again): it stays as it is and
                    // the next row is written.
                    const QString texto = RegistroOcorrencias::textoExcecao(e);
                    if (!contemMarcador(texto, u"PK_TAB_CUPOM_FINALIZADORA"))
                        throw;
                    dep.ModoDepuracao(QStringLiteral("Erro na inserção da tab_cupom_finalizadora: ") + texto);
                }

                // The next instalment, while there is one.
                parcela = l.QUANT_PARC >= 0 && parcela < l.QUANT_PARC ? parcela + 1 : 0;
            } while (parcela > 0);
        }
    } catch (const std::exception& e) {
        // Rolled back on leaving the row's scope; the receipt is read again.
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        s.log().registrar({.data = QDateTime(c.dataproc, QTime()),
                           .pdv = c.numeroPdv(),
                           .cupom = c.numeroCupom(),
                           .titulo = QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ") + RegistroOcorrencias::classeExcecao(e),
                           .texto = estado.Processo,
                           .mensagem = texto});
        dep.ModoDepuracao(QStringLiteral("Erro na inserção da tab_cupom_finalizadora: ") + texto);
        return false;
    }
    return true;
}

namespace {

// Whether the origin receipt of an exchange is still waiting for the cursor at the point
// of sale (unread and finished). Throws.
bool origemPorLer(Contexto& s, LojaVexa loja, int pdv, int cupom, const QDate& data)
{
    QSqlQuery& q = s.DMVexa.vexa().mantida(kSqlOrigemPorLer).executar(
        {{QStringLiteral(":nroloja"), loja},
         {QStringLiteral(":pdv"), strPadZeroL(QString::number(pdv), 3)},
         {QStringLiteral(":nrocupom"), strPadZeroL(QString::number(cupom), 6)},
         {QStringLiteral(":dataproc"), data}});
    const bool porLer = proximaLinha(q) && q.value(0).toInt() > 0;
    q.finish();
    return porLer;
}

}  // namespace

bool ProcessaTrocaPagamento(Contexto& s, EstadoPagamentos& estado, const CupomEmCurso& emCurso)
{
    const QList<QSqlRecord>& troca = emCurso.detalhes.trocaPagamento;
    if (troca.isEmpty())
        return true;
    // One origin receipt per exchange: the first row's.
    const QSqlRecord& r = troca.first();
    const QDate dataTroca = r.value(QStringLiteral("dataproc")).toDate();
    const int pdvTroca = int(numeroDoTexto(r.value(QStringLiteral("pdv")).toString()));
    const int cupomTroca = int(numeroDoTexto(r.value(QStringLiteral("nrocupom")).toString()));
    try {
        const QDate dataOrigem = r.value(QStringLiteral("data_origem")).toDate();
        const int pdvOrigem = paraInteiro(r.value(QStringLiteral("pdv_origem")).toString(), QStringLiteral("itemtroca.pdv_origem"));
        const int cupomOrigem =
            paraInteiro(r.value(QStringLiteral("cupom_origem")).toString(), QStringLiteral("itemtroca.cupom_origem"));
        // The origin is booked first. An exchange carried while its origin is still to be
        // read would be overwritten by it: the origin's own payments, read later, would
        // land under the same number on top of the exchange's. The exchange waits.
        if (origemPorLer(s, emCurso.cupom.nroloja, pdvOrigem, cupomOrigem, dataOrigem)) {
            s.depuracao().ModoDepuracao(QStringLiteral("Troca de pagamento aguardando a leitura do cupom de origem ")
                                        + QString::number(cupomOrigem));
            return false;
        }
        // A removal that failed (recorded there) holds the exchange: its lines would
        // otherwise meet the origin's old ones under the same number and be dropped.
        return cancelamentoFinanceiroCOO(s, QDateTime(dataOrigem, QTime()), s.estado.CodLoja, pdvOrigem, cupomOrigem);
    } catch (const std::exception& e) {
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        // Already there, or the treasury of that day already conferred: nothing to do.
        if (contemMarcador(texto, u"existe") || contemMarcador(texto, u"CONFERID"))
            return true;
        s.log().registrar({.data = QDateTime(dataTroca, QTime()),
                           .pdv = pdvTroca,
                           .cupom = cupomTroca,
                           .titulo = QStringLiteral("ERRO AO INCLUIR TROCA DE PAGAMENTO ") + RegistroOcorrencias::classeExcecao(e),
                           .texto = estado.Processo,
                           .mensagem = texto});
        return false;
    }
}

void instalarFinalizadoras(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    // Methods, keys and entities may have changed in the back office or at the point of
    // sale since the last cycle.
    ConsultasFinalizadoras& consultas = quadro.manter(std::make_unique<ConsultasFinalizadoras>());
    quadro.aoLigar([&consultas] { consultas.esquecer(); });
    quadro.antesDoCiclo([&consultas] {
        consultas.esquecer();
        return false;
    });
    // The state of the receipt starts clean at each receipt (instalarFinancas).
    quadro.registrar(PassoCupom::TrocaPagamento, [&s, &estado](CupomEmCurso& c) {
        if (c.cupom.tipooperacao != 6)
            return true;
        estado.Processo = QStringLiteral("PROCESSANDO TROCA DE PAGAMENTO!");
        if (c.etapa)
            c.etapa(estado.Processo);
        return ProcessaTrocaPagamento(s, estado, c);
    });
    quadro.registrar(PassoCupom::Finalizadoras, [&s, &estado, &consultas](CupomEmCurso& c) {
        // A receipt of an order lot carries no payment lines.
        if (c.lote > 0)
            return true;
        estado.Processo = QStringLiteral("PROCESSANDO CUPOM FINALIZADORAS!");
        if (c.etapa)
            c.etapa(estado.Processo);
        return ProcessaCupomFinalizadora(s, estado, c, &consultas);
    });
}

}  // namespace dravo
