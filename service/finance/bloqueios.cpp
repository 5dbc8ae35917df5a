/*
 * Answers whether a date falls in a period the back office has closed, and reads the store's last
 * inventory date, all through queries on the gst connection. Each routine catches its own
 * exceptions, records them and returns a fixed answer: false for both closing checks, true for the
 * treasury check, an invalid date for the inventory. The optional falhou flag is cleared on entry
 * and set only inside a catch, so a caller can tell a real answer from that fallback. The store is
 * mostly the served CodLoja when defined, else the one passed in.
 */
#include "bloqueios.h"

#include "common/cipher.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/contexto.h"

#include <QSqlQuery>

namespace dravo {

namespace {
// Text the decrypted closing date is compared with; for kinds 1 and 2 it means no closing is set.
const QString kDiaZero = QStringLiteral("30/12/1899");
}

bool BloqueiaFech(Contexto& s, int TipFecha, LojaPraxal Loja, const QDate& DataEnt, bool exibeMensagem, bool* falhou)
{
    if (falhou)
        *falhou = false;
    // Both arrays are indexed by TipFecha, so the range test below must come before either is
    // read.
    static const char* const colunas[] = {"DTA_FECH_EST", "DTA_FECH_FIS", "DTA_FECH_FIN"};
    static const char* const rotulos[] = {"Data Fechamento Estoque: ", "Data Fechamento Fiscal: ",
                                          "Data Fechamento Financeiro: "};
    if (TipFecha < 0 || TipFecha > 2)
        return false;
    try {
        // The column name comes from the fixed array, never from the caller, so only three
        // statements can be formed.
        const QVariant valor = s.valorDoCiclo(
            s.DM.gst(), QStringLiteral("SELECT %1 FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA").arg(QLatin1String(colunas[TipFecha])),
            {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja.definida() ? s.estado.CodLoja : Loja}});
        if (valor.isNull())
            return false;
        const QString guardado = valor.toString().trimmed();
        if (guardado.isEmpty())
            return false;
        // The stored value is decrypted first; an empty or null column has already answered false
        // above.
        const QString claro = Decrypt2(guardado).trimmed();
        // For stock (kind 0) this text is not skipped: it is parsed to 30/12/1899 and blocks only
        // dates before it.
        if (TipFecha != 0 && claro == kDiaZero)
            return false;
        QDate fechamento = lerDataHoraLocal(claro).date();
        // An unreadable text falls back to day zero, so it blocks nothing after 30/12/1899.
        if (!fechamento.isValid())
            fechamento = QDate(1899, 12, 30);
        // Example: closing 31/03/2024 and DataEnt 15/03/2024 give true; DataEnt 31/03/2024 gives
        // false, as the test is strict.
        const bool bloqueado = fechamento > DataEnt;
        if (bloqueado && exibeMensagem)
            s.porta().mensagem({TipoMensagem::Aviso, QStringLiteral("Dravo Vexa"),
                               QString::fromLatin1(rotulos[TipFecha]) + fechamento.toString(QStringLiteral("dd/MM/yyyy"))
                                   + QStringLiteral("\nData Lançamento: ") + DataEnt.toString(QStringLiteral("dd/MM/yyyy"))});
        return bloqueado;
    } catch (const std::exception& e) {
        if (falhou)
            *falhou = true;
        s.log().registrarErroRotina(QStringLiteral("BloqueiaFech"), true, e);
        return false;
    }
}

bool BloqueiaFechMensal(Contexto& s, int TipFecha, LojaPraxal Loja, const QDate& DtaUltDiaMes, bool* falhou)
{
    if (falhou)
        *falhou = false;
    try {
        const LojaPraxal loja = s.estado.CodLoja.definida() ? s.estado.CodLoja : Loja;
        if (TipFecha == 2) {
            const QVariant valor = s.valorDoCiclo(
                s.DM.gst(),
                QStringLiteral("SELECT MAX(DTA_FECHAMENTO) AS DTA_FECHAMENTO FROM TAB_FECHAMENTO WHERE COD_LOJA = :COD_LOJA "
                               "AND TIPO_FECHA = 2 AND DTA_FECHAMENTO >= :DTA_FECHAMENTO"),
                {{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":DTA_FECHAMENTO"), DtaUltDiaMes}});
            if (valor.isNull())
                return false;
            const QDate d = valor.toDate();
            // Kind 2 takes the latest financial closing on or after the month's last day; it
            // blocks unless there is none, that date is day zero, or the asked day is 31/12/1899.
            return d.isValid() && d != QDate(1899, 12, 30) && DtaUltDiaMes != QDate(1899, 12, 31);
        }
        // Any other kind needs a closing exactly on DtaUltDiaMes; the first row with a real date
        // answers true.
        const QList<QVariantList> linhas = s.consultaDoCiclo(
            s.DM.gst(),
            QStringLiteral("SELECT DTA_FECHAMENTO FROM TAB_FECHAMENTO WHERE COD_LOJA = :COD_LOJA AND TIPO_FECHA = :TIPO "
                           "AND DTA_FECHAMENTO = :DTA_FECHAMENTO"),
            {{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":TIPO"), TipFecha},
             {QStringLiteral(":DTA_FECHAMENTO"), DtaUltDiaMes}});
        for (const QVariantList& linha : linhas)
            if (linha.value(0).toDate().isValid() && linha.value(0).toDate() != QDate(1899, 12, 30))
                return true;
        return false;
    } catch (const std::exception& e) {
        if (falhou)
            *falhou = true;
        s.log().registrarErroRotina(QStringLiteral("BloqueiaFechMensal"), true, e);
        return false;
    }
}

bool verificaTesourariaConferida(Contexto& s, LojaPraxal pLoja, int pPdv, const QDate& pData, bool* falhou)
{
    if (falhou)
        *falhou = false;
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS WHERE COD_LOJA = :COD_LOJA AND "
                           "DTA_MOV = :DTA_MOV AND NUM_PDV = :NUM_PDV AND TIPO_STATUS <> 0"),
            // The store the caller names (an e-commerce store's treasury protects its own
            // finance); the one served when none is named.
            {{QStringLiteral(":COD_LOJA"), pLoja.valor() > 0 ? pLoja : s.estado.CodLoja},
             {QStringLiteral(":DTA_MOV"), pData},
             {QStringLiteral(":NUM_PDV"), pPdv}});
        // COUNT answers one row; a value above 0 means at least one status row other than 0
        // exists.
        return q.next() && q.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        // Unanswered, the treasury counts as conferred: nothing is removed on a guess.
        if (falhou)
            *falhou = true;
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = pPdv,
                           .titulo = QStringLiteral("Verificação de tesouraria conferida"),
                           .texto = QStringLiteral("Erro na verificação de tesouraria conferida"),
                           .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return true;
    }
}

QDate DataUltimaInventario(Contexto& s, LojaPraxal Loja)
{
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT MAX(DTA_INVENTARIO) AS DTA_INVENTARIO FROM TAB_INVENTARIO WHERE COD_LOJA = :COD_LOJA"),
            {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja.definida() ? s.estado.CodLoja : Loja}});
        // MAX over no rows gives one null row, so an empty inventory and a failed fetch both
        // return the invalid date.
        if (!q.next() || q.value(0).isNull())
            return {};
        return q.value(0).toDate();
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("DataUltimaInventario"),
                           .texto = QStringLiteral("Erro na function DataUltimaInventario"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return {};
    }
}

}  // namespace dravo
