/*
 * Compares the fiscal document sequence of one device between the point of sale and the back
 * office, and lets the user mark documents for reprocessing. pesquisar checks whether the chosen
 * store's terminals are NFC-e to pick the statements for the point-of-sale kind, then lists the
 * store's devices. A double click on a device runs lerSequenciaCfe, which hashes the back office's
 * documents by number and pairs each point-of-sale document with its match, flagging those whose
 * keys differ. The rows live in ModeloSeqCfe, and FiltroSeqCfe sits between it and the grid for
 * the divergence filter, the text filter and sorting, so grid rows are mapped to model rows before
 * marking. Marks are kept in FLG_REPROCESSA, and btnReprocessarClick hands the whole model to
 * agendarSeqCfe, which schedules only the marked rows.
 */
#include "frm_seq_cfe.h"

#include "aplicacao_quadrivo.h"
#include "conexoes_quadrivo.h"
#include "frm_detalhe_pdv.h"
#include "frm_principal.h"
#include "trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace dravo::quadrivo {

namespace {

// The device number inside a key: 3 characters from position 23 (NFC-e series) or 9 (SAT
// serial).
int tamanhoSerie(bool nfce) { return nfce ? 3 : 9; }

// Kind 0: the nfce rows joined to their receipts.
QuerysCfeFrente querysMySql(bool nfce)
{
    // qrNumSerieCFE reads both device-number lengths, and lerEquipamentos picks the column by
    // nfce. In qrRegSeqCFe the length fills %1 twice, so the NUM_SERIE_SAT returned and the one
    // compared to :NUM_SERIE_SAT are cut the same way. substring(chave_nfe, 23, 9) takes
    // characters 23 to 31, as SQL counts from 1.
    QuerysCfeFrente q;
    q.qrNumSerieCFE = QStringLiteral(
        "select distinct substring(nfce.chave_nfe, 23, 9) as CHAVE_CFE_SAT,\n"
        "                substring(nfce.chave_nfe, 23, 3) as CHAVE_CFE_NFCE\n"
        "from nfce\n"
        "where nfce.nroloja = :COD_LOJA\n"
        "  and nfce.DataProc between :DTA_INI and :DTA_FIN\n"
        "  and nfce.chave_nfe is not null\n"
        "order by 1, 2");
    // The type follows status and cupcancel: status 1 with cupcancel 0 is type 0, any other status
    // 1 is type 1, status 4 or 5 type 2, and status 3 type 3. Any other status leaves both type
    // columns null. NUM_CUPOM_CANCELADO carries cupcancel only when tipooperacao is 12, and 0
    // otherwise.
    q.qrRegSeqCFe = QStringLiteral(
        "select distinct cupom.nroloja as COD_LOJA,\n"
        "       cupom.dataproc as DTA_MOVIMENTO,\n"
        "       cast(cupom.pdv as unsigned) as NUM_PDV,\n"
        "       cast(cupom.nrocupom as unsigned) as NUM_CUPOM_FISCAL,\n"
        "       substring(nfce.chave_nfe, 23, %1) as NUM_SERIE_SAT,\n"
        "       cast(nfce.numero_nfe as char) as NUM_CFE,\n"
        "       nfce.numero_nfe as ORDEM_CFE,\n"
        "       nfce.chave_nfe as CHAVE_CFE,\n"
        "       case when nfce.Status = 1 and cupom.cupcancel = 0 then 0\n"
        "            when nfce.Status = 1 then 1\n"
        "            when nfce.Status in (4, 5) then 2\n"
        "            when nfce.Status = 3 then 3 end as NUM_TIPO_REGISTRO,\n"
        "       case when nfce.Status = 1 and cupom.cupcancel = 0 then 'Venda'\n"
        "            when nfce.Status = 1 then 'Cancelamento'\n"
        "            when nfce.Status in (4, 5) then 'Cancelamento'\n"
        "            when nfce.Status = 3 then 'Inutilização' end as DES_TIPO_REGISTRO,\n"
        "       case when cupom.tipooperacao = 12 then cupom.cupcancel else 0 end as NUM_CUPOM_CANCELADO\n"
        "from nfce\n"
        "inner join cupom on cupom.dataproc = nfce.DataProc\n"
        "                and cupom.nroloja  = nfce.nroloja\n"
        "                and cupom.pdv      = nfce.PDV\n"
        "                and cupom.nrocupom = nfce.NroCupom\n"
        "where nfce.nroloja = :COD_LOJA\n"
        "  and nfce.DataProc between :DTA_INI and :DTA_FIN\n"
        "  and substring(nfce.chave_nfe, 23, %1) = :NUM_SERIE_SAT\n"
        "order by ORDEM_CFE, NUM_PDV, NUM_CUPOM_FISCAL")
                        .arg(tamanhoSerie(nfce));
    return q;
}

// Kinds 2 (SQL Server) and 3 (Oracle): the issued documents of TAB_NOTA_HEADER with
// their DAZ_M45 and DAZ_M00 rows, and the cancellation documents of DAZ_M45, put
// together and then filtered by store, period and device.
QuerysCfeFrente querysDaz(bool oracle, bool nfce)
{
    // Oracle spells the function SUBSTR and SQL Server SUBSTRING; for Oracle and NFC-e the serie
    // lambda gives "SUBSTR(DAZ_M45.M45XB, 23, 3)".
    const QString sub = oracle ? QStringLiteral("SUBSTR") : QStringLiteral("SUBSTRING");
    const int n = tamanhoSerie(nfce);
    const auto serie = [&](const QString& chave) { return QStringLiteral("%1(%2, 23, %3)").arg(sub, chave).arg(n); };
    QuerysCfeFrente q;
    q.qrNumSerieCFE = QStringLiteral("SELECT DISTINCT %1(DAZ_M45.M45XB, 23, 9) AS CHAVE_CFE_SAT,\n"
                                     "                %1(DAZ_M45.M45XB, 23, 3) AS CHAVE_CFE_NFCE\n"
                                     "  FROM DAZ_M45\n"
                                     " WHERE DAZ_M45.M00ZA = :COD_LOJA\n"
                                     "   AND DAZ_M45.M00AF BETWEEN :DTA_INI AND :DTA_FIN\n"
                                     "   AND DAZ_M45.M45XB IS NOT NULL\n"
                                     " ORDER BY 1, 2")
                          .arg(sub);
    // An issued document gets type 1 when a DAZ_M45 row with M45AE 147 exists for the same store,
    // terminal, device, receipt and period, and type 0 otherwise. %1, %2 and %3 are the device
    // number cut from the three keys.
    const QString emitidos = QStringLiteral(
        "SELECT DAZ_M00.M00ZA AS COD_LOJA, DAZ_M00.M00AF AS DTA_MOVIMENTO, DAZ_M00.M00AC AS NUM_PDV,\n"
        "       DAZ_M00.M00AD AS NUM_CUPOM_FISCAL, %1 AS NUM_SERIE_SAT,\n"
        "       TAB_NOTA_HEADER.NUMNOTA AS NUM_CFE, TAB_NOTA_HEADER.ID_NFE AS CHAVE_CFE,\n"
        "       CASE WHEN EXISTS (SELECT 1 FROM DAZ_M45 CANC\n"
        "                          WHERE CANC.M45AE = 147\n"
        "                            AND CANC.M00ZA = DAZ_M00.M00ZA\n"
        "                            AND CANC.M00AC = DAZ_M00.M00AC\n"
        "                            AND CANC.M00AF BETWEEN :DTA_INI AND :DTA_FIN\n"
        "                            AND %2 = %1\n"
        "                            AND CANC.M45BO = DAZ_M00.M00AD) THEN 1 ELSE 0 END AS NUM_TIPO_REGISTRO,\n"
        "       0 AS NUM_CUPOM_CANCELADO\n"
        "  FROM TAB_NOTA_HEADER\n"
        " INNER JOIN DAZ_M45 ON DAZ_M45.M00ZA = TAB_NOTA_HEADER.CODLOJA\n"
        "                   AND %3 = %1\n"
        "                   AND DAZ_M45.M00AC = TAB_NOTA_HEADER.NUMPDV\n"
        "                   AND DAZ_M45.M45XD = TAB_NOTA_HEADER.NUMNOTA\n"
        " INNER JOIN DAZ_M00 ON DAZ_M00.M00ZA = DAZ_M45.M00ZA\n"
        "                   AND DAZ_M00.M00AF = DAZ_M45.M00AF\n"
        "                   AND DAZ_M00.M00AC = DAZ_M45.M00AC\n"
        "                   AND DAZ_M00.M00AD = DAZ_M45.M00AD\n"
        " WHERE DAZ_M00.M00AE <> 147")
                                 .arg(serie(QStringLiteral("TAB_NOTA_HEADER.ID_NFE")), serie(QStringLiteral("CANC.M45XB")),
                                      serie(QStringLiteral("DAZ_M45.M45XB")));
    // Cancellation rows are always type 2. Their number and key come from DAZ_M45, or, where those
    // are null, from the TAB_EVENTOS_NFE row found by the LEFT JOIN.
    const QString cancelamentos = QStringLiteral(
        "SELECT DAZ_M00.M00ZA AS COD_LOJA, DAZ_M00.M00AF AS DTA_MOVIMENTO, DAZ_M00.M00AC AS NUM_PDV,\n"
        "       DAZ_M00.M00AD AS NUM_CUPOM_FISCAL, %1 AS NUM_SERIE_SAT,\n"
        "       COALESCE(DAZ_M45.M45XT, TAB_EVENTOS_NFE.NUM_PROTOCOLO_EVTO) AS NUM_CFE,\n"
        "       COALESCE(DAZ_M45.M45XR, TAB_EVENTOS_NFE.ID_EVENTO_NFE) AS CHAVE_CFE,\n"
        "       2 AS NUM_TIPO_REGISTRO,\n"
        "       COALESCE(DAZ_M45.M45BO, 0) AS NUM_CUPOM_CANCELADO\n"
        "  FROM DAZ_M45\n"
        " INNER JOIN DAZ_M00 ON DAZ_M00.M00ZA = DAZ_M45.M00ZA\n"
        "                   AND DAZ_M00.M00AF = DAZ_M45.M00AF\n"
        "                   AND DAZ_M00.M00AC = DAZ_M45.M00AC\n"
        "                   AND DAZ_M00.M00AD = DAZ_M45.M00AD\n"
        "                   AND DAZ_M00.M00AE = 147\n"
        "  LEFT JOIN TAB_EVENTOS_NFE ON TAB_EVENTOS_NFE.COD_LOJA = DAZ_M00.M00ZA\n"
        "                           AND TAB_EVENTOS_NFE.DTA_MOVIMENTO = DAZ_M00.M00AF\n"
        "                           AND TAB_EVENTOS_NFE.NUM_PDV = DAZ_M00.M00AC\n"
        "                           AND TAB_EVENTOS_NFE.NUM_CUPOM = DAZ_M00.M00AD")
                                      .arg(serie(QStringLiteral("DAZ_M45.M45XB")));
    // The two sets are joined by UNION ALL and filtered only outside, so both pass the same store,
    // period and device filter. Oracle rejects AS before a derived table's alias, hence the two
    // spellings. Type 0 reads 'Venda'; types 1 and 2 read 'Cancelamento'.
    q.qrRegSeqCFe = QStringLiteral("SELECT REGISTROS.COD_LOJA, REGISTROS.DTA_MOVIMENTO, REGISTROS.NUM_PDV,\n"
                                   "       REGISTROS.NUM_CUPOM_FISCAL, REGISTROS.NUM_SERIE_SAT, REGISTROS.NUM_CFE,\n"
                                   "       REGISTROS.CHAVE_CFE, REGISTROS.NUM_TIPO_REGISTRO,\n"
                                   "       CASE WHEN REGISTROS.NUM_TIPO_REGISTRO = 0 THEN 'Venda' ELSE 'Cancelamento' END\n"
                                   "         AS DES_TIPO_REGISTRO,\n"
                                   "       REGISTROS.NUM_CUPOM_CANCELADO\n"
                                   "  FROM (%1\n"
                                   "        UNION ALL\n"
                                   "        %2) %3\n"
                                   " WHERE REGISTROS.COD_LOJA = :COD_LOJA\n"
                                   "   AND REGISTROS.DTA_MOVIMENTO BETWEEN :DTA_INI AND :DTA_FIN\n"
                                   "   AND REGISTROS.NUM_SERIE_SAT = :NUM_SERIE_SAT\n"
                                   " ORDER BY REGISTROS.NUM_CFE")
                        .arg(emitidos, cancelamentos, oracle ? QStringLiteral("REGISTROS") : QStringLiteral("AS REGISTROS"));
    return q;
}

// The back office: sales (sequence rows not cancelled and with no cancellation row),
// cancelled sales registered as such, and sequence rows marked cancelled without one;
// each branch filtered by store, period and the device number as stored.
QString regCFeRet()
{
    // The three branches share one filter and one five-field document match, each built once and
    // inserted with arg.
    const QString filtro = QStringLiteral("   AND S.COD_LOJA = :COD_LOJA\n"
                                          "   AND S.DTA_SEQ BETWEEN :DTA_INI AND :DTA_FIN\n"
                                          "   AND S.NUM_SERIE_SAT = :NUM_SERIE_SAT\n");
    const QString mesmoDocumento = QStringLiteral("C.DTA_SEQ = S.DTA_SEQ AND C.COD_LOJA = S.COD_LOJA AND C.NUM_PDV = S.NUM_PDV "
                                                  "AND C.NUM_CFE = S.NUM_CFE AND C.NUM_CHAVE_CFE = S.NUM_CHAVE_CFE");
    const QString colunas = QStringLiteral("SELECT S.DTA_SEQ AS DTA_MOVIMENTO, S.COD_LOJA, S.NUM_SERIE_SAT, S.NUM_CFE,\n"
                                           "       S.NUM_CHAVE_CFE AS CHAVE_CFE, %1 AS NUM_TIPO_REGISTRO,\n"
                                           "       %2 AS DES_TIPO_REGISTRO\n");
    // ORDER BY 4, 6 sorts by NUM_CFE and then NUM_TIPO_REGISTRO, the fourth and sixth selected
    // columns. For one stored number the 'Venda' row (0) thus comes before the cancellation rows
    // (1, 2), and lerSequenciaCfe keeps the first row of each number.
    return colunas.arg(QStringLiteral("0"), QStringLiteral("'Venda'"))
           + QStringLiteral("  FROM TAB_SEQ_CUPOM S\n"
                            " WHERE S.FLG_CANCELADO = 'N'\n"
                            "   AND NOT EXISTS (SELECT 1 FROM TAB_CUPOM_CANCELADO C WHERE %1)\n")
                 .arg(mesmoDocumento)
           + filtro + QStringLiteral("UNION ALL\n") + colunas.arg(QStringLiteral("1"), QStringLiteral("'Cancelamento'"))
           + QStringLiteral("  FROM TAB_CUPOM_CANCELADO C\n"
                            " INNER JOIN TAB_SEQ_CUPOM S ON %1\n"
                            " WHERE 1 = 1\n")
                 .arg(mesmoDocumento)
           + filtro + QStringLiteral("UNION ALL\n") + colunas.arg(QStringLiteral("2"), QStringLiteral("'Cancelamento'"))
           + QStringLiteral("  FROM TAB_SEQ_CUPOM S\n"
                            " WHERE S.FLG_CANCELADO = 'S'\n"
                            "   AND NOT EXISTS (SELECT 1 FROM TAB_CUPOM_CANCELADO C WHERE %1)\n")
                 .arg(mesmoDocumento)
           + filtro + QStringLiteral("ORDER BY 4, 6");
}

// Keeps only the date of a date-time value; other values go through QVariant::toDate.
QDate comoData(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// A document number as a number (the point of sale may write it as text).
qlonglong numeroCfe(const QVariant& v) { return v.toString().trimmed().toLongLong(); }

// Background of divergent rows while painting is on.
const QColor kAmarelo(Qt::yellow);

}  // namespace

// --- Statements -----------------------------------------------------------------------------

bool verificaCadNFCE(Conexao& gst, int codLoja)
{
    // The store counts as NFC-e when at least one of its terminals in TAB_PDV has FLG_NFCE 'S'.
    QSqlQuery q = gst.executar(QStringLiteral("SELECT COUNT(*) AS QTD_REG"
                                              " FROM TAB_PDV"
                                              " WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND"
                                              "       TAB_PDV.FLG_NFCE = 'S'"),
                               {{QStringLiteral(":COD_LOJA"), codLoja}});
    // No row at all reads as false, the same as a count of 0.
    return q.next() && q.value(0).toInt() > 0;
}

QuerysCfeFrente alteraQueryCfeFrente(int bdFrente, bool nfce)
{
    // Kinds other than these three leave the statements default-constructed; nfce is set after the
    // switch in every case.
    QuerysCfeFrente q;
    switch (bdFrente) {
    case FrenteMySql:
        q = querysMySql(nfce);
        break;
    case FrenteSqlServer:
        q = querysDaz(false, nfce);
        break;
    case FrenteOracle:
        q = querysDaz(true, nfce);
        break;
    default:
        break;
    }
    q.nfce = nfce;
    return q;
}

const QString& textoRegCFeRet()
{
    // Built on the first call and then shared; C++ runs the first initialisation of a
    // function-local static only once, even across threads.
    static const QString texto = regCFeRet();
    return texto;
}

QStringList lerEquipamentos(Conexoes& c, const QuerysCfeFrente& q, int lojaFrente, const QDate& inicio, const QDate& fim)
{
    // A kind without statements is refused before any query runs.
    if (!q.disponivel())
        throw ErroDravo(QStringLiteral("Sem consultas de documentos para este frente de caixa."));
    QSqlQuery r = c.frente().executar(q.qrNumSerieCFE, {{QStringLiteral(":COD_LOJA"), lojaFrente},
                                                        {QStringLiteral(":DTA_INI"), inicio},
                                                        {QStringLiteral(":DTA_FIN"), fim}});
    QStringList series;
    while (r.next()) {
        // The column follows q.nfce: 3-character numbers for NFC-e, 9 for SAT. Each value is
        // trimmed, and the list keeps the statement's order.
        const QString s = (q.nfce ? r.value(QStringLiteral("CHAVE_CFE_NFCE")) : r.value(QStringLiteral("CHAVE_CFE_SAT")))
                              .toString()
                              .trimmed();
        series << s;
    }
    return series;
}

QList<LinhaSeqCfe> lerSequenciaCfe(Conexoes& c, const QuerysCfeFrente& q, const LojasCasadas& lojas, int lojaFrente,
                                   int lojaPraxal, const QDate& inicio, const QDate& fim, const QString& serie)
{
    if (!q.disponivel())
        throw ErroDravo(QStringLiteral("Sem consultas de documentos para este frente de caixa."));
    // The back office's documents by number: the first found counts.
    struct DocRetaguarda {
        QString chave, tipo;
    };
    // Keyed by the number as an integer, so "001" and "1" meet. Text that is not a whole number
    // gives 0, so all such documents share one key.
    QHash<qlonglong, DocRetaguarda> retaguarda;
    {
        QSqlQuery r = c.gestao().executar(textoRegCFeRet(), {{QStringLiteral(":COD_LOJA"), lojaPraxal},
                                                             {QStringLiteral(":DTA_INI"), inicio},
                                                             {QStringLiteral(":DTA_FIN"), fim},
                                                             {QStringLiteral(":NUM_SERIE_SAT"), serie}});
        while (r.next()) {
            const qlonglong numero = numeroCfe(r.value(QStringLiteral("NUM_CFE")));
            // The first row per number wins; with the ordering of textoRegCFeRet, that is the
            // lowest type for the same stored number.
            if (!retaguarda.contains(numero))
                retaguarda.insert(numero, {r.value(QStringLiteral("CHAVE_CFE")).toString(),
                                           r.value(QStringLiteral("DES_TIPO_REGISTRO")).toString().trimmed()});
        }
    }
    QList<LinhaSeqCfe> linhas;
    // The point of sale is queried with its own store code, and the back office above with
    // lojaPraxal; both use the same period and device number.
    QSqlQuery f = c.frente().executar(q.qrRegSeqCFe, {{QStringLiteral(":COD_LOJA"), lojaFrente},
                                                      {QStringLiteral(":DTA_INI"), inicio},
                                                      {QStringLiteral(":DTA_FIN"), fim},
                                                      {QStringLiteral(":NUM_SERIE_SAT"), serie}});
    while (f.next()) {
        LinhaSeqCfe l;
        // The store shown is the back-office code from buscaLojaPraxal, and agendarSeqCfe later
        // sends this code on.
        l.COD_LOJA = lojas.buscaLojaPraxal(inteiroFrente(f.value(QStringLiteral("COD_LOJA"))));
        l.DTA_MOVIMENTO = comoData(f.value(QStringLiteral("DTA_MOVIMENTO")));
        l.NUM_PDV = inteiroFrente(f.value(QStringLiteral("NUM_PDV")));
        l.NUM_SERIE_SAT = f.value(QStringLiteral("NUM_SERIE_SAT")).toString().trimmed();
        l.NUM_CUPOM_FISCAL = inteiroFrente(f.value(QStringLiteral("NUM_CUPOM_FISCAL")));
        l.NUM_CFE_FRENTE = f.value(QStringLiteral("NUM_CFE")).toString().trimmed();
        l.CHAVE_FRENTE = f.value(QStringLiteral("CHAVE_CFE")).toString();
        l.TIPO_REGISTRO_FRENTE = f.value(QStringLiteral("DES_TIPO_REGISTRO")).toString().trimmed();
        l.NUM_CUPOM_CANCELADO = inteiroFrente(f.value(QStringLiteral("NUM_CUPOM_CANCELADO")));
        // A number with no back-office match leaves CHAVE_PRAXAL and TIPO_REGISTRO_PRAXAL empty.
        const auto it = retaguarda.constFind(numeroCfe(f.value(QStringLiteral("NUM_CFE"))));
        if (it != retaguarda.constEnd()) {
            l.CHAVE_PRAXAL = it->chave;
            l.TIPO_REGISTRO_PRAXAL = it->tipo;
        }
        // Only the keys are compared.
        l.FLG_DIVERGENTE = l.CHAVE_FRENTE.trimmed() != l.CHAVE_PRAXAL.trimmed();
        // A document absent from the back office diverges whenever its own key is not blank,
        // because the missing key reads as empty.
        linhas.append(l);
    }
    return linhas;
}

int agendarSeqCfe(Conexao& gst, const QList<LinhaSeqCfe>& linhas, const QDateTime& agora)
{
    // Calls agendaReprocessoCupom only for rows with FLG_REPROCESSA, all with the same time agora,
    // and counts only the calls that returned true.
    int gravados = 0;
    for (const LinhaSeqCfe& l : linhas)
        if (l.FLG_REPROCESSA
            && agendaReprocessoCupom(gst, l.DTA_MOVIMENTO, l.COD_LOJA, l.NUM_PDV, l.NUM_CUPOM_FISCAL, 0, agora))
            ++gravados;
    return gravados;
}

// --- Model ----------------------------------------------------------------------------------

void ModeloSeqCfe::definir(QList<LinhaSeqCfe> linhas)
{
    // The reset notifications wrap the swap, so the proxy and the view drop every old index.
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

void ModeloSeqCfe::marcar(int linha, bool marcada)
{
    // An out-of-range row or an unchanged mark does nothing and sends no signal; a real change
    // announces only the mark cell, for its check state.
    if (linha < 0 || linha >= m_linhas.size() || m_linhas[linha].FLG_REPROCESSA == marcada)
        return;
    m_linhas[linha].FLG_REPROCESSA = marcada;
    Q_EMIT dataChanged(index(linha, colReprocessa), index(linha, colReprocessa), {Qt::CheckStateRole});
}

void ModeloSeqCfe::pintarDivergentes(bool pintar)
{
    if (pintar == m_pintar)
        return;
    m_pintar = pintar;
    // Painting changes every cell's colours, so the whole table is announced. An empty table sends
    // nothing, since index(-1, ...) would be invalid.
    if (!m_linhas.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_linhas.size() - 1, kColunas - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Flat table: a valid parent has no rows or columns.
int ModeloSeqCfe::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(m_linhas.size()); }
int ModeloSeqCfe::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : kColunas; }

// Column 0, the mark, has a blank title, and an index outside the twelve titles gives an empty
// string through value().
QString ModeloSeqCfe::titulo(int coluna)
{
    static const QStringList titulos{QStringLiteral(" "),
                                     QStringLiteral("Loja"),
                                     QStringLiteral("Data"),
                                     QStringLiteral("PDV"),
                                     QStringLiteral("Cupom Fiscal"),
                                     QStringLiteral("Num. Série SAT"),
                                     QStringLiteral("CF-e"),
                                     QStringLiteral("Chave CF-e Frente"),
                                     QStringLiteral("Chave CF-e Praxal"),
                                     QStringLiteral("Tipo Registro Frente"),
                                     QStringLiteral("Tipo Registro Praxal"),
                                     QStringLiteral("Cupom Cancelado")};
    return titulos.value(coluna);
}

// Field names in the same column order as titulo; an index out of range gives an empty string.
QString ModeloSeqCfe::campo(int coluna)
{
    static const QStringList campos{QStringLiteral("FLG_REPROCESSA"),      QStringLiteral("COD_LOJA"),
                                    QStringLiteral("DTA_MOVIMENTO"),       QStringLiteral("NUM_PDV"),
                                    QStringLiteral("NUM_CUPOM_FISCAL"),    QStringLiteral("NUM_SERIE_SAT"),
                                    QStringLiteral("NUM_CFE_FRENTE"),      QStringLiteral("CHAVE_FRENTE"),
                                    QStringLiteral("CHAVE_PRAXAL"),        QStringLiteral("TIPO_REGISTRO_FRENTE"),
                                    QStringLiteral("TIPO_REGISTRO_PRAXAL"), QStringLiteral("NUM_CUPOM_CANCELADO")};
    return campos.value(coluna);
}

// The mark column and unknown columns give an empty text, so the text filter never matches them.
QString ModeloSeqCfe::texto(const LinhaSeqCfe& l, int coluna)
{
    switch (coluna) {
    case colLoja: return QString::number(l.COD_LOJA);
    case colData: return l.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy"));
    case colPdv: return QString::number(l.NUM_PDV);
    case colCupom: return QString::number(l.NUM_CUPOM_FISCAL);
    case colSerie: return l.NUM_SERIE_SAT;
    case colCfe: return l.NUM_CFE_FRENTE;
    case colChaveFrente: return l.CHAVE_FRENTE;
    case colChavePraxal: return l.CHAVE_PRAXAL;
    case colTipoFrente: return l.TIPO_REGISTRO_FRENTE;
    case colTipoPraxal: return l.TIPO_REGISTRO_PRAXAL;
    case colCancelado: return QString::number(l.NUM_CUPOM_CANCELADO);
    default: return {};
    }
}

// Numeric columns sort as numbers, the date as a date, and the CF-e number through numeroCfe, so
// "10" comes after "9". The device number, keys and types sort as text.
QVariant ModeloSeqCfe::valorOrdenacao(const LinhaSeqCfe& l, int coluna)
{
    switch (coluna) {
    case colReprocessa: return l.FLG_REPROCESSA ? 1 : 0;
    case colLoja: return l.COD_LOJA;
    case colData: return l.DTA_MOVIMENTO;
    case colPdv: return l.NUM_PDV;
    case colCupom: return l.NUM_CUPOM_FISCAL;
    case colCfe: return numeroCfe(l.NUM_CFE_FRENTE);
    case colCancelado: return l.NUM_CUPOM_CANCELADO;
    default: return texto(l, coluna);
    }
}

QVariant ModeloSeqCfe::data(const QModelIndex& i, int papel) const
{
    if (!i.isValid() || i.row() >= m_linhas.size())
        return {};
    const LinhaSeqCfe& l = m_linhas[i.row()];
    switch (papel) {
    case Qt::DisplayRole:
        // The mark column shows no text, only the check box from CheckStateRole.
        return i.column() == colReprocessa ? QVariant() : QVariant(texto(l, i.column()));
    case Qt::CheckStateRole:
        if (i.column() == colReprocessa)
            return l.FLG_REPROCESSA ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Divergent rows get a yellow background with black text, but only while painting is on.
        // aplicarFiltros turns painting off while the divergence filter shows only such rows.
        if (m_pintar && l.FLG_DIVERGENTE)
            return kAmarelo;
        return {};
    case Qt::ForegroundRole:
        if (m_pintar && l.FLG_DIVERGENTE)
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        // Store, terminal, receipt and cancelled-receipt numbers are right-aligned; the CF-e
        // number, held as text, is not.
        if (i.column() == colLoja || i.column() == colPdv || i.column() == colCupom || i.column() == colCancelado)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ModeloSeqCfe::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (o == Qt::Horizontal && papel == Qt::DisplayRole)
        return titulo(secao);
    return QAbstractTableModel::headerData(secao, o, papel);
}

// Without ItemIsUserCheckable or ItemIsEditable the view never changes a mark on its own, so every
// change passes through TfrmSeqCFE::alternarMarca and its linked-cancellation rule.
Qt::ItemFlags ModeloSeqCfe::flags(const QModelIndex& i) const
{
    // Nothing is edited as text; the mark changes by click or space only.
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Stores the three criteria and makes filterAcceptsRow run again over every row.
void FiltroSeqCfe::definir(bool somenteDivergentes, int coluna, const QString& texto)
{
    m_divergentes = somenteDivergentes;
    m_coluna = coluna;
    m_texto = texto;
    invalidateFilter();
}

bool FiltroSeqCfe::filterAcceptsRow(int linha, const QModelIndex&) const
{
    // The cast relies on the source being the ModeloSeqCfe that TfrmSeqCFE sets; linha is a row of
    // that model.
    const auto* modelo = static_cast<const ModeloSeqCfe*>(sourceModel());
    const LinhaSeqCfe& l = modelo->linhas().at(linha);
    if (m_divergentes && !l.FLG_DIVERGENTE)
        return false;
    // An empty text keeps the row, and so does a column of 0 or less: the mark column, or an empty
    // combo, whose currentData converts to 0.
    if (m_texto.isEmpty() || m_coluna <= 0)
        return true;
    // Case-insensitive substring on the shown text, so "cancel" in Tipo Registro Frente matches
    // "Cancelamento".
    return ModeloSeqCfe::texto(l, m_coluna).contains(m_texto, Qt::CaseInsensitive);
}

bool FiltroSeqCfe::lessThan(const QModelIndex& a, const QModelIndex& b) const
{
    const auto* modelo = static_cast<const ModeloSeqCfe*>(sourceModel());
    const QVariant va = ModeloSeqCfe::valorOrdenacao(modelo->linhas().at(a.row()), a.column());
    const QVariant vb = ModeloSeqCfe::valorOrdenacao(modelo->linhas().at(b.row()), b.column());
    // Values of different types, or values QVariant cannot order, come back unordered and count as
    // not less.
    return QVariant::compare(va, vb) == QPartialOrdering::Less;
}

// --- Screen ---------------------------------------------------------------------------------

TfrmSeqCFE::TfrmSeqCFE(AmbienteTela& ambiente, QWidget* parent) : TFrmModelo(ambiente, parent)
{
    setWindowTitle(QStringLiteral("Validação de Sequencial CFE"));

    // One store at a time: once one is ticked the others cannot be.
    connect(ClbLojas, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Counts ticks after the change; with signals blocked, the unticking and flag changes
        // below do not re-enter this slot. Example: with A ticked, ticking B gives 2, so B is
        // unticked, the count becomes 1 and every store but A is disabled; unticking A gives 0 and
        // enables all again.
        int marcadas = 0;
        for (int i = 0; i < ClbLojas->count(); ++i)
            marcadas += ClbLojas->item(i)->checkState() == Qt::Checked;
        const QSignalBlocker bloqueio(ClbLojas);
        if (marcadas > 1 && item->checkState() == Qt::Checked) {
            item->setCheckState(Qt::Unchecked);
            marcadas = 1;
        }
        for (int i = 0; i < ClbLojas->count(); ++i) {
            QListWidgetItem* e = ClbLojas->item(i);
            const bool livre = marcadas < 1 || e->checkState() == Qt::Checked;
            e->setFlags(livre ? e->flags() | Qt::ItemIsEnabled : e->flags() & ~Qt::ItemIsEnabled);
        }
    });

    auto* linhaEquip = new QHBoxLayout;
    auto* colEquip = new QVBoxLayout;
    colEquip->addWidget(new QLabel(QStringLiteral("Equipamento SAT/NFCe"), this));
    lklstboxEquipSAT = new QListWidget(this);
    lklstboxEquipSAT->setObjectName(QStringLiteral("lklstboxEquipSAT"));
    lklstboxEquipSAT->setMaximumHeight(110);
    lklstboxEquipSAT->setMaximumWidth(220);
    colEquip->addWidget(lklstboxEquipSAT);
    linhaEquip->addLayout(colEquip);

    auto* colFiltros = new QVBoxLayout;
    ckbDivergencia = new QCheckBox(QStringLiteral("Somente registros com divergência"), this);
    ckbDivergencia->setObjectName(QStringLiteral("ckbDivergencia"));
    colFiltros->addWidget(ckbDivergencia);
    auto* linhaFiltro = new QHBoxLayout;
    cmbFiltroPesq = new QComboBox(this);
    cmbFiltroPesq->setObjectName(QStringLiteral("cmbFiltroPesq"));
    edtFiltroPesq = new QLineEdit(this);
    edtFiltroPesq->setObjectName(QStringLiteral("edtFiltroPesq"));
    linhaFiltro->addWidget(cmbFiltroPesq);
    linhaFiltro->addWidget(edtFiltroPesq, 1);
    colFiltros->addLayout(linhaFiltro);
    auto* linhaBotoes = new QHBoxLayout;
    btnImprimir = new QPushButton(QStringLiteral("Imprimir Resultados"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnMarcarTodos = new QPushButton(kMarcarTodos, this);
    btnMarcarTodos->setObjectName(QStringLiteral("btnMarcarTodos"));
    btnReprocessar = new QPushButton(QStringLiteral("Reprocessar"), this);
    btnReprocessar->setObjectName(QStringLiteral("btnReprocessar"));
    lblQtdEncontrado = new QLabel(this);
    lblQtdEncontrado->setObjectName(QStringLiteral("lblQtdEncontrado"));
    linhaBotoes->addWidget(btnImprimir);
    linhaBotoes->addWidget(btnMarcarTodos);
    linhaBotoes->addWidget(btnReprocessar);
    linhaBotoes->addStretch(1);
    linhaBotoes->addWidget(lblQtdEncontrado);
    colFiltros->addLayout(linhaBotoes);
    linhaEquip->addLayout(colFiltros, 1);
    areaResultados()->addLayout(linhaEquip);

    // The grid shows the proxy, so grid rows are proxy rows and are mapped through m_filtro before
    // they reach the model.
    m_filtro.setSourceModel(&m_modelo);
    grdDados = new QTableView(this);
    grdDados->setObjectName(QStringLiteral("grdDados"));
    grdDados->setModel(&m_filtro);
    grdDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDados->horizontalHeader()->setSectionsClickable(true);
    // The grid's key presses pass through eventFilter first, which catches the space bar on the
    // mark column.
    grdDados->installEventFilter(this);
    areaResultados()->addWidget(grdDados, 1);
    grdDados->resizeColumnsToContents();

    // perguntar and imprimir are set here; the buttons skip their step when either is empty.
    perguntar = [this](const QString& pergunta) {
        return MensagemSistema::Mensagem(this, QString(), pergunta, MensagemSistema::Icone::Pergunta,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    imprimir = [this](const RelatorioCfe& r) { mostrarRelatorioCfe(r, this); };

    connect(lklstboxEquipSAT, &QListWidget::itemDoubleClicked, this, [this] { lklstboxEquipSATDblClick(); });
    connect(ckbDivergencia, &QCheckBox::toggled, this, [this] { aplicarFiltros(); });
    connect(edtFiltroPesq, &QLineEdit::textChanged, this, [this] { aplicarFiltros(); });
    connect(cmbFiltroPesq, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing the date column puts kMascaraData on the text box. Signals are blocked so the
        // mask change does not filter by itself; aplicarFiltros then runs once.
        const bool data = cmbFiltroPesq->currentData().toInt() == ModeloSeqCfe::colData;
        const QSignalBlocker bloqueio(edtFiltroPesq);
        edtFiltroPesq->setInputMask(data ? kMascaraData : QString());
        aplicarFiltros();
    });
    connect(grdDados, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // Only clicks on the mark column toggle, after the proxy row is mapped to the model row.
        if (i.column() == ModeloSeqCfe::colReprocessa)
            alternarMarca(m_filtro.mapToSource(i).row());
    });
    connect(grdDados->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { ordenarPorColuna(c); });
    connect(btnMarcarTodos, &QPushButton::clicked, this, [this] { btnMarcarTodosClick(); });
    connect(btnReprocessar, &QPushButton::clicked, this, [this] { btnReprocessarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });

    // The combo is filled and the controls disabled before any search, since the model starts
    // empty.
    carregarFiltros();
    habilitarControles();
}

TfrmSeqCFE::~TfrmSeqCFE() = default;

TratadorExcecoes& TfrmSeqCFE::tratador() { return tratadorExcecoes(m_tratadorProprio); }

// Reads the first ticked store's text as a number; none ticked, or text that is not a number,
// gives 0.
int TfrmSeqCFE::lojaMarcada() const
{
    for (int i = 0; i < ClbLojas->count(); ++i)
        if (ClbLojas->item(i)->checkState() == Qt::Checked)
            return ClbLojas->item(i)->text().toInt();
    return 0;
}

void TfrmSeqCFE::pesquisar()
{
    // A Firebird point of sale is refused with a warning before anything is cleared.
    if (m_ambiente.BDFrente == FrenteFirebird) {
        m_ambiente.principal.mensagens().enfileirar(kTitulo, kAvisoFrenteFirebird, MensagemSistema::Icone::Aviso);
        return;
    }
    // Filters, rows, devices and the chosen device are cleared first, so a failure below leaves an
    // empty screen.
    limparFiltros();
    m_modelo.definir({});
    lklstboxEquipSAT->clear();
    m_serie.clear();
    m_lojaPraxal = lojaMarcada();
    // Only the first store of vLojasFrente is used; an empty or non-numeric first entry gives 0,
    // which becomes store 1.
    m_lojaFrente = vLojasFrente.split(QLatin1Char(',')).value(0).trimmed().toInt();
    if (m_lojaFrente == 0)
        m_lojaFrente = 1;
    m_inicio = CPInicio->date();
    m_fim = CPFim->date();

    // The statements for the store's device kind: a failure here is not the screen's own
    // and goes to the program's handler of unhandled errors (the screen stays usable).
    const int bd = m_ambiente.BDFrente;
    const int loja = m_lojaPraxal;
    // First job: whether the store's terminals are NFC-e decides which statements
    // alteraQueryCfeFrente gives. The lambda sees only copies.
    const Resposta r = m_ambiente.trabalhador.aguardar(
        [bd, loja](Conexoes& c) { return QVariant(verificaCadNFCE(c.gestao(), loja)); });
    if (!r.ok()) {
        tratador().ApplicationEvents1Exception(r.erro);
        habilitarControles();
        return;
    }
    // Kept for the device double click, which reuses these statements.
    m_querysCfe = alteraQueryCfeFrente(bd, r.valor.toBool());

    const QuerysCfeFrente q = m_querysCfe;
    const int lojaFrente = m_lojaFrente;
    const QDate inicio = m_inicio, fim = m_fim;
    const Resposta e = m_ambiente.trabalhador.aguardar(
        [=](Conexoes& c) { return QVariant(lerEquipamentos(c, q, lojaFrente, inicio, fim)); });
    // If listing fails, the device list stays empty and the error is queued.
    if (!e.ok()) {
        m_ambiente.principal.mensagens().enfileirar(kTituloCFE, kErroEquipamentos + e.erro, MensagemSistema::Icone::Erro);
        habilitarControles();
        return;
    }
    // Each device becomes a list item; an item created with the list as parent adds itself.
    for (const QString& s : e.valor.toStringList())
        new QListWidgetItem(s, lklstboxEquipSAT);
    habilitarControles();
}

void TfrmSeqCFE::lklstboxEquipSATDblClick()
{
    // Filters and the combo are reset before anything else; without a selected device only a
    // notice is queued and nothing is read.
    limparFiltros();
    carregarFiltros();
    QListWidgetItem* item = lklstboxEquipSAT->currentItem();
    if (!item) {
        m_ambiente.principal.mensagens().enfileirar(kTituloCFe, kNenhumaSerie);
        return;
    }
    m_serie = item->text().trimmed();
    const QuerysCfeFrente q = m_querysCfe;
    const LojasCasadas l = lojas();
    const int lojaFrente = m_lojaFrente, lojaPraxal = m_lojaPraxal;
    const QDate inicio = m_inicio, fim = m_fim;
    const QString serie = m_serie;
    const Resposta r = m_ambiente.trabalhador.aguardar([=](Conexoes& c) {
        return QVariant::fromValue(lerSequenciaCfe(c, q, l, lojaFrente, lojaPraxal, inicio, fim, serie));
    });
    // Sorting is reset before the new rows: sort(-1) returns the proxy to model order, and
    // clearing m_ordens makes the next header click start descending.
    m_ordens.clear();
    m_filtro.sort(-1);
    grdDados->horizontalHeader()->setSortIndicatorShown(false);
    if (!r.ok()) {
        // A failed read empties the grid instead of keeping the previous device's rows.
        m_modelo.definir({});
        m_ambiente.principal.mensagens().enfileirar(kTituloCFe, kErroPesquisa + r.erro, MensagemSistema::Icone::Erro);
    } else {
        m_modelo.definir(r.valor.value<QList<LinhaSeqCfe>>());
        if (m_modelo.linhas().isEmpty())
            m_ambiente.principal.mensagens().enfileirar(kTituloCFe, kNenhumRegistro);
    }
    // New rows start unmarked, so the button goes back to offering to mark all.
    btnMarcarTodos->setText(kMarcarTodos);
    aplicarFiltros();
    grdDados->resizeColumnsToContents();
    // listagemConcluida is emitted on success and on failure alike.
    Q_EMIT listagemConcluida();
}

void TfrmSeqCFE::carregarFiltros()
{
    // Blocked so that clearing and refilling does not run aplicarFiltros through
    // currentIndexChanged. The choices are every column from colLoja on, each carrying its column
    // number as data.
    const QSignalBlocker bloqueio(cmbFiltroPesq);
    cmbFiltroPesq->clear();
    for (int c = ModeloSeqCfe::colLoja; c < ModeloSeqCfe::kColunas; ++c)
        cmbFiltroPesq->addItem(ModeloSeqCfe::titulo(c), c);
    cmbFiltroPesq->setCurrentIndex(0);
    // The mask is dropped, because the first choice is colLoja, not the date.
    edtFiltroPesq->setInputMask(QString());
}

void TfrmSeqCFE::limparFiltros(bool manterDivergencia)
{
    // While the flag is set, the aplicarFiltros calls fired by the check box and the text box
    // return at once; one full run follows at the end.
    m_ajustandoFiltros = true;
    // manterDivergencia keeps the divergence filter on, which btnMarcarTodosClick relies on.
    if (!manterDivergencia)
        ckbDivergencia->setChecked(false);
    edtFiltroPesq->clear();
    m_ajustandoFiltros = false;
    aplicarFiltros();
}

void TfrmSeqCFE::aplicarFiltros()
{
    if (m_ajustandoFiltros)
        return;
    // The typed text up to its first blank (a date half typed in its mask), taken as it is.
    QString texto = edtFiltroPesq->displayText();
    if (!edtFiltroPesq->inputMask().isEmpty()) {
        // Example: "12/0_/____" is cut to "12/0". A text made only of '/' characters, including an
        // empty one, counts as no text.
        const qsizetype branco = texto.indexOf(QLatin1Char('_'));
        if (branco >= 0)
            texto.truncate(branco);
        if (texto.count(QLatin1Char('/')) == texto.size())
            texto.clear();
    }
    // The text filter then looks for the text inside the chosen column's shown text, so "12/0"
    // matches any date whose text contains it.
    m_filtro.definir(ckbDivergencia->isChecked(), cmbFiltroPesq->currentData().toInt(), texto);
    // Painting is off while only divergent rows are shown, since every shown row would be yellow.
    m_modelo.pintarDivergentes(!ckbDivergencia->isChecked());
    habilitarControles();
}

void TfrmSeqCFE::habilitarControles()
{
    // Enabling follows whether the model has rows, not how many pass the filter, so a filter that
    // hides every row leaves the controls usable to undo it.
    const bool linhas = !m_modelo.linhas().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{ckbDivergencia, cmbFiltroPesq, edtFiltroPesq, btnImprimir,
                                                       btnMarcarTodos, btnReprocessar})
        w->setEnabled(linhas);
    lblQtdEncontrado->setVisible(linhas);
    mostrarContagem();
}

// The count is of rows that pass the filter.
void TfrmSeqCFE::mostrarContagem() { lblQtdEncontrado->setText(kRegistrosEncontrados + QString::number(m_filtro.rowCount())); }

QList<int> TfrmSeqCFE::indicesVisiveis() const
{
    QList<int> r;
    // Proxy order is kept, so the indices follow the grid's current sort and filter.
    for (int i = 0; i < m_filtro.rowCount(); ++i)
        r << m_filtro.mapToSource(m_filtro.index(i, 0)).row();
    return r;
}

QList<LinhaSeqCfe> TfrmSeqCFE::linhasVisiveis() const
{
    QList<LinhaSeqCfe> r;
    for (int i : indicesVisiveis())
        r << m_modelo.linhas().at(i);
    return r;
}

void TfrmSeqCFE::alternarMarca(int linha)
{
    if (linha < 0 || linha >= m_modelo.linhas().size())
        return;
    // The row is copied before marking, because marcar changes the list it was read from.
    const LinhaSeqCfe l = m_modelo.linhas().at(linha);
    const bool marcada = !l.FLG_REPROCESSA;
    m_modelo.marcar(linha, marcada);
    // A cancelled sale takes its cancellation receipt (same terminal) along.
    if (l.TIPO_REGISTRO_FRENTE == QLatin1String("Cancelamento") && l.NUM_CUPOM_CANCELADO == 0) {
        // Every filter, divergence included, is cleared, so the linked rows appear alongside the
        // clicked one.
        limparFiltros();
        for (int i = 0; i < m_modelo.linhas().size(); ++i) {
            const LinhaSeqCfe& c = m_modelo.linhas().at(i);
            // Example: a cancellation row with receipt 120 on terminal 3 also marks or unmarks
            // every other row of terminal 3 whose NUM_CUPOM_CANCELADO is 120.
            if (i != linha && c.NUM_CUPOM_CANCELADO == l.NUM_CUPOM_FISCAL && c.NUM_PDV == l.NUM_PDV)
                m_modelo.marcar(i, marcada);
        }
        // The clicked row is made current again through the proxy, since the filter change above
        // may have moved it.
        const QModelIndex volta = m_filtro.mapFromSource(m_modelo.index(linha, ModeloSeqCfe::colReprocessa));
        if (volta.isValid())
            grdDados->setCurrentIndex(volta);
    }
}

void TfrmSeqCFE::btnMarcarTodosClick()
{
    // The question is asked only with the divergence filter on. A yes keeps that filter, so only
    // divergent rows are marked; a no, or no question, clears the filters and marks every row.
    const bool manter = ckbDivergencia->isChecked() && perguntar && perguntar(kPerguntaSomenteDiferenca);
    limparFiltros(manter);
    // The caption holds the state: when it equals kMarcarTodos the visible rows are marked,
    // otherwise they are unmarked, and the caption then flips.
    const bool marcar = btnMarcarTodos->text() == kMarcarTodos;
    for (int i : indicesVisiveis())
        m_modelo.marcar(i, marcar);
    btnMarcarTodos->setText(marcar ? kDesmarcarTodos : kMarcarTodos);
}

void TfrmSeqCFE::btnReprocessarClick()
{
    if (!perguntar || !perguntar(kPerguntaReprocessar))
        return;
    // The whole model goes to the worker, not just the visible rows; agendarSeqCfe keeps the
    // marked ones, so marks hidden by a filter are scheduled too.
    const QList<LinhaSeqCfe> linhas = m_modelo.linhas();
    const Resposta r = m_ambiente.trabalhador.aguardar(
        [linhas](Conexoes& c) { return QVariant(agendarSeqCfe(c.gestao(), linhas, QDateTime::currentDateTime())); });
    if (!r.ok()) {
        m_ambiente.principal.mensagens().enfileirar(kTitulo, kErroAgendamento + r.erro, MensagemSistema::Icone::Erro);
        return;
    }
    m_ambiente.principal.mensagens().enfileirar(kTitulo, kAgendados);
}

void TfrmSeqCFE::btnImprimirClick()
{
    RelatorioCfe r;
    // The report holds the chosen device, the time of printing and the visible rows in grid order.
    r.numSerie = m_serie;
    r.emissao = QDateTime::currentDateTime();
    r.linhas = linhasVisiveis();
    if (imprimir)
        imprimir(r);
}

void TfrmSeqCFE::ordenarPorColuna(int coluna)
{
    // Descending the first time, then the other way each time.
    const Qt::SortOrder ordem =
        m_ordens.contains(coluna) && m_ordens.value(coluna) == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    // Example: the first click on Cupom Fiscal sorts descending, the second ascending, the third
    // descending again. Each column keeps its own last order until a new listing clears m_ordens.
    m_ordens[coluna] = ordem;
    m_filtro.sort(coluna, ordem);
    grdDados->horizontalHeader()->setSortIndicatorShown(true);
    grdDados->horizontalHeader()->setSortIndicator(coluna, ordem);
}

bool TfrmSeqCFE::eventFilter(QObject* objeto, QEvent* evento)
{
    // Space on the mark cell toggles it like a click and is consumed so the view does not act on
    // it; other keys and cells go on to TFrmModelo's filter.
    if (objeto == grdDados && evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Space) {
        const QModelIndex i = grdDados->currentIndex();
        if (i.isValid() && i.column() == ModeloSeqCfe::colReprocessa) {
            alternarMarca(m_filtro.mapToSource(i).row());
            return true;
        }
    }
    return TFrmModelo::eventFilter(objeto, evento);
}

}  // namespace dravo::quadrivo
