/*
 * Builds, for each kind of point-of-sale database, the ten statement texts the viewer runs against
 * it, and runs them. FN_MontaQuerysFrente picks a builder by kind: MySQL, Firebird, or the shared
 * SQL Server/Oracle schema through FormaServidor. That builder fills the textos slots: 0 the
 * stores, 1 the days and terminals, 2 to 4 the day totals per terminal, and 5 to 9 one terminal's
 * receipts, tax groups and negative items. abrirConsulta takes a statement's text, binds the
 * parameters parametrosConsulta names, expands the store list for qrPdvVendas and runs it on the
 * statement's connection. lerLinhas turns the result into maps keyed by upper-case column name.
 */
#include "consultas_frente.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"

#include <QSqlRecord>
#include <QStringList>

#include <exception>

namespace dravo::quadrivo {

namespace {

// Joins the pieces with newlines, each read as UTF-8; an empty list gives an empty text.
QString linhas(std::initializer_list<const char*> partes)
{
    QStringList l;
    for (const char* p : partes)
        l << QString::fromUtf8(p);
    return l.join(QLatin1Char('\n'));
}

// The store list of a table: number, CNPJ without ".", "/" and "-", name and trade name.
QString lojasDe(const char* tabela, const char* numero, const char* cnpj, const char* nome, const char* fantasia)
{
    // Every kind's columns get the same aliases (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA), so
    // readers of the rows see one shape; the caller appends WHERE and ORDER BY. Example: a CNPJ
    // written 12.345/6-7 comes back as 1234567.
    return QStringLiteral("SELECT %1.%2 AS COD_LOJA,\n"
                          "       REPLACE(REPLACE(REPLACE(%1.%3,'.',''),'/',''),'-','') AS NUM_CGC,\n"
                          "       %1.%4 AS DES_LOJA,\n"
                          "       %1.%5 AS DES_FANTASIA\n"
                          "FROM %1\n")
        .arg(QLatin1String(tabela), QLatin1String(numero), QLatin1String(cnpj), QLatin1String(nome),
             QLatin1String(fantasia));
}

// The distinct day, store and terminal of a table's rows in the period and stores
// (the stores' mark replaced when run), ordered by day, store, terminal; `filtro`,
// when given, is one more condition.
QString periodoDe(const char* tabela, const QString& dia, const QString& loja, const QString& pdv,
                  const QString& filtro = {})
{
    // The placeholders are table, day, store, terminal and the extra condition, in that order. A
    // filtro lands as its own "  AND ..." line before GROUP BY, and an empty one adds nothing.
    // BETWEEN makes both :PDATAINI and :PDATAFIM inclusive.
    return QStringLiteral("SELECT %2 AS DATA,\n"
                          "       %3 AS LOJA,\n"
                          "       %4 AS PDV\n"
                          "FROM %1\n"
                          "WHERE %2 BETWEEN :PDATAINI AND :PDATAFIM\n"
                          "  AND %3 IN (&PLOJA)\n%5"
                          "GROUP BY %2, %3, %4\n"
                          "ORDER BY 1, 2, 3")
        .arg(QLatin1String(tabela), dia, loja, pdv, filtro.isEmpty() ? QString() : QStringLiteral("  AND %1\n").arg(filtro));
}

// ---------------------------------------------------------------------------------
// Kind 0: the MySQL/MariaDB point of sale (cupom, itens, fpagtoCupom, ecf). Money of
// itens and fpagtoCupom.Valor in currency units, the change and the ecf figures in
// cents. Only finished sale receipts of stores other than 100 count, and only items
// not reversed; a missing value (surcharge, change) counts as 0.
// ---------------------------------------------------------------------------------

// The receipts that count joined to their lines in `tabela` (itens or fpagtoCupom), on
// the day and store of the parameters.
QString juncaoCupom0(const char* tabela)
{
    // Fixes the day and store through :PDATA and :PLOJA; the terminal is added by the callers that
    // append doPdv. Only the item statements add the Estornado test on top of this join.
    return QStringLiteral("from cupom\n"
                          "inner join %1 on %1.dataproc = cupom.dataproc\n"
                          "             and %1.nroloja  = cupom.nroloja\n"
                          "             and %1.pdv      = cupom.pdv\n"
                          "             and %1.nrocupom = cupom.nrocupom\n"
                          "where cupom.dataproc = :PDATA\n"
                          "  and cupom.nroloja  = :PLOJA\n"
                          "  and cupom.nroloja <> 100\n"
                          "  and cupom.FlagFimCupom = 1\n"
                          "  and cupom.tipooperacao = 1")
        .arg(QLatin1String(tabela));
}

// Interest charged on card and cheque is added to the line value, with each missing part as 0: a
// line of 10.00 with no interest gives 10.00.
const char* const kValorItem0 = "coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + coalesce(itens.JuroCheque,0)";
// The change is stored in cents and divided by 100 before it is taken off: Valor 50.00 with troco
// 1000 gives 50.00 - 10.00 = 40.00.
const char* const kValorPagamento0 = "coalesce(fpagtoCupom.Valor,0) - (coalesce(fpagtoCupom.troco,0)/100)";

// All ten MySQL texts share the receipt filter of juncaoCupom0, so a change there changes every
// total at once. The map figures in ecf are in cents: GtFinal 150000, GtInicial 100000,
// CancelFinal 2000 and DescFinal 500 give 500.00 - 25.00 = 475.00.
void montaMySql(QuerysFrente& q)
{
    const QString itens = juncaoCupom0("itens") + QStringLiteral("\n  and itens.Estornado    = 0");
    const QString pagamentos = juncaoCupom0("fpagtoCupom");
    const QString valorItem = QString::fromUtf8(kValorItem0);
    const QString valorPagamento = QString::fromUtf8(kValorPagamento0);
    // Uses the same unsigned cast as the SELECT and GROUP BY, so :PPDV is matched against the
    // terminal number the per-terminal statements report.
    const QString doPdv = QStringLiteral("\n  and cast(cupom.pdv as unsigned) = :PPDV");
    auto& t = q.textos;

    // The stores are kept in the control database, which the control connection opens.
    q.bancoLojas = BancoFrente::Controle;
    // Store 100 is left out of the list here, as it is in every receipt statement.
    t[0] = lojasDe("pf_loja", "nroloja", "cgc", "razao", "nome_fantasia")
           + QStringLiteral("where pf_loja.nroloja <> 100\norder by 1");

    t[1] = periodoDe("cupom", QStringLiteral("cupom.dataproc"), QStringLiteral("cupom.nroloja"),
                     QStringLiteral("cast(cupom.pdv as unsigned)"));

    // Sums the item value of every counted, unreversed line per terminal for one day and store.
    t[2] = QStringLiteral("select cast(cupom.pdv as unsigned) as PDV,\n"
                          "       sum(%1) as VAL_VENDA\n%2\n"
                          "group by cast(cupom.pdv as unsigned)\n"
                          "order by 1")
               .arg(valorItem, itens);

    // Covers the same receipts as t[2], but without the Estornado test, which exists only on
    // itens.
    t[3] = QStringLiteral("select cast(cupom.pdv as unsigned) as PDV,\n"
                          "       sum(%1) as VAL_FINANC\n%2\n"
                          "group by cast(cupom.pdv as unsigned)\n"
                          "order by 1")
               .arg(valorPagamento, pagamentos);

    // Several rows of one terminal and day add up (one value per terminal).
    t[4] = linhas({"select cast(ecf.Pdv as unsigned) as PDV,",
                   "       sum(round(((coalesce(ecf.GtFinal,0) - coalesce(ecf.GtInicial,0))/100) - "
                   "((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2)) as VAL_MAPA",
                   "from ecf",
                   "where ecf.dataproc = :PDATA",
                   "  and ecf.nroloja  = :PLOJA",
                   "group by cast(ecf.Pdv as unsigned)",
                   "order by 1"});

    // The same sum as t[2], split per receipt of one terminal and ordered by receipt number.
    t[5] = QStringLiteral("select cupom.nroloja as LOJA,\n"
                          "       cupom.dataproc as DATA,\n"
                          "       cast(cupom.pdv as unsigned) as PDV,\n"
                          "       cupom.nrocupom as NROCUPOM,\n"
                          "       sum(%1) as VAL_VENDA\n%2%3\n"
                          "group by cupom.nroloja, cupom.dataproc, cast(cupom.pdv as unsigned), cupom.nrocupom\n"
                          "order by cupom.nrocupom")
               .arg(valorItem, itens, doPdv);

    t[6] = QStringLiteral("select cupom.dataproc as DATA,\n"
                          "       cupom.nroloja as LOJA,\n"
                          "       cast(cupom.pdv as unsigned) as PDV,\n"
                          "       cupom.nrocupom as COO,\n"
                          "       sum(%1) as VAL_FINANC\n%2%3\n"
                          "group by cupom.dataproc, cupom.nroloja, cast(cupom.pdv as unsigned), cupom.nrocupom\n"
                          "order by cupom.nrocupom")
               .arg(valorPagamento, pagamentos, doPdv);

    // Groups by the tax text itself, so lines without one form a single group whose DESCRICAO is
    // null; t[8] reports that amount on its own.
    t[7] = QStringLiteral("select itens.tributaca as DESCRICAO,\n"
                          "       round(sum(%1),2) as VAL_TRIB\n%2%3\n"
                          "group by itens.tributaca\n"
                          "order by 2 desc")
               .arg(valorItem, itens, doPdv);

    // With no GROUP BY the statement always answers one row, and coalesce turns the null sum of no
    // matching lines into 0.
    t[8] = QStringLiteral("select round(coalesce(sum(%1),0),2) as VAL_TRIB\n%2%3\n"
                          "  and itens.tributaca is null")
               .arg(valorItem, itens, doPdv);

    // Lists every negative item line of one terminal, filtered on the unrounded value and shown
    // rounded, ordered by receipt and then by itens.item.
    t[9] = QStringLiteral("select itens.nrocupom as CUPOM,\n"
                          "       itens.codigo as EAN,\n"
                          "       round(itens.valor,2) as VAL_VENDA\n%1%2\n"
                          "  and itens.valor        < 0\n"
                          "order by itens.nrocupom, itens.item")
               .arg(itens, doPdv);
}

// ---------------------------------------------------------------------------------
// Kind 1: the Firebird point of sale. Stores in TB_UNIDADE; every movement record in
// TB_PDV_MOVOUTRA (day, store, terminal MOV_ECF, receipt MOV_COO, record type):
// '01' item, '91' item taken back (negative), '03' payment, '60', '70' and '90' amounts
// that take back part of a receipt's payments. A cancelled record (MOV_FLAG_C set)
// never counts. The day totals come from the point of sale's own SP_ANALISE_DIFERENCA,
// which answers every terminal of the day whatever the store.
// ---------------------------------------------------------------------------------

const char* const kNaoCancelado1 = "(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '')";
// Adds the receipt surcharge and takes off the receipt discount per line, each missing part as 0:
// 10.00 with a 1.00 surcharge and a 0.50 discount gives 10.50.
const char* const kValorItem1 = "COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) + COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM,0)"
                                " - COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM,0)";
// A fixed WHERE for one day, store and terminal; every per-terminal Firebird statement starts with
// it and appends its own AND conditions.
const char* const kDoTerminal1 = R"(WHERE TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA
  AND TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA
  AND TB_PDV_MOVOUTRA.MOV_ECF = :PPDV)";

// Sums one output column of SP_ANALISE_DIFERENCA per terminal as DOUBLE PRECISION. The 0 <> :PLOJA
// test keeps :PLOJA in the text, so the statement carries both parameters parametrosConsulta gives
// the totals. It removes rows only when the store is 0, which yields none.
QString totalDoDia1(const char* saida, const char* coluna)
{
    return QStringLiteral("SELECT ANALISE.OUT_NUM_PDV AS PDV,\n"
                          "       CAST(SUM(COALESCE(ANALISE.%1,0)) AS DOUBLE PRECISION) AS %2\n"
                          "FROM SP_ANALISE_DIFERENCA(:PDATA) ANALISE\n"
                          "WHERE 0 <> :PLOJA\n"
                          "GROUP BY ANALISE.OUT_NUM_PDV\n"
                          "ORDER BY 1")
        .arg(QLatin1String(saida), QLatin1String(coluna));
}

void montaFirebird(QuerysFrente& q)
{
    const QString naoCancelado = QString::fromUtf8(kNaoCancelado1);
    const QString valorItem = QString::fromUtf8(kValorItem1);
    const QString doTerminal = QString::fromUtf8(kDoTerminal1);
    auto& t = q.textos;

    // bancoLojas is left untouched here, unlike the MySQL kind, which points the store list at the
    // control database.
    t[0] = lojasDe("TB_UNIDADE", "UNI_ID", "UNI_CNPJ", "UNI_NOME", "UNI_REDUZIDO")
           + QStringLiteral("ORDER BY TB_UNIDADE.UNI_ID");

    // Only records that are not cancelled make a day, store and terminal appear.
    t[1] = periodoDe("TB_PDV_MOVOUTRA", QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO"),
                     QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA"), QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF"), naoCancelado);

    // The three totals come from the same procedure and differ only in the output column read:
    // items, payments and the map.
    t[2] = totalDoDia1("OUT_VAL_ITEM", "VAL_VENDA");
    t[3] = totalDoDia1("OUT_VAL_FINANCEIRO", "VAL_FINANC");
    t[4] = totalDoDia1("OUT_VAL_MR", "VAL_MAPA");

    // Types '01' and '91' are summed together, so a taken-back item nets out against its sale.
    // Records whose MOV_TPO_PRODUTO is 'F' are left out, and a null type counts as not 'F' through
    // COALESCE.
    t[5] = QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_LOJA AS LOJA,\n"
                          "       TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DATA,\n"
                          "       TB_PDV_MOVOUTRA.MOV_ECF AS PDV,\n"
                          "       TB_PDV_MOVOUTRA.MOV_COO AS NROCUPOM,\n"
                          "       CAST(SUM(%1) AS DOUBLE PRECISION) AS VAL_VENDA\n"
                          "FROM TB_PDV_MOVOUTRA\n%2\n"
                          "  AND TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN ('01', '91')\n"
                          "  AND COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO, '') <> 'F'\n"
                          "  AND %3\n"
                          "GROUP BY TB_PDV_MOVOUTRA.MOV_LOJA, TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO, TB_PDV_MOVOUTRA.MOV_ECF,\n"
                          "         TB_PDV_MOVOUTRA.MOV_COO\n"
                          "ORDER BY TB_PDV_MOVOUTRA.MOV_COO")
               .arg(valorItem, doTerminal, naoCancelado);

    // What is taken back from the payments is the receipt's own (same day, store,
    // terminal and receipt as the row), 0 when there is none.
    t[6] = QStringLiteral(
               "SELECT TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DATA,\n"
               "       TB_PDV_MOVOUTRA.MOV_LOJA AS LOJA,\n"
               "       TB_PDV_MOVOUTRA.MOV_ECF AS PDV,\n"
               "       TB_PDV_MOVOUTRA.MOV_COO AS COO,\n"
               "       CAST(ROUND(SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) - COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TROCO,0))\n"
               "                  - COALESCE((SELECT SUM(COALESCE(AJUSTE.MOV_VLR_TOTAL,0))\n"
               "                                FROM TB_PDV_MOVOUTRA AJUSTE\n"
               "                               WHERE AJUSTE.MOV_DT_MOVIMENTO = TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO\n"
               "                                 AND AJUSTE.MOV_LOJA = TB_PDV_MOVOUTRA.MOV_LOJA\n"
               "                                 AND AJUSTE.MOV_ECF = TB_PDV_MOVOUTRA.MOV_ECF\n"
               "                                 AND AJUSTE.MOV_COO = TB_PDV_MOVOUTRA.MOV_COO\n"
               "                                 AND AJUSTE.MOV_TPO_REGISTRO IN ('60', '70', '90')\n"
               "                                 AND (AJUSTE.MOV_FLAG_C IS NULL OR AJUSTE.MOV_FLAG_C = '')), 0), 2)\n"
               "            AS DOUBLE PRECISION) AS VAL_FINANC\n"
               "FROM TB_PDV_MOVOUTRA\n%1\n"
               "  AND TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO = '03'\n"
               "  AND %2\n"
               "GROUP BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO, TB_PDV_MOVOUTRA.MOV_LOJA, TB_PDV_MOVOUTRA.MOV_ECF,\n"
               "         TB_PDV_MOVOUTRA.MOV_COO\n"
               "ORDER BY TB_PDV_MOVOUTRA.MOV_COO")
               .arg(doTerminal, naoCancelado);

    // Grouped by tax code and legend together, so two codes sharing one legend give two rows with
    // the same DESCRICAO. Only '01' sale records count here, not '91'.
    t[7] = QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_LEG_TRIB AS DESCRICAO,\n"
                          "       CAST(ROUND(SUM(%1), 2) AS DOUBLE PRECISION) AS VAL_TRIB\n"
                          "FROM TB_PDV_MOVOUTRA\n%2\n"
                          "  AND TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO = '01'\n"
                          "  AND COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO, '') <> 'F'\n"
                          "  AND %3\n"
                          "GROUP BY TB_PDV_MOVOUTRA.MOV_COD_TRIB, TB_PDV_MOVOUTRA.MOV_LEG_TRIB\n"
                          "ORDER BY 2 DESC")
               .arg(valorItem, doTerminal, naoCancelado);

    // Items with a null tax code come back as one row, which is 0 when there are none; the legend
    // is not looked at.
    t[8] = QStringLiteral("SELECT CAST(ROUND(COALESCE(SUM(%1), 0), 2) AS DOUBLE PRECISION) AS VAL_TRIB\n"
                          "FROM TB_PDV_MOVOUTRA\n%2\n"
                          "  AND TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO = '01'\n"
                          "  AND COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO, '') <> 'F'\n"
                          "  AND TB_PDV_MOVOUTRA.MOV_COD_TRIB IS NULL\n"
                          "  AND %3")
               .arg(valorItem, doTerminal, naoCancelado);

    // The value expression is repeated in the WHERE, since a column alias cannot be used there;
    // MOV_SEQUENCIA orders lines within a receipt.
    t[9] = QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_COO AS CUPOM,\n"
                          "       TB_PDV_MOVOUTRA.PRO_ID AS EAN,\n"
                          "       CAST(ROUND(%1, 2) AS DOUBLE PRECISION) AS VAL_VENDA\n"
                          "FROM TB_PDV_MOVOUTRA\n%2\n"
                          "  AND TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN ('01', '91')\n"
                          "  AND %3\n"
                          "  AND %1 < 0\n"
                          "ORDER BY TB_PDV_MOVOUTRA.MOV_COO, TB_PDV_MOVOUTRA.MOV_SEQUENCIA")
               .arg(valorItem, doTerminal, naoCancelado);
}

// ---------------------------------------------------------------------------------
// Kinds 2 and 3: one schema on SQL Server or Oracle. Stores in TAB_LOJA; receipt
// headers in DAZ_M00 (day M00AF, store M00ZA, terminal M00AC, receipt M00AD), whose key
// the line tables carry under the same names; item lines in DAZ_M43 and DAZ_M03, with
// their tax code's description from tab_tributacao_pdv (a line without one still
// counts); payment lines in DAZ_M02 and DAZ_M04; the map's figures in DAZ_M05, DAZ_M051
// and DAZ_M45. The parts of a total are put together with every row kept (two equal
// lines or sums are two amounts) and then added; a missing value counts as 0.
// ---------------------------------------------------------------------------------

// The differences between the two servers' texts.
struct FormaServidor {
    // false writes SQL Server syntax and true writes Oracle; montaDaz receives one or the other
    // for kinds 2 and 3.
    bool oracle = false;

    // Example: flt("X") gives "convert(float, X)" on SQL Server and "cast(X as float)" on Oracle.
    QString flt(const QString& v) const
    {
        return oracle ? QStringLiteral("cast(%1 as float)").arg(v) : QStringLiteral("convert(float, %1)").arg(v);
    }
    QString txt(const QString& v) const
    {
        return oracle ? QStringLiteral("TO_CHAR(%1)").arg(v) : QStringLiteral("convert(VARCHAR, %1)").arg(v);
    }
    // Example: zero("DAZ_M02.M02AK") gives NVL(DAZ_M02.M02AK,0) on Oracle and
    // coalesce(DAZ_M02.M02AK,0) on SQL Server.
    QString zero(const QString& v) const
    {
        return oracle ? QStringLiteral("NVL(%1,0)").arg(v) : QStringLiteral("coalesce(%1,0)").arg(v);
    }
    // A derived table: SQL Server names each one, Oracle leaves them unnamed.
    QString derivada(const char* nome) const { return oracle ? QString() : QStringLiteral(" AS %1").arg(QLatin1String(nome)); }
};

// The item lines of the day and store (and terminal) of one of the two item tables,
// with the columns LOJA, DATA, PDV, NUM_CUPOM, COD_TRIB, DESCRICAO, EAN, VALORVENDA.
QString linhasItens23(const FormaServidor& f, const char* tabela, const char* prefixo, bool doPdv)
{
    const QString t = QLatin1String(tabela);
    const QString p = QLatin1String(prefixo);
    // The line value is prefix AP - AQ + DJ, each null as 0, then made a float; for DAZ_M43 that
    // is M43AP - M43AQ + M43DJ.
    const QString valor = f.flt(QStringLiteral("%1 - %2 + %3")
                                    .arg(f.zero(t + QLatin1Char('.') + p + QStringLiteral("AP")),
                                         f.zero(t + QLatin1Char('.') + p + QStringLiteral("AQ")),
                                         f.zero(t + QLatin1Char('.') + p + QStringLiteral("DJ"))));
    // The LEFT JOIN matches the tax table on the line's store and tax code. EAN is the prefix's AH
    // column turned into text, so both halves of the union give a text EAN.
    QString s = QStringLiteral("SELECT %1.M00ZA AS LOJA, %1.M00AF AS DATA, %1.M00AC AS PDV, %1.M00AD AS NUM_CUPOM,\n"
                               "       %1.%2AJ AS COD_TRIB, tab_tributacao_pdv.descricao AS DESCRICAO,\n"
                               "       %3 AS EAN,\n"
                               "       %4 AS VALORVENDA\n"
                               "  FROM %1\n"
                               "  LEFT JOIN tab_tributacao_pdv ON tab_tributacao_pdv.cod_loja = %1.M00ZA\n"
                               "                              AND tab_tributacao_pdv.cod_tributacao_pdv = %1.%2AJ\n"
                               " WHERE %1.M00AF = :PDATA\n"
                               "   AND %1.M00ZA = :PLOJA")
                    .arg(t, p, f.txt(t + QLatin1Char('.') + p + QStringLiteral("AH")), valor);
    // With doPdv false the lines cover every terminal of the day and store, for the per-terminal
    // totals to group; with true they are limited to :PPDV.
    if (doPdv)
        s += QStringLiteral("\n   AND %1.M00AC = :PPDV").arg(t);
    return s;
}

QString itens23(const FormaServidor& f, bool doPdv)
{
    // The parentheses let the caller put the union straight after FROM as a derived table.
    return QStringLiteral("(%1\n UNION ALL\n%2)")
        .arg(linhasItens23(f, "DAZ_M43", "M43", doPdv), linhasItens23(f, "DAZ_M03", "M03", doPdv));
}

// The payment lines: DAZ_M02 (received less change) and the DAZ_M04 functions 1506
// and 1509, with the columns LOJA, DATA, PDV, NUM_CUPOM, VAL_FINANC.
QString pagamentos23(const FormaServidor& f, bool doPdv)
{
    // SQL Server names the store of DAZ_M02 with its schema.
    const QString lojaM02 = f.oracle ? QStringLiteral("DAZ_M02.M00ZA") : QStringLiteral("dbo.Daz_M02.M00ZA");
    // On SQL Server the FROM table and the store column are qualified with dbo, while the other
    // columns stay DAZ_M02.*; on Oracle everything is plain DAZ_M02. The value is M02AK - M02AL,
    // each null as 0.
    QString m02 = QStringLiteral("SELECT %1 AS LOJA, DAZ_M02.M00AF AS DATA, DAZ_M02.M00AC AS PDV, DAZ_M02.M00AD AS NUM_CUPOM,\n"
                                 "       %2 AS VAL_FINANC\n"
                                 "  FROM %3\n"
                                 " WHERE DAZ_M02.M00AF = :PDATA\n"
                                 "   AND %1 = :PLOJA")
                      .arg(lojaM02,
                           f.flt(QStringLiteral("%1 - %2").arg(f.zero(QStringLiteral("DAZ_M02.M02AK")),
                                                                f.zero(QStringLiteral("DAZ_M02.M02AL")))),
                           f.oracle ? QStringLiteral("DAZ_M02") : QStringLiteral("dbo.DAZ_M02"));
    // Each DAZ_M04 line is tied to its header through six key columns, M00_CRO and M00_TRN among
    // them; store, day and terminal come from DAZ_M00, and M04AK is the amount.
    QString m04 = QStringLiteral("SELECT DAZ_M00.M00ZA AS LOJA, DAZ_M00.M00AF AS DATA, DAZ_M00.M00AC AS PDV, DAZ_M00.M00AD AS NUM_CUPOM,\n"
                                 "       %1 AS VAL_FINANC\n"
                                 "  FROM DAZ_M04\n"
                                 " INNER JOIN DAZ_M00 ON DAZ_M00.M00AF = DAZ_M04.M00AF\n"
                                 "                   AND DAZ_M00.M00ZA = DAZ_M04.M00ZA\n"
                                 "                   AND DAZ_M00.M00AC = DAZ_M04.M00AC\n"
                                 "                   AND DAZ_M00.M00_CRO = DAZ_M04.M00_CRO\n"
                                 "                   AND DAZ_M00.M00AD = DAZ_M04.M00AD\n"
                                 "                   AND DAZ_M00.M00_TRN = DAZ_M04.M00_TRN\n"
                                 " WHERE (DAZ_M04.M04AE = 1506 OR DAZ_M04.M04AE = 1509)\n"
                                 "   AND DAZ_M00.M00AF = :PDATA\n"
                                 "   AND DAZ_M00.M00ZA = :PLOJA")
                      .arg(f.flt(f.zero(QStringLiteral("DAZ_M04.M04AK"))));
    // Each half filters on its own terminal column: DAZ_M02 directly, DAZ_M04 through the joined
    // DAZ_M00.
    if (doPdv) {
        m02 += QStringLiteral("\n   AND DAZ_M02.M00AC = :PPDV");
        m04 += QStringLiteral("\n   AND DAZ_M00.M00AC = :PPDV");
    }
    return QStringLiteral("(%1\n UNION ALL\n%2)").arg(m02, m04);
}

// The map's rows of the day and store: DAZ_M05 and DAZ_M051 rows, then the DAZ_M45 sums
// per terminal, each with its place in that order (ORDEM).
QString mapa23(const FormaServidor& f)
{
    // Builds one part for a table shaped like DAZ_M05, valued M05AN - M05AM - M05AO - M05AP with
    // each null as 0 and tagged with the given ORDEM; DAZ_M05 and DAZ_M051 both use it.
    const auto m05 = [&](const char* tabela, int ordem) {
        const QString t = QLatin1String(tabela);
        const QString valor = f.flt(QStringLiteral("%1 - %2 - %3 - %4")
                                        .arg(f.zero(t + QStringLiteral(".M05AN")), f.zero(t + QStringLiteral(".M05AM")),
                                             f.zero(t + QStringLiteral(".M05AO")), f.zero(t + QStringLiteral(".M05AP"))));
        return QStringLiteral("SELECT %1.M00AC AS PDV, %2 AS ORDEM, %3 AS VAL_MAPA\n"
                              "  FROM %1\n"
                              " WHERE %1.M00AF = :PDATA\n"
                              "   AND %1.M00ZA = :PLOJA")
            .arg(t)
            .arg(ordem)
            .arg(valor);
    };
    const QString m45 = f.flt(QStringLiteral("SUM(%1 + %2 + %3 - %3 - %2)")
                                  .arg(f.zero(QStringLiteral("DAZ_M45.M45AK")), f.zero(QStringLiteral("DAZ_M45.M45AM")),
                                       f.zero(QStringLiteral("DAZ_M45.M45AP"))));
    // The ORDEM tags 1, 2 and 3 drive the pick in t[4]: rows of 0 or less are dropped, then the
    // lowest ORDEM wins and, within it, the largest value. Example: terminal 5 with a DAZ_M05 row
    // of 0 and DAZ_M051 rows of 80 and 120 gives 120.
    return QStringLiteral("(%1\n UNION ALL\n%2\n UNION ALL\n"
                          "SELECT DAZ_M45.M00AC AS PDV, 3 AS ORDEM, %3 AS VAL_MAPA\n"
                          "  FROM DAZ_M45\n"
                          " WHERE DAZ_M45.M00AF = :PDATA\n"
                          "   AND DAZ_M45.M00ZA = :PLOJA\n"
                          " GROUP BY DAZ_M45.M00AC)")
        .arg(m05("DAZ_M05", 1), m05("DAZ_M051", 2), m45);
}

// Every total reads one of the three unions above, so a change to a part's columns reaches every
// statement built on it.
void montaDaz(QuerysFrente& q, const FormaServidor& f)
{
    auto& t = q.textos;

    t[0] = lojasDe("TAB_LOJA", "COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA")
           + QStringLiteral("ORDER BY TAB_LOJA.COD_LOJA");

    // Every receipt header counts here, with no cancellation test, unlike the Firebird kind.
    t[1] = periodoDe("DAZ_M00", QStringLiteral("DAZ_M00.M00AF"), QStringLiteral("DAZ_M00.M00ZA"),
                     QStringLiteral("DAZ_M00.M00AC"));

    // A statement over the union of a total's parts, named on SQL Server.
    const auto sobre = [&](const char* select, const QString& partes, const char* nome, const char* resto) {
        // On SQL Server this gives the select, then FROM, the union, AS and the name, then resto;
        // Oracle gets the same without the alias. resto carries the WHERE, GROUP BY and ORDER BY.
        return QStringLiteral("%1\nFROM %2%3\n%4").arg(QLatin1String(select), partes, f.derivada(nome), QLatin1String(resto));
    };

    // The per-terminal totals use the unions without the terminal filter, so they take only :PDATA
    // and :PLOJA, as parametrosConsulta lists for them.
    t[2] = sobre("SELECT PDV, SUM(VALORVENDA) AS VAL_VENDA", itens23(f, false), "TESTE", "GROUP BY PDV\nORDER BY PDV");
    t[3] = sobre("SELECT PDV, SUM(VAL_FINANC) AS VAL_FINANC", pagamentos23(f, false), "FINCANCEIRO",
                 "GROUP BY PDV\nORDER BY PDV");

    // A terminal may have several map rows: the first in a fixed order (DAZ_M05, then
    // DAZ_M051, then DAZ_M45; the larger first within one source) gives its value.
    t[4] = QStringLiteral("SELECT PDV, VAL_MAPA\n"
                          "FROM (SELECT PDV, VAL_MAPA,\n"
                          "             ROW_NUMBER() OVER (PARTITION BY PDV ORDER BY ORDEM, VAL_MAPA DESC) AS NUM_LINHA\n"
                          "      FROM %1%2\n"
                          "      WHERE VAL_MAPA > 0)%3\n"
                          "WHERE NUM_LINHA = 1\n"
                          "ORDER BY PDV")
               .arg(mapa23(f), f.derivada("MAPA"), f.derivada("MAPA_PDV"));

    // Only lines with a positive value are summed per receipt, so a negative line does not lower a
    // receipt's total here; t[9] lists those lines instead.
    t[5] = sobre("SELECT LOJA, DATA, PDV, NUM_CUPOM AS NROCUPOM, SUM(VALORVENDA) AS VAL_VENDA", itens23(f, true), "TESTE",
                 "WHERE VALORVENDA > 0\nGROUP BY LOJA, DATA, PDV, NUM_CUPOM\nORDER BY NUM_CUPOM");
    t[6] = sobre("SELECT DATA, LOJA, PDV, NUM_CUPOM AS COO, SUM(VAL_FINANC) AS VAL_FINANC", pagamentos23(f, true), "FINANC",
                 "GROUP BY DATA, LOJA, PDV, NUM_CUPOM\nORDER BY NUM_CUPOM");
    // Grouped by description only, so lines with no code, or with a code missing from
    // tab_tributacao_pdv, all fall into one null group.
    t[7] = sobre("SELECT DESCRICAO, SUM(VALORVENDA) AS VAL_TRIB", itens23(f, true), "TESTE",
                 "GROUP BY DESCRICAO\norder by VAL_TRIB DESC");
    // An aggregate with no GROUP BY answers one row, 0 when no line lacks a tax code; only the
    // null function differs between the servers.
    t[8] = sobre(f.oracle ? "SELECT NVL(SUM(VALORVENDA),0) AS VAL_TRIB" : "SELECT coalesce(SUM(VALORVENDA),0) AS VAL_TRIB",
                 itens23(f, true), "TESTE", "WHERE COD_TRIB IS NULL");
    t[9] = sobre("SELECT NUM_CUPOM AS CUPOM, EAN, VALORVENDA AS VAL_VENDA", itens23(f, true), "TESTE",
                 "WHERE VALORVENDA < 0\nORDER BY NUM_CUPOM");
}

// The message names the statement and the kind number, for example qrLojas for kind 7.
QString erroSemTexto(ConsultaFrente c, int bd)
{
    return QStringLiteral("A consulta %1 não existe para o tipo de banco do frente %2.").arg(nomeConsulta(c)).arg(bd);
}

}  // namespace

// A value outside the listed cases gives an empty name.
QString nomeConsulta(ConsultaFrente c)
{
    switch (c) {
    case ConsultaFrente::qrLojas: return QStringLiteral("qrLojas");
    case ConsultaFrente::qrPdvVendas: return QStringLiteral("qrPdvVendas");
    case ConsultaFrente::qrTotalItens: return QStringLiteral("qrTotalItens");
    case ConsultaFrente::qrTotalFinanceiro: return QStringLiteral("qrTotalFinanceiro");
    case ConsultaFrente::qrTotalMapa: return QStringLiteral("qrTotalMapa");
    case ConsultaFrente::qrTotItensCoo: return QStringLiteral("qrTotItensCoo");
    case ConsultaFrente::qrTotFinancCoo: return QStringLiteral("qrTotFinancCoo");
    case ConsultaFrente::qrTotTribFrente: return QStringLiteral("qrTotTribFrente");
    case ConsultaFrente::qrTotSemTrib: return QStringLiteral("qrTotSemTrib");
    case ConsultaFrente::qrCupomItemNegativo: return QStringLiteral("qrCupomItemNegativo");
    }
    return {};
}

// The placeholder names each statement uses, without the colon; abrirConsulta binds only these,
// plus the numbered stores of qrPdvVendas.
QList<QString> parametrosConsulta(ConsultaFrente c)
{
    switch (c) {
    case ConsultaFrente::qrLojas: return {};
    case ConsultaFrente::qrPdvVendas: return {QStringLiteral("PDATAINI"), QStringLiteral("PDATAFIM")};
    case ConsultaFrente::qrTotalItens:
    case ConsultaFrente::qrTotalFinanceiro:
    case ConsultaFrente::qrTotalMapa: return {QStringLiteral("PDATA"), QStringLiteral("PLOJA")};
    case ConsultaFrente::qrTotItensCoo:
    case ConsultaFrente::qrTotFinancCoo:
    case ConsultaFrente::qrTotTribFrente:
    case ConsultaFrente::qrTotSemTrib:
    case ConsultaFrente::qrCupomItemNegativo:
        return {QStringLiteral("PDATA"), QStringLiteral("PLOJA"), QStringLiteral("PPDV")};
    }
    return {};
}

// True only when the build raised nothing and every slot holds a text; a kind with no builder
// leaves all slots empty and so answers false.
bool QuerysFrente::montadas() const
{
    if (!erro.isEmpty())
        return false;
    for (const QString& t : textos)
        if (t.isEmpty())
            return false;
    return true;
}

// A kind outside 0 to 3 gives a set with bd recorded, empty texts and no error, which montadas
// reports as not built.
QuerysFrente FN_MontaQuerysFrente(int pBD)
{
    QuerysFrente q;
    q.bd = pBD;
    try {
        switch (pBD) {
        case 0: montaMySql(q); break;
        case 1: montaFirebird(q); break;
        case 2: montaDaz(q, FormaServidor{false}); break;
        case 3: montaDaz(q, FormaServidor{true}); break;
        default: break;  // no statements for another kind
        }
    } catch (const std::exception& e) {
        // On a standard exception every text is cleared and the stores are pointed back at the
        // movement database, so no half-built text is left; the message takes what() in the local
        // 8-bit encoding.
        q.textos = {};
        q.bancoLojas = BancoFrente::Movimento;
        q.erro = QStringLiteral("Erro ao Montar Querys Banco Frente : ") + QString::fromLocal8Bit(e.what());
    }
    return q;
}

// Example: quantidade 3 replaces each occurrence of the stores' mark with ":PLOJA_1 , :PLOJA_2 ,
// :PLOJA_3". A count of zero or less throws instead of leaving an empty IN list.
QString textoComLojas(const QString& texto, qsizetype quantidade)
{
    if (quantidade <= 0)
        throw ErroDravo(QStringLiteral("Nenhuma loja informada para a pesquisa."));
    QStringList marcas;
    for (qsizetype i = 1; i <= quantidade; ++i)
        marcas << QStringLiteral(":PLOJA_%1").arg(i);
    QString t = texto;
    return t.replace(QLatin1String(kMacroLojas), marcas.join(QStringLiteral(" , ")));
}

// Parses comma-separated store numbers, with spaces around each allowed: " 1, 2,3" gives [1, 2,
// 3]. A part that is empty, holds a non-digit or does not fit an int makes the whole answer
// nullopt, and so does an empty text, which is one empty part.
std::optional<QList<int>> lojasDoTexto(const QString& texto)
{
    QList<int> lojas;
    const QStringList partes = texto.split(QLatin1Char(','));
    for (const QString& parte : partes) {
        const QString p = parte.trimmed();
        // Digits only: toInt alone would also take "+1" or "0x1".
        for (const QChar ch : p)
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return std::nullopt;
        bool ok = false;
        const int n = p.toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        lojas << n;
    }
    return lojas;
}

// Throws ErroDravo when the kind has no text for c. Each placeholder name is bound from one
// ParametrosFrente field; a name parametrosConsulta lists that matches none of these is not bound.
QSqlQuery abrirConsulta(Conexao& conexao, const QuerysFrente& querys, ConsultaFrente c, const ParametrosFrente& p)
{
    QString sql = querys.texto(c);
    if (sql.isEmpty())
        throw ErroDravo(erroSemTexto(c, querys.bd));
    QList<ParametroSql> valores;
    for (const QString& nome : parametrosConsulta(c)) {
        const QString marca = QLatin1Char(':') + nome;
        if (nome == QLatin1String("PDATA"))
            valores.append({marca, p.data});
        else if (nome == QLatin1String("PDATAINI"))
            valores.append({marca, p.dataInicial});
        else if (nome == QLatin1String("PDATAFIM"))
            valores.append({marca, p.dataFinal});
        else if (nome == QLatin1String("PLOJA"))
            valores.append({marca, p.loja});
        else if (nome == QLatin1String("PPDV"))
            valores.append({marca, p.pdv});
    }
    // The store mark becomes one placeholder per store, each bound to p.lojas in order: stores 4
    // and 9 bind :PLOJA_1 = 4 and :PLOJA_2 = 9, and an empty list makes textoComLojas throw.
    if (c == ConsultaFrente::qrPdvVendas) {
        sql = textoComLojas(sql, p.lojas.size());
        for (qsizetype i = 0; i < p.lojas.size(); ++i)
            valores.append({QStringLiteral(":PLOJA_%1").arg(i + 1), p.lojas[i]});
    }
    return conexao.executar(sql, valores);
}

QSqlQuery abrirConsulta(Conexao& frente, Conexao& controle, const QuerysFrente& querys, ConsultaFrente c,
                        const ParametrosFrente& parametros)
{
    // Statements the set marks as Controle run on the control connection, all others on the
    // movement connection.
    return abrirConsulta(querys.banco(c) == BancoFrente::Controle ? controle : frente, querys, c, parametros);
}

// Each row becomes a map from upper-cased column name to value, so "pdv" and "PDV" read alike;
// when two columns differ only in case, the later one overwrites the earlier. An empty result
// gives an empty list.
QList<QVariantMap> lerLinhas(QSqlQuery& consulta)
{
    QList<QVariantMap> linhasLidas;
    while (proximaLinha(consulta)) {
        const QSqlRecord r = consulta.record();
        QVariantMap linha;
        for (int i = 0; i < r.count(); ++i)
            linha.insert(r.fieldName(i).toUpper(), r.value(i));
        linhasLidas << linha;
    }
    return linhasLidas;
}

}  // namespace dravo::quadrivo
