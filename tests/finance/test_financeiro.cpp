// The receivables of a receipt through real cycles: which payment lines become receivables
// in TAB_FLUXO, with what amounts, instalments, due dates, documents and partners, and
// what a refused insert leaves behind.

#include "loja_online.h"

#include "service/finance/financeiro.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Entities of the test store, by payment key: point-of-sale code = referencia = key.
struct EntidadeTeste {
    // Payment code at the point of sale, written both as meiospagto.codigo and referencia and used
    // as COD_ENTIDADE, so one number ties a payment line to its back-office entity.
    int codigo;
    const char* nome;
    int tipo;
    // With condition code 2, the expectations below show NUM_CONDICAO acting as days from emission
    // to the due date: cheque entity 4 gives +15, the single card payment of 3 gives +1 and
    // agreement 5 gives +30.
    int codCondicao, numCondicao;
    // FLG_CARTAO_PARC_ADM; only entity 3 has "S", and its three-instalment card sale is expected
    // to yield one receivable of the whole 300 instead of three.
    const char* parcAdm;
    // PER_TAXA; entity 2's 2.5 is expected back as VAL_TAXA_ADM 2.5 on its 100 sale.
    double taxa;
};
// Seven entities; codes 7 and 8 are absent, and code 9 carries the store credit of receipt 7.
const EntidadeTeste kEntidades[] = {
    {1, "DINHEIRO", 0, 1, 0, "N", 0},     {2, "CARTAO PARCELADO", 1, 2, 1, "N", 2.5},
    {3, "CARTAO ADM", 1, 2, 1, "S", 0},   {4, "CHEQUE", 2, 2, 15, "N", 0},
    {5, "CONVENIO", 3, 2, 30, "N", 0},    {6, "CREDIARIO", 2, 2, 40, "N", 0},
    {9, "CREDITO LOJA", 4, 2, 20, "N", 0},
};

// Test store: the constructor seeds the control and back-office databases with every entity and
// two customers, the helpers write a receipt's point-of-sale rows, and recebiveis reads back what
// a cycle wrote to TAB_FLUXO.
struct Loja : LojaOnline {
    Loja()
    {
        for (const EntidadeTeste& e : kEntidades) {
            amb.executar(amb.ctl(), QStringLiteral("INSERT INTO meiospagto (codigo, referencia) VALUES (?, ?)"),
                         {e.codigo, e.codigo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, "
                                                  "COD_CATEGORIA, COD_SUBCATEGORIA) VALUES (?, ?, ?, 10, 11)"),
                         {e.codigo, QLatin1String(e.nome), e.tipo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, "
                                                  "COD_CONDICAO, NUM_CONDICAO, FLG_SINTETICO, COD_BANCO, DES_CC, PER_TAXA, "
                                                  "NUM_DIA_BASE, FLG_CARTAO_PARC_ADM) VALUES (?, 1, ?, ?, ?, 'N', 237, "
                                                  "'CC-1', ?, 0, ?)"),
                         {e.codigo, QStringLiteral("%1").arg(e.codigo, 2, 10, QLatin1Char('0')), e.codCondicao,
                          e.numCondicao, e.taxa, QLatin1String(e.parcAdm)});
        }
        // Customer 50's NUM_CGC equals the cheque helper's default CPF, which is how cheques 5 and
        // 6 are expected to get partner 50.
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) "
                                              "VALUES (50, 'CLIENTE CHEQUE', '12345678909', 0)"));
        // Customer 60 carries agreement 7 and the CPF given for receipt 8; the checks expect
        // partner 60 and COD_CONVENIO 7 from it.
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, "
                                              "FLG_ENVIA_CODIGO) VALUES (60, 'CONVENIADO', '98765432100', 7, 'S')"));
        // COD_TIPO 3 is the value checked on receipt 8's row.
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO) VALUES (3)"));
        // Bank 341 is cheque 5's bank; cheque 6's bank 999 is deliberately not in TAB_BANCO.
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
    }

    // A receipt of `total` with its change and end time.
    void venda(const QString& numero, double total, double troco = 0)
    {
        // After the base receipt row exists, fills the fields the receivable copies: HRA_MOV
        // 14:25:36 and COD_OPERADOR 7 are checked from these values.
        cupom(numero);
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET total = ?, troco = ?, horafim = '14:25:36', operador = '7', "
                                               "codVendedor = 3 WHERE nrocupom = ?"),
                     {total, troco, numero});
    }
    // trocoCentavos goes to fpagtoCupom.troco as given; receipt 8 passes 500 alongside a sale
    // change of 5.
    void pagamento(const QString& numero, int seq, int codigo, double valor, int trocoCentavos = 0)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, "
                                               "codfpagto, Valor, troco) VALUES (?, '001', ?, ?, ?, ?, ?, ?)"),
                     {opcoes.nrolojaFrente, hoje, numero, seq, codigo, valor, trocoCentavos});
    }
    void cartao(const QString& numero, int seq, int parcelas, const QString& cartao, const QString& autorizacao)
    {
        // The regtef row is joined by seqfpagtos to the payment line of the same sequence; the
        // fixed flag '4' is checked as COD_BANDEIRA_TEF, and autorizacao lands in nsutrans,
        // checked as NUM_NSU_SITEF.
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, "
                                               "codbandeira, codrede, rede, codestabelecimento, nrocartao, nsuhost, nsutrans, "
                                               "parcelas) VALUES (?, '001', ?, ?, ?, '4', 12, 'REDE', '998877', ?, 'H55', ?, ?)"),
                     {opcoes.nrolojaFrente, hoje, numero, seq, cartao, autorizacao, parcelas});
    }
    // QVariant parameters let a case pass a null bank, CMC-7 line or deposit date.
    void cheque(const QString& numero, int seq, const QVariant& banco, const QString& nrocheque, const QVariant& cmc7,
                const QVariant& deposito, const QString& cpf = QStringLiteral("12345678909"))
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, "
                                               "nrocheque, cmc7, CpfCgc, datadep) VALUES (?, '001', ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {opcoes.nrolojaFrente, hoje, numero, seq, banco, nrocheque, cmc7, cpf, deposito});
    }
    // parcelas and valor default to zero; receipt 8 passes 60 as codconvenio together with
    // customer 60's CPF.
    void convenio(const QString& numero, int seq, int codigo, const QString& cpf, int parcelas = 0, double valor = 0)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO convenio (nroloja, pdv, dataproc, nrocupom, seqfpagtos, "
                                               "codconvenio, cpfcliente, numparcelas, valorparcela) VALUES "
                                               "(?, '001', ?, ?, ?, ?, ?, ?, ?)"),
                     {opcoes.nrolojaFrente, hoje, numero, seq, codigo, cpf, parcelas, valor});
    }

    // The TAB_FLUXO columns each case compares; the defaulted == compares every field exactly,
    // valor included.
    struct Recebivel {
        double valor;
        int diasVencimento;  // from today; -1: no due date
        QString docto;
        int parcela, parcelas, seq, tipoParceiro, parceiro, entidade;
        bool operator==(const Recebivel&) const = default;
    };
    // Rows of one receipt looked up by its number as an integer, so "000002" is read with 2,
    // ordered by NUM_SEQ_FIN so lists compare in a stable order.
    QList<Recebivel> recebiveis(int cupom)
    {
        QList<Recebivel> l;
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT VAL_PARCELA, DTA_VENCIMENTO, NUM_DOCTO, NUM_PARCELA, QTD_PARCELA, NUM_SEQ_FIN, "
                                 "TIPO_PARCEIRO, COD_PARCEIRO, COD_ENTIDADE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? "
                                 "ORDER BY NUM_SEQ_FIN"));
        q.addBindValue(cupom);
        // A failed query throws instead of returning an empty list, since empty is the expected
        // result for receipts 1 and 7.
        if (!q.exec())
            throw std::runtime_error("TAB_FLUXO");
        // The due date becomes days from hoje (hoje + 30 gives 30), and the document is trimmed
        // before comparison.
        while (q.next())
            l.append({q.value(0).toDouble(), q.value(1).isNull() ? -1 : int(hoje.daysTo(q.value(1).toDate())),
                      q.value(2).toString().trimmed(), q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                      q.value(6).toInt(), q.value(7).toInt(), q.value(8).toInt()});
        return l;
    }
};

// GoogleTest finds this beside Loja in the anonymous namespace to print a mismatching receivable,
// e.g. "33.33 +30d 2/1 1/3 seq 1 parceiro 3:1 ent 2".
void PrintTo(const Loja::Recebivel& r, std::ostream* os)
{
    *os << r.valor << " +" << r.diasVencimento << "d " << r.docto.toStdString() << " " << r.parcela << "/" << r.parcelas
        << " seq " << r.seq << " parceiro " << r.tipoParceiro << ":" << r.parceiro << " ent " << r.entidade;
}

}  // namespace

TEST(Recebiveis, UmPorLinhaOuPorParcelaComVencimentoDocumentoEParceiro)
{
    DRAVO_EXIGE_BANCOS();
    Loja l;
    // 1: cash only; 2: card in 3 instalments paid one by one; 3: the same with an
    // administrator that pays at once; 4: a single card payment of that administrator;
    // 5: cheque with deposit date and CMC-7 line; 6: cheque without either, bank unknown;
    // 7: store credit of a customer the back office does not know; 8: cash and agreement.
    l.venda(QStringLiteral("000001"), 50);
    // Cash alone is expected to leave no receivable.
    l.pagamento(QStringLiteral("000001"), 1, 1, 50);
    l.venda(QStringLiteral("000002"), 100);
    // 100 in 3 instalments gives 33.33 and 33.33, the last taking the remainder 100 - 66.66 =
    // 33.34, due at +30, +60 and +90 with documents "2/1" to "2/3".
    l.pagamento(QStringLiteral("000002"), 1, 2, 100);
    // The card number's leading digits, 411111, are checked as NUM_BIN_TEF on the first row.
    l.cartao(QStringLiteral("000002"), 1, 3, QStringLiteral("411111XXXXXX1111"), QStringLiteral("123"));
    l.venda(QStringLiteral("000003"), 300);
    l.pagamento(QStringLiteral("000003"), 1, 3, 300);
    // "****" has no digits, so its BIN is expected as 0.
    l.cartao(QStringLiteral("000003"), 1, 3, QStringLiteral("****"), QStringLiteral("124"));
    l.venda(QStringLiteral("000004"), 80);
    l.pagamento(QStringLiteral("000004"), 1, 3, 80);
    // Zero instalments: a single receivable, due at emission + 1 from entity 3's condition.
    l.cartao(QStringLiteral("000004"), 1, 0, QStringLiteral("5500"), QStringLiteral("125"));
    // The COD_BARRA expected below is this line with its non-digit separators dropped.
    const QString cmc7 = QStringLiteral("<3410001<01000512>412345678901:");
    l.venda(QStringLiteral("000005"), 70);
    l.pagamento(QStringLiteral("000005"), 1, 4, 70);
    // The deposit date, hoje + 10, becomes the due date.
    l.cheque(QStringLiteral("000005"), 1, 341, QStringLiteral("512"), cmc7, l.hoje.addDays(10));
    l.venda(QStringLiteral("000006"), 40);
    l.pagamento(QStringLiteral("000006"), 1, 4, 40);
    // With no CMC-7 line and no deposit date, the due date comes from the condition and the number
    // "77" is padded to six digits.
    l.cheque(QStringLiteral("000006"), 1, 999, QStringLiteral("77"), QVariant(), QVariant());
    l.venda(QStringLiteral("000007"), 25);
    l.pagamento(QStringLiteral("000007"), 1, 9, 25);
    // CPF 11122233344 matches no customer: no receivable and a single "CLIENTE NÃO ENCONTRADO"
    // occurrence.
    l.cheque(QStringLiteral("000007"), 1, QVariant(), QString(), QVariant(), QVariant(), QStringLiteral("11122233344"));
    // Sale of 60 paid 30 by agreement and 35 in cash with 5 change: 30 + 35 - 5 = 60; only the
    // agreement line is expected as a receivable.
    l.venda(QStringLiteral("000008"), 60, 5);
    l.pagamento(QStringLiteral("000008"), 1, 5, 30);
    l.convenio(QStringLiteral("000008"), 1, 60, QStringLiteral("98765432100"));
    l.pagamento(QStringLiteral("000008"), 2, 1, 35, 500);

    // One timer tick runs one cycle over all eight receipts; the last summary's transferidos must
    // count each of them.
    l.s->TimerMainTimer();
    ASSERT_FALSE(l.porta.resumos.isEmpty());
    EXPECT_EQ(l.porta.resumos.last().transferidos, 8) << l.listaTitulos().toStdString();

    using R = Loja::Recebivel;
    // Expected receivables per receipt, in NUM_SEQ_FIN order.
    const struct {
        int cupom;
        QList<R> esperados;
    } casos[] = {
        {1, {}},
        {2, {R{33.33, 30, "2/1", 1, 3, 1, 3, 1, 2}, R{33.33, 60, "2/2", 2, 3, 2, 3, 1, 2}, R{33.34, 90, "2/3", 3, 3, 3, 3, 1, 2}}},
        {3, {R{300, 30, "3/1", 1, 1, 1, 3, 1, 3}}},
        // A single payment keeps its condition's date (emission + 1), not +30.
        {4, {R{80, 1, "4", 1, 1, 1, 3, 1, 3}}},
        // The deposit date; the cheque number read inside the CMC-7 line.
        {5, {R{70, 10, "000512", 1, 1, 1, 0, 50, 4}}},
        // The entity's condition (emission + 15); the padded cheque number.
        {6, {R{40, 15, "000077", 1, 1, 1, 0, 50, 4}}},
        {7, {}},
        // The agreement customer found by the agreement's own code and document.
        {8, {R{30, 30, "8", 1, 1, 1, 0, 60, 5}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cupom);
        EXPECT_EQ(l.recebiveis(c.cupom), c.esperados);
    }

    // Card data, fee and the cheque's bank, barcode and acceptance.
    QSqlQuery q(l.amb.bo());
    // Only NUM_SEQ_FIN 1, so one row per receipt that has receivables, keyed by receipt number in
    // linhas; receipts 1 and 7 have no entry.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NUM_CUPOM_FISCAL, NUM_BIN_TEF, NUM_NSU_SITEF, COD_BANDEIRA_TEF, VAL_TAXA_ADM, "
                                      "COD_BANCO, COD_BARRA, FLG_ACEITE, DTA_ACEITE, COD_CONVENIO, COD_TIPO, HRA_MOV, "
                                      "COD_OPERADOR FROM TAB_FLUXO WHERE NUM_SEQ_FIN = 1 ORDER BY NUM_CUPOM_FISCAL")));
    QMap<int, QSqlRecord> linhas;
    while (q.next())
        linhas.insert(q.value(0).toInt(), q.record());
    EXPECT_EQ(linhas[2].value(QStringLiteral("NUM_BIN_TEF")).toInt(), 411111);
    EXPECT_EQ(linhas[2].value(QStringLiteral("NUM_NSU_SITEF")).toString(), QStringLiteral("123"));
    EXPECT_EQ(linhas[2].value(QStringLiteral("COD_BANDEIRA_TEF")).toInt(), 4);
    EXPECT_DOUBLE_EQ(linhas[2].value(QStringLiteral("VAL_TAXA_ADM")).toDouble(), 2.5);  // 2.5 % of 100, every instalment
    EXPECT_EQ(linhas[3].value(QStringLiteral("NUM_BIN_TEF")).toInt(), 0) << "a card number without digits";
    EXPECT_EQ(linhas[5].value(QStringLiteral("COD_BANCO")).toInt(), 341);
    EXPECT_EQ(linhas[5].value(QStringLiteral("COD_BARRA")).toString(), QStringLiteral("341000101000512412345678901"));
    // Cheque 5, with its known bank, is expected accepted and dated today.
    EXPECT_EQ(linhas[5].value(QStringLiteral("FLG_ACEITE")).toString().trimmed(), QStringLiteral("S"));
    EXPECT_EQ(linhas[5].value(QStringLiteral("DTA_ACEITE")).toDate(), l.hoje);
    // Cheque 6 keeps bank 999 although TAB_BANCO lacks it, and is expected unaccepted with a null
    // DTA_ACEITE.
    EXPECT_EQ(linhas[6].value(QStringLiteral("COD_BANCO")).toInt(), 999) << "a bank the back office does not have";
    EXPECT_EQ(linhas[6].value(QStringLiteral("FLG_ACEITE")).toString().trimmed(), QStringLiteral("N"));
    EXPECT_TRUE(linhas[6].value(QStringLiteral("DTA_ACEITE")).isNull());
    EXPECT_EQ(linhas[8].value(QStringLiteral("COD_CONVENIO")).toInt(), 7);
    EXPECT_EQ(linhas[8].value(QStringLiteral("COD_TIPO")).toInt(), 3);
    EXPECT_EQ(linhas[8].value(QStringLiteral("HRA_MOV")).toTime(), QTime(14, 25, 36));
    EXPECT_EQ(linhas[8].value(QStringLiteral("COD_OPERADOR")).toInt(), 7);

    // The credit sale whose customer is missing is not dropped without a word.
    EXPECT_EQ(l.titulos().count(QStringLiteral("1 - CLIENTE NÃO ENCONTRADO NO PRAXAL")), 1) << l.listaTitulos().toStdString();
    // Every payment line, with or without a receivable, is marked read.
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM fpagtoCupom WHERE lvretaguarda = 0")), 0);
}

// Each case has TAB_FLUXO refuse inserts a number of times: two refusals still end with one
// receivable and no occurrence, three leave none and exactly one "Erro na inclusão do financeiro."
// occurrence.
TEST(Recebiveis, CartaoRecusadoTentaDeNovoERecusaAteOFimFicaRegistrada)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        int recusas;
        int recebiveis;
        int registros;
    } casos[] = {{2, 1, 0}, {3, 0, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recusas);
        // A new store per case, so each case counts only its own occurrences and rows.
        Loja l;
        l.venda(QStringLiteral("000001"), 100);
        l.pagamento(QStringLiteral("000001"), 1, 3, 100);
        l.cartao(QStringLiteral("000001"), 1, 0, QStringLiteral("4111"), QStringLiteral("9"));
        l.falha(QStringLiteral("TAB_FLUXO"), c.recusas, QStringLiteral("DEADLOCK"));
        l.s->TimerMainTimer();
        EXPECT_EQ(l.recebiveis(1).size(), c.recebiveis);
        int registros = 0;
        // Matching on the title prefix lets the count hold whatever detail follows it.
        for (const auto& o : l.porta.ocorrencias)
            registros += o.titulo.startsWith(QStringLiteral("Erro na inclusão do financeiro. "));
        EXPECT_EQ(registros, c.registros) << l.listaTitulos().toStdString();
    }
}

TEST(Recebiveis, CupomLidoDeNovoNaoDobraNemAcusaErro)
{
    DRAVO_EXIGE_BANCOS();
    Loja l;
    l.venda(QStringLiteral("000001"), 100);
    l.pagamento(QStringLiteral("000001"), 1, 2, 60);
    // A card payment of 60 in two instalments plus a cheque of 40: three receivables expected.
    l.cartao(QStringLiteral("000001"), 1, 2, QStringLiteral("4111"), QStringLiteral("9"));
    l.pagamento(QStringLiteral("000001"), 2, 4, 40);
    l.cheque(QStringLiteral("000001"), 2, 341, QStringLiteral("10"), QVariant(), QVariant());
    l.s->TimerMainTimer();
    ASSERT_EQ(l.recebiveis(1).size(), 3);
    const auto antes = l.recebiveis(1);
    // Read again from scratch, as after a later failure of the receipt.
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0"));
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"));
    // Cleared so that only the second cycle's occurrences are checked.
    l.porta.ocorrencias.clear();
    l.s->TimerMainTimer();
    // Same rows with the same values: reading again added nothing.
    EXPECT_EQ(l.recebiveis(1), antes);
    for (const QString& t : l.titulos())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Erro na inclusão do financeiro")) || t.startsWith(QStringLiteral("ProcessaFin")))
            << t.toStdString();
}

// Pure checks of the document and BIN rules, with no databases.
TEST(Recebiveis, DocumentoEBinPelasRegras)
{
    LinhaPagamento l;
    // Receipt and cheque number shared by every case; only the CMC-7 line and QUANT_PARC change
    // per case.
    l.num_cupom = QStringLiteral("000123");
    l.num_cheque = QStringLiteral("512");
    const struct {
        int tipo;
        const char* cmc7;
        int parcelas, parcela;
        const char* esperado;
    } casos[] = {
        {2, "<3410001<01000512>4123", 0, 1, "000512"},  // equal inside the CMC-7 line
        {2, "<3410001<01000999>4123", 0, 1, "000512"},  // different: the cheque's own number
        {2, "", 3, 2, "000512/2"},
        {1, "", 0, 1, "123"}, {3, "", 2, 2, "123/2"}, {4, "", 0, 1, "123"}, {9, "", 0, 1, "123"},
        {5, "", 0, 1, ""},
    };
    // Type 2 gives the cheque number padded to six digits whether or not the CMC-7 line agrees,
    // plus "/parcela" when instalments are set (3 instalments, instalment 2 gives "000512/2");
    // types 1, 3, 4 and 9 give the receipt without leading zeros, "123" or "123/2"; type 5 gives
    // an empty document.
    for (const auto& c : casos) {
        l.num_cmc7 = QString::fromUtf8(c.cmc7);
        l.QUANT_PARC = c.parcelas;
        EXPECT_EQ(Financeiro::numeroDocumento(c.tipo, l, c.parcela), QString::fromUtf8(c.esperado)) << c.tipo << c.cmc7;
    }
    // As the cases show, the BIN is the leading digits: "411111XXXXXX1111" gives 411111, "4111"
    // gives 4111, and no digits or an empty string give 0.
    EXPECT_EQ(Financeiro::binCartao(QStringLiteral("411111XXXXXX1111")), 411111);
    EXPECT_EQ(Financeiro::binCartao(QStringLiteral("4111")), 4111);
    EXPECT_EQ(Financeiro::binCartao(QStringLiteral("****")), 0);
    EXPECT_EQ(Financeiro::binCartao(QString()), 0);
}
