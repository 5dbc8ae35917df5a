// Failures inside a receipt's steps, cycle after cycle, against real databases: the
// service goes on carrying, the failure reaches the occurrence log in the back office,
// no attachment is left behind with a transaction, and the receipt that failed is carried
// exactly once later.

#include "loja_online.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Receipt numbers as the point of sale stores them, six digits with leading zeros; lido takes
// these strings, while itens and linhasSeq take the plain numbers 1, 2, 3.
const QString kUm = QStringLiteral("000001");
const QString kDois = QStringLiteral("000002");
const QString kTres = QStringLiteral("000003");

// A point-of-sale refusal: the read mark of one receipt fails while the test wants it to.
void recusarMarcaDeLido(LojaOnline& l, const QString& nrocupom)
{
    // The trigger raises a user error only when lvretaguarda changes from 0 to 1 for a number
    // listed in tst_recusa, so other updates of the same row still pass. Keeping the numbers in a
    // table lets liberarMarcaDeLido lift the refusal without dropping the trigger.
    l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TABLE tst_recusa (nrocupom VARCHAR(6) NOT NULL)"));
    l.amb.executar(l.amb.mov(), QStringLiteral(
        "CREATE TRIGGER tst_recusa_lido BEFORE UPDATE ON cupom FOR EACH ROW "
        "BEGIN IF NEW.lvretaguarda = 1 AND OLD.lvretaguarda = 0 AND NEW.nrocupom IN (SELECT nrocupom FROM tst_recusa) THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Recusa programada da marca de lido'; END IF; END"));
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO tst_recusa VALUES (?)"), {nrocupom});
}
// Empties the list the trigger checks. The trigger stays but can no longer match, so the next
// cycle's read mark goes through.
void liberarMarcaDeLido(LojaOnline& l) { l.amb.executar(l.amb.mov(), QStringLiteral("DELETE FROM tst_recusa")); }

// Counts the back office sequence rows of a receipt number with the given cancelled flag, "S" or
// "N". It shows whether a cancelled sale's row was flipped or a second row was added.
int linhasSeq(LojaOnline& l, int cupom, const char* cancelado)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND FLG_CANCELADO = ?"),
                        {cupom, QLatin1String(cancelado)});
}
int registrosCancelamento(LojaOnline& l, int cupom)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ = ?"), {cupom});
}
int errosGravados(LojaOnline& l)
{
    // Occurrence rows of type 2, which the test treats as failures that reached the back office.
    // Apart from the zero after the first cycle, it is compared before and after the recovery
    // cycles rather than against a fixed number.
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2"));
}

// One scenario of the table below. montar runs after sale 1 is carried and one cycle then fails;
// liberar runs when set; two more cycles must then carry cupomRetido, and conferir checks the back
// office.
struct CasoFalha {
    const char* nome;
    const char* cupomRetido;                  // the receipt that fails and must be carried later
    std::function<void(LojaOnline&)> montar;  // the receipts and the refusal, before the failing cycle
    std::function<void(LojaOnline&)> liberar; // what the staff fixed before the next cycle (may be empty)
    std::function<void(LojaOnline&)> conferir; // the back office once everything was carried
};

// Sale 1 (two of A, one of B) is carried first in every case.
void conferirVenda1Cancelada(LojaOnline& l)
{
    // Sale 1 moved A by -2 and B by -1; after its cancellation both are back to 0 and its items
    // are gone. One "S" row and no "N" row for sale 1 means its sequence row was flipped, and
    // receipt 3, the cancellation, also ends with an "S" row.
    EXPECT_EQ(l.itens(1), 0);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), 0);
    EXPECT_DOUBLE_EQ(l.estoque(kEanB), 0);
    EXPECT_EQ(registrosCancelamento(l, 1), 1);
    EXPECT_EQ(linhasSeq(l, 1, "S"), 1);
    EXPECT_EQ(linhasSeq(l, 1, "N"), 0);
    EXPECT_EQ(linhasSeq(l, 3, "S"), 1);
    EXPECT_EQ(l.lido(kUm), 1);
}

// Three cases make the cancellation receipt 3 of sale 1 fail at a different step, one gives
// receipt 2 its own cancelling document, and two are plain one-unit sales of A. Only the two
// read-mark cases have a release; in the others the test expects the next cycles to succeed
// without one.
const CasoFalha kCasos[] = {
    {"cupom de cancelamento, linha de sequência do cancelado recusada", "000003",
     [](LojaOnline& l) {
         l.cupom(kTres, 12, 1);
         l.falha(QStringLiteral("TAB_SEQ_CUPOM"));
     },
     {}, conferirVenda1Cancelada},
    {"cupom de cancelamento, registro do cancelamento recusado", "000003",
     [](LojaOnline& l) {
         l.cupom(kTres, 12, 1);
         l.falha(QStringLiteral("TAB_CUPOM_CANCELADO"));
     },
     {}, conferirVenda1Cancelada},
    {"cupom de cancelamento, marca de lido do cupom cancelado recusada", "000003",
     [](LojaOnline& l) {
         l.cupom(kTres, 12, 1);
         // Sale 1 is set back to unread first, because the trigger fires only on a 0 to 1 change.
         // This way the cancellation's attempt to mark the cancelled sale read is what gets
         // refused.
         l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = ?"), {kUm});
         recusarMarcaDeLido(l, kUm);
     },
     liberarMarcaDeLido, conferirVenda1Cancelada},
    {"documento do próprio cupom cancelado, linha de sequência recusada", "000002",
     [](LojaOnline& l) {
         l.cupom(kDois);
         l.item(kDois, 1, kEanA, 1, 10.0, "1");
         // Receipt 2 gets a document naming it, with status 4. The check for this case expects its
         // item never to reach stock, so A stays at sale 1's -2.
         l.nfce(kDois, 12, chaveNfceTeste(12), 4);
         l.falha(QStringLiteral("TAB_SEQ_CUPOM"));
     },
     {},
     [](LojaOnline& l) {
         EXPECT_EQ(l.itens(2), 0);
         EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);  // sale 1 only
         EXPECT_EQ(registrosCancelamento(l, 2), 1);
         EXPECT_EQ(linhasSeq(l, 2, "S"), 1);
         EXPECT_EQ(linhasSeq(l, 2, "N"), 0);
     }},
    {"cupom comum, linha de sequência recusada", "000002",
     [](LojaOnline& l) {
         l.cupom(kDois);
         l.item(kDois, 1, kEanA, 1, 10.0, "1");
         l.falha(QStringLiteral("TAB_SEQ_CUPOM"));
     },
     {},
     [](LojaOnline& l) {
         EXPECT_EQ(l.itens(2), 1);
         // -3 is sale 1's -2 plus receipt 2's one unit, moved once even though the first attempt
         // failed.
         EXPECT_DOUBLE_EQ(l.estoque(kEanA), -3);
         EXPECT_EQ(linhasSeq(l, 2, "N"), 1);
     }},
    {"cupom comum, marca de lido recusada pelo frente", "000002",
     [](LojaOnline& l) {
         l.cupom(kDois);
         l.item(kDois, 1, kEanA, 1, 10.0, "1");
         // The plain sale reaches the back office, but its read mark at the point of sale is
         // refused. The retry must then add no second sequence row and must not move stock again.
         recusarMarcaDeLido(l, kDois);
     },
     liberarMarcaDeLido,
     [](LojaOnline& l) {
         EXPECT_EQ(l.itens(2), 1);
         EXPECT_DOUBLE_EQ(l.estoque(kEanA), -3);
         EXPECT_EQ(linhasSeq(l, 2, "N"), 1);
     }},
};

}  // namespace

TEST(CicloFalhas, FalhaDentroDeUmCupomNaoParaOServicoEOCupomSobeUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    for (const CasoFalha& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // Each case builds its own LojaOnline, and SCOPED_TRACE tags every failure below with the
        // case name.
        LojaOnline l;
        l.cupom(kUm);
        l.item(kUm, 1, kEanA, 2, 20.0, "1");
        l.item(kUm, 2, kEanB, 1, 5.0, "I");
        l.s->TimerMainTimer();
        // These checks establish the baseline of sale 1 carried cleanly. An ASSERT_ failure
        // returns from the whole test, so later cases do not run over a broken baseline.
        ASSERT_EQ(l.lido(kUm), 1) << l.listaTitulos().toStdString();
        ASSERT_EQ(l.itens(1), 2);
        ASSERT_EQ(errosGravados(l), 0) << l.listaTitulos().toStdString();

        caso.montar(l);
        l.s->TimerMainTimer();
        // The failing cycle must leave the service online and the failed receipt unread, and
        // record at least one error.
        EXPECT_TRUE(l.s->estado.vOnline);
        EXPECT_EQ(l.lido(QLatin1String(caso.cupomRetido)), 0) << "o cupom que falhou fica para a próxima leitura";
        EXPECT_GE(errosGravados(l), 1) << "a falha chega ao banco: " << l.listaTitulos().toStdString();
        EXPECT_EQ(l.anexosDoProcesso(), 1) << "nenhuma conexão antiga fica presa com uma transação";

        if (caso.liberar)
            caso.liberar(l);
        // Taken after liberar, so that only the recovery cycles are compared; they must add no
        // error.
        const int errosAntes = errosGravados(l);
        // Moving the last check back to yesterday morning means the date check after recovery
        // proves the service wrote it again.
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ?"),
                       {QDateTime(l.hoje.addDays(-1), QTime(8, 0))});
        // A new receipt behind the failed one: the service keeps carrying.
        l.cupom(QStringLiteral("000009"));
        l.item(QStringLiteral("000009"), 1, kEanC, 1, 3.0, "F");
        l.s->TimerMainTimer();
        l.s->TimerMainTimer();
        EXPECT_TRUE(l.s->estado.vOnline);
        EXPECT_EQ(l.lido(QLatin1String(caso.cupomRetido)), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.lido(QStringLiteral("000009")), 1);
        EXPECT_EQ(l.itens(9), 1);
        EXPECT_DOUBLE_EQ(l.estoque(kEanC), -1);
        EXPECT_EQ(errosGravados(l), errosAntes) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT CAST(HRA_ULT_VERIFICACAO AS DATE) FROM TAB_INSTANCIA_ONLINE"))
                      .toDate(),
                  l.hoje)
            << "o sinal de vida continua";
        EXPECT_EQ(l.anexosDoProcesso(), 1);
        // The case-specific checks run last, after receipt 000009 has also been carried.
        caso.conferir(l);
    }
}
