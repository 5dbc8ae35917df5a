// The viewer's point-of-sale statements: the contract of the ten texts for every kind,
// the store list built from whole numbers only, the MySQL/MariaDB point of sale and the
// Firebird point of sale against real databases, and the SQL Server and Oracle texts.

#include "ambiente.h"

#include "db/loader/testdb.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "viewer/consultas_frente.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dravo;
using namespace dravo::quadrivo;

namespace {

using C = ConsultaFrente;

// The result columns every kind must answer (Part of the screens' contract).
QStringList colunasContrato(C c)
{
    switch (c) {
    case C::qrLojas: return {"COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA"};
    case C::qrPdvVendas: return {"DATA", "LOJA", "PDV"};
    case C::qrTotalItens: return {"PDV", "VAL_VENDA"};
    case C::qrTotalFinanceiro: return {"PDV", "VAL_FINANC"};
    case C::qrTotalMapa: return {"PDV", "VAL_MAPA"};
    case C::qrTotItensCoo: return {"NROCUPOM", "VAL_VENDA", "LOJA", "DATA", "PDV"};
    case C::qrTotFinancCoo: return {"COO", "VAL_FINANC", "DATA", "LOJA", "PDV"};
    case C::qrTotTribFrente: return {"DESCRICAO", "VAL_TRIB"};
    case C::qrTotSemTrib: return {"VAL_TRIB"};
    case C::qrCupomItemNegativo: return {"CUPOM", "EAN", "VAL_VENDA"};
    }
    return {};
}

// The named placeholders of a text (":PDATA" gives "PDATA").
QSet<QString> marcas(const QString& sql)
{
    QSet<QString> r;
    static const QRegularExpression re(QStringLiteral("(?<![:\\w]):([A-Za-z_][A-Za-z0-9_]*)"));
    for (auto it = re.globalMatch(sql); it.hasNext();)
        r.insert(it.next().captured(1));
    return r;
}

long long centavos(const QVariant& v) { return std::llround(v.toDouble() * 100); }

// Per-terminal or per-receipt amounts of a result: key column -> cents.
using Centavos = QMap<QString, long long>;
Centavos porChave(const QList<QVariantMap>& linhas, const char* chave, const char* valor)
{
    Centavos r;
    for (const QVariantMap& l : linhas)
        r.insert(l.value(QLatin1String(chave)).toString(), centavos(l.value(QLatin1String(valor))));
    return r;
}

// Each row as one text of the given columns, amounts (columns starting with "VAL_") in
// cents, dates in ISO form and a missing value as "-": {"T18 1600", "- 225"}.
QStringList textos(const QList<QVariantMap>& linhas, const QStringList& colunas)
{
    QStringList r;
    for (const QVariantMap& l : linhas) {
        QStringList partes;
        for (const QString& coluna : colunas) {
            const QVariant v = l.value(coluna);
            if (v.isNull())
                partes << QStringLiteral("-");
            else if (coluna.startsWith(QLatin1String("VAL_")))
                partes << QString::number(centavos(v));
            else if (v.typeId() == QMetaType::QDate)
                partes << v.toDate().toString(Qt::ISODate);
            else
                partes << v.toString();
        }
        r << partes.join(QLatin1Char(' '));
    }
    return r;
}

// The values of a statement of one store and day, or of one terminal of them.
ParametrosFrente doDia(int loja, QDate dia)
{
    ParametrosFrente p;
    p.data = dia;
    p.loja = loja;
    return p;
}
ParametrosFrente doTerminal(int loja, int pdv, QDate dia)
{
    ParametrosFrente p = doDia(loja, dia);
    p.pdv = pdv;
    return p;
}

const QStringList kColunasLojas{"COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA"};
const QStringList kColunasPeriodo{"DATA", "LOJA", "PDV"};
const QStringList kColunasTrib{"DESCRICAO", "VAL_TRIB"};
const QStringList kColunasNegativos{"CUPOM", "EAN", "VAL_VENDA"};

}  // namespace

TEST(ConsultasFrenteTextos, ContratoDosDezTextosPorTipo)
{
    for (int bd : {0, 1, 2, 3}) {
        SCOPED_TRACE(bd);
        const QuerysFrente q = FN_MontaQuerysFrente(bd);
        EXPECT_EQ(q.bd, bd);
        EXPECT_TRUE(q.erro.isEmpty());
        EXPECT_TRUE(q.montadas());
        for (C c : kConsultasFrente) {
            SCOPED_TRACE(nomeConsulta(c).toStdString());
            const QString sql = q.texto(c);
            ASSERT_FALSE(sql.isEmpty());
            for (const QString& coluna : colunasContrato(c))
                EXPECT_TRUE(sql.contains(QStringLiteral(" AS ") + coluna, Qt::CaseInsensitive)
                            || sql.contains(QStringLiteral("SELECT ") + coluna, Qt::CaseInsensitive)
                            || sql.contains(QStringLiteral(", ") + coluna + QLatin1Char(','), Qt::CaseInsensitive))
                    << coluna.toStdString() << "\n" << sql.toStdString();
            // Exactly the parameters of the contract (the store list is a mark of its own).
            const QList<QString> esperados = parametrosConsulta(c);
            EXPECT_EQ(marcas(sql), QSet<QString>(esperados.begin(), esperados.end())) << sql.toStdString();
            EXPECT_EQ(sql.contains(QLatin1String(kMacroLojas)), c == C::qrPdvVendas);
        }
        // Only kind 0 reads its stores on the control database.
        EXPECT_EQ(q.banco(C::qrLojas), bd == 0 ? BancoFrente::Controle : BancoFrente::Movimento);
        EXPECT_EQ(q.banco(C::qrTotalItens), BancoFrente::Movimento);
        EXPECT_TRUE(q.texto(C::qrPdvVendas).contains(QStringLiteral("in (&PLOJA)"), Qt::CaseInsensitive));
    }
    for (int bd : {-1, 4, 7}) {
        SCOPED_TRACE(bd);
        const QuerysFrente q = FN_MontaQuerysFrente(bd);
        EXPECT_TRUE(q.erro.isEmpty());
        EXPECT_FALSE(q.montadas());
        for (C c : kConsultasFrente)
            EXPECT_TRUE(q.texto(c).isEmpty());
    }
}

TEST(ConsultasFrenteTextos, ListaDeLojasSoDeNumeros)
{
    struct Caso {
        const char* texto;
        std::optional<QList<int>> lojas;
    } casos[] = {
        {"1", QList<int>{1}},
        {"1 , 7 , 12", QList<int>{1, 7, 12}},
        {" 3 ,4", QList<int>{3, 4}},
        {"", std::nullopt},
        {"1 , ", std::nullopt},
        {"1) or (1=1", std::nullopt},
        {"1; drop table cupom", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999", std::nullopt},  // beyond an int
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(lojasDoTexto(QString::fromUtf8(c.texto)), c.lojas);
    }

    // The list becomes one placeholder per store, never the numbers themselves.
    EXPECT_EQ(textoComLojas(QStringLiteral("where x in (&PLOJA) order by 1"), 3),
              QStringLiteral("where x in (:PLOJA_1 , :PLOJA_2 , :PLOJA_3) order by 1"));
    EXPECT_EQ(textoComLojas(QStringLiteral("in (&PLOJA)"), 1), QStringLiteral("in (:PLOJA_1)"));
    EXPECT_THROW(textoComLojas(QStringLiteral("in (&PLOJA)"), 0), ErroDravo);
}

namespace {

// The branches of every union of a text, each with the number of columns it selects.
QList<int> colunasDosRamos(const QString& sql)
{
    QList<int> r;
    const QStringList partes = sql.split(QStringLiteral("UNION ALL"));
    if (partes.size() < 2)
        return r;
    for (int i = 0; i < partes.size(); ++i) {
        QString ramo = partes[i];
        if (i == 0)
            ramo = ramo.mid(ramo.lastIndexOf(QStringLiteral("SELECT ")));
        ramo = ramo.mid(ramo.indexOf(QStringLiteral("SELECT ")) + 7);
        int nivel = 0, colunas = 1;
        for (qsizetype k = 0; k < ramo.size(); ++k) {
            const QChar ch = ramo[k];
            if (ch == QLatin1Char('('))
                ++nivel;
            else if (ch == QLatin1Char(')'))
                --nivel;
            else if (nivel == 0 && ch == QLatin1Char(','))
                ++colunas;
            else if (nivel == 0 && ramo.mid(k, 6) == QLatin1String(" FROM ") )
                break;
            else if (nivel == 0 && ramo.mid(k, 5) == QLatin1String("FROM "))
                break;
        }
        r << colunas;
    }
    return r;
}

}  // namespace

TEST(ConsultasFrenteTextos, SqlServerEOracle)
{
    struct Forma {
        int bd;
        QStringList tem;
        QStringList naoTem;
    } formas[] = {
        {2,
         {"coalesce(", "convert(float, ", "convert(VARCHAR, ", "AS TESTE", "AS FINCANCEIRO", "AS FINANC\n", "AS MAPA",
          "dbo.Daz_M02.M00ZA"},
         {"NVL(", "cast(", "TO_CHAR(", "TO_NUMBER("}},
        {3, {"NVL(", " as float)", "TO_CHAR("}, {"coalesce(", "convert(", " AS TESTE", " AS FINCANCEIRO", " AS MAPA", "dbo."}},
    };
    static const QRegularExpression uniaoSemAll(QStringLiteral("\\bUNION\\b(?!\\s+ALL)"), QRegularExpression::CaseInsensitiveOption);
    for (const Forma& f : formas) {
        SCOPED_TRACE(f.bd);
        const QuerysFrente q = FN_MontaQuerysFrente(f.bd);
        QString tudo;
        for (C c : kConsultasFrente) {
            const QString sql = q.texto(c);
            tudo += sql + QLatin1Char('\n');
            SCOPED_TRACE(nomeConsulta(c).toStdString());
            // Every part is kept (two equal lines or sums are two amounts).
            EXPECT_FALSE(uniaoSemAll.match(sql).hasMatch()) << sql.toStdString();
            // Every branch of a union selects as many columns as the others.
            const QList<int> ramos = colunasDosRamos(sql);
            for (int n : ramos)
                EXPECT_EQ(n, ramos.first()) << sql.toStdString();
        }
        for (const QString& t : f.tem)
            EXPECT_TRUE(tudo.contains(t)) << t.toStdString();
        for (const QString& t : f.naoTem)
            EXPECT_FALSE(tudo.contains(t, Qt::CaseInsensitive)) << t.toStdString();

        // Items and payments: both tables of each, every part kept, then added per terminal.
        const QString itens = q.texto(C::qrTotalItens);
        EXPECT_TRUE(itens.contains("FROM DAZ_M43") && itens.contains("FROM DAZ_M03") && itens.contains("UNION ALL"));
        EXPECT_TRUE(itens.contains("SUM(VALORVENDA) AS VAL_VENDA") && itens.contains("GROUP BY PDV"));
        EXPECT_TRUE(itens.contains("LEFT JOIN tab_tributacao_pdv"));
        const QString pagos = q.texto(C::qrTotalFinanceiro);
        EXPECT_TRUE(pagos.contains("DAZ_M02") && pagos.contains("FROM DAZ_M04") && pagos.contains("UNION ALL"));
        EXPECT_TRUE(pagos.contains("(DAZ_M04.M04AE = 1506 OR DAZ_M04.M04AE = 1509)"));
        EXPECT_TRUE(pagos.contains("DAZ_M00.M00_CRO = DAZ_M04.M00_CRO") && pagos.contains("DAZ_M00.M00_TRN = DAZ_M04.M00_TRN"));
        // Per receipt: only lines above 0; negative lines on their own.
        EXPECT_TRUE(q.texto(C::qrTotItensCoo).contains("WHERE VALORVENDA > 0"));
        EXPECT_TRUE(q.texto(C::qrCupomItemNegativo).contains("WHERE VALORVENDA < 0"));
        EXPECT_TRUE(q.texto(C::qrTotFinancCoo).contains("NUM_CUPOM AS COO"));
        // Per description: the two tables' lines added by description, largest first.
        const QString trib = q.texto(C::qrTotTribFrente);
        EXPECT_TRUE(trib.contains("GROUP BY DESCRICAO") && trib.contains("order by VAL_TRIB DESC"));
        // Without tax code: one total over both tables' lines, 0 when none.
        const QString semTrib = q.texto(C::qrTotSemTrib);
        EXPECT_TRUE(semTrib.contains(f.bd == 2 ? "coalesce(SUM(VALORVENDA),0) AS VAL_TRIB" : "NVL(SUM(VALORVENDA),0) AS VAL_TRIB"));
        EXPECT_TRUE(semTrib.contains("WHERE COD_TRIB IS NULL"));
        // The map: its three sources in a fixed order, one row per terminal, missing
        // figures as 0.
        const QString mapa = q.texto(C::qrTotalMapa);
        const qsizetype m05 = mapa.indexOf("FROM DAZ_M05\n"), m051 = mapa.indexOf("FROM DAZ_M051"), m45 = mapa.indexOf("FROM DAZ_M45");
        EXPECT_TRUE(m05 > 0 && m051 > m05 && m45 > m051);
        EXPECT_TRUE(mapa.contains("1 AS ORDEM") && mapa.contains("2 AS ORDEM") && mapa.contains("3 AS ORDEM"));
        EXPECT_TRUE(mapa.contains("ROW_NUMBER() OVER (PARTITION BY PDV ORDER BY ORDEM, VAL_MAPA DESC)"));
        EXPECT_TRUE(mapa.contains("WHERE VAL_MAPA > 0") && mapa.contains("WHERE NUM_LINHA = 1"));
        EXPECT_TRUE(mapa.contains(f.bd == 2 ? "coalesce(DAZ_M45.M45AK,0)" : "NVL(DAZ_M45.M45AK,0)"));
    }
}

// ---------------------------------------------------------------------------------
// Kind 0: the MySQL/MariaDB point of sale, on the schema the service reads.
// ---------------------------------------------------------------------------------

namespace {

const QDate kDia(2024, 3, 5);

class ConsultasFrenteMySql : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testdb::MariaDbServer::environmentAvailable())
            return;
        s_ambiente = std::make_unique<teste::AmbienteLoja>();
        semear(*s_ambiente);
        s_frente = abrir(s_ambiente->bancosFrente().movimento);
        s_controle = abrir(s_ambiente->bancosFrente().controle);
    }
    static void TearDownTestSuite()
    {
        s_frente.reset();
        s_controle.reset();
        s_ambiente.reset();
    }

    void SetUp() override { DRAVO_EXIGE_BANCOS(); }

    // A connection as the viewer opens it, refusing what a strict server refuses: a
    // column that is neither grouped nor summed.
    static std::unique_ptr<Conexao> abrir(const QString& banco)
    {
        const auto servidor = s_ambiente->servidorFrente();
        auto c = std::make_unique<Conexao>(testdb::uniqueConnectionName(QStringLiteral("quadrivo_frente")),
                                           QStringLiteral("QMYSQL"));
        c->db().setHostName(servidor.host);
        c->db().setPort(servidor.port);
        c->db().setDatabaseName(banco);
        c->db().setUserName(servidor.user);
        c->db().setPassword(servidor.password);
        QString erro;
        if (!c->abrir(&erro))
            throw std::runtime_error(erro.toStdString());
        c->executar(QStringLiteral("SET SESSION sql_mode = 'ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES'"));
        return c;
    }

    // Store 1 on day kDia: terminal 1 with two sales (one with a reversed item, an item
    // without tax code, a negative item, missing surcharges, a payment line without
    // value, a line without change), a cancellation and an unfinished receipt that do
    // not count; terminal 2 with one sale; store 1 on the next day (terminal 3); store 2
    // (terminal 1) and store 100, which never counts.
    static void semear(teste::AmbienteLoja& a)
    {
        auto ctl = [&](const QString& sql, const QVariantList& p = {}) { a.executar(a.ctl(), sql, p); };
        auto mov = [&](const QString& sql, const QVariantList& p = {}) { a.executar(a.mov(), sql, p); };
        const QString loja = QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, razao, nome_fantasia) VALUES (?, ?, ?, ?)");
        ctl(loja, {2, QStringLiteral("22.333.444/0001-55"), QStringLiteral("Loja Dois Ltda"), QStringLiteral("Dois")});
        ctl(loja, {1, QStringLiteral("11.222.333/0001-81"), QStringLiteral("Loja Um Ltda"), QStringLiteral("Um")});
        ctl(loja, {100, QStringLiteral("99.999.999/0001-99"), QStringLiteral("Deposito"), QStringLiteral("Dep")});

        // A point of sale of another version may leave the change empty and keep more
        // than one printer row per terminal and day.
        mov(QStringLiteral("ALTER TABLE fpagtoCupom MODIFY troco INT NULL"));
        mov(QStringLiteral("ALTER TABLE ecf DROP PRIMARY KEY"));

        auto cupom = [&](int nroloja, const char* pdv, QDate dia, const char* nro, int tipo = 1, int fim = 1) {
            mov(QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {nroloja, QLatin1String(pdv), dia, QLatin1String(nro), tipo, fim});
        };
        auto item = [&](int nroloja, const char* pdv, QDate dia, const char* nro, int n, const char* codigo, QVariant valor,
                        QVariant juroCartao, QVariant juroCheque, QVariant trib, int estornado = 0) {
            mov(QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, valor, JuroCartao, "
                               "JuroCheque, tributaca, Estornado) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {nroloja, QLatin1String(pdv), dia, QLatin1String(nro), n, QLatin1String(codigo), valor, juroCartao,
                 juroCheque, trib, estornado});
        };
        auto pagto = [&](int nroloja, const char* pdv, QDate dia, const char* nro, int seq, QVariant valor, QVariant troco) {
            mov(QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco) "
                               "VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                {nroloja, QLatin1String(pdv), dia, QLatin1String(nro), seq, valor, troco});
        };
        auto ecf = [&](int nroloja, const char* pdv, QDate dia, QVariant gtIni, QVariant gtFim, QVariant cancel, QVariant desc) {
            mov(QStringLiteral("INSERT INTO ecf (nroloja, Pdv, dataproc, GtInicial, GtFinal, CancelFinal, DescFinal) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {nroloja, QLatin1String(pdv), dia, gtIni, gtFim, cancel, desc});
        };
        const QVariant nulo;
        const QVariant T18 = QStringLiteral("T18"), I = QStringLiteral("I");

        // Terminal 1, receipt 10: 10.00 + (5.50 + 0.50) + 2.25 without tax code = 18.25;
        // the reversed 3.00 does not count. Paid 20.00 with 1.75 change (in cents).
        cupom(1, "001", kDia, "000010");
        item(1, "001", kDia, "000010", 1, "7890000000011", 10.0, nulo, nulo, T18);
        item(1, "001", kDia, "000010", 2, "7890000000012", 5.5, 0.5, nulo, T18);
        item(1, "001", kDia, "000010", 3, "7890000000013", 3.0, nulo, nulo, T18, 1);
        item(1, "001", kDia, "000010", 4, "7890000000014", 2.25, nulo, 0.0, nulo);
        pagto(1, "001", kDia, "000010", 1, 20.0, 175);
        // Receipt 11: 7.00 - 1.00 (a negative line) = 6.00; a reversed negative line does
        // not count. Paid 6.00 without change recorded, and a line without value.
        cupom(1, "001", kDia, "000011");
        item(1, "001", kDia, "000011", 1, "7890000000021", 7.0, nulo, nulo, I);
        item(1, "001", kDia, "000011", 2, "7890000000022", -1.0, nulo, nulo, I);
        item(1, "001", kDia, "000011", 3, "7890000000023", -3.0, nulo, nulo, I, 1);
        pagto(1, "001", kDia, "000011", 1, 6.0, nulo);
        pagto(1, "001", kDia, "000011", 2, nulo, 0);
        // A cancellation and an unfinished receipt: nothing of them counts.
        cupom(1, "001", kDia, "000012", 12);
        item(1, "001", kDia, "000012", 1, "7890000000031", 50.0, nulo, nulo, T18);
        pagto(1, "001", kDia, "000012", 1, 50.0, 0);
        cupom(1, "001", kDia, "000013", 1, 0);
        item(1, "001", kDia, "000013", 1, "7890000000041", 40.0, nulo, nulo, T18);
        pagto(1, "001", kDia, "000013", 1, 40.0, 0);
        // Terminal 2: 100.00 with 1.00 of cheque interest, paid in two lines.
        cupom(1, "002", kDia, "000020");
        item(1, "002", kDia, "000020", 1, "7890000000051", 100.0, nulo, 1.0, T18);
        pagto(1, "002", kDia, "000020", 1, 60.0, 0);
        pagto(1, "002", kDia, "000020", 2, 41.0, 0);
        // The next day, store 2 and store 100.
        cupom(1, "003", kDia.addDays(1), "000001");
        item(1, "003", kDia.addDays(1), "000001", 1, "7890000000061", 4.0, nulo, nulo, T18);
        cupom(2, "001", kDia, "000005");
        item(2, "001", kDia, "000005", 1, "7890000000071", 8.0, nulo, nulo, T18);
        cupom(100, "001", kDia, "000030");
        item(100, "001", kDia, "000030", 1, "7890000000081", 999.0, nulo, nulo, T18);
        item(100, "001", kDia, "000030", 2, "7890000000082", -9.0, nulo, nulo, nulo);
        pagto(100, "001", kDia, "000030", 1, 999.0, 0);

        // Printer figures in cents: terminal 1 in two rows (26.50 - 1.50 and 3.00),
        // terminal 2 without cancellations or discounts recorded (101.00).
        ecf(1, "001", kDia, 100000.0, 102650.0, 50, 100);
        ecf(1, "001", kDia, 102650.0, 102950.0, nulo, nulo);
        ecf(1, "002", kDia, nulo, 10100.0, nulo, nulo);
        ecf(2, "001", kDia, 0.0, 800.0, 0, 0);
    }

    QList<QVariantMap> ler(C c, const ParametrosFrente& p)
    {
        QSqlQuery q = abrirConsulta(*s_frente, *s_controle, s_querys, c, p);
        return lerLinhas(q);
    }

    static inline std::unique_ptr<teste::AmbienteLoja> s_ambiente;
    static inline std::unique_ptr<Conexao> s_frente, s_controle;
    static inline const QuerysFrente s_querys = FN_MontaQuerysFrente(0);
};

}  // namespace

TEST_F(ConsultasFrenteMySql, LojasDoBancoDeControle)
{
    // Store 100 is not one of them; the CNPJ comes without its marks.
    EXPECT_EQ(textos(ler(C::qrLojas, {}), kColunasLojas),
              (QStringList{"1 11222333000181 Loja Um Ltda Um", "2 22333444000155 Loja Dois Ltda Dois"}));
    // The movement database has no store table: the statement belongs to the control one.
    EXPECT_THROW(abrirConsulta(*s_frente, s_querys, C::qrLojas, {}), ErroBanco);
}

TEST_F(ConsultasFrenteMySql, DiasLojasETerminaisDoPeriodo)
{
    struct Caso {
        QList<int> lojas;
        QDate fim;
        QStringList esperado;  // "day store terminal", in order
    } casos[] = {
        {{1, 2}, kDia.addDays(1), {"2024-03-05 1 1", "2024-03-05 1 2", "2024-03-05 2 1", "2024-03-06 1 3"}},
        {{1}, kDia, {"2024-03-05 1 1", "2024-03-05 1 2"}},
        {{2}, kDia.addDays(1), {"2024-03-05 2 1"}},
        {{7}, kDia.addDays(1), {}},
    };
    for (const Caso& c : casos) {
        ParametrosFrente p;
        p.dataInicial = kDia;
        p.dataFinal = c.fim;
        p.lojas = c.lojas;
        EXPECT_EQ(textos(ler(C::qrPdvVendas, p), kColunasPeriodo), c.esperado);
    }
    ParametrosFrente semLojas;
    semLojas.dataInicial = semLojas.dataFinal = kDia;
    EXPECT_THROW(ler(C::qrPdvVendas, semLojas), ErroDravo);
}

TEST_F(ConsultasFrenteMySql, TotaisDoDiaPorTerminal)
{
    ParametrosFrente p = doDia(1, kDia);
    // Items: reversed items, cancellations and unfinished receipts left out; missing
    // surcharges as 0. Payments: change in cents, missing change and value as 0. Map:
    // grand-total difference less cancellations and discounts, the rows of one terminal added.
    EXPECT_EQ(porChave(ler(C::qrTotalItens, p), "PDV", "VAL_VENDA"), (Centavos{{"1", 2425}, {"2", 10100}}));
    EXPECT_EQ(porChave(ler(C::qrTotalFinanceiro, p), "PDV", "VAL_FINANC"), (Centavos{{"1", 2425}, {"2", 10100}}));
    EXPECT_EQ(porChave(ler(C::qrTotalMapa, p), "PDV", "VAL_MAPA"), (Centavos{{"1", 2800}, {"2", 10100}}));

    p.loja = 2;
    EXPECT_EQ(porChave(ler(C::qrTotalItens, p), "PDV", "VAL_VENDA"), (Centavos{{"1", 800}}));
    // Store 100 never counts.
    p.loja = 100;
    EXPECT_TRUE(ler(C::qrTotalItens, p).isEmpty());
    EXPECT_TRUE(ler(C::qrTotalFinanceiro, p).isEmpty());
}

TEST_F(ConsultasFrenteMySql, TotaisPorCupomDeUmTerminal)
{
    ParametrosFrente p = doTerminal(1, 1, kDia);
    const auto itens = ler(C::qrTotItensCoo, p);
    EXPECT_EQ(porChave(itens, "NROCUPOM", "VAL_VENDA"), (Centavos{{"000010", 1825}, {"000011", 600}}));
    ASSERT_FALSE(itens.isEmpty());
    EXPECT_EQ(itens[0].value("LOJA").toInt(), 1);
    EXPECT_EQ(itens[0].value("DATA").toDate(), kDia);
    EXPECT_EQ(itens[0].value("PDV").toInt(), 1);

    const auto pagos = ler(C::qrTotFinancCoo, p);
    EXPECT_EQ(porChave(pagos, "COO", "VAL_FINANC"), (Centavos{{"000010", 1825}, {"000011", 600}}));
    ASSERT_FALSE(pagos.isEmpty());
    EXPECT_EQ(pagos[0].value("PDV").toInt(), 1);

    p.pdv = 2;
    EXPECT_EQ(porChave(ler(C::qrTotItensCoo, p), "NROCUPOM", "VAL_VENDA"), (Centavos{{"000020", 10100}}));
    EXPECT_EQ(porChave(ler(C::qrTotFinancCoo, p), "COO", "VAL_FINANC"), (Centavos{{"000020", 10100}}));
}

TEST_F(ConsultasFrenteMySql, TributacoesEItensNegativos)
{
    ParametrosFrente p = doTerminal(1, 1, kDia);
    // Per tax code, largest first; an item with missing surcharges counts with its
    // value. The tax codes' totals and that of the lines without one make the items' 24.25.
    EXPECT_EQ(textos(ler(C::qrTotTribFrente, p), kColunasTrib), (QStringList{"T18 1600", "I 600", "- 225"}));
    EXPECT_EQ(textos(ler(C::qrTotSemTrib, p), kColunasTrib.mid(1)), QStringList{"225"});
    // The reversed negative line is not one of them.
    EXPECT_EQ(textos(ler(C::qrCupomItemNegativo, p), kColunasNegativos), QStringList{"000011 7890000000022 -100"});

    // A terminal without such lines: 0 (not empty), and no negative lines.
    p.pdv = 2;
    EXPECT_EQ(textos(ler(C::qrTotSemTrib, p), kColunasTrib.mid(1)), QStringList{"0"});
    EXPECT_TRUE(ler(C::qrCupomItemNegativo, p).isEmpty());
}

TEST_F(ConsultasFrenteMySql, ParametroRepetidoRecebeOValorEmCadaLugar)
{
    // The SQL Server and Oracle texts use one parameter in several parts of a union.
    QSqlQuery q = s_frente->executar(QStringLiteral("select cast(:PDATA as date) as A, :PLOJA + 1 as B, "
                                                    "cast(:PDATA as date) as C, :PLOJA + 2 as D"),
                                     {{":PDATA", kDia}, {":PLOJA", 5}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDate(), kDia);
    EXPECT_EQ(q.value(1).toInt(), 6);
    EXPECT_EQ(q.value(2).toDate(), kDia);
    EXPECT_EQ(q.value(3).toInt(), 7);
}

// ---------------------------------------------------------------------------------
// Kind 1: a Firebird point of sale, on a file of its own through the embedded engine.
// ---------------------------------------------------------------------------------

namespace {

class ConsultasFrenteFirebird : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testdb::MariaDbServer::environmentAvailable())
            return;
        s_arquivo = testdb::uniqueTempPath(QStringLiteral("frente_firebird.fdb"));
        testdb::createFirebirdPosDatabase(s_arquivo);
        testdb::FirebirdLocation local;
        local.path = s_arquivo;
        {
            testdb::ScopedConnection carga(testdb::openFirebird(local, testdb::uniqueConnectionName()));
            semear(carga.db());
        }
        s_frente = std::make_unique<Conexao>(testdb::uniqueConnectionName(QStringLiteral("quadrivo_fb")),
                                             QStringLiteral("QIBASE"));
        s_frente->db().setDatabaseName(s_arquivo);
        s_frente->db().setUserName(QStringLiteral("SYSDBA"));
        s_frente->db().setPassword(QStringLiteral("masterkey"));
        s_frente->db().setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QString erro;
        if (!s_frente->abrir(&erro))
            throw std::runtime_error(erro.toStdString());
    }
    static void TearDownTestSuite()
    {
        s_frente.reset();
        if (!s_arquivo.isEmpty())
            QFile::remove(s_arquivo);
    }

    void SetUp() override { DRAVO_EXIGE_BANCOS(); }

    QList<QVariantMap> ler(C c, const ParametrosFrente& p)
    {
        // Both connections of a Firebird point of sale open the same database.
        QSqlQuery q = abrirConsulta(*s_frente, *s_frente, s_querys, c, p);
        return lerLinhas(q);
    }

    // Store 1 on 2024-03-05, terminal 1: receipt 10 with an item carrying part of the
    // receipt's surcharge, one its discount and no tax code, a fee line ('F'), an item
    // taken back, a cancelled item and a payment with change; receipt 11 whose payment
    // is partly taken back by a voucher ('70'); a day reduction. Terminal 2 with one
    // receipt. Store 2, terminal 1, the same day; store 1 the next day on terminal 3; a
    // terminal with nothing but cancelled records.
    static void semear(QSqlDatabase db)
    {
        const QVariant n;
        struct Registro {
            const char* dia;
            int loja, ecf, coo, seq;
            const char* tipo;
            QVariant flag, tipoProduto, proId, codTrib, legTrib, total, acrescimo, desconto, troco;
        } registros[] = {
            {"2024-03-05", 1, 1, 10, 1, "01", n, "M", "7891", "T18", "Tributado 18%", 10.00, 0.50, n, n},
            {"2024-03-05", 1, 1, 10, 2, "01", "", n, "7892", n, n, 5.00, n, 1.00, n},
            {"2024-03-05", 1, 1, 10, 3, "01", n, "F", "9999", "T18", "Tributado 18%", 2.00, n, n, n},
            {"2024-03-05", 1, 1, 10, 4, "91", n, "M", "7891", "T18", "Tributado 18%", -3.00, n, n, n},
            {"2024-03-05", 1, 1, 10, 5, "01", "C", "M", "7893", "T18", "Tributado 18%", 4.00, n, n, n},
            {"2024-03-05", 1, 1, 10, 6, "03", n, n, n, n, n, 20.00, n, n, 8.50},
            {"2024-03-05", 1, 1, 11, 1, "01", n, "M", "7894", "I", "Isento", 30.00, n, n, n},
            {"2024-03-05", 1, 1, 11, 2, "03", n, n, n, n, n, 50.00, n, n, n},
            {"2024-03-05", 1, 1, 11, 3, "70", n, n, n, n, n, 20.00, n, n, n},
            {"2024-03-05", 1, 1, 0, 1, "02", n, n, n, n, n, 41.50, n, n, n},
            {"2024-03-05", 1, 2, 20, 1, "01", n, n, "7895", n, n, 12.00, n, n, n},
            {"2024-03-05", 1, 2, 20, 2, "03", n, n, n, n, n, 12.00, n, n, n},
            {"2024-03-05", 1, 2, 0, 1, "02", n, n, n, n, n, 12.00, n, n, n},
            {"2024-03-05", 2, 1, 5, 1, "01", n, n, "7896", n, n, 9.00, n, n, n},
            {"2024-03-05", 2, 1, 5, 2, "03", n, n, n, n, n, 9.00, n, n, n},
            {"2024-03-05", 2, 1, 0, 1, "02", n, n, n, n, n, 9.00, n, n, n},
            {"2024-03-06", 1, 3, 1, 1, "01", n, n, "7897", n, n, 4.00, n, n, n},
            {"2024-03-05", 1, 4, 40, 1, "01", "C", n, n, n, n, 15.00, n, n, n},
        };
        testdb::runScript(db, QStringLiteral(
            "INSERT INTO TB_UNIDADE (UNI_ID, UNI_CNPJ, UNI_NOME, UNI_REDUZIDO) VALUES (2, '22.333.444/0001-55', 'Loja Dois Ltda', 'Dois');\n"
            "INSERT INTO TB_UNIDADE (UNI_ID, UNI_CNPJ, UNI_NOME, UNI_REDUZIDO) VALUES (1, '11.222.333/0001-81', 'Loja Um Ltda', 'Um');\n"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF, MOV_COO, MOV_SEQUENCIA, "
                                 "MOV_TPO_REGISTRO, MOV_FLAG_C, MOV_TPO_PRODUTO, PRO_ID, MOV_COD_TRIB, MOV_LEG_TRIB, "
                                 "MOV_VLR_TOTAL, MOV_ACRESCIMO_CUPOM, MOV_DESCONTO_CUPOM, MOV_VLR_TROCO) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Registro& r : registros) {
            for (const QVariant& v : {QVariant(QDate::fromString(QLatin1String(r.dia), Qt::ISODate)), QVariant(r.loja),
                                      QVariant(r.ecf), QVariant(r.coo), QVariant(r.seq), QVariant(QLatin1String(r.tipo)),
                                      r.flag, r.tipoProduto, r.proId, r.codTrib, r.legTrib, r.total, r.acrescimo,
                                      r.desconto, r.troco})
                q.addBindValue(v);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }

    static inline QString s_arquivo;
    static inline std::unique_ptr<Conexao> s_frente;
    static inline const QuerysFrente s_querys = FN_MontaQuerysFrente(1);
};

}  // namespace

TEST_F(ConsultasFrenteFirebird, LojasEPeriodo)
{
    EXPECT_EQ(textos(ler(C::qrLojas, {}), kColunasLojas),
              (QStringList{"1 11222333000181 Loja Um Ltda Um", "2 22333444000155 Loja Dois Ltda Dois"}));

    struct Caso {
        QList<int> lojas;
        QStringList esperado;
    } casos[] = {
        // Terminal 4 has nothing but cancelled records.
        {{1, 2}, {"2024-03-05 1 1", "2024-03-05 1 2", "2024-03-05 2 1", "2024-03-06 1 3"}},
        {{2}, {"2024-03-05 2 1"}},
    };
    for (const Caso& c : casos) {
        ParametrosFrente p;
        p.dataInicial = kDia;
        p.dataFinal = kDia.addDays(1);
        p.lojas = c.lojas;
        EXPECT_EQ(textos(ler(C::qrPdvVendas, p), kColunasPeriodo), c.esperado);
    }
}

TEST_F(ConsultasFrenteFirebird, TotaisDoDiaDaRotinaDoFrente)
{
    // The routine answers every terminal of the day: the store chosen does not restrict
    // it (terminal 1 carries store 2's 9.00 as well), only a store 0 gives nothing.
    for (int loja : {1, 2}) {
        SCOPED_TRACE(loja);
        const ParametrosFrente p = doDia(loja, kDia);
        EXPECT_EQ(porChave(ler(C::qrTotalItens, p), "PDV", "VAL_VENDA"), (Centavos{{"1", 5050}, {"2", 1200}}));
        EXPECT_EQ(porChave(ler(C::qrTotalFinanceiro, p), "PDV", "VAL_FINANC"), (Centavos{{"1", 5050}, {"2", 1200}}));
        EXPECT_EQ(porChave(ler(C::qrTotalMapa, p), "PDV", "VAL_MAPA"), (Centavos{{"1", 5050}, {"2", 1200}}));
    }
    EXPECT_TRUE(ler(C::qrTotalItens, doDia(0, kDia)).isEmpty());
    const ParametrosFrente outroDia = doDia(1, kDia.addDays(1));
    EXPECT_EQ(porChave(ler(C::qrTotalItens, outroDia), "PDV", "VAL_VENDA"), (Centavos{{"3", 400}}));
    EXPECT_EQ(porChave(ler(C::qrTotalMapa, outroDia), "PDV", "VAL_MAPA"), (Centavos{{"3", 0}}));
}

TEST_F(ConsultasFrenteFirebird, TotaisPorCupom)
{
    ParametrosFrente p = doTerminal(1, 1, kDia);
    // Receipt 10: 10.00 + 0.50 + (5.00 - 1.00) - 3.00; the fee line and the cancelled
    // item do not count. Paid 20.00 - 8.50.
    const auto itens = ler(C::qrTotItensCoo, p);
    EXPECT_EQ(porChave(itens, "NROCUPOM", "VAL_VENDA"), (Centavos{{"10", 1150}, {"11", 3000}}));
    ASSERT_FALSE(itens.isEmpty());
    EXPECT_EQ(itens[0].value("DATA").toDate(), kDia);
    EXPECT_EQ(itens[0].value("LOJA").toInt(), 1);
    EXPECT_EQ(itens[0].value("PDV").toInt(), 1);
    // What the voucher takes back is receipt 11's alone.
    EXPECT_EQ(porChave(ler(C::qrTotFinancCoo, p), "COO", "VAL_FINANC"), (Centavos{{"10", 1150}, {"11", 3000}}));

    p.loja = 2;  // the per-receipt statements keep to their store
    EXPECT_EQ(porChave(ler(C::qrTotItensCoo, p), "NROCUPOM", "VAL_VENDA"), (Centavos{{"5", 900}}));
    EXPECT_EQ(porChave(ler(C::qrTotFinancCoo, p), "COO", "VAL_FINANC"), (Centavos{{"5", 900}}));
}

TEST_F(ConsultasFrenteFirebird, TributacoesEItensNegativos)
{
    ParametrosFrente p = doTerminal(1, 1, kDia);
    // Items sold only ('01'), no fee lines, no cancelled ones; largest first.
    EXPECT_EQ(textos(ler(C::qrTotTribFrente, p), kColunasTrib),
              (QStringList{"Isento 3000", "Tributado 18% 1050", "- 400"}));
    EXPECT_EQ(textos(ler(C::qrTotSemTrib, p), kColunasTrib.mid(1)), QStringList{"400"});
    EXPECT_EQ(textos(ler(C::qrCupomItemNegativo, p), kColunasNegativos), QStringList{"10 7891 -300"});

    // Terminal 2 sold one item without tax code; terminal 4 nothing that counts: 0.
    p.pdv = 2;
    EXPECT_EQ(textos(ler(C::qrTotSemTrib, p), kColunasTrib.mid(1)), QStringList{"1200"});
    p.pdv = 4;
    EXPECT_EQ(textos(ler(C::qrTotSemTrib, p), kColunasTrib.mid(1)), QStringList{"0"});
    EXPECT_TRUE(ler(C::qrCupomItemNegativo, p).isEmpty());
}

TEST_F(ConsultasFrenteFirebird, TipoSemConsultasOuTextoDeOutroBanco)
{
    // A kind without statements is refused before reaching the database; a text of
    // another kind is refused by the database with its message.
    EXPECT_THROW(abrirConsulta(*s_frente, FN_MontaQuerysFrente(7), C::qrLojas, {}), ErroDravo);
    try {
        abrirConsulta(*s_frente, FN_MontaQuerysFrente(0), C::qrLojas, {});
        ADD_FAILURE() << "o texto do MySQL rodou no Firebird";
    } catch (const ErroBanco& e) {
        EXPECT_FALSE(e.mensagem().isEmpty());
    }
}
