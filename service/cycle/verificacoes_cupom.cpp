/*
 * Provides small checks and updates for the cycle, run against the back-office (gst) and
 * point-of-sale (vexa) connections held by the shared Contexto. Read-only lookups go through the
 * cycle's cached queries, and verificaTabLogVenda drops its cached answer before writing so the
 * next call reads the new row. Every routine catches its own exceptions, logs them and returns a
 * fallback value instead of propagating.
 */
#include "verificacoes_cupom.h"

#include "common/cipher.h"
#include "service/data/erros.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/sales/retorno_frente.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

namespace dravo {

bool ValidaIniciodeDia(Contexto& s, const QDate& pDataValidacao, QString* textoAbertura)
{
    // An unreadable or missing stamp gives nullopt, which counts as opened here; the failure is
    // logged because registrarFalha is true.
    return lerInicioDeDia(s, pDataValidacao, textoAbertura, true).value_or(true);
}

std::optional<bool> lerInicioDeDia(Contexto& s, const QDate& pDataValidacao, QString* textoAbertura, bool registrarFalha)
{
    try {
        const QList<QVariantList>& linhas =
            s.consultaDoCiclo(s.DM.gst(), QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"),
                              {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja}});
        // With no store row the text is empty, which fails the date parse below and ends in
        // nullopt.
        const QString claro = linhas.isEmpty() ? QString() : Decrypt2(linhas.first().value(0).toString());
        if (textoAbertura)
            *textoAbertura = claro;
        const QDateTime abertura = lerDataHoraLocal(claro);
        if (!abertura.isValid())
            throw ErroConversao(QStringLiteral("'%1' não é uma data válida").arg(claro));
        // With an opening stamp on the 10th, validating the 10th or the 9th gives true, and
        // validating the 11th gives false.
        const bool aberto = abertura.date() >= pDataValidacao;
        // The warning is raised exactly when the day is not yet opened for the date.
        s.porta().inicioDiaPendente(!aberto);
        return aberto;
    } catch (const std::exception& e) {
        if (registrarFalha)
            s.log().registrarErroRotina(QStringLiteral("ValidaIniciodeDia"), true, e);
        return std::nullopt;
    }
}

bool validaCadastroPDV(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPdv)
{
    try {
        const QVariant registros = s.valorDoCiclo(
            s.DM.gst(),
            QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM TAB_PDV WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND "
                           "TAB_PDV.COD_PDVINT = :NUM_PDV"),
            {{QStringLiteral(":COD_LOJA"), pLoja}, {QStringLiteral(":NUM_PDV"), pPdv}});
        // Any count of one or more means the terminal is registered.
        if (registros.toInt() >= 1)
            return true;
        // Store 5 and terminal 12 give the key "005012".
        const QString chave = QStringLiteral("%1%2").arg(pLoja.valor(), 3, 10, QLatin1Char('0')).arg(pPdv, 3, 10, QLatin1Char('0'));
        // The list lives in the context state, so each store and terminal pair is warned once for
        // as long as that state lasts.
        if (!s.estado.vListaPDVSemCadastro.contains(chave)) {
            s.estado.vListaPDVSemCadastro.append(chave);
            s.log().registrar({.data = QDateTime(pData, QTime()),
                               .pdv = pPdv,
                               .titulo = QStringLiteral("Validação Cadastro de PDV"),
                               .texto = QStringLiteral("PDV %1 não cadastrado na loja %2").arg(pPdv).arg(pLoja.valor()),
                               .mensagem = QStringLiteral("O movimento deste PDV não será processado até que seja cadastrado."),
                               .tipo = TipoAvisoDravo,
                               .verificarConexao = false});
        }
        return false;
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .pdv = pPdv,
                           .titulo = QStringLiteral("Validação Cadastro de PDV"),
                           .texto = QStringLiteral("Erro na procedure de validação de cadastro de PDV."),
                           .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
        // A failed check answers true, so an error does not hold the terminal's movement.
        return true;
    }
}

void verificaTabLogVenda(Contexto& s, const QDate& dataVenda)
{
    Conexao& gst = s.DM.gst();
    try {
        // A day found (or written) once stays there for the rest of the cycle.
        const QList<ParametroSql> dia{{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                                      {QStringLiteral(":DTA_VENDA"), dataVenda}};
        const QString consulta = QStringLiteral(
            "SELECT COD_LOJA AS NUM_REGISTRO FROM TAB_LOG_VENDA WHERE COD_LOJA = :COD_LOJA AND DTA_VENDA = :DTA_VENDA");
        // A cached non-empty answer means the day's row is already there, so nothing is written.
        if (!s.consultaDoCiclo(gst, consulta, dia).isEmpty())
            return;
        // The cached empty answer is dropped before inserting, so the next call re-reads and finds
        // the new row.
        s.esquecerDoCiclo(gst, consulta, dia);  // read again once written
        // This joins an open transaction if there is one. It rolls back its own transaction when
        // confirmar is not reached.
        Transacao tr(gst);
        gst.executar(QStringLiteral("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO, USUARIO) VALUES "
                                    "(:COD_LOJA, :DTA_VENDA, :DES_OBSERVACAO, 'ONLINE')"),
                     {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                      {QStringLiteral(":DTA_VENDA"), dataVenda},
                      {QStringLiteral(":DES_OBSERVACAO"), QStringLiteral("PROCESSADO ON-LINE")}});
        tr.confirmar();
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("verificaTabLogVenda"), false, e);
    }
}

void ProcessoLoja100Lorvessa(Contexto& s)
{
    Conexao& vexa = s.DMVexa.vexa();
    // Each table gets the same update: rows of store 100 with lvretaguarda 0 are set to 1.
    static const char* const tabelas[] = {"cupom",          "fpagtoCupom",    "resumoecf", "ecf",
                                          "aberturas",      "fechamentos",    "itemRetirada",
                                          "receb_diversos", "cupom_suprimentos", "contravale"};
    // This holds the table being updated, so the log names the one that failed.
    QString atual;
    try {
        // Within one transaction, a failure on any table also undoes the updates already made to
        // earlier tables when the transaction is this function's own.
        Transacao tr(vexa);
        for (const char* t : tabelas) {
            atual = QString::fromLatin1(t);
            vexa.executar(QStringLiteral("update %1 set lvretaguarda = 1 where %1.nroloja = 100 and %1.lvretaguarda = 0")
                              .arg(atual));
        }
        tr.confirmar();
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("Update Loja 100 Lorv."),
                           .texto = atual,
                           .mensagem = RegistroOcorrencias::textoExcecao(e)});
    }
}

DadosFinalizadora AtribuirDadosFinalizadora(Contexto& s, int codFinalizadora, int nrolojaLinha, int pdv, int cupom)
{
    DadosFinalizadora d;
    d.tecla_pdv = QString::number(codFinalizadora);
    // Single-digit codes get a leading zero: 3 becomes "03", and 12 stays "12".
    if (d.tecla_pdv.size() == 1)
        d.tecla_pdv.prepend(QLatin1Char('0'));
    try {
        const QList<QVariantList>& linhas = s.consultaDoCiclo(
            s.DM.gst(),
            QStringLiteral("SELECT TAB_ENTIDADE.DES_ENTIDADE FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON "
                           "TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE WHERE TAB_ENTIDADE_LOJA.COD_LOJA = "
                           ":COD_LOJA AND TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"),
            // Before the store is identified, the row's point-of-sale number stands for it.
            {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(nrolojaLinha)},
             {QStringLiteral(":DES_TECLA"), d.tecla_pdv}});
        // When no entity matches, the name stays empty while the key is still returned.
        if (!linhas.isEmpty())
            d.des_finalizadora = linhas.first().value(0).toString();
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .pdv = pdv,
                           .cupom = cupom,
                           .titulo = QStringLiteral("AtribuirDadosFinalizadora"),
                           .texto = QStringLiteral("Erro na procedure AtribuirDadosFinalizadora"),
                           .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
    }
    // After an error the result still carries the padded key, with an empty name.
    return d;
}

}  // namespace dravo
