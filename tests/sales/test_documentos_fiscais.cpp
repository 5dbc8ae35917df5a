// Electronic fiscal documents and the receipt sequence table.

#include "loja_vendas.h"

#include "service/data/erros.h"
#include "service/sales/documentos_fiscais.h"
#include "service/sales/retorno_frente.h"
#include "service/core/versao.h"

#include <QLocale>
#include <QSqlQuery>

using namespace dravo;
using namespace dravo::vendas;

namespace {

// Builds a front-end receipt for the fixed day kDia; the document number and key default to "0",
// the same value the duplicate check below expects to ignore, and the operation type defaults to
// 1.
CupomFrente cupomDe(int loja, const QString& pdv, const QString& nrocupom, const QString& numero = QStringLiteral("0"),
                    const QString& chave = QStringLiteral("0"), int tipo = 1)
{
    CupomFrente c;
    c.nroloja = LojaVexa(loja);
    c.pdv = pdv;
    c.nrocupom = nrocupom;
    c.dataproc = kDia;
    c.tipooperacao = tipo;
    c.NUMERO_NFE = numero;
    c.CHAVE_NFE = chave;
    return c;
}

// Text read back from the back-office tables is compared after trimming, so padding around a
// stored value does not make an expectation fail.
QString aparado(const QVariant& v) { return v.toString().trimmed(); }

}  // namespace

// ---------------------------------------------------------------------------------
// Texts of the point of sale
// ---------------------------------------------------------------------------------

TEST(DocumentosTextos, SerieDentroDaChave)
{
    // Each case gives a key, how many characters of series to take from it, and the series
    // expected; a 22-character key and an empty key both yield an empty series rather than a
    // partial one.
    struct Caso {
        QString chave;
        int tamanho;
        QString serie;
    } casos[] = {
        {chaveNfce(1, 4321), 3, QStringLiteral("001")},
        {chaveNfce(27, 4321), 3, QStringLiteral("027")},
        {chaveSat(QStringLiteral("900012345"), 77), 9, QStringLiteral("900012345")},
        {QStringLiteral("3524071122233300018165"), 3, QString()},  // 22 characters
        {QString(), 9, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave.toStdString());
        EXPECT_EQ(serieChaveAcesso(c.chave, c.tamanho), c.serie);
    }
    // The keys are shaped as the real ones: 44 digits, model at 21-22.
    EXPECT_EQ(chaveNfce(1, 4321).size(), 44);
    // mid(20, 2) is zero-based, so it reads the 21st and 22nd characters; the NFC-e helper must
    // put "65" there and the SAT helper "59".
    EXPECT_EQ(chaveNfce(1, 4321).mid(20, 2), QStringLiteral("65"));
    EXPECT_EQ(chaveSat(QStringLiteral("900012345"), 77).mid(20, 2), QStringLiteral("59"));
}

// Switching the default locale between a comma-decimal and a dot-decimal region must not change
// the result: dot and comma both read as the decimal point, surrounding spaces are dropped, an
// empty string gives nullopt, and grouping separators, repeated commas or "inf" throw
// ErroConversao.
TEST(DocumentosTextos, PisECofinsLidosIgualEmQualquerRegiao)
{
    // The default locale is process-wide, so it is saved here and put back after the loop; EXPECT
    // failures do not return early, so the restore always runs.
    const QLocale anterior;
    for (const QLocale& regiao : {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(regiao.name().toStdString());
        QLocale::setDefault(regiao);
        EXPECT_EQ(lerValorDocumento(QStringLiteral("1.25")), 1.25);
        EXPECT_EQ(lerValorDocumento(QStringLiteral("1,25")), 1.25);
        EXPECT_EQ(lerValorDocumento(QStringLiteral(" 0.65 ")), 0.65);
        EXPECT_EQ(lerValorDocumento(QStringLiteral("12")), 12.0);
        EXPECT_EQ(lerValorDocumento(QString()), std::nullopt);
        for (const QString& ruim : {QStringLiteral("abc"), QStringLiteral("1.234,56"), QStringLiteral("1,2,3"),
                                    QStringLiteral("inf")})
            EXPECT_THROW(lerValorDocumento(ruim), ErroConversao) << ruim.toStdString();
    }
    QLocale::setDefault(anterior);
}

// ---------------------------------------------------------------------------------
// The store's fiscal devices
// ---------------------------------------------------------------------------------

TEST(DocumentosAparelhos, NfceSatESerialDosPdvs)
{
    DRAVO_EXIGE_BANCOS();
    // Arguments to pdv are store, terminal, NFC-e flag and optional SAT code, as the UPDATE
    // further down on FLG_NFCE and COD_SAT confirms.
    LojaVendas l;
    l.sat(10, QStringLiteral("900012345"));
    l.sat(11, QStringLiteral("900054321"));
    l.pdv(1, 1, QStringLiteral("S"));
    l.pdv(1, 2, QVariant(), 10);  // flag null: not NFC-e
    l.pdv(1, 3, QStringLiteral("N"));
    l.pdv(2, 1, QStringLiteral("S"), 11);

    // Terminal 0 asks about the store as a whole: store 1 answers 1 because terminal 1 is flagged
    // 'S', while a null flag or 'N' gives 0 for that terminal, and store 3, with no terminals,
    // gives 0.
    struct {
        int pdv, loja, nfce;
    } nfce[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 0}, {3, 1, 0}, {0, 2, 1}, {0, 3, 0}};
    for (const auto& c : nfce)
        EXPECT_EQ(VerificaNFCE(l.s(), c.pdv, LojaPraxal(c.loja)), c.nfce) << c.pdv << "/" << c.loja;

    // VerificaSAT answers true when there is no SAT: terminal 1 of store 1 and the unknown
    // terminal 9 have none, terminal 2 has device 10, and terminal 0 of store 1 is false because
    // one of its terminals has a SAT. Store 0 with terminal 0 stays false while any store has one.
    struct {
        int pdv, loja;
        bool semSat;
    } sat[] = {{1, 1, true}, {2, 1, false}, {0, 1, false}, {9, 1, true}, {1, 2, false}, {0, 0, false}};
    for (const auto& c : sat)
        EXPECT_EQ(VerificaSAT(l.s(), c.pdv, LojaPraxal(c.loja)), c.semSat) << c.pdv << "/" << c.loja;

    // The serial is resolved from the terminal's SAT code to the number given to l.sat; a terminal
    // without a SAT gives an empty string, not an error.
    EXPECT_EQ(RetornaNumFabSat(l.s(), 2, LojaPraxal(1)), QStringLiteral("900012345"));
    EXPECT_EQ(RetornaNumFabSat(l.s(), 1, LojaPraxal(2)), QStringLiteral("900054321"));
    EXPECT_EQ(RetornaNumFabSat(l.s(), 1, LojaPraxal(1)), QString());

    // The answers match the lengths passed to serieChaveAcesso above: 3 while a terminal is
    // flagged for NFC-e, 9 once every flag is 'N' and every SAT code is null.
    EXPECT_EQ(FN_SAT_NFCE_NumSerie(l.s()), 3);
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET FLG_NFCE = 'N', COD_SAT = NULL"));
    EXPECT_EQ(FN_SAT_NFCE_NumSerie(l.s()), 9);
    // With all SAT codes cleared, the store-0, terminal-0 question now reports no SAT anywhere.
    EXPECT_TRUE(VerificaSAT(l.s(), 0, LojaPraxal(0)));
    // No error report may have been raised along the way; on failure the titles of the reports are
    // printed.
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

// ---------------------------------------------------------------------------------
// The sequence row
// ---------------------------------------------------------------------------------

namespace {

// One TAB_SEQ_CUPOM row; the number and tax values stay QVariant so a NULL column can be told
// apart from zero.
struct LinhaSeq {
    int loja = 0;
    QString cancelado, serie, chave, versao;
    QVariant numCfe, pis, cofins;
};

// Reads the sequence row of terminal 1 on kDia for the given receipt number; nullopt means no row,
// and a second matching row throws so a duplicate insert fails the test instead of being hidden.
std::optional<LinhaSeq> linhaSeq(LojaVendas& l, int cupom)
{
    QSqlQuery q(l.bo());
    q.prepare(QStringLiteral("SELECT COD_LOJA, FLG_CANCELADO, NUM_CFE, NUM_SERIE_SAT, NUM_CHAVE_CFE, VAL_PIS_SAT, "
                             "VAL_COFINS_SAT, NUM_VERSAO_ONLINE FROM TAB_SEQ_CUPOM WHERE DTA_SEQ = ? AND NUM_PDV = 1 "
                             "AND NUM_SEQ = ?"));
    q.addBindValue(kDia);
    q.addBindValue(cupom);
    q.exec();
    if (!q.next())
        return std::nullopt;
    LinhaSeq r;
    r.loja = q.value(0).toInt();
    r.cancelado = aparado(q.value(1));
    r.numCfe = q.value(2);
    r.serie = aparado(q.value(3));
    r.chave = aparado(q.value(4));
    r.pis = q.value(5);
    r.cofins = q.value(6);
    r.versao = aparado(q.value(7));
    if (q.next())
        throw std::runtime_error("mais de uma linha de sequência");
    return r;
}

}  // namespace

// Each case sets the NFC-e flag and front-end version, creates a receipt with one payment, then
// inserts its sequence row and checks both the read marks and the columns written.
TEST(DocumentosSequencia, LinhaGravadaConformeOCupom)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.sat(10, QStringLiteral("900012345"));
    l.pdv(1, 1, QStringLiteral("S"), 10);

    struct Caso {
        const char* nome;
        bool lojaNfce;
        int versao;
        int tipo;
        int cupom;
        QString chave, pis, numFabSat;
        int status;
        // expected (no row at all when cancelado is empty)
        QString cancelado;
        // A negative numCfe means the NUM_CFE, key, series and tax columns must keep their
        // defaults.
        int numCfe;  // -1: document columns not written
        QString serie;
    };
    const QString nfce = chaveNfce(1, 101);
    // Traced outcomes: status 2, 3 and 4 and operation type 12 mark the row cancelled, status 5
    // does not; a 10-character key takes its series from the device serial if given, else from the
    // terminal's SAT; no key or a version below 5000 leaves the document columns empty; type 6
    // writes no row at all.
    const Caso casos[] = {
        {"NFC-e autorizada", true, 5000, 1, 101, nfce, QStringLiteral("1.25"), QString(), 1, "N", 101, "001"},
        {"PIS com vírgula", true, 5000, 1, 102, chaveNfce(1, 102), QStringLiteral("1,25"), QString(), 1, "N", 102, "001"},
        {"cancelamento", true, 5000, 12, 103, chaveNfce(1, 103), QStringLiteral("1.25"), QString(), 1, "S", 103, "001"},
        {"documento status 2", true, 5000, 1, 104, chaveNfce(1, 104), QStringLiteral("1.25"), QString(), 2, "S", 104, "001"},
        {"documento status 3", true, 5000, 1, 105, chaveNfce(1, 105), QStringLiteral("1.25"), QString(), 3, "S", 105, "001"},
        {"documento status 4", true, 5000, 1, 106, chaveNfce(1, 106), QStringLiteral("1.25"), QString(), 4, "S", 106, "001"},
        {"documento status 5", true, 5000, 1, 107, chaveNfce(1, 107), QStringLiteral("1.25"), QString(), 5, "N", 107, "001"},
        {"chave curta: serial do aparelho", true, 5000, 1, 108, QStringLiteral("3524071122"), QStringLiteral("1.25"),
         QStringLiteral("SATX108"), 1, "N", 108, "SATX108"},
        {"chave curta sem aparelho: SAT do PDV", true, 5000, 1, 109, QStringLiteral("3524071122"), QStringLiteral("1.25"),
         QString(), 1, "N", 109, "900012345"},
        {"sem chave", true, 5000, 1, 110, QString(), QStringLiteral("1.25"), QString(), 1, "N", -1, QString()},
        {"frente anterior a 5000", true, 4999, 1, 111, chaveNfce(1, 111), QStringLiteral("1.25"), QString(), 1, "N", -1,
         QString()},
        {"troca de pagamento", true, 5000, 6, 112, chaveNfce(1, 112), QStringLiteral("1.25"), QString(), 1, QString(), 0,
         QString()},
        {"SAT", false, 5000, 1, 113, chaveSat(QStringLiteral("900012345"), 113), QStringLiteral("0.65"), QString(), 1, "N",
         113, "900012345"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The flag is set on every terminal per case, because whether the store issues NFC-e or
        // SAT decides where the series comes from, as in the last case.
        l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET FLG_NFCE = ?"), {c.lojaNfce ? "S" : "N"});
        // The version must be set before the insert, since the 4999 case expects no document
        // columns to be written.
        l.versaoFrente(c.versao);
        // Receipt numbers are zero-padded to six digits for the front-end tables, e.g. 101 becomes
        // "000101", while the sequence row gets the plain number.
        const QString nrocupom = QStringLiteral("%1").arg(c.cupom, 6, 10, QLatin1Char('0'));
        l.cupom(1, QStringLiteral("001"), kDia, nrocupom);
        l.fpagto(1, QStringLiteral("001"), kDia, nrocupom, 1);

        // Terminal and receipt as numbers, the way the back office keeps them.
        insereTabSeqCupom(l.s(), {.tipoOperacao = c.tipo,
                                  .loja = LojaVexa(1),
                                  .pdv = QStringLiteral("1"),
                                  .cupom = QString::number(c.cupom),
                                  .chave = c.chave,
                                  .numeroNfe = QString::number(c.cupom),
                                  .valPis = c.pis,
                                  .valCofins = QStringLiteral("5.77"),
                                  .numFabSat = c.numFabSat,
                                  .data = kDia,
                                  .statusCfe = c.status});

        // The receipt and its payment are marked read in every case, including the operation type
        // 6 case that writes no sequence row.
        EXPECT_EQ(l.lvCupom(1, QStringLiteral("001"), kDia, nrocupom), 1);
        EXPECT_EQ(l.contar(l.mov(), QStringLiteral("SELECT lvretaguarda FROM fpagtoCupom WHERE nrocupom = ?"), {nrocupom}), 1);
        const auto r = linhaSeq(l, c.cupom);
        // Fatal, so a missing or unexpected row ends the test before r is dereferenced.
        ASSERT_EQ(r.has_value(), !c.cancelado.isEmpty());
        if (!r)
            continue;
        EXPECT_EQ(r->loja, 1);
        EXPECT_EQ(r->cancelado, c.cancelado);
        // The version column records the running executable's version, not the front-end version
        // set for the case.
        EXPECT_EQ(r->versao, FN_BuscaVersaoExe());
        if (c.numCfe < 0) {
            // NUM_CFE falls back to 0 when not written, so the check is 0 rather than null.
            EXPECT_EQ(r->numCfe.toInt(), 0);  // the column's default
            EXPECT_TRUE(r->chave.isEmpty());
            EXPECT_TRUE(r->serie.isEmpty());
            EXPECT_TRUE(r->pis.isNull());
        } else {
            EXPECT_EQ(r->numCfe.toInt(), c.numCfe);
            EXPECT_EQ(r->chave, c.chave);
            EXPECT_EQ(r->serie, c.serie);
            // The expected PIS goes through the same parser, so "1,25" and "1.25" both expect
            // 1.25.
            EXPECT_DOUBLE_EQ(r->pis.toDouble(), lerValorDocumento(c.pis).value());
            EXPECT_DOUBLE_EQ(r->cofins.toDouble(), 5.77);
        }
    }
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

namespace {

// Keeps the stages named, and answers the e-commerce store of the receipts (the context's
// orders service) while it lives.
class ApoioGravador : public ApoioDocumentos, public PedidosCupom {
public:
    // Registers itself as the context's orders service on construction and unregisters on
    // destruction, so the context never keeps a pointer to a destroyed object.
    explicit ApoioGravador(Contexto& s) : m_s(s) { s.definirPedidos(this); }
    ~ApoioGravador() override { m_s.definirPedidos(nullptr); }
    // Records which store the code asked about; a nonzero lojaEcommerce overrides the answer,
    // otherwise the base class decides.
    LojaPraxal lojaDoCupom(Contexto& s, const CupomFrente& c) override
    {
        lojasPedidas << c.nroloja.valor();
        return lojaEcommerce ? LojaPraxal(lojaEcommerce) : PedidosCupom::lojaDoCupom(s, c);
    }
    // Stage texts are kept in order, so tests can check which stage ran first.
    void definirProcesso(const QString& texto) override { processos << texto; }
    Contexto& m_s;
    int lojaEcommerce = 0;
    QList<int> lojasPedidas;
    QStringList processos;
};

}  // namespace

// Only the receipt being processed, in its own point-of-sale store, and only its emission with the
// matching key may be marked read.
TEST(DocumentosSequencia, MarcaSoOCupomDaMaoNaLojaDoProprioCupom)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.pdv(1, 1, QStringLiteral("S"));
    l.pdv(5, 1, QStringLiteral("S"));
    const QString chave = chaveNfce(1, 201);
    // The receipt at hand is of point-of-sale store 5; store 1 has one with the same
    // terminal, number and day, and the terminal has a next receipt.
    for (const int loja : {5, 1}) {
        l.cupom(loja, QStringLiteral("001"), kDia, QStringLiteral("000201"));
        l.fpagto(loja, QStringLiteral("001"), kDia, QStringLiteral("000201"), 1);
        l.fpagto(loja, QStringLiteral("001"), kDia, QStringLiteral("000201"), 2);
        l.nfce(loja, QStringLiteral("001"), kDia, QStringLiteral("000201"), 201, chave);
    }
    // A second emission of the same receipt with another number and key; its nfce row must stay
    // unread.
    l.nfce(5, QStringLiteral("001"), kDia, QStringLiteral("000201"), 299, chaveNfce(1, 299));
    l.cupom(5, QStringLiteral("001"), kDia, QStringLiteral("000202"));
    l.fpagto(5, QStringLiteral("001"), kDia, QStringLiteral("000202"), 1);

    // With lojaEcommerce 7 the sequence row is written under store 7, while the store passed to
    // lojaDoCupom is still the receipt's own store 5.
    ApoioGravador apoio{l.s()};
    apoio.lojaEcommerce = 7;
    CupomFrente c = cupomDe(5, QStringLiteral("001"), QStringLiteral("000201"));
    c.VPIS = QStringLiteral("0.10");
    c.VCOFINS = QStringLiteral("0.20");
    c.STATUS_CFE = QStringLiteral("1");
    insereTabSeqCupom(l.s(), c, DocumentoCupom{QStringLiteral("201"), chave}, apoio);
    // The second call must find the existing row and add nothing: the count stays 1 and no error
    // is reported.
    insereTabSeqCupom(l.s(), c, DocumentoCupom{QStringLiteral("201"), chave}, apoio);  // the row is already there

    // Collects the first column of every row as integers, in the query's order.
    auto lv = [&](const QString& sql) {
        QList<int> r;
        QSqlQuery q(l.mov());
        q.exec(sql);
        while (q.next())
            r << q.value(0).toInt();
        return r;
    };
    // Ordering by store descending puts store 5 first: 5/000201 read, 5/000202 not, 1/000201 not.
    EXPECT_EQ(lv(QStringLiteral("SELECT lvretaguarda FROM cupom ORDER BY nroloja DESC, nrocupom")), (QList<int>{1, 0, 0}));
    // Both payments of 5/000201 are marked; the payment of 5/000202 and the two of 1/000201 are
    // not.
    EXPECT_EQ(lv(QStringLiteral("SELECT lvretaguarda FROM fpagtoCupom ORDER BY nroloja DESC, nrocupom, sequencia")),
              (QList<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(lv(QStringLiteral("SELECT lvretaguarda FROM nfce ORDER BY id")), (QList<int>{1, 0, 0}));  // 5/201, 1/201, 5/299

    EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), 1);
    const auto r = linhaSeq(l, 201);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->loja, 7);
    EXPECT_EQ(apoio.lojasPedidas.value(0), 5);
    // The row first, the marks after it.
    EXPECT_EQ(apoio.processos.mid(0, 2), (QStringList{QStringLiteral("INSERINDO CUPONS JÁ PROCESSADOS!"),
                                                      QStringLiteral("MARCANDO FLAG P/ CUPOM JÁ LIDO!")}));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

// Whether the database rejects the insert or the PIS text cannot be parsed, the insert returns
// false, leaves no row, leaves the receipt unread and raises exactly one report.
TEST(DocumentosSequencia, FalhaRegistraEOCupomFicaParaNovaLeitura)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.pdv(1, 1, QStringLiteral("S"));
    struct Caso {
        const char* nome;
        int cupom;
        QString pis;
        bool falhaProgramada;
    } casos[] = {
        {"recusa do banco", 301, QStringLiteral("0.10"), true},
        {"PIS que não é número", 302, QStringLiteral("1.0x"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Reports are cleared per case so the count of one belongs to that case alone.
        l.porta.ocorrencias.clear();
        // The injected failure table is emptied first, so only the first case makes TAB_SEQ_CUPOM
        // fail.
        l.executar(l.bo(), QStringLiteral("DELETE FROM TST_FALHA_PROGRAMADA"));
        if (c.falhaProgramada)
            l.executar(l.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA) VALUES ('TAB_SEQ_CUPOM', 'ERRO')"));
        const QString nrocupom = QStringLiteral("%1").arg(c.cupom, 6, 10, QLatin1Char('0'));
        l.cupom(1, QStringLiteral("001"), kDia, nrocupom);
        // Parameters are passed as a designated-initializer struct; the "1.0x" PIS fails in the
        // parser, not in the database.
        EXPECT_FALSE(insereTabSeqCupom(l.s(), {.tipoOperacao = 1,
                                               .loja = LojaVexa(1),
                                               .pdv = QStringLiteral("001"),
                                               .cupom = nrocupom,
                                               .chave = chaveNfce(1, c.cupom),
                                               .numeroNfe = QString::number(c.cupom),
                                               .valPis = c.pis,
                                               .valCofins = QStringLiteral("0.20"),
                                               .data = kDia,
                                               .statusCfe = 1}));
        EXPECT_FALSE(linhaSeq(l, c.cupom));
        // Without its row the receipt is not marked read: the next cycle reads it again.
        EXPECT_EQ(l.lvCupom(1, QStringLiteral("001"), kDia, nrocupom), 0);
        ASSERT_EQ(l.porta.ocorrencias.size(), 1);
        EXPECT_EQ(l.porta.ocorrencias.first().titulo, QStringLiteral("insereTabSeqCupom"));
        EXPECT_EQ(l.porta.ocorrencias.first().texto, QStringLiteral("Erro na procedure insereTabSeqCupom"));
        // Both failures report with type 2 and the same title and text, whatever caused them.
        EXPECT_EQ(l.porta.ocorrencias.first().tipo, 2);
    }
}

TEST(DocumentosSequencia, ExistenciaDaLinhaEDoDocumento)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Two rows for receipt 300 on terminal 1, with document numbers 0 and 55; existence must not
    // depend on the number.
    l.seq(1, kDia, 1, 300, 0);
    l.seq(1, kDia, 1, 300, 55);

    ApoioGravador apoio{l.s()};
    // 300 is found and 301 is not, and the search stage is recorded first.
    EXPECT_EQ(existeTabSeqCupom(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300")), apoio), true);
    EXPECT_EQ(existeTabSeqCupom(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000301")), apoio), false);
    EXPECT_EQ(apoio.processos.value(0), QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!"));
    // Once the orders service answers store 7, the same receipt is looked up in store 7, where it
    // has no row.
    apoio.lojaEcommerce = 7;  // the receipt's order belongs to store 7: its rows are looked for there
    EXPECT_EQ(existeTabSeqCupom(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300")), apoio), false);

    // verificaCfeExiste gives 1 only when store and document number both match: number 56 or store
    // 2 give 0.
    EXPECT_EQ(verificaCfeExiste(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300"), QStringLiteral("55")), LojaPraxal(1)), 1);
    EXPECT_EQ(verificaCfeExiste(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300"), QStringLiteral("56")), LojaPraxal(1)), 0);
    EXPECT_EQ(verificaCfeExiste(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300"), QStringLiteral("55")), LojaPraxal(2)), 0);
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();

    // Unanswerable: neither "there" nor "not there".
    SupervisaoConexao semReconexao;
    l.s().definirSupervisao(&semReconexao);
    l.s().DM.gst().fechar();
    EXPECT_EQ(existeTabSeqCupom(l.s(), cupomDe(1, QStringLiteral("001"), QStringLiteral("000300"))), std::nullopt);
    ASSERT_NE(l.ocorrencia(QStringLiteral("existeTabSeqCupom")), nullptr);
    EXPECT_EQ(l.ocorrencia(QStringLiteral("existeTabSeqCupom"))->texto, QStringLiteral("Erro na function existeTabSeqCupom"));
    // The supervision pointer is cleared before semReconexao goes out of scope.
    l.s().definirSupervisao(nullptr);
}

// A receipt counts as duplicated only when the store's CNPJ is one of the rule and another receipt
// has the same number on the same SAT serial.
TEST(DocumentosSequencia, CfeDuplicadoSoNasLojasDaRegra)
{
    DRAVO_EXIGE_BANCOS();
    const QString chave = chaveSat(QStringLiteral("900012345"), 77);
    struct Caso {
        const char* nome;
        QString pdv, numero, chave;
        bool duplicado;  // in a store of the rule
    } casos[] = {
        {"mesmo número e SAT em outro cupom", QStringLiteral("001"), QStringLiteral("77"), chave, true},
        {"outro SAT", QStringLiteral("001"), QStringLiteral("77"), chaveSat(QStringLiteral("900099999"), 77), false},
        {"outro número", QStringLiteral("001"), QStringLiteral("78"), chaveSat(QStringLiteral("900012345"), 78), false},
        {"sem número", QStringLiteral("001"), QString(), chave, false},
        {"número 0", QStringLiteral("001"), QStringLiteral("0"), chave, false},
        {"PDV sem SAT", QStringLiteral("002"), QStringLiteral("77"), chave, false},
    };
    // The two first CNPJs are expected to fall under the rule, kCnpjLoja not.
    for (const QString& cnpj : {QStringLiteral("91000000000606"), QStringLiteral("91000000000808"), kCnpjLoja}) {
        SCOPED_TRACE(cnpj.toStdString());
        const bool daRegra = cnpj != kCnpjLoja;
        // Each CNPJ gets a fresh store, so rows from one pass never leak into the next.
        LojaVendas l({{1, cnpj}});
        l.sat(10, QStringLiteral("900012345"));
        l.pdv(1, 1, QStringLiteral("N"), 10);
        l.pdv(1, 2, QStringLiteral("N"));
        // The existing receipt 400 carries number 77 with the SAT serial set, and each case checks
        // receipt 401 against it.
        l.seq(1, kDia, 1, 400, 77);
        l.executar(l.bo(), QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_SERIE_SAT = '900012345'"));
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // Other serial or number gives false, as does an empty number, number "0", or terminal
            // 2, which has no SAT.
            EXPECT_EQ(validaCfeDuplicado(l.s(), cupomDe(1, c.pdv, QStringLiteral("000401"), c.numero, c.chave)),
                      daRegra && c.duplicado);
        }
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
    }
}

TEST(DocumentosSequencia, DocumentoAutorizadoEOUltimoEmitido)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.pdv(1, 1, QStringLiteral("S"));
    l.pdv(1, 2, QStringLiteral("N"));
    // Emission time on kDia at 10:mm, so later minutes mean later emissions.
    auto emissao = [](int minuto) { return QDateTime(kDia, QTime(10, minuto)); };
    // Arguments are terminal, receipt, document number, key, status and minute; the receipt is
    // zero-padded before being stored.
    auto nfce = [&](const QString& pdv, int cupom, int numero, const QString& chave, int status, int minuto) {
        l.nfce(1, pdv, kDia, QStringLiteral("%1").arg(cupom, 6, 10, QLatin1Char('0')), numero, chave, status, emissao(minuto));
    };
    // 501: re-issued and authorised later.
    nfce(QStringLiteral("001"), 501, 501, chaveNfce(1, 501), 4, 0);
    nfce(QStringLiteral("001"), 501, 502, chaveNfce(1, 502), 1, 5);
    // 511: an authorised emission, then a later one that was cancelled.
    nfce(QStringLiteral("001"), 511, 512, chaveNfce(1, 512), 1, 0);
    nfce(QStringLiteral("001"), 511, 513, chaveNfce(1, 513), 4, 10);
    // 521 (a cancellation) and 531 (terminal without NFC-e) with authorised re-issues.
    nfce(QStringLiteral("001"), 521, 522, chaveNfce(1, 522), 1, 5);
    nfce(QStringLiteral("002"), 531, 532, chaveNfce(1, 532), 1, 5);
    // 541: the re-issue has no key yet.
    nfce(QStringLiteral("001"), 541, 542, QString(), 1, 5);

    // The authorised re-issue replaces the receipt's number and key; when the last emission was
    // cancelled, for a cancellation, or on a terminal without NFC-e the receipt's own values come
    // back; a re-issue without key gives its number with the receipt's key.
    struct Caso {
        const char* nome;
        QString pdv;
        int cupom, tipo;
        QString numero, chave;
    } casos[] = {
        {"reemitido e autorizado", QStringLiteral("001"), 501, 1, QStringLiteral("502"), chaveNfce(1, 502)},
        {"a última emissão foi cancelada", QStringLiteral("001"), 511, 1, QStringLiteral("511"), chaveNfce(1, 511)},
        {"cancelamento", QStringLiteral("001"), 521, 12, QStringLiteral("521"), chaveNfce(1, 521)},
        {"PDV sem NFC-e", QStringLiteral("002"), 531, 1, QStringLiteral("531"), chaveNfce(1, 531)},
        {"reemissão sem chave", QStringLiteral("001"), 541, 1, QStringLiteral("542"), chaveNfce(1, 541)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The receipt passed in carries its own number and key, so "unchanged" results can be told
        // apart from the stored emissions.
        const DocumentoCupom d = RetornaCfeAutorizado(
            l.s(), cupomDe(1, c.pdv, QStringLiteral("%1").arg(c.cupom, 6, 10, QLatin1Char('0')), QString::number(c.cupom),
                           chaveNfce(1, c.cupom), c.tipo));
        EXPECT_EQ(d.numero, c.numero);
        EXPECT_EQ(d.chave, c.chave);
    }
}

// ---------------------------------------------------------------------------------
// Cancelled and voided documents
// ---------------------------------------------------------------------------------

namespace {

// One TAB_CUPOM_CANCELADO row; the defaulted == lets whole lists be compared with EXPECT_EQ.
struct Cancelado {
    int cupom, numCfe, tipo;
    QString chave, estorno;
    bool operator==(const Cancelado&) const = default;
};

// Ordering by NUM_SEQ then NUM_CFE keeps the list stable, so 603 with 603 comes before 603 with
// 6030.
QList<Cancelado> cancelados(LojaVendas& l)
{
    QList<Cancelado> r;
    QSqlQuery q(l.bo());
    q.exec(QStringLiteral("SELECT NUM_SEQ, NUM_CFE, TIPO_CUPOM, NUM_CHAVE_CFE, FLG_ESTORNO FROM TAB_CUPOM_CANCELADO "
                          "ORDER BY NUM_SEQ, NUM_CFE"));
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), aparado(q.value(3)), aparado(q.value(4))});
    return r;
}

// Found by GoogleTest through argument-dependent lookup, so failures print rows as
// receipt/number/type/key/reversal.
void PrintTo(const Cancelado& c, std::ostream* os)
{
    *os << c.cupom << "/" << c.numCfe << "/" << c.tipo << "/" << c.chave.toStdString() << "/" << c.estorno.toStdString();
}

}  // namespace

TEST(DocumentosCancelados, RegistraCanceladosEInutilizadosDoDia)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.pdv(1, 1, QStringLiteral("S"));
    l.pdv(1, 2, QStringLiteral("N"));
    for (const int c : {601, 602, 603})
        l.seq(1, kDia, 1, c, c);
    l.seq(1, kDia, 2, 604, 604);
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, "
                                      "NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO) VALUES (1, ?, 1, 603, 603, ?, 0, 'S')"),
               {kDia, chaveNfce(1, 603)});
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, "
                                      "NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO) VALUES (1, ?, 1, 603, 6030, ?, 1, 'S')"),
               {kDia, chaveNfce(1, 6030)});  // an earlier voided number of the same receipt
    struct Emissao {
        QString pdv;
        int cupom, status, lv;
        QDate dia;
    } emissoes[] = {
        {QStringLiteral("001"), 601, 3, 0, kDia},             // voided number
        {QStringLiteral("001"), 602, 4, 0, kDia},             // cancelled
        {QStringLiteral("001"), 603, 5, 0, kDia},             // cancelled, already registered
        {QStringLiteral("002"), 604, 4, 0, kDia},             // terminal without NFC-e
        {QStringLiteral("001"), 605, 1, 0, kDia},             // authorised
        {QStringLiteral("001"), 606, 4, 1, kDia},             // already read
        {QStringLiteral("001"), 607, 4, 0, kDia.addDays(1)},  // another day
    };
    // The last argument is the read mark, so 606 starts already read.
    for (const Emissao& e : emissoes)
        l.nfce(1, e.pdv, e.dia, QStringLiteral("%1").arg(e.cupom, 6, 10, QLatin1Char('0')), e.cupom, chaveNfce(1, e.cupom),
               e.status, {}, e.lv);
    auto lvNfce = [&](int cupom) {
        return l.contar(l.mov(), QStringLiteral("SELECT lvretaguarda FROM nfce WHERE numero_nfe = ?"), {cupom});
    };
    auto flgSeq = [&](int cupom) {
        return aparado(l.valor(l.bo(), QStringLiteral("SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {cupom}));
    };

    // First argument 0 reads unread emissions of the day: status 3 is registered with type 1 and
    // status 4 with type 0; 603 is already registered and is not added again, and its earlier
    // voided number stays.
    InsereCfe(l.s(), 0, LojaPraxal(1), kDia, kDia);
    EXPECT_EQ(cancelados(l), (QList<Cancelado>{{601, 601, 1, chaveNfce(1, 601), "S"},
                                               {602, 602, 0, chaveNfce(1, 602), "S"},
                                               {603, 603, 0, chaveNfce(1, 603), "S"},
                                               {603, 6030, 1, chaveNfce(1, 6030), "S"}}));
    for (const int c : {601, 602, 603})
        EXPECT_EQ(flgSeq(c), QStringLiteral("S")) << c;
    // 604's terminal has no NFC-e, so its row is not cancelled, yet its emission is still marked
    // read.
    EXPECT_EQ(flgSeq(604), QStringLiteral("N"));
    for (const int c : {601, 602, 603, 604, 606})
        EXPECT_EQ(lvNfce(c), 1) << c;
    // The authorised 605 and the next day's 607 stay unread.
    EXPECT_EQ(lvNfce(605), 0);
    EXPECT_EQ(lvNfce(607), 0);

    // The maintenance pass over rows already read.
    InsereCfe(l.s(), 1, LojaPraxal(1), kDia, kDia);
    EXPECT_EQ(cancelados(l).size(), 5);
    EXPECT_EQ(cancelados(l).last(), (Cancelado{606, 606, 0, chaveNfce(1, 606), "S"}));

    // The receipt's own point-of-sale store is read when it is not the back office's code.
    l.pdv(5, 1, QStringLiteral("S"));
    l.nfce(5, QStringLiteral("001"), kDia, QStringLiteral("000608"), 608, chaveNfce(1, 608), 4);
    // The extra LojaVexa(5) makes the pass read store 5's emissions while registering under store
    // 1.
    InsereCfe(l.s(), 0, LojaPraxal(1), kDia, kDia, LojaVexa(5));
    EXPECT_EQ(cancelados(l).last(), (Cancelado{608, 608, 0, chaveNfce(1, 608), "S"}));
    EXPECT_EQ(lvNfce(608), 1);

    // A store without NFC-e terminals registers nothing.
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET FLG_NFCE = 'N'"));
    l.nfce(1, QStringLiteral("001"), kDia, QStringLiteral("000609"), 609, chaveNfce(1, 609), 4);
    InsereCfe(l.s(), 0, LojaPraxal(1), kDia, kDia);
    EXPECT_EQ(cancelados(l).size(), 6);
    EXPECT_EQ(lvNfce(609), 0);
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

// ---------------------------------------------------------------------------------
// Keys filled in afterwards
// ---------------------------------------------------------------------------------

TEST(DocumentosSemChave, PreencheALinhaComAUltimaEmissao)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.sat(10, QStringLiteral("900012345"));
    l.pdv(1, 1, QStringLiteral("N"), 10);
    l.pdv(1, 2, QStringLiteral("N"));
    const QString serial = QStringLiteral("900012345");
    // Each receipt has an item (value and cancelled flag), optionally a sequence row with a key,
    // and optionally emissions; preenchido says whether its row must be filled.
    struct Cupom {
        const char* nome;
        int pdv, cupom;
        double valorItem;
        QString cancelado;
        bool comSeq;
        QVariant chaveSeq;
        bool comNfce;
        bool preenchido;
    } cupons[] = {
        {"SAT sem chave", 1, 701, 10.0, "N", true, QVariant(), true, true},
        {"sem linha de sequência", 1, 702, 10.0, "N", false, QVariant(), true, false},
        {"itens cancelados", 1, 703, 10.0, "S", true, QVariant(), true, false},
        {"PDV sem SAT", 2, 704, 10.0, "N", true, QVariant(), true, false},
        {"já tem chave", 1, 705, 10.0, "N", true, chaveSat(serial, 1705), true, false},
        {"sem emissão", 1, 706, 10.0, "N", true, QVariant(), false, false},
        {"itens sem valor", 1, 707, 0.0, "N", true, QVariant(), true, false},
        {"uma linha com chave e outra sem", 1, 708, 10.0, "N", true, QVariant(), true, true},
    };
    for (const Cupom& c : cupons) {
        l.item(1, kDia, c.pdv, c.cupom, c.valorItem, c.cancelado);
        if (c.comSeq)
            l.seq(1, kDia, c.pdv, c.cupom, 0, c.chaveSeq);
        if (c.comNfce) {
            const QString pdv = QStringLiteral("%1").arg(c.pdv, 3, 10, QLatin1Char('0'));
            const QString nro = QStringLiteral("%1").arg(c.cupom, 6, 10, QLatin1Char('0'));
            // An older emission first, then the one that counts.
            l.nfce(1, pdv, kDia, nro, c.cupom + 9000, chaveSat(serial, c.cupom + 9000), 4, QDateTime(kDia, QTime(9, 0)),
                   0, QStringLiteral("0.01"), QStringLiteral("0.02"));
            l.nfce(1, pdv, kDia, nro, c.cupom, chaveSat(serial, c.cupom), 1, QDateTime(kDia, QTime(9, 30)), 0,
                   QStringLiteral("1.25"), QStringLiteral("5.77"));
        }
    }

    // 708 also has a row of an earlier document, with its key: that one stays as it is.
    l.seq(1, kDia, 1, 708, 1708, chaveSat(serial, 1708));

    // Only 701 and the keyless row of 708 are filled: no row (702), cancelled items (703), no SAT
    // (704), a key already present (705), no emission (706) or zero-value items (707) leave things
    // as they were.
    ReprocessaCupomSatSemChave(l.s(), LojaPraxal(1), kDia, kDia);

    for (const Cupom& c : cupons) {
        SCOPED_TRACE(c.nome);
        QSqlQuery q(l.bo());
        // NUM_CFE 1708 is excluded so receipt 708 matches only its keyless row.
        q.prepare(QStringLiteral("SELECT NUM_CFE, NUM_CHAVE_CFE, NUM_SERIE_SAT, VAL_PIS_SAT, VAL_COFINS_SAT FROM "
                                 "TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND NUM_CFE <> 1708"));
        q.addBindValue(c.cupom);
        q.exec();
        const bool temLinha = q.next();
        ASSERT_EQ(temLinha, c.comSeq);
        if (!temLinha)
            continue;
        if (c.preenchido) {
            EXPECT_EQ(q.value(0).toInt(), c.cupom);
            EXPECT_EQ(aparado(q.value(1)), chaveSat(serial, c.cupom));
            EXPECT_EQ(aparado(q.value(2)), serial);
            EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 1.25);
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 5.77);
        } else {
            // Untouched rows keep number 0 and whatever key they had, empty or not.
            EXPECT_EQ(q.value(0).toInt(), 0);
            EXPECT_EQ(aparado(q.value(1)), c.chaveSeq.toString());
        }
    }
    EXPECT_EQ(aparado(l.valor(l.bo(), QStringLiteral("SELECT NUM_CHAVE_CFE FROM TAB_SEQ_CUPOM WHERE NUM_CFE = 1708"))),
              chaveSat(serial, 1708));
    // One label per receipt whose emission was found (702 has no row to fill).
    EXPECT_EQ(l.porta.informacoes, (QStringList{QStringLiteral(" Verificando Cupons Sem Chave Quantidade Lido : 1 Cupom Atual : 701 "
                                                   "PDV : 1 DATA : 15/07/2024 09:30:00 LOJA : 1"),
                                    QStringLiteral(" Verificando Cupons Sem Chave Quantidade Lido : 2 Cupom Atual : 702 "
                                                   "PDV : 1 DATA : 15/07/2024 09:30:00 LOJA : 1"),
                                    QStringLiteral(" Verificando Cupons Sem Chave Quantidade Lido : 3 Cupom Atual : 708 "
                                                   "PDV : 1 DATA : 15/07/2024 09:30:00 LOJA : 1")}));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

// ---------------------------------------------------------------------------------
// A point of sale older than version 5000 keeps no electronic documents
// ---------------------------------------------------------------------------------

TEST(DocumentosFrenteAntiga, NadaProcuraATabelaQueNaoExiste)
{
    // With the nfce table dropped and the version at 4000, every document function must still run
    // without reporting an error.
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.sat(10, QStringLiteral("900012345"));
    l.pdv(1, 1, QStringLiteral("S"), 10);
    // Item and sequence for 801 give the keyless pass a candidate, which at this version must not
    // lead to reading nfce.
    l.item(1, kDia, 1, 801);
    l.seq(1, kDia, 1, 801);
    l.cupom(1, QStringLiteral("001"), kDia, QStringLiteral("000802"));
    l.executar(l.mov(), QStringLiteral("DROP TABLE nfce"));
    l.versaoFrente(4000);

    const CupomFrente c = cupomDe(1, QStringLiteral("001"), QStringLiteral("000802"), QStringLiteral("802"),
                                  chaveNfce(1, 802));
    // At this version the authorised document is the receipt's own number.
    const DocumentoCupom d = RetornaCfeAutorizado(l.s(), c);
    EXPECT_EQ(d.numero, c.NUMERO_NFE);
    insereTabSeqCupom(l.s(), c, d);
    InsereCfe(l.s(), 0, LojaPraxal(1), kDia, kDia);
    ReprocessaCupomSatSemChave(l.s(), LojaPraxal(1), kDia, kDia);
    AtualizalvRetaguardaNfce(l.s(), 1, kDia, LojaVexa(1), 802, QStringLiteral("001"), c.CHAVE_NFE);

    // The insert still marks the receipt read and writes its sequence row.
    EXPECT_EQ(l.lvCupom(1, QStringLiteral("001"), kDia, QStringLiteral("000802")), 1);
    EXPECT_TRUE(linhaSeq(l, 802));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}
