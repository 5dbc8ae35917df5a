/*
 * Builds the receipt cursor statement, copies its rows into memory in abrir, and on every move
 * runs two steps in order. First antesDeMover undoes the receipt being left after a reconnection.
 * Then aoEntrar loads the detail sets of the receipt entered. When aoEntrar reaches m_lidosAte it
 * calls lerProximosJuntos, which fetches items, payment lines and customer documents for up to
 * kCuponsPorLeitura receipts into m_juntos, keyed by chaveJunto. aoEntrar takes its receipt's
 * entry out of that hash and reads by itself whatever the hash lacks. SetSQL must run before
 * abrir, since m_consulta and m_umaLoja come from it.
 */
#include "cursor_cupons.h"

#include "service/finance/leitura_frente.h"

#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"

#include <QSqlQuery>

#include <algorithm>

namespace dravo {

namespace {

// A receipt's key as the point of sale compares its texts: trailing blanks and case do
// not count.
QString chaveJunto(int loja, const QDate& data, const QString& pdv, const QString& cupom)
{
    // Only trailing spaces are stripped (not leading ones or tabs) before case folding, so a value
    // from the cursor and one from a joint statement meet in one key when they differ only there.
    const auto comparavel = [](QString t) {
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t.toCaseFolded();
    };
    // Parts are joined with '|'; e.g. store 3, pdv '07 ' and cupom 'AB1' give '3|<ISO
    // date>|07|ab1'. An invalid date contributes an empty part.
    return QString::number(loja) + QLatin1Char('|') + data.toString(Qt::ISODate) + QLatin1Char('|') + comparavel(pdv)
           + QLatin1Char('|') + comparavel(cupom);
}

// Ordered by receipt and then item, so each receipt's items are appended to its LidoJunto in item
// order, as the single-receipt statement in aoEntrar orders them.
QString itensJuntos()
{
    return QStringLiteral("select * from itens where itens.Estornado = 0 and ")
           + listaCuponsFrente(QStringLiteral("itens"), CursorCupons::kCuponsPorLeitura)
           + QStringLiteral(" order by itens.nroloja, itens.dataproc, itens.pdv, itens.nrocupom, itens.item");
}

// CgcCliente is aliased NUM_CPF, the name lerProximosJuntos reads back; the key columns are
// selected because rows are matched to receipts by them.
QString documentosJuntos()
{
    return QStringLiteral("select cupom.nroloja, cupom.dataproc, cupom.pdv, cupom.nrocupom, cupom.CgcCliente as NUM_CPF "
                          "from cupom where ")
           + listaCuponsFrente(QStringLiteral("cupom"), CursorCupons::kCuponsPorLeitura);
}

}  // namespace

// One store is read unless the store code is 1 or less and campo77 is empty; e.g. code 0 with an
// empty campo77 reads every store, while code 0 with a non-empty campo77 reads one.
bool cursorDeUmaLoja(const FormaCursor& forma)
{
    return !(forma.codLojaVexa.valor() <= 1 && forma.campo77.isEmpty());
}

QString montarConsultaCursor(const FormaCursor& forma)
{
    // abrir reads the six columns appended after colunasCupomFrente by position, 10 to 15, so
    // their order here must not change.
    QString sql = QStringLiteral("select ") + colunasCupomFrente() + QStringLiteral(", ");
    if (!forma.versaoComNfce) {
        // Older point of sale: no documents, so only finished receipts can be read.
        sql += QStringLiteral("'0' as NUM_FAB_SAT, '0' as numero_nfe, '0' as chave_nfe, '0' as vpis, '0' as vcofins, "
                              "'0' as STATUS_CFE from cupom where cupom.lvretaguarda = 0 and cupom.FlagFimCupom = 1");
    } else {
        sql += QStringLiteral("nfce.protocolo_nfe as NUM_FAB_SAT, CAST(nfce.numero_nfe as char(20)) numero_nfe, "
                              "nfce.chave_nfe, CAST(nfce.vpis as CHAR(10)) as vpis, CAST(nfce.vcofins as CHAR(10)) as vcofins, "
                              "CAST(coalesce(nfce.Status,0) as CHAR(2)) as STATUS_CFE ");
        // Without NFC-e terminals every nfce row of the receipt is joined. With them, nfce is
        // joined only through the receipt and numero_nfe pairs that have some row with a key.
        if (!forma.lojaComNfce) {
            sql += QStringLiteral("from cupom left join nfce on (cupom.nroloja = nfce.nroloja and cupom.dataproc = "
                                  "nfce.DataProc and cupom.pdv = nfce.PDV and cupom.nrocupom = nfce.nrocupom) ");
        } else {
            sql += QStringLiteral(
                "from cupom left join (SELECT nroloja, DataProc, Pdv, NroCupom, numero_nfe FROM nfce where chave_nfe is "
                "not null GROUP BY nroloja, DataProc, Pdv, NroCupom, numero_nfe) nfce_ult_chave on (cupom.nroloja = "
                "nfce_ult_chave.nroloja and cupom.dataproc = nfce_ult_chave.DataProc and cupom.pdv = nfce_ult_chave.PDV "
                "and cupom.nrocupom = nfce_ult_chave.nrocupom) left join nfce on (nfce_ult_chave.nroloja = nfce.nroloja "
                "and nfce_ult_chave.dataproc = nfce.DataProc and nfce_ult_chave.pdv = nfce.PDV and "
                "nfce_ult_chave.nrocupom = nfce.nrocupom and nfce_ult_chave.numero_nfe = nfce.numero_nfe) ");
        }
        // Finished receipts always qualify. Unfinished ones qualify only with a keyed document and
        // either FlagEstorno 1 with tipooperacao 1, or FlagEstorno 0 with tipooperacao 12.
        sql += QStringLiteral(
            "where cupom.lvretaguarda = 0 and ((cupom.FlagFimCupom = 1) or (cupom.FlagFimCupom = 0 and "
            "cupom.FlagEstorno = 1 and cupom.tipooperacao = 1 AND nfce.chave_nfe IS NOT NULL) or (cupom.FlagFimCupom = 0 "
            "and cupom.FlagEstorno = 0 and cupom.tipooperacao = 12 AND nfce.chave_nfe IS NOT NULL))");
    }
    // abrir binds :NROLOJA only when m_umaLoja is set, and m_umaLoja comes from the same
    // cursorDeUmaLoja call, so the placeholder and its binding stay in step.
    if (cursorDeUmaLoja(forma))
        sql += QStringLiteral(" and cupom.nroloja = :NROLOJA");
    // Store 100 is excluded in every form, processing dates after today are skipped, and at most
    // 100 rows come back, oldest date first.
    sql += QStringLiteral(" and cupom.nroloja <> 100 and cupom.dataproc <= curdate() "
                          "order by cupom.dataproc, cupom.nrocupom LIMIT 100");
    return sql;
}

CursorCupons::CursorCupons(Contexto& contexto) : m_ctx(contexto) {}

void CursorCupons::SetSQL(const std::function<int()>& terminaisNfce)
{
    FormaCursor forma;
    forma.codLojaVexa = m_ctx.estado.CodLojaVexa;
    forma.campo77 = m_ctx.cfg.campo(77);
    forma.versaoComNfce = m_ctx.RetornaVersaoVexa() >= 5000;
    // terminaisNfce is called only when the version has NFC-e; an empty function counts as no
    // terminals.
    forma.lojaComNfce = forma.versaoComNfce && terminaisNfce && terminaisNfce() >= 1;
    m_consulta = montarConsultaCursor(forma);
    m_umaLoja = cursorDeUmaLoja(forma);
    Depuracao& dep = m_ctx.depuracao();
    dep.ModoDepuracao(m_consulta);
    dep.ModoDepuracao(QStringLiteral("SetSQL. Verificação de loja para QryCupom. CodLojaVexa: %1 Campo 77 Vizir: %2")
                          .arg(forma.codLojaVexa.valor())
                          .arg(forma.campo77));
}

void CursorCupons::abrir()
{
    // The state is reset before the statement runs, so a throwing executar leaves the cursor
    // closed and empty instead of holding the previous rows.
    m_linhas.clear();
    m_posicao = 0;
    m_aberto = false;
    m_juntos.clear();
    m_lidosAte = 0;
    QList<ParametroSql> params;
    if (m_umaLoja)
        params.append({QStringLiteral(":NROLOJA"), m_ctx.estado.CodLojaVexa});
    QSqlQuery q = m_ctx.DMVexa.vexa().executar(m_consulta, params);
    while (q.next()) {
        CupomFrente c = lerCupomFrente(q);
        // A null becomes an empty string and other values are trimmed, which removes the padding
        // the CHAR casts of the statement can add.
        const auto texto = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); };
        c.NUM_FAB_SAT = texto(10);
        c.NUMERO_NFE = texto(11);
        c.CHAVE_NFE = texto(12);
        c.VPIS = texto(13);
        c.VCOFINS = texto(14);
        c.STATUS_CFE = texto(15);
        m_linhas.append(c);
    }
    // Set only after every row was copied; antesDeMover does nothing while the cursor is not open.
    m_aberto = true;
}

void CursorCupons::fechar()
{
    m_linhas.clear();
    m_posicao = 0;
    m_aberto = false;
    m_juntos.clear();
    m_lidosAte = 0;
    // Unlike abrir, this also empties the detail sets of the last receipt entered.
    m_detalhes = {};
    m_detalhesOk = false;
}

bool CursorCupons::primeiro()
{
    // Runs while the position still points at the receipt being left; after abrir that is the
    // first receipt.
    antesDeMover();
    m_posicao = 0;
    if (fim())
        return false;
    aoEntrar();
    return true;
}

bool CursorCupons::proximo()
{
    antesDeMover();
    if (!fim())
        ++m_posicao;
    // At the end the position stays at quantidade(), and the detail sets are emptied so nothing of
    // the last receipt remains readable.
    if (fim()) {
        m_detalhes = {};
        m_detalhesOk = false;
        return false;
    }
    aoEntrar();
    return true;
}

void CursorCupons::antesDeMover()
{
    // A connection was lost and regained: the receipt being left (or, before the first
    // move, the first one) may be half written; it is undone and read again.
    if (!m_aberto || fim() || !m_ctx.estado.vEstornaCupom)
        return;
    // Cleared before the hooks run, so one reconnection undoes at most one receipt, even when a
    // hook fails.
    m_ctx.estado.vEstornaCupom = false;
    const CupomFrente& c = atual();
    // Unread first: a receipt whose marks could not be reset keeps what the back office
    // holds for it (the failure is recorded), instead of being removed there while it
    // stays read here and is never carried again.
    if (atualizaLVfrenteCOO && !atualizaLVfrenteCOO(c))
        return;
    if (cancelamentoVendaCOO && !cancelamentoVendaCOO(c))
        return;
    m_ctx.log().registrar({.data = QDateTime(c.dataproc, QTime()),
                           .pdv = c.numeroPdv(),
                           .cupom = c.numeroCupom(),
                           .titulo = QStringLiteral("Reprocessamento automático de cupom"),
                           .texto = QStringLiteral("O cupom será processado novamente"),
                           .mensagem = QStringLiteral("O cupom foi estornado para nova leitura devido a falha de conexão durante seu processamento."),
                           .tipo = TipoAvisoDravo,
                           .verificarConexao = false});
}

void CursorCupons::aoEntrar()
{
    // Nothing of the previous receipt may stay behind.
    m_detalhes = {};
    m_detalhesOk = false;
    const CupomFrente& c = atual();
    m_ctx.depuracao().definirCupomAtual(c.dataproc, c.pdv, c.nrocupom);
    // Joint reading is redone only when the position reaches the end of the previous window; e.g.
    // with 60 receipts, entering 0 covers 0–24, entering 25 covers 25–49, and entering 50 covers
    // 50–59.
    if (m_posicao >= m_lidosAte)
        lerProximosJuntos();
    std::optional<LidoJunto> junto;
    // A receipt missing from the hash (a window of one, or a failed joint reading) reads each
    // detail set itself below.
    if (const auto it = m_juntos.find(chaveJunto(c.nroloja.valor(), c.dataproc, c.pdv, c.nrocupom));
        it != m_juntos.end()) {
        junto = std::move(*it);
        m_juntos.erase(it);  // a receipt entered again reads its rows again
    }
    Conexao& vexa = m_ctx.DMVexa.vexa();
    // Every point-of-sale condition uses the receipt's own store.
    const QList<ParametroSql> chave{{QStringLiteral(":nroloja"), c.nroloja},
                                    {QStringLiteral(":pdv"), c.pdv},
                                    {QStringLiteral(":nrocupom"), c.nrocupom},
                                    {QStringLiteral(":dataproc"), c.dataproc}};
    // Kept on the connection: every receipt asks the same.
    const auto ler = [&](const QString& sql, QList<QSqlRecord>& destino) {
        ConsultaPreparada& consulta = vexa.mantida(sql);
        QSqlQuery& q = consulta.executar(chave);
        // q.finish() releases the result before the same kept statement is executed again for the
        // next set or receipt.
        while (proximaLinha(q))
            destino.append(consulta.linha());
        q.finish();
    };
    try {
        // Items are read only while online; offline, m_detalhes.itens stays empty. Joint items are
        // used only if the joint reading was itself done online.
        if (m_ctx.estado.vOnline) {
            if (junto && junto->itensLidos)
                m_detalhes.itens = junto->itens;
            else
                ler(QStringLiteral("select * from itens where itens.Estornado = 0 and itens.nrocupom = :nrocupom and "
                                   "itens.pdv = :pdv and itens.nroloja = :nroloja and itens.dataproc = :dataproc "
                                   "order by itens.item"),
                    m_detalhes.itens);
        }
        // The lines of a receipt not carried yet.
        if (junto)
            m_detalhes.finalizadoras = junto->finalizadoras;
        else
            ler(consultaLinhasPagamento(true), m_detalhes.finalizadoras);
        // Operation type 6 also reads itemtroca rows; these are never read jointly.
        if (c.tipooperacao == 6)
            ler(QStringLiteral("select * from itemtroca where itemtroca.nroloja = :nroloja and itemtroca.pdv = :pdv and "
                               "itemtroca.nrocupom = :nrocupom and itemtroca.dataproc = :dataproc"),
                m_detalhes.trocaPagamento);
        // The finance lines are the payment lines; only the first of them is used below.
        m_detalhes.financeiro = m_detalhes.finalizadoras;
        if (junto) {
            m_detalhes.cpfCnpjCliente = junto->cpfCnpjCliente;
        } else {
            QSqlQuery& q = vexa.mantida(QStringLiteral("select cupom.CgcCliente as NUM_CPF from cupom where cupom.nroloja = "
                                                       ":nroloja and cupom.nrocupom = :nrocupom and cupom.dataproc = "
                                                       ":dataproc and cupom.pdv = :pdv"))
                                .executar(chave);
            if (proximaLinha(q))
                m_detalhes.cpfCnpjCliente = q.value(0).toString().trimmed();
            q.finish();
        }
        if (!m_detalhes.financeiro.isEmpty()) {
            // A one-character code is zero-padded, e.g. '5' becomes '05'; longer codes are kept as
            // they are.
            QString tecla = m_detalhes.financeiro.first().value(QStringLiteral("codfpagto")).toString().trimmed();
            if (tecla.size() == 1)
                tecla.prepend(QLatin1Char('0'));
            m_detalhes.Finaliz = tecla;
            // An unset TipoFinCupom counts as type 0, so no brand or network condition is added.
            const int tipo = TipoFinCupom ? TipoFinCupom(c) : 0;
            // Before the store is identified, the receipt's own number stands for it.
            const LojaPraxal loja =
                m_ctx.estado.CodLoja.definida() ? m_ctx.estado.CodLoja : LojaPraxal(c.nroloja.valor());
            QString sql = QStringLiteral(
                "SELECT TAB_ENTIDADE.COD_ENTIDADE, TAB_ENTIDADE.DES_ENTIDADE FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA "
                "ON TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE LEFT JOIN TAB_FORNECEDOR ON "
                "TAB_FORNECEDOR.COD_FORNECEDOR = TAB_ENTIDADE_LOJA.COD_FORNECEDOR WHERE TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA "
                "AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA");
            QList<ParametroSql> p{{QStringLiteral(":DES_TECLA"), tecla}, {QStringLiteral(":COD_LOJA"), loja}};
            if (tipo == 1) {
                const QSqlRecord& linha = m_detalhes.financeiro.first();
                sql += QStringLiteral(" AND TAB_ENTIDADE.DES_BANDEIRA = :DES_BANDEIRA AND TAB_FORNECEDOR.DES_REDE_TEF = :REDE_TEF");
                p.append({QStringLiteral(":DES_BANDEIRA"), linha.value(QStringLiteral("codbandeira")).toString()});
                p.append({QStringLiteral(":REDE_TEF"), linha.value(QStringLiteral("rede")).toString()});
            }
            // Only the first row found sets CodEntPraxal and DesFinalizadora; with no rows they
            // keep their defaults.
            const QList<QVariantList>& linhas = m_ctx.consultaDoCiclo(m_ctx.DM.gst(), sql, p);
            if (!linhas.isEmpty()) {
                m_detalhes.CodEntPraxal = linhas.first().value(0).toInt();
                m_detalhes.DesFinalizadora = linhas.first().value(1).toString();
            }
        }
        // Reached only when every read succeeded; after an exception detalhesCarregados() stays
        // false.
        m_detalhesOk = true;
    } catch (const std::exception& e) {
        m_detalhes = {};
        m_ctx.log().registrar({.data = QDateTime::currentDateTime(),
                               .pdv = c.numeroPdv(),
                               .cupom = c.numeroCupom(),
                               .titulo = QStringLiteral("CliCupom - AfterScroll"),
                               .texto = QStringLiteral("Erro na procedure AfterScroll do clientDataSet"),
                               .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
    }
}

void CursorCupons::lerProximosJuntos()
{
    // m_lidosAte is set before any reading, so a failed joint reading is not retried for these
    // positions; they fall back to single reads.
    const int inicio = m_posicao;
    const int fim = std::min(quantidade(), inicio + kCuponsPorLeitura);
    m_lidosAte = fim;
    m_juntos.clear();  // the rows of receipts passed over go
    // A window of one receipt reads nothing jointly, and m_juntos stays empty after the clear
    // above.
    if (fim - inicio < 2)
        return;  // one receipt reads its own
    // Always kCuponsPorLeitura keys (the last receipt repeated): one statement text.
    QList<ParametroSql> chaves;
    QHash<QString, LidoJunto> juntos;
    for (int i = 0; i < kCuponsPorLeitura; ++i) {
        // Example: start 90 and 100 receipts give fim 100; keys 0–9 are positions 90–99, and keys
        // 10–24 repeat position 99, which only re-inserts the same hash entry.
        const CupomFrente& c = m_linhas.at(std::min(inicio + i, fim - 1));
        const QString n = QString::number(i);
        chaves.append({QStringLiteral(":l") + n, c.nroloja});
        chaves.append({QStringLiteral(":d") + n, c.dataproc});
        chaves.append({QStringLiteral(":p") + n, c.pdv});
        chaves.append({QStringLiteral(":c") + n, c.nrocupom});
        juntos.insert(chaveJunto(c.nroloja.valor(), c.dataproc, c.pdv, c.nrocupom), LidoJunto{});
    }
    Conexao& vexa = m_ctx.DMVexa.vexa();
    const auto ler = [&](const QString& sql, const auto& guardar) {
        ConsultaPreparada& consulta = vexa.mantida(sql);
        QSqlQuery& q = consulta.executar(chaves);
        // Column positions are looked up once, from the first row, because every row of one
        // statement has the same columns.
        int loja = -1, data = -1, pdv = -1, cupom = -1;
        while (proximaLinha(q)) {
            const QSqlRecord r = consulta.linha();
            if (loja < 0) {
                loja = r.indexOf(QStringLiteral("nroloja"));
                data = r.indexOf(QStringLiteral("dataproc"));
                pdv = r.indexOf(QStringLiteral("pdv"));
                cupom = r.indexOf(QStringLiteral("nrocupom"));
            }
            const auto it = juntos.find(chaveJunto(r.value(loja).toInt(), r.value(data).toDate(), r.value(pdv).toString(),
                                                   r.value(cupom).toString()));
            // A row whose key is not among this window's receipts is dropped.
            if (it != juntos.end())
                guardar(*it, r);
        }
        q.finish();
    };
    try {
        const bool online = m_ctx.estado.vOnline;
        if (online)
            ler(itensJuntos(), [](LidoJunto& j, const QSqlRecord& r) { j.itens.append(r); });
        ler(consultaLinhasPagamentoDeCupons(kCuponsPorLeitura),
            [](LidoJunto& j, const QSqlRecord& r) { j.finalizadoras.append(r); });
        ler(documentosJuntos(), [](LidoJunto& j, const QSqlRecord& r) {
            j.cpfCnpjCliente = r.value(QStringLiteral("NUM_CPF")).toString().trimmed();
        });
        // Records whether items were fetched in this reading, so aoEntrar reads them itself if the
        // cycle went online since.
        for (LidoJunto& j : juntos)
            j.itensLidos = online;
        // Replaced only after all three readings succeed; on an exception m_juntos stays empty
        // from the clear above.
        m_juntos = std::move(juntos);
    } catch (const std::exception& e) {
        // Each of these receipts reads its own rows when entered, and records what fails there.
        m_ctx.depuracao().ModoDepuracao(QStringLiteral("Leitura conjunta dos cupons: ")
                                        + RegistroOcorrencias::textoExcecao(e));
    }
}

}  // namespace dravo
