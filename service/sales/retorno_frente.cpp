/*
 * Marks rows of the point-of-sale database as read (lvretaguarda 1) or unread (0) for the back
 * office. MembroData entries name each table with its labels; atualizaPorData builds one UPDATE
 * from an entry and runs it in its own transaction. The Atualizalvretaguarda* functions,
 * marcaLidosAte and reabreMovimentoDia pick members from those entries for a store and day, with
 * each table committed apart. reabreDiaPdv and atualizaLVfrenteCOO instead mark one terminal's
 * day, or one receipt, across several tables in a single transaction, leaving nfce out when the
 * point of sale is older. The rest mark one NFC-e document or one receipt, and count the store's
 * finished receipts still unread.
 */
#include "retorno_frente.h"

#include "documentos_fiscais.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <exception>

namespace dravo {

namespace {

// Day/month/year text, used only in status messages, memo lines and traces, never bound into SQL.
QString dataCurta(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// One member of the date family: its table, the subject of its labels, its first label
// and the tail of its memo line on error.
struct MembroData {
    const char* rotina;
    // Interpolated into the SQL text, not bound, so it must be a plain table name of the
    // point-of-sale database.
    const char* tabela;
    const char* assunto;
    const char* rotulo;
    const char* cauda;
};

const MembroData kCupom{"AtualizalvretaguardaCupom", "cupom", "Cupons", "Processando Cupons...",
                        ", Erro ao atualizar o status de leitura do cupom no frente de caixa."};
const MembroData kAberturas{"AtualizalvretaguardaAberturas", "aberturas", "Tesouraria", "Processando Tesouraria...",
                            ", Erro ao atualizar o status de leitura dos cupons de abertura no frente de caixa."};
const MembroData kFechamentos{"AtualizalvretaguardaFechamentos", "fechamentos", "Tesouraria",
                              "Processando Financeiro...",
                              ", Erro ao atualizar o status de leitura dos cupons de fechamento no frente de caixa."};
const MembroData kRetiradas{"AtualizalvretaguardaRetiradas", "itemRetirada", "Retiradas", "Processando Retiradas...",
                            ", Erro ao atualizar o status de leitura dos cupons de retirada no frente de caixa."};
const MembroData kReforco{"AtualizalvretaguardaReforco", "cupom_suprimentos", "Reforço de Caixa",
                          "Processando Reforço de Caixa...",
                          ", Erro ao atualizar o status de leitura dos cupons de reforço no frente de caixa."};
const MembroData kContraVale{"AtualizalvretaguardaContraVale", "contravale", "Contra Vale",
                             "Processando Contra Vales...",
                             ", Erro ao atualizar o status de leitura dos cupons de contra-vale no frente de caixa."};
const MembroData kMapaResumo{"AtualizalvretaguardaMapaResumo", "ecf", "Mapa Resumo", "Processando Mapa Resumo...",
                             " Erro ao marcar mapa resumo como não processado no frente de caixa."};
const MembroData kFinanceiro{"AtualizalvretaguardaFinanceiro", "fpagtoCupom", "Financeiro", "Processando Financeiro...",
                             ", Erro ao atualizar o status de leitura dos registros financeiros no frente de caixa."};
const MembroData kRecebimento{"AtualizalvretaguardaRecebimento", "receb_diversos", "Recebimentos",
                              "Processando Recebimento PDV...",
                              ", Erro ao atualizar o status de leitura dos cupons de recebimento no frente de caixa."};

bool atualizaPorData(Contexto& s, const MembroData& m, int pLv, const QDate& pData, int pProcesso,
                     const MemoReprocesso& memo)
{
    const QString tabela = QString::fromUtf8(m.tabela);
    const QString assunto = QString::fromUtf8(m.assunto);
    s.porta().informacao(QString::fromUtf8(m.rotulo));

    // Marking read takes everything up to the date (old movement never to be carried);
    // marking not read takes exactly that day (read again by the next cycles).
    QString condicaoData;
    // Only pLv 1 takes every day up to and including pData. Any other value writes that value on
    // pData's rows alone, so pLv 0 reopens just that day.
    if (pLv == 1) {
        s.porta().informacao(QStringLiteral("Marcando ") + assunto
                             + QStringLiteral(" como Processado no BD Frente, movimentos anterior a: ") + dataCurta(pData));
        condicaoData = QStringLiteral(" WHERE %1.dataproc <= :DataProc").arg(tabela);
    } else {
        s.porta().informacao(QStringLiteral("Marcando ") + assunto + QStringLiteral(" como não processados do dia ")
                             + dataCurta(pData) + QStringLiteral("..."));
        condicaoData = QStringLiteral(" WHERE %1.dataproc = :DataProc").arg(tabela);
    }
    // Example for kCupom with pLv 0: UPDATE cupom SET cupom.lvretaguarda = :lvretaguarda WHERE
    // cupom.dataproc = :DataProc AND cupom.nroloja = :CodLoja. The values stay bound.
    const QString sql = QStringLiteral("UPDATE %1 SET %1.lvretaguarda = :lvretaguarda\r\n").arg(tabela) + condicaoData
                        + QStringLiteral("\r\n   AND %1.nroloja   = :CodLoja").arg(tabela);
    // With TipoProcDravo 1 the rows of point-of-sale store 1 are marked instead of those of the
    // store's own CodLojaVexa.
    const LojaVexa loja = s.estado.TipoProcDravo == 1 ? LojaVexa(1) : s.estado.CodLojaVexa;

    Conexao& vexa = s.DMVexa.vexa();
    try {
        // One transaction per table: a failure undoes only this table's update, and tables marked
        // before stay marked.
        Transacao tr(vexa);
        vexa.executar(sql, {{QStringLiteral(":lvretaguarda"), pLv},
                            {QStringLiteral(":DataProc"), pData},
                            {QStringLiteral(":CodLoja"), loja}});
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        // The transaction begun here is already rolled back when the entry is written.
        s.log().registrarErroRotina(QString::fromUtf8(m.rotina), false, e);
        // The memo line is written only during reprocessing and only when a memo callback was
        // given; any other process just gets the log entry.
        if (pProcesso == ProcessoReprocessamento && memo)
            memo(QStringLiteral("Data: ") + dataCurta(pData) + QString::fromUtf8(m.cauda));
        return false;
    }
}

// Tables of one receipt, in the order they are marked, with the label of their trace.
struct TabelaCupom {
    const char* tabela;
    const char* rotulo;
};
// All of a receipt's tables go in one transaction, so the order matters only for the trace. Unlike
// a terminal's day, itemRetirada and ecf are not marked for one receipt.
const TabelaCupom kTabelasCupom[] = {
    {"cupom", "Cupom"},
    {"aberturas", "Aberturas"},
    {"fechamentos", "Fechamentos"},
    {"cupom_suprimentos", "Suprimentos"},
    {"fpagtoCupom", "fpagtocupom"},
    {"receb_diversos", "receb_diversos"},
    {"contravale", "contravale"},
    {"nfce", "nfce"},
};

// Tables of a terminal's day, in the order they are marked, with the subject of the
// status label.
struct TabelaDiaPdv {
    const char* tabela;
    const char* assunto;
};
const TabelaDiaPdv kTabelasDiaPdv[] = {
    {"cupom", "Cupons"},
    {"aberturas", "Tesouraria"},
    {"fechamentos", "Tesouraria"},
    {"itemRetirada", "Retiradas"},
    {"cupom_suprimentos", "Reforço de Caixa"},
    {"ecf", "Mapa Resumo"},
    {"fpagtoCupom", "Financeiro"},
    {"receb_diversos", "Recebimentos"},
    {"contravale", "Contra Vale"},
    {"nfce", "NFCE\\SAT"},
};

}  // namespace

void AtualizalvretaguardaCupom(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kCupom, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaAberturas(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kAberturas, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaFechamentos(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kFechamentos, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaRetiradas(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kRetiradas, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaReforco(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kReforco, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaContraVale(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kContraVale, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaMapaResumo(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kMapaResumo, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaFinanceiro(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kFinanceiro, pLv, pData, pProcesso, memo);
}
void AtualizalvretaguardaRecebimento(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo)
{
    atualizaPorData(s, kRecebimento, pLv, pData, pProcesso, memo);
}

// Example: version 5000 counts as having the document tables (nfce); 4999 does not.
bool frenteComDocumentos(Contexto& s) { return s.versaoFrente() > 4999; }

bool reabreMapaResumoDia(Contexto& s, const QDate& pData, const MemoReprocesso& memo)
{
    // Always run as reprocessing, so a failure also reaches memo when one is given.
    return atualizaPorData(s, kMapaResumo, 0, pData, ProcessoReprocessamento, memo);
}

// Marks as read (pLv 1) every row up to pData in the chosen groups. Run as maintenance with no
// memo, so failures go only to the log.
bool marcaLidosAte(Contexto& s, const QDate& pData, bool mapaResumo, bool produtos, bool financeiro)
{
    QList<const MembroData*> membros;
    if (mapaResumo)
        membros << &kMapaResumo;
    if (produtos)
        membros << &kCupom << &kAberturas << &kFechamentos << &kRetiradas << &kReforco << &kContraVale;
    if (financeiro)
        membros << &kFinanceiro << &kRecebimento;
    bool ok = true;
    for (const MembroData* m : membros)
        ok = atualizaPorData(s, *m, 1, pData, ProcessoManutencao, {}) && ok;
    return ok;
}

bool reabreMovimentoDia(Contexto& s, const QDate& pData, const MemoReprocesso& memo)
{
    // Every table is tried: one refused leaves the others marked, and the caller is told.
    bool ok = true;
    // Nine members, each in its own transaction, by store and day for every terminal. nfce is not
    // among them.
    for (const MembroData* m : {&kCupom, &kAberturas, &kFechamentos, &kRetiradas, &kReforco, &kMapaResumo, &kFinanceiro,
                                &kRecebimento, &kContraVale})
        ok = atualizaPorData(s, *m, 0, pData, ProcessoReprocessamento, memo) && ok;
    return ok;
}

bool reabreDiaPdv(Contexto& s, const QDate& pData, LojaVexa pLoja, const QString& pPdv, const MemoReprocesso& memo)
{
    Depuracao& dep = s.depuracao();
    // The terminal is trimmed and padded with '0' to 3 characters before being bound against the
    // Pdv column.
    const QString pdv = strPadChL(pPdv.trimmed(), QLatin1Char('0'), 3);
    // Asked before the transaction: an older point of sale has no nfce table, and its
    // statement would take the whole day back with it.
    const bool comNfce = frenteComDocumentos(s);
    Conexao& vexa = s.DMVexa.vexa();
    // Trace numbers: each table takes one number before its update and, while the counter is at
    // most 35, one after. With ten tables that prints 17 to 35; with nfce skipped, 17 to 34.
    int traco = 17;
    try {
        Transacao tr(vexa);
        for (const TabelaDiaPdv& t : kTabelasDiaPdv) {
            const QString tabela = QString::fromUtf8(t.tabela);
            const bool nfce = tabela == QLatin1String("nfce");
            if (nfce && !comNfce)
                continue;
            s.porta().informacao(QStringLiteral("Marcando ") + QString::fromUtf8(t.assunto)
                                 + QStringLiteral(" como não processados do dia ") + dataCurta(pData)
                                 + QStringLiteral("..."));
            dep.ModoDepuracao(QString::number(traco++) + QStringLiteral(" - Reproc Frente"));
            // nfce rows also get their LV flag cleared, besides lvretaguarda.
            const QString marcas = nfce ? QStringLiteral("nfce.LV = 0, nfce.lvretaguarda = 0")
                                        : QStringLiteral("%1.lvretaguarda = 0").arg(tabela);
            vexa.executar(QStringLiteral("UPDATE %1 SET ").arg(tabela) + marcas
                              + QStringLiteral("\r\n WHERE %1.dataproc = :DataProc\r\n   AND %1.nroloja = :CodLoja"
                                               "\r\n   AND %1.Pdv = :Pdv")
                                    .arg(tabela),
                          {{QStringLiteral(":DataProc"), pData},
                           {QStringLiteral(":CodLoja"), pLoja},
                           {QStringLiteral(":Pdv"), pdv}});
            if (traco <= 35)
                dep.ModoDepuracao(QString::number(traco++) + QStringLiteral(" - Reproc Frente"));
        }
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        // Rolled back on leaving the scope: the terminal's day is marked in every table or
        // in none.
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("Erro durante a atualização do campo LV no frente de caixa: ") + texto);
        if (memo)
            memo(QStringLiteral("Data: ") + dataCurta(pData) + QStringLiteral(" PDV: ") + pdv
                 + QStringLiteral(", Erro durante a atualização do campo LV no frente de caixa: ") + texto);
        // The entry carries the day at midnight and the padded terminal read back as a number.
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = pdv.toInt(),
                           .titulo = QStringLiteral("Reprocesso Total por ECF"),
                           .texto = QStringLiteral("Erro durante a atualização do campo LV no frente de caixa"),
                           .mensagem = QStringLiteral("Erro : ") + texto,
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

bool atualizaLVfrenteCOO(Contexto& s, const QDate& pData, LojaVexa pLoja, const QString& pPDV, const QString& pCupom)
{
    // The receipt number is trimmed and padded with '0' to 6 characters, as the terminal is to 3,
    // before being bound against the text columns.
    const QString pdv = strPadChL(pPDV.trimmed(), QLatin1Char('0'), 3);
    const QString cupom = strPadChL(pCupom.trimmed(), QLatin1Char('0'), 6);
    // An older point of sale has no nfce table: its statement would fail and take the
    // whole receipt back with it.
    const bool comNfce = frenteComDocumentos(s);

    Conexao& vexa = s.DMVexa.vexa();
    try {
        Transacao tr(vexa);
        for (const TabelaCupom& t : kTabelasCupom) {
            const QString tabela = QString::fromUtf8(t.tabela);
            if (tabela == QLatin1String("nfce") && !comNfce)
                continue;
            s.depuracao().ModoDepuracao(QStringLiteral("atualizaLVfrenteCOO - Atualizando LV como lido: ")
                                        + QString::fromUtf8(t.rotulo));
            QString sql = QStringLiteral("UPDATE %1 SET %1.lvretaguarda = 0").arg(tabela);
            // nfce is the only table whose LV flag is also cleared; its WHERE clause is the same
            // as the others'.
            if (tabela == QLatin1String("nfce"))
                sql = QStringLiteral("UPDATE nfce SET nfce.lv = 0\r\n     , nfce.lvretaguarda = 0");
            sql += QStringLiteral("\r\n WHERE %1.dataproc = :DataProc\r\n   AND %1.nroloja = :CodLoja"
                                  "\r\n   AND %1.Pdv = :Pdv\r\n   AND %1.nrocupom = :cupom")
                       .arg(tabela);
            // Every table's update shares one transaction, so a refusal in any of them leaves the
            // receipt unmarked in all.
            vexa.executar(sql, {{QStringLiteral(":DataProc"), pData},
                                {QStringLiteral(":CodLoja"), pLoja},
                                {QStringLiteral(":Pdv"), pdv},
                                {QStringLiteral(":cupom"), cupom}});
        }
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        s.depuracao().ModoDepuracao(QStringLiteral("atualizaLVfrenteCOO - Erro: ") + RegistroOcorrencias::textoExcecao(e));
        s.log().registrarErroRotina(QStringLiteral("atualizaLVfrenteCOO"), false, e);
        return false;
    }
}

// pData is not used: the document is found by store, terminal, number and key alone.
void AtualizalvRetaguardaNfce(Contexto& s, int pLV, const QDate& /*pData*/, LojaVexa pLoja, int pCupom, const QString& pPDV,
                              const QString& pChave)
{
    // The gate asks the back office (TAB_PDV) about the store served; pLoja is the
    // point-of-sale store of the rows marked.
    if (VerificaNFCE(s, 0, s.estado.CodLoja) <= 0)
        return;
    if (!frenteComDocumentos(s))
        return;

    Conexao& vexa = s.DMVexa.vexa();
    try {
        Transacao tr(vexa);
        // <=> is MySQL's null-safe equality: a null pChave matches rows whose chave_nfe is NULL,
        // where = would match none.
        QSqlQuery q = vexa.executar(
            // A document without key (a voided number) is matched by its missing key.
            QStringLiteral("update nfce\r\nset    lvretaguarda =:LV \r\nwhere  nroloja = :pLoja\r\n  and  Pdv = :pPdv\r\n"
                           "  and  Nrocupom = :pCupom\r\n  and  chave_nfe <=> :pChave"),
            {{QStringLiteral(":LV"), pLV},
             {QStringLiteral(":pLoja"), pLoja},
             {QStringLiteral(":pPdv"), strPadChL(pPDV.trimmed(), QLatin1Char('0'), 3)},
             {QStringLiteral(":pCupom"), strPadChL(QString::number(pCupom), QLatin1Char('0'), 6)},
             {QStringLiteral(":pChave"), pChave}});
        // The count is taken before the commit and only traced; 0 rows is not treated as an error.
        const int linhas = q.numRowsAffected();
        tr.confirmar();
        s.depuracao().ModoDepuracao(QStringLiteral("AtualizalvRetaguardaNfce ") + QString::number(linhas));
    } catch (const std::exception& e) {
        // Failures are recorded but not returned, so the caller cannot tell a marked document from
        // a failed one.
        s.log().registrarErroRotina(QStringLiteral("AtualizalvRetaguardaNfce"), false, e);
    }
}

bool updateCupomLido(Contexto& s, LojaVexa pLoja, const QString& pPdv, const QString& pCupom, const QDate& pData)
{
    Conexao& vexa = s.DMVexa.vexa();
    try {
        Transacao tr(vexa);
        // Only the cupom table is marked as read; store, receipt number, terminal and day are
        // bound exactly as given, with no padding here.
        vexa.executar(QStringLiteral("update cupom set cupom.lvretaguarda = 1 where cupom.nroloja = :codloja and "
                                     "cupom.nrocupom = :nrocupom and cupom.pdv = :pdv and cupom.dataproc = :dataproc"),
                      {{QStringLiteral(":codloja"), pLoja},
                       {QStringLiteral(":nrocupom"), pCupom},
                       {QStringLiteral(":pdv"), pPdv},
                       {QStringLiteral(":dataproc"), pData}});
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("updateCupomLido"), false, e);
        return false;
    }
}

PendenciaFrente pendenciaFrente(Contexto& s, const QDate& ate)
{
    // Counts finished receipts of the store still unread up to ate. Each one's time is its day
    // plus horafim, else HoraMinSeg, else midnight, and the earliest is kept. Errors are not
    // caught here.
    QSqlQuery& q = s.DMVexa.vexa()
                       .mantida(QStringLiteral(
                           "select count(*), min(timestamp(dataproc, coalesce(horafim, HoraMinSeg, '00:00:00'))) from "
                           "cupom where lvretaguarda = 0 and nroloja = :nroloja and dataproc <= :ate and FlagFimCupom = 1"))
                       .executar({{QStringLiteral(":nroloja"), s.estado.CodLojaVexa}, {QStringLiteral(":ate"), ate}});
    PendenciaFrente p;
    // With no unread receipt the count is 0 and MIN gives NULL, so maisAntigo is an invalid
    // QDateTime.
    if (q.next()) {
        p.cupons = q.value(0).toLongLong();
        p.maisAntigo = q.value(1).toDateTime();
    }
    q.finish();
    return p;
}

namespace {
const QString kMarcaLinhasPagamento = QStringLiteral(
    "update fpagtoCupom set fpagtoCupom.lvretaguarda = 1 where fpagtoCupom.nroloja = :codloja and "
    "fpagtoCupom.nrocupom = :nrocupom and fpagtoCupom.pdv = :pdv and fpagtoCupom.dataproc = :dataproc");
const QString kMarcaCupom = QStringLiteral(
    "update cupom set cupom.lvretaguarda = 1 where cupom.nroloja = :codloja and cupom.nrocupom = :nrocupom and "
    "cupom.pdv = :pdv and cupom.dataproc = :dataproc");
}  // namespace

// The payment lines and the receipt are marked in one transaction, so either both are marked or
// neither is.
bool marcaCupomCarregadoLido(Contexto& s, LojaVexa pLoja, const QString& pPdv, const QString& pCupom, const QDate& pData,
                             const QString& rotinaLinhas)
{
    Conexao& vexa = s.DMVexa.vexa();
    const QList<ParametroSql> chave{{QStringLiteral(":codloja"), pLoja},
                                    {QStringLiteral(":nrocupom"), pCupom},
                                    {QStringLiteral(":pdv"), pPdv},
                                    {QStringLiteral(":dataproc"), pData}};
    QString rotina = rotinaLinhas;  // the routine a failure is recorded under
    try {
        Transacao tr(vexa);
        vexa.mantida(kMarcaLinhasPagamento).executar(chave);
        // Switched only after the payment lines succeed, so a failure is recorded under the step
        // that failed: rotinaLinhas for fpagtoCupom, updateCupomLido for cupom. Both updates are
        // undone either way.
        rotina = QStringLiteral("updateCupomLido");
        vexa.mantida(kMarcaCupom).executar(chave);
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(rotina, false, e);
        return false;
    }
}

}  // namespace dravo
