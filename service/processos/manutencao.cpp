#include "manutencao.h"

#include "service/core/chave_cupom.h"
#include "service/core/contexto.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/sales/documentos_fiscais.h"
#include "service/sales/retorno_frente.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>
#include <QThread>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace dravo {

namespace {

const QString kConcluido = QStringLiteral("Processo concluído com sucesso!");
const QString kDuvida = QStringLiteral("Deseja realmente continuar essa operação?\r\n\r\n"
                                       "Caso tenha alguma duvida sobre esse processo solicite informações junto ao "
                                       "responsável ou a Veltrona.");

QString dataCurta(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The confirmation of a document action: what it updates, from the date to today.
QString textoDocumentos(const QString& assunto, const QDate& data)
{
    return assunto + QStringLiteral(" no praxal da data ") + dataCurta(data) + QStringLiteral(" Até a data Atual.!\r\n")
           + kDuvida;
}

// A document number as the point of sale gives it (text of an integer column): empty,
// as a missing number reads, counts as 0.
int numeroDocumento(const QString& texto, const QString& origem)
{
    return texto.trimmed().isEmpty() ? 0 : paraInteiro(texto, origem);
}

// The latest emission of a receipt at the point of sale (CdsNFCE).
struct EmissaoNfce {
    int nroloja = 0;
    QDate dataproc;
    QString pdv, cupom;
    QString numero;     // numero_nfe as text ("" when missing)
    QString chave;      // chave_nfe
    QString numFabSat;  // protocolo_nfe
    QString pis, cofins;  // vPIS, vCOFINS as the point of sale writes them ("1.25")
};

// The document columns of a back-office sequence row (CdsVerificaSEQ_CUPOM).
struct SequenciaDocumento {
    int numero = 0;
    QString chave, serie;
    std::optional<double> pis, cofins;
};

// A PIS or COFINS amount of the back office (two decimals) against the point of sale's
// text, compared as amounts of two decimals: "1.2" and 1.20 are the same amount. A text
// that is no amount never matches (the row is written, and the write reports it).
bool mesmoValor(const std::optional<double>& retaguarda, const QString& frente)
{
    std::optional<double> valor;
    try {
        valor = lerValorDocumento(frente);
    } catch (const ErroConversao&) {
        return false;
    }
    if (!valor || !retaguarda)
        return !valor && !retaguarda;
    return qRound64(fltRound(2, *valor) * 100) == qRound64(fltRound(2, *retaguarda) * 100);
}

bool desatualizada(const std::optional<SequenciaDocumento>& seq, const EmissaoNfce& e)
{
    // A receipt without sequence row counts as out of date (its update finds no row).
    if (!seq)
        return true;
    return seq->numero != numeroDocumento(e.numero, QStringLiteral("numero_nfe")) || seq->chave != e.chave.trimmed()
           || seq->serie != e.numFabSat.trimmed() || !mesmoValor(seq->pis, e.pis) || !mesmoValor(seq->cofins, e.cofins);
}

std::optional<double> valorRetaguarda(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QVariant valorOuNulo(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

}  // namespace

AcaoManutencao acaoManutencao(const PedidoManutencao& pedido)
{
    if (pedido.satNfce)
        return AcaoManutencao::AtualizacaoDocumentos;
    if (pedido.cancSatNfce)
        return AcaoManutencao::RegistroCancelamentos;
    return AcaoManutencao::MarcacaoProcessados;
}

bool ManutencaoTela::btnExeManClick(const PedidoManutencao& pedido)
{
    switch (acaoManutencao(pedido)) {
    case AcaoManutencao::AtualizacaoDocumentos: return atualizaDocumentos(pedido);
    case AcaoManutencao::RegistroCancelamentos: return registraCancelamentos(pedido);
    case AcaoManutencao::MarcacaoProcessados: return marcaProcessados(pedido);
    }
    return false;
}

void ManutencaoTela::registraAtividade(const PedidoManutencao& pedido)
{
    EstadoTelaProcessos tela;
    tela.aba = EstadoTelaProcessos::Aba::Manutencao;
    tela.dataManutencao = pedido.data;
    tela.manMapaResumo = pedido.mapaResumo;
    tela.manProdutos = pedido.produtos;
    tela.manFinanceiro = pedido.financeiro;
    tela.manTotal = pedido.total;
    tela.manSatNfce = pedido.satNfce;
    m_s.log().PR_InsereLogReproc(QString(), 0, tela);
}

bool ManutencaoTela::recusa(const QString& texto)
{
    m_saida.mensagem(texto);
    return false;
}

bool ManutencaoTela::falhou(const QString& rotina, const std::exception& e)
{
    m_saida.informacao(QString());
    m_s.log().registrarErroRotina(rotina, false, e);
    m_saida.mensagem(RegistroOcorrencias::textoExcecao(e));
    return false;
}

bool ManutencaoTela::concluido()
{
    m_saida.informacao(QString());
    m_saida.mensagem(kConcluido);
    return true;
}

// ---------------------------------------------------------------------------------
// "SAT/NFCe": the sequence rows' document columns brought up to date
// ---------------------------------------------------------------------------------

bool ManutencaoTela::atualizaDocumentos(const PedidoManutencao& pedido)
{
    if (m_s.RetornaVersaoVexa() < 5000)
        return recusa(QStringLiteral("Versão do Vexa não tem compatibilidade com SAT."));
    if (!pedido.data.isValid())
        return recusa(QStringLiteral("Data Manutenção deve ser informada!"));
    if (pedido.data < QDate(2015, 10, 1))
        return recusa(QStringLiteral("Opção permitida apartir da data 01/10/2015 !"));
    if (!m_saida.confirmada(pedido.confirmadas, Confirmacao::AtualizacaoDocumentos,
                    textoDocumentos(QStringLiteral("Essa opção atualiza todos os cupons já emitidos como SAT para todas "
                                                   "lojas"),
                                    pedido.data)))
        return false;

    registraAtividade(pedido);
    Conexao& gst = m_s.DM.gst();
    try {
        // The latest emission of each receipt of every store from the date on: the rows
        // come by receipt, latest first, and the first of each receipt is kept.
        std::vector<EmissaoNfce> emissoes;
        {
            QSqlQuery q = m_s.DMVexa.vexa().executar(
                QStringLiteral("select nroloja, dataproc, PDV, NroCupom, CAST(numero_nfe AS CHAR(20)) AS numero_nfe, "
                               "chave_nfe, protocolo_nfe AS NUM_FAB_SAT, LEFT(vPIS, 10) AS vPIS, "
                               "LEFT(vCOFINS, 10) AS vCOFINS from nfce where dataproc >= :pData "
                               "order by nroloja, dataproc, PDV, NroCupom, dthr_emit_nfe desc"),
                {{QStringLiteral(":pData"), pedido.data}});
            while (q.next()) {
                EmissaoNfce e{q.value(0).toInt(),
                              q.value(1).toDate(),
                              q.value(2).toString(),
                              q.value(3).toString(),
                              q.value(4).toString().trimmed(),
                              q.value(5).toString(),
                              q.value(6).toString(),
                              q.value(7).toString(),
                              q.value(8).toString()};
                if (!emissoes.empty()) {
                    const EmissaoNfce& u = emissoes.back();
                    if (u.nroloja == e.nroloja && u.dataproc == e.dataproc && u.pdv == e.pdv && u.cupom == e.cupom)
                        continue;
                }
                emissoes.push_back(std::move(e));
            }
        }
        if (emissoes.empty()) {
            m_saida.mensagem(QStringLiteral("Não Existe nenhum cupom emitido como SAT."));
            return false;
        }

        // The serial's length inside a key, as the service's own store issues them.
        const int tamanhoSerie = FN_SAT_NFCE_NumSerie(m_s);
        int lidos = 0;
        std::optional<QString> pdvAnterior;  // terminal of the last row written
        for (const EmissaoNfce& e : emissoes) {
            // The point-of-sale store number stands for the back-office store (numbered alike).
            ChaveCupom chave{LojaPraxal(e.nroloja), e.dataproc, 0, 0};
            std::optional<SequenciaDocumento> seq;
            try {
                chave.pdv = paraInteiro(e.pdv, QStringLiteral("PDV"));
                chave.cupom = paraInteiro(e.cupom, QStringLiteral("NroCupom"));
                QSqlQuery q = gst.executar(
                    QStringLiteral("SELECT NUM_CFE, CAST(NUM_CHAVE_CFE AS VARCHAR(44)), CAST(NUM_SERIE_SAT AS VARCHAR(20)), "
                                   "VAL_PIS_SAT, VAL_COFINS_SAT FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND "
                                   "DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ"),
                    chave.parametrosSequencia());
                if (q.next())
                    seq = SequenciaDocumento{q.value(0).toInt(), q.value(1).toString().trimmed(),
                                             q.value(2).toString().trimmed(), valorRetaguarda(q.value(3)),
                                             valorRetaguarda(q.value(4))};
            } catch (const std::exception& erro) {
                m_saida.mensagem(QStringLiteral("2 - ERRO ") + RegistroOcorrencias::textoExcecao(erro));
                continue;
            }

            ++lidos;
            const QString onde = QStringLiteral(" Cupom Atual : ") + e.cupom + QStringLiteral(" PDV : ") + e.pdv
                                 + QStringLiteral(" DATA : ") + dataCurta(e.dataproc) + QStringLiteral(" LOJA : ")
                                 + QString::number(e.nroloja);
            if (!desatualizada(seq, e)) {
                m_saida.informacao(QStringLiteral("REGISTRO OK : ") + onde);
                continue;
            }
            m_saida.informacao(QStringLiteral(" Quantidade Lido : ") + QString::number(lidos) + onde);
            QList<ParametroSql> params{
                {QStringLiteral(":NUM_CFE"), numeroDocumento(e.numero, QStringLiteral("numero_nfe"))},
                {QStringLiteral(":NUM_SERIE_SAT"),
                 serieDocumento(m_s, e.chave, tamanhoSerie, e.numFabSat, chave.pdv, chave.loja)},
                {QStringLiteral(":NUM_CHAVE_CFE"), e.chave},
                {QStringLiteral(":VAL_PIS_SAT"), valorOuNulo(lerValorDocumento(e.pis))},
                {QStringLiteral(":VAL_COFINS_SAT"), valorOuNulo(lerValorDocumento(e.cofins))},
            };
            params.append(chave.parametrosSequencia());
            {
                // Rolled back when the update fails (only when begun here).
                Transacao tr(gst);
                gst.executar(QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CFE = :NUM_CFE, NUM_SERIE_SAT = :NUM_SERIE_SAT, "
                                            "NUM_CHAVE_CFE = :NUM_CHAVE_CFE, VAL_PIS_SAT = :VAL_PIS_SAT, "
                                            "VAL_COFINS_SAT = :VAL_COFINS_SAT WHERE COD_LOJA = :COD_LOJA AND "
                                            "DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ"),
                             params);
                tr.confirmar();
            }
            // The point of sale's devices are left a moment between terminals.
            if (pedido.pausaEntrePdvs && pdvAnterior && *pdvAnterior != e.pdv)
                QThread::msleep(1000);
            pdvAnterior = e.pdv;
        }
    } catch (const std::exception& e) {
        return falhou(QStringLiteral("AtualizaDocumentos"), e);
    }
    return concluido();
}

// ---------------------------------------------------------------------------------
// "CFe (NFCe)": cancelled documents registered
// ---------------------------------------------------------------------------------

bool ManutencaoTela::registraCancelamentos(const PedidoManutencao& pedido)
{
    if (!pedido.data.isValid())
        return recusa(QStringLiteral("Data Manutenção deve ser informada!"));
    if (!m_saida.confirmada(pedido.confirmadas, Confirmacao::RegistroCancelamentos,
                    textoDocumentos(QStringLiteral("Essa opção atualiza as informações de CHAVE e CFE de todos os cupons "
                                                   "cancelados como SAT/NFCE"),
                                    pedido.data)))
        return false;

    Conexao& gst = m_s.DM.gst();
    try {
        // QryCancSatNfce: the cancellation receipts already read and finished, with a key in
        // their latest emission, of every store but 100, from the day on; by date and receipt.
        struct Cancelamento {
            int nroloja;
            QString pdv;
            QDate dataproc;
            int cupcancel;
            QString numero, chave;
        };
        std::vector<Cancelamento> cancelamentos;
        {
            QSqlQuery q = m_s.DMVexa.vexa().executar(
                QStringLiteral("select cupom.nroloja, cupom.pdv, cupom.total, cupom.dataproc, cupom.cupcancel, "
                               "nfce.protocolo_nfe AS NUM_FAB_SAT, CAST(nfce.numero_nfe AS CHAR(20)) AS numero_nfe, "
                               "nfce.chave_nfe, cupom.nrocupom from cupom inner join nfce on nfce.nroloja = cupom.nroloja "
                               "and nfce.DataProc = cupom.dataproc and nfce.PDV = cupom.pdv "
                               "and nfce.NroCupom = cupom.nrocupom "
                               "where cupom.tipooperacao = 12 and cupom.lvretaguarda = 1 and cupom.FlagFimCupom = 1 "
                               "and cupom.nroloja <> 100 and cupom.dataproc >= :pData "
                               "order by cupom.dataproc, cupom.nrocupom, cupom.nroloja, cupom.pdv, "
                               "nfce.dthr_emit_nfe desc"),
                {{QStringLiteral(":pData"), pedido.data}});
            std::optional<std::tuple<int, QString, QDate, QString>> anterior;
            while (q.next()) {
                const auto cupomAtual = std::make_tuple(q.value(0).toInt(), q.value(1).toString(), q.value(3).toDate(),
                                                     q.value(8).toString());
                if (anterior == cupomAtual)
                    continue;  // an earlier emission of the same receipt
                anterior = cupomAtual;
                const QString chave = q.value(7).toString().trimmed();
                if (chave.isEmpty())
                    continue;  // the latest emission has no key
                cancelamentos.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(3).toDate(),
                                         q.value(4).toInt(), q.value(6).toString().trimmed(), chave});
            }
        }

        if (cancelamentos.empty()) {
            m_saida.mensagem(QStringLiteral("Nenhum Registro de cancelamento encontrado!"));
        } else {
            int lidos = 0;
            for (const Cancelamento& c : cancelamentos) {
                ++lidos;
                m_saida.informacao(QStringLiteral(" Quantidade Lido : ") + QString::number(lidos)
                                   + QStringLiteral(" Data Atual : ") + dataCurta(c.dataproc));
                // Registered under the receipt it cancels; a document without number is 0,
                // in the count as in the row written, so a second run finds it.
                const ChaveCupom cancelado{LojaPraxal(c.nroloja), c.dataproc, paraInteiro(c.pdv, QStringLiteral("pdv")),
                                           c.cupcancel};
                const int numero = numeroDocumento(c.numero, QStringLiteral("numero_nfe"));
                if (contaCancelamento(m_s, cancelado, numero, c.chave) >= 1)
                    continue;
                Transacao tr(gst);
                apagaCancelamentos(gst, cancelado);
                registraCancelamento(gst, cancelado, numero, c.chave, 0);
                tr.confirmar();
            }
            m_saida.informacao(QString());
        }
    } catch (const std::exception& e) {
        return falhou(QStringLiteral("RegistraCancelamentos"), e);
    }

    // The cancelled and voided documents of each day up to today: those already read,
    // then those not yet read.
    const QDate hoje = m_s.agora().date();
    for (QDate dia = pedido.data; dia <= hoje; dia = dia.addDays(1)) {
        m_saida.informacao(QStringLiteral("Atualizando cupons inutiliazados ") + dataCurta(dia));
        InsereCfe(m_s, 1, m_s.estado.CodLoja, dia, dia, m_s.estado.CodLojaVexa);
        InsereCfe(m_s, 0, m_s.estado.CodLoja, dia, dia, m_s.estado.CodLojaVexa);
    }
    return concluido();
}

// ---------------------------------------------------------------------------------
// Marking as processed
// ---------------------------------------------------------------------------------

bool ManutencaoTela::marcaProcessados(const PedidoManutencao& pedido)
{
    if (!m_s.estado.vConectadoDB)
        return false;
    if (!m_saida.confirmada(pedido.confirmadas, Confirmacao::MarcacaoProcessados,
                    QStringLiteral("Ao continuar a operação todos os cupons anterior e referente a data informada serão "
                                   "marcados como Processados!\r\nDeseja realmente continuar essa operação?\r\n\r\n"
                                   "Caso tenha alguma duvida sobre esse processo solicite informações junto ao "
                                   "responsável ou a Veltrona Software.")))
        return false;
    if (m_s.estado.vOnline)
        return recusa(QStringLiteral("Aplicação é preciso estar OFF!"));
    if (!pedido.mapaResumo && !pedido.produtos && !pedido.financeiro && !pedido.total)
        return recusa(QStringLiteral("Tipo Reprocessamento deve ser informado!"));
    if (!pedido.data.isValid())
        return recusa(QStringLiteral("Data Manutenção deve ser informada!"));
    if (pedido.data >= m_s.agora().date())
        return recusa(QStringLiteral("Data deve ser menor que data atual!"));
    if (!pedido.lojaSelecionada)
        return recusa(QStringLiteral("Loja deve ser informada!"));

    registraAtividade(pedido);
    // Every row of the service's store dated on or before the date, each table once.
    // The members record their own failures and the others still run.
    // A table that could not be marked is recorded by the marking itself; the run then
    // ends without telling the operator it is done.
    const bool marcados = marcaLidosAte(m_s, pedido.data, pedido.mapaResumo || pedido.total,
                                        pedido.produtos || pedido.total, pedido.financeiro || pedido.total);
    if (!marcados) {
        m_saida.informacao(QString());
        return false;
    }
    return concluido();
}

}  // namespace dravo
