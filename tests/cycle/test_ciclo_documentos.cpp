// Cancelled documents and cancelling receipts through real cycles: whatever arrives
// first, a cancelled sale is reversed once and registered once; a receipt whose own
// document is cancelled moves no stock; a voided number without key is registered once;
// a store numbered differently on the two sides keeps its documents straight.

#include "loja_online.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

const QString kUm = QStringLiteral("000001");
const QString kDois = QStringLiteral("000002");
const QString kTres = QStringLiteral("000003");

int registros(LojaOnline& l, int cupom, int tipo)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ = ? AND TIPO_CUPOM = ?"),
                        {cupom, tipo});
}
int registrosTodos(LojaOnline& l, int cupom)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ = ?"), {cupom});
}
QString flagsSeq(LojaOnline& l, int cupom)
{
    return l.amb.valor(l.amb.bo(), QStringLiteral("SELECT LIST(TRIM(FLG_CANCELADO)) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {cupom})
        .toString();
}

OpcoesLojaOnline lojaNfce() { return OpcoesLojaOnline{.pdvNfce = true}; }

// Sale 1 (two of A) with its authorised NFC-e, carried.
void venda1(LojaOnline& l)
{
    l.cupom(kUm);
    l.item(kUm, 1, kEanA, 2, 20.0, "1");
    l.nfce(kUm, 11, chaveNfceTeste(11), 1);
    l.s->TimerMainTimer();
    ASSERT_EQ(l.itens(1), 1);
    ASSERT_DOUBLE_EQ(l.estoque(kEanA), -2);
}

// Sale 2 (one of A), carried like any.
void venda2(LojaOnline& l)
{
    l.cupom(kDois);
    l.item(kDois, 1, kEanA, 1, 10.0, "1");
    l.nfce(kDois, 12, chaveNfceTeste(12), 1);
}

// The terminal reports sale 1's document cancelled (a later emission of it, status 4).
void documento1Cancelado(LojaOnline& l) { l.nfce(kUm, 11, chaveNfceTeste(11), 4, QDateTime(l.hoje, QTime(11, 0))); }

}  // namespace

TEST(CicloDocumentos, VendaCanceladaEstornadaUmaVezQualquerQueSejaAOrdem)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        bool documentoAntes;  // the cancelled document is registered before the cancelling receipt is read
    } casos[] = {{"documento cancelado antes do cupom de cancelamento", true},
                 {"cupom de cancelamento antes do documento cancelado", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        LojaOnline l(lojaNfce());
        venda1(l);
        if (caso.documentoAntes) {
            // Sale 2's cycle registers sale 1's cancelled document; receipt 3 comes after.
            documento1Cancelado(l);
            venda2(l);
            l.cupom(kTres, 12, 1);
            l.s->TimerMainTimer();
        } else {
            l.cupom(kTres, 12, 1);
            l.s->TimerMainTimer();
            documento1Cancelado(l);
            venda2(l);
            l.s->TimerMainTimer();
        }
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(kTres), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.itens(1), 0);
        EXPECT_EQ(l.itens(2), 1);
        EXPECT_DOUBLE_EQ(l.estoque(kEanA), -1);  // sale 2 only: sale 1 came back once
        EXPECT_EQ(registrosTodos(l, 1), 1);
        EXPECT_EQ(registros(l, 1, 0), 1);
        EXPECT_EQ(flagsSeq(l, 1), QStringLiteral("S"));
        EXPECT_EQ(flagsSeq(l, 2), QStringLiteral("N"));
        EXPECT_EQ(l.nfceLido(kUm), 1);
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    }
}

TEST(CicloDocumentos, DocumentoJaCanceladoNaPrimeiraLeituraNaoMexeNoEstoque)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        int status;
        int tipoCupom;  // the registration: 1 for a voided number, 0 for a cancellation
    } casos[] = {{4, 0}, {3, 1}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.status);
        LojaOnline l(lojaNfce());
        venda1(l);
        l.cupom(kDois);
        l.item(kDois, 1, kEanA, 1, 10.0, "1");
        l.item(kDois, 2, kEanB, 1, 5.0, "I");
        l.nfce(kDois, 12, chaveNfceTeste(12), caso.status);
        l.s->TimerMainTimer();
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(kDois), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.itens(2), 0);
        EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);  // sale 1 only
        EXPECT_DOUBLE_EQ(l.estoque(kEanB), 0);
        EXPECT_EQ(registrosTodos(l, 2), 1);
        EXPECT_EQ(registros(l, 2, caso.tipoCupom), 1);
        EXPECT_EQ(flagsSeq(l, 2), QStringLiteral("S"));
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    }
}

TEST(CicloDocumentos, NumeroInutilizadoSemChaveRegistradoUmaVezELido)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l(lojaNfce());
    venda1(l);
    // The terminal voids number 51 (no key) under receipt 5, then sells receipt 6.
    l.nfce(QStringLiteral("000005"), 51, QVariant(QMetaType::fromType<QString>()), 3);
    l.cupom(QStringLiteral("000006"));
    l.item(QStringLiteral("000006"), 1, kEanC, 1, 3.0, "F");
    l.s->TimerMainTimer();
    EXPECT_EQ(registros(l, 5, 1), 1);
    EXPECT_EQ(l.nfceLido(QStringLiteral("000005")), 1) << "o número inutilizado fica lido";

    // Later the sale's receipt 1 is cancelled by receipt 7: its registration stays with
    // the voided number's, and nothing registers the voided number again.
    l.cupom(QStringLiteral("000007"), 12, 1);
    const int insercoesAntes = static_cast<int>(l.tracos.count(QStringLiteral("2 - InsereCfe ")));
    l.s->TimerMainTimer();
    l.s->TimerMainTimer();
    EXPECT_EQ(l.tracos.count(QStringLiteral("2 - InsereCfe ")), insercoesAntes);
    EXPECT_EQ(registros(l, 5, 1), 1);
    EXPECT_EQ(registros(l, 1, 0), 1);
    EXPECT_EQ(l.itens(6), 1);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(CicloDocumentos, LojaComNumerosDiferentesNosDoisLados)
{
    DRAVO_EXIGE_BANCOS();
    // Store 7 at the point of sale, 1 in the back office, with NFC-e terminals.
    LojaOnline l(OpcoesLojaOnline{.nrolojaFrente = 7, .pdvNfce = true});
    ASSERT_EQ(l.s->estado.CodLoja.valor(), 1);
    ASSERT_EQ(l.s->estado.CodLojaVexa.valor(), 7);
    venda1(l);
    // The cursor took the form of a store with NFC-e terminals.
    EXPECT_TRUE(l.tracos.filter(QStringLiteral("nfce_ult_chave")).size() > 0);
    EXPECT_EQ(l.lido(kUm), 1);
    EXPECT_EQ(l.nfceLido(kUm), 1) << "a linha do documento fica lida";
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT TRIM(NUM_SERIE_SAT) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")).toString(),
              QStringLiteral("001"))
        << "a série da NFC-e tem 3 caracteres";
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1 AND COD_LOJA = 1")), 1);

    // Its cancelled document and cancelling receipt take the same road.
    documento1Cancelado(l);
    l.cupom(kTres, 12, 1);
    l.s->TimerMainTimer();
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(kTres), 1);
    EXPECT_EQ(l.itens(1), 0);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), 0);
    EXPECT_EQ(registrosTodos(l, 1), 1);
    EXPECT_EQ(flagsSeq(l, 1), QStringLiteral("S"));
    EXPECT_EQ(l.nfceLido(kUm), 1);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}
