/*
 * Registers a customer on the fly for a cheque payment line, then writes the cheque's receivable
 * for that customer. registraClienteAutomatico takes the next code from the CLI_CPREF_LNEGRA
 * counter and, in one transaction, inserts the customer, links it to the store and advances the
 * counter. CadastroAutomatico calls it and, only when a code comes back, builds a TAB_FLUXO row
 * column by column from the line, the entity's condition and the receipt state, in a second
 * transaction. EstadoPagamentos keeps the document texts already tried within the receipt so a
 * repeated line does not try again. FatosLinha gathers the line's terminal, receipt, day and store
 * for both steps and their records.
 */
#include "cadastro_automatico.h"

#include "financeiro.h"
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

#include <QLocale>
#include <QSqlQuery>

#include <optional>

namespace dravo {

namespace {

// The same name is written as the customer's description and as the receivable's partner
// description.
const QString kNomeCadastro = QStringLiteral("CADASTRO AUTOMATICO");

// What the registration and the receivable of a cheque line take from it: its day,
// terminal and receipt (for what is recorded), and the store of the customer's link and
// of the receivable (the one served, or the line's before it is identified).
struct FatosLinha {
    int pdv, numCupom;
    QDateTime data;
    LojaPraxal loja;

    // Terminal and receipt numbers are read from the line's texts; data is the processing day at
    // midnight.
    FatosLinha(const Contexto& s, const LinhaPagamento& l)
        : pdv(int(numeroDoTexto(l.num_pdv))),
          numCupom(int(numeroDoTexto(l.num_cupom))),
          data(l.dataproc.startOfDay()),
          loja(s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(l.cod_loja))
    {
    }
    // A failure of the line, recorded with its day, terminal and receipt.
    void falha(Contexto& s, const QString& titulo, const QString& texto, const std::exception& e) const
    {
        s.log().registrar({.data = data,
                           .pdv = pdv,
                           .cupom = numCupom,
                           .titulo = titulo + RegistroOcorrencias::classeExcecao(e),
                           .texto = texto,
                           .mensagem = RegistroOcorrencias::textoExcecao(e)});
    }
};

}  // namespace

// Example: "12345678909" has 11 significant digits and gives a person's document (empresa false),
// padded through strPadChL to 11; "12345678000195" has 14 and gives a company's, padded to 14. A
// text with dots or dashes, or one too long for qint64, fails toLongLong and throws ErroConversao.
DocumentoCheque documentoDoCheque(const QString& texto)
{
    // An empty document reads as "0".
    const QString t = texto.trimmed().isEmpty() ? QStringLiteral("0") : texto.trimmed();
    bool ok = false;
    const qint64 numero = t.toLongLong(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    const QString algarismos = QString::number(numero < 0 ? -numero : numero);
    // A company's document keeps its 14 digits even when it starts with zeros.
    const bool cnpjComZeros = t.size() == 14 && SoNumero(t) == t && ValidaCGC(t);
    if (algarismos.size() < 12 && !cnpjComZeros)
        return {strPadChL(t, QLatin1Char('0'), 11), false};
    return {strPadChL(t, QLatin1Char('0'), 14), true};
}

std::optional<int> registraClienteAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom,
                                             const LinhaPagamento& l)
{
    // Automatic registration applies only when StatusCli is 1; otherwise the line gets no customer
    // and no receivable here.
    if (s.DM.StatusCli != 1)
        return std::nullopt;
    // Tried already in this receipt (and failed, recorded then: a success would have
    // been found by the look-up).
    const QString chaveTentativa = l.num_cpfcgc_cheq.trimmed();
    // The key is the trimmed document text of the cheque, so two lines of one receipt with the
    // same document share one attempt.
    if (estado.cadastrosTentados.contains(chaveTentativa))
        return std::nullopt;
    Conexao& gst = s.DM.gst();
    Depuracao& dep = s.depuracao();
    const FatosLinha linha(s, l);
    const int pdv = linha.pdv, numCupom = linha.numCupom;
    const QDateTime dataLinha = linha.data;
    const LojaPraxal loja = linha.loja;
    const QString textoCliente = estado.Processo + QStringLiteral(" Cliente ") + l.cod_cliente
                                 + QStringLiteral(" não cadastrado no Conc. ") + QStringLiteral(" Nr.Cheque ") + l.num_cheque
                                 + QStringLiteral(" Cod Status PDV: ") + QString::number(s.DM.CodStPdv)
                                 + QStringLiteral(" não incluído.");
    const auto falha = [&](const QString& titulo, const QString& texto, const std::exception& e) {
        linha.falha(s, titulo, texto, e);
    };

    // 1. The customer's code, from the counter row of the store (else the line's store,
    // else the first row).
    std::optional<int> codigo;
    {
        // The query has no ORDER BY, so "first" is whichever row the server returns first.
        QSqlQuery q = gst.executar(QStringLiteral("SELECT COD_LOJA, PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = "
                                                  "'CLI_CPREF_LNEGRA'"));
        std::optional<int> primeiro, daLoja, daLinha;
        while (q.next()) {
            const int valor = q.value(1).toInt();
            if (!primeiro)
                primeiro = valor;
            if (q.value(0).toInt() == s.estado.CodLoja.valor() && s.estado.CodLoja.definida())
                daLoja = valor;
            if (q.value(0).toInt() == l.cod_loja)
                daLinha = valor;
        }
        // Example: rows (1, 500) and (2, 700); with served store 2 the code is 700; with no served
        // store and the line's store 3, no row matches and the first row's 500 is taken.
        codigo = s.estado.CodLoja.definida() ? (daLoja ? daLoja : primeiro) : (daLinha ? daLinha : primeiro);
    }
    if (!codigo || *codigo <= 0) {
        // Marked as tried so later lines of the receipt with this document do not look for a code
        // again.
        estado.cadastrosTentados.insert(chaveTentativa);
        // No code to give: nothing is registered for the line (never a customer 0).
        s.log().registrar({.data = dataLinha,
                           .pdv = pdv,
                           .cupom = numCupom,
                           .titulo = QStringLiteral("Valor Próx.Código não encontrado."),
                           .texto = estado.Processo,
                           .mensagem = QStringLiteral("Nr.Cheque ") + l.num_cheque,
                           .tipo = TipoAvisoDravo,
                           .verificarConexao = false});
        return std::nullopt;
    }

    // 2. The cheque's document (not a number: raised to the receivables).
    const DocumentoCheque doc = documentoDoCheque(l.num_cpfcgc_cheq);
    // Marked only after the conversion succeeded: a text that is not a number throws before this
    // and stays unmarked.
    estado.cadastrosTentados.insert(chaveTentativa);

    // 3.-6. The customer, its link to the store and the counter, together: a step that
    // fails leaves none of them (recorded) and the line without a receivable.
    QVariant codCidade, sigla;
    {
        // City and state of the store; with no row both stay null and are bound as null.
        QSqlQuery q = gst.executar(QStringLiteral("SELECT COD_CIDADE, DES_SIGLA FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"),
                                   {{QStringLiteral(":COD_LOJA"), loja}});
        if (q.next()) {
            codCidade = q.value(0);
            sigla = q.value(1);
        }
    }
    {
        // Each step below catches its own error, rolls back tr, records and returns nullopt, so
        // customer, link and counter are written together or not at all.
        Transacao tr(gst);
        try {
            // The fixed flag values and the credit limit CrPadrao are bound as given; FLG_EMPRESA
            // follows the document's kind from documentoDoCheque.
            gst.executar(QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_EST_CIVIL, "
                                        "VAL_LIMITE_CREDITO, FLG_PROFISSAO, FLG_RESIDENCIA, FLG_SEXO, FLG_EMPRESA, COD_CIDADE, "
                                        "DES_SIGLA, COD_STATUS_PDV) VALUES (:CodCli, :DESCLI, :NUMCPF, :FlgEstC, :LimCRD, "
                                        ":FlgProf, :FlgRes, :FlgSex, :FlgEmpresa, :CodCid, :DES_SIGLA, :CodStPDV)"),
                         {{QStringLiteral(":CodCli"), *codigo},
                          {QStringLiteral(":DESCLI"), kNomeCadastro},
                          {QStringLiteral(":NUMCPF"), doc.numero},
                          {QStringLiteral(":FlgEstC"), 4},
                          {QStringLiteral(":LimCRD"), dinheiro(s.DM.CrPadrao)},
                          {QStringLiteral(":FlgProf"), 6},
                          {QStringLiteral(":FlgRes"), 5},
                          {QStringLiteral(":FlgSex"), 0},
                          {QStringLiteral(":FlgEmpresa"), doc.empresa ? QStringLiteral("S") : QStringLiteral("N")},
                          {QStringLiteral(":CodCid"), codCidade},
                          {QStringLiteral(":DES_SIGLA"), sigla},
                          {QStringLiteral(":CodStPDV"), s.DM.CodStPdv}});
        } catch (const std::exception& e) {
            tr.desfazer();
            falha(QStringLiteral("Erro ao incluir CAD.AUTOMATICO. "), textoCliente, e);
            return std::nullopt;
        }
        // Debug traces of the receipt's store, the served store and the line's store.
        dep.ModoDepuracao(QStringLiteral("1-CadAutomatico:") + cupom.nroloja.texto());
        dep.ModoDepuracao(QStringLiteral("2-CadAutomatico:") + s.estado.CodLoja.texto());
        dep.ModoDepuracao(QStringLiteral("3-CadAutomatico:") + QString::number(l.cod_loja));
        try {
            gst.executar(QStringLiteral("INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (:NEdtCod, :CodLoja)"),
                         {{QStringLiteral(":NEdtCod"), *codigo}, {QStringLiteral(":CodLoja"), loja}});
        } catch (const std::exception& e) {
            tr.desfazer();
            falha(QStringLiteral("Erro ao incluir CAD.CLIENTE-LOJA. "), textoCliente, e);
            return std::nullopt;
        }
        try {
            // The counter is advanced only after both inserts succeed, and confirmar sits inside
            // the try so a failed commit is rolled back and recorded as well.
            gst.executar(QStringLiteral("UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = PROXIMO_VALOR+1 WHERE CAMPO = "
                                        "'CLI_CPREF_LNEGRA'"));
            tr.confirmar();
        } catch (const std::exception& e) {
            tr.desfazer();
            // This failure is recorded with the current time, not with the line's day, terminal
            // and receipt.
            s.log().registrar({.data = s.agora(),
                               .titulo = QStringLiteral("CadastroAutomatico"),
                               .texto = QStringLiteral("Erro na execução da procedure CadastroAutomatico"),
                               .mensagem = RegistroOcorrencias::textoExcecao(e)});
            return std::nullopt;
        }
    }

    return codigo;
}

void CadastroAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& l)
{
    // With no code nothing more is written for the line, so it gets no receivable.
    const std::optional<int> codigo = registraClienteAutomatico(s, estado, cupom, l);
    if (!codigo)
        return;
    Conexao& gst = s.DM.gst();
    Depuracao& dep = s.depuracao();
    const FatosLinha linha(s, l);
    const int pdv = linha.pdv, numCupom = linha.numCupom;
    const LojaPraxal loja = linha.loja;
    // Cannot throw here: the same text was converted already inside registraClienteAutomatico.
    const DocumentoCheque doc = documentoDoCheque(l.num_cpfcgc_cheq);
    const auto falha = [&](const QString& titulo, const QString& texto, const std::exception& e) {
        linha.falha(s, titulo, texto, e);
    };

    // 7. The cheque's receivable for the new customer.
    const CondicaoEntidade ent = condicaoEntidade(s, loja, estado.CodEntPraxal);
    const QDate movimento = l.dataproc;
    QStringList colunas;
    QList<ParametroSql> params;
    // Names and bound values are appended together, so the column list and the ":NAME" list of the
    // INSERT stay in the same order.
    const auto coluna = [&](const char* nome, const QVariant& valor) {
        colunas << QLatin1String(nome);
        params.append({QLatin1Char(':') + QLatin1String(nome), valor});
    };
    // 999 stands for a bank number that is 0 or not found in tab_banco.
    int banco = 999;
    if (const int numBanco = int(numeroDoTexto(l.num_banco)); numBanco != 0) {
        QSqlQuery q = gst.executar(QStringLiteral("select tab_banco.cod_banco from tab_banco where cod_banco = :Cod_Banco"),
                                   {{QStringLiteral(":Cod_Banco"), numBanco}});
        if (q.next())
            banco = numBanco;
    }
    int codTipo = 0;
    {
        // An operation type of 1 is looked up as type 3; codTipo stays 0 when TAB_TIPO_MOV has no
        // such row.
        const int tipoOperacao = l.tipo_operacao == 1 ? 3 : l.tipo_operacao;
        QSqlQuery q = gst.executar(QStringLiteral("SELECT COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO = :COD_TIPO"),
                                   {{QStringLiteral(":COD_TIPO"), tipoOperacao}});
        if (q.next())
            codTipo = q.value(0).toInt();
    }
    const bool comCmc7 = !l.num_cmc7.isEmpty();
    // The deposit date is the due date when valid; otherwise it is computed from the entity's
    // condition with the movement day as both base dates.
    const QDate vencimento = l.datadep.isValid()
                                 ? l.datadep
                                 : CalcDataCondicao(gst, ent.NUM_CONDICAO, ent.COD_CONDICAO, ent.NUM_DIA_BASE, movimento, movimento);
    // Only hours, minutes and seconds are kept; milliseconds are dropped.
    const QTime hora = l.hora_mov.isValid() ? QTime(l.hora_mov.hour(), l.hora_mov.minute(), l.hora_mov.second()) : QTime();
    const double valor = dinheiro(l.val_receb_fin);
    coluna("COD_LOJA", loja);
    coluna("TIPO_CONTA", 1);
    coluna("TIPO_PARCEIRO", 0);
    coluna("COD_PARCEIRO", *codigo);
    coluna("DES_PARCEIRO", kNomeCadastro);
    coluna("NUM_CGC_CPF", doc.numero);
    // The holder as the receivables found it: nobody (empty), the customer being new.
    coluna("NUM_CGC_CPF_TITULAR", estado.CliCodCliPraxal.value(QStringLiteral("NUM_CGC")).toString());
    coluna("DES_TITULAR", estado.CliCodCliPraxal.value(QStringLiteral("DES_CLIENTE")).toString());
    coluna("COD_ENTIDADE", ent.COD_ENTIDADE);
    coluna("DTA_EMISSAO", movimento);
    coluna("DTA_ENTRADA", movimento);
    coluna("NUM_PEDIDO", 0);
    // The cheque's number: inside the CMC-7 line, else the padded cheque number (also for
    // a cheque read without its line).
    coluna("NUM_DOCTO", Financeiro::numeroDocumento(2, l, 1));
    coluna("COD_BANCO", banco);
    coluna("COD_BARRA", SoNumero(l.num_cmc7));
    coluna("FLG_ACEITE", comCmc7 ? QStringLiteral("S") : QStringLiteral("N"));
    // Without a CMC-7 line the acceptance date and type are left out of the INSERT.
    if (comCmc7) {
        coluna("DTA_ACEITE", movimento);
        coluna("TIPO_ACEITE", 4);
    }
    coluna("NUM_PDV", pdv);
    coluna("NUM_CUPOM_FISCAL", numCupom);
    coluna("NUM_CONDICAO", ent.NUM_CONDICAO);
    coluna("COD_CONDICAO", ent.COD_CONDICAO);
    coluna("COD_CATEGORIA", ent.COD_CATEGORIA);
    coluna("COD_SUBCATEGORIA", ent.COD_SUBCATEGORIA);
    coluna("COD_BANCO_PGTO", ent.COD_BANCO);
    coluna("DES_CC", ent.DES_CC);
    // An invalid date or time is bound as a typed null so the driver still knows the column's
    // type.
    coluna("DTA_VENCIMENTO", vencimento.isValid() ? QVariant(vencimento) : QVariant(QMetaType(QMetaType::QDate)));
    coluna("VAL_PARCELA", valor);
    coluna("VAL_TOTAL_NF", valor);
    coluna("VAL_TESOURARIA", valor);
    coluna("NUM_PARCELA", 1);
    coluna("QTD_PARCELA", 1);
    coluna("COD_OPERADOR", int(numeroDoTexto(l.cod_operador)));
    coluna("COD_TIPO", codTipo);
    coluna("FLG_IMPORT", QStringLiteral("N"));
    coluna("HRA_MOV", hora.isValid() ? QVariant(hora) : QVariant(QMetaType(QMetaType::QTime)));
    // The finance sequence of the receipt, as the receivables write it: the receipt read
    // again finds this receivable by its key and does not write a second.
    coluna("NUM_SEQ_FIN", estado.vNumSeqFinFlx);
    coluna("FLG_LEITURA_VDA", QStringLiteral("S"));

    // Each parameter is listed by name without its colon, for the debug trace only.
    QString lista;
    for (const auto& [nome, v] : params)
        lista += QStringLiteral("\r\n Param : ") + nome.mid(1) + QStringLiteral(" - Valor : ") + v.toString();
    try {
        Transacao tr(gst);
        dep.ModoDepuracao(QStringLiteral("Parâmetros de inserção de cadastro automático: - ") + lista);
        // Example: columns COD_LOJA and TIPO_CONTA give "INSERT INTO TAB_FLUXO (COD_LOJA,
        // TIPO_CONTA) VALUES (:COD_LOJA, :TIPO_CONTA)".
        gst.executar(QStringLiteral("INSERT INTO TAB_FLUXO (") + colunas.join(QStringLiteral(", "))
                         + QStringLiteral(") VALUES (:") + colunas.join(QStringLiteral(", :")) + QLatin1Char(')'),
                     params);
        dep.ModoDepuracao(QStringLiteral("Após execSQL - Cadastro automático"));
        tr.confirmar();
    } catch (const std::exception& e) {
        // The customer, written in its own earlier transaction, stays registered whatever happens
        // to this receivable.
        const QString erro = RegistroOcorrencias::textoExcecao(e);
        // The day's treasury already conferred: the back office keeps it as it is.
        if (erro.contains(QLatin1String("inserir, tesouraria")) || erro.contains(QLatin1String("tesouraria já conferida")))
            return;
        // Example: 1234.5 is shown as "1.234,50" in the Brazilian form used for the record.
        static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        falha(QStringLiteral("2 - ERRO AO INCLUIR FINANCEIRO "),
              estado.Processo + QStringLiteral(" CPF/CNPJ: ") + FormataCPF(l.cod_cliente) + QStringLiteral(" - Nr.Cheque: ")
                  + l.num_cheque + QStringLiteral(" - VALOR: ") + brasil.toString(l.val_receb_fin, 'f', 2),
              e);
    }
}

}  // namespace dravo
