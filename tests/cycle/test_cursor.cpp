// The receipt cursor and the per-receipt checks, against the real databases.

#include "loja_online.h"

#include "common/cipher.h"
#include "service/cycle/cursor_cupons.h"
#include "service/cycle/verificacoes_cupom.h"
#include "service/finance/bloqueios.h"
#include "service/sales/retorno_frente.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Access key for the document rows. The tests below vary only its last character, so each document
// carries a different key.
const QString kChave = QStringLiteral("35261211222333000181650010000012341123456789");

// A receipt of any store, day and state (the store's own helper writes only its own).
void cupom(LojaOnline& l, int loja, const QDate& data, const QString& numero, int fim, int estorno, int tipo,
           int lido = 0, const QString& pdv = QStringLiteral("001"))
{
    // The bind order follows the column list, not the parameter order: lido goes to lvretaguarda,
    // fim and estorno to FlagFimCupom and FlagEstorno, and tipo to tipooperacao.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, tipooperacao, "
                                               "FlagFimCupom, FlagEstorno) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {loja, lido, pdv, data, numero, tipo, fim, estorno});
}

void documento(LojaOnline& l, int loja, const QDate& data, const QString& numero, int numeroNfe, const QString& chave,
               int status = 1)
{
    // An empty chave is bound as NULL rather than as an empty string. protocolo_nfe, vPIS and
    // vCOFINS are fixed, and status defaults to 1.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, "
                                               "protocolo_nfe, vPIS, vCOFINS, Status, dthr_emit_nfe) VALUES (?, '001', ?, ?, ?, "
                                               "?, '135260000000001', '0.65', '3.00', ?, NOW())"),
                   {loja, data, numero, numeroNfe, chave.isEmpty() ? QVariant() : QVariant(chave), status});
}

// "store/receipt" of every row the cursor selects, in its order.
QStringList ler(LojaOnline& l)
{
    // Every cursor test here follows this sequence: SetSQL, abrir, then primeiro and proximo until
    // one returns false.
    CursorCupons c(*l.s);
    c.SetSQL([] { return 0; });
    c.abrir();
    QStringList lidos;
    for (bool ok = c.primeiro(); ok; ok = c.proximo())
        lidos << QStringLiteral("%1/%2").arg(c.atual().nroloja.valor()).arg(c.atual().nrocupom);
    return lidos;
}

}  // namespace

TEST(Cursor, SelecaoDosCupons)
{
    DRAVO_EXIGE_BANCOS();
    // campo77 is passed as cnpjVizir and versao as versaoFrente; esperado is the exact ordered
    // list ler must return.
    struct Modo {
        const char* nome;
        QString campo77;
        int versao;
        QStringList esperado;
    } modos[] = {
        // CodLojaVexa 1 and no CNPJ in the configuration: every store but 100.
        {"todas as lojas", QString(), 5000,
         {"1/000003", "2/000004", "1/000010", "1/000011", "1/000012"}},
        {"uma loja", kCnpjLoja, 5000, {"1/000003", "1/000010", "1/000011", "1/000012"}},
        // An older point of sale has no documents: finished receipts only.
        {"versao antiga", kCnpjLoja, 4000, {"1/000003", "1/000010"}},
    };
    // Each mode uses the same ten receipts, and older dates come first, so yesterday's 1/000003
    // and 2/000004 lead. Every mode excludes the read 000009, store 100, tomorrow's 000020, the
    // reversed 000013 with no key and the unfinished 000014. The store's CNPJ drops store 2, and
    // version 4000 also drops the unfinished 000011 and 000012, which carry documents.
    for (const auto& m : modos) {
        SCOPED_TRACE(m.nome);
        LojaOnline l(OpcoesLojaOnline{.versaoFrente = m.versao, .cnpjVizir = m.campo77});
        const QDate d = l.hoje;
        cupom(l, 1, d, QStringLiteral("000010"), 1, 0, 1);                      // finished, unread
        cupom(l, 1, d.addDays(-1), QStringLiteral("000003"), 1, 0, 1);          // older date first
        cupom(l, 1, d, QStringLiteral("000009"), 1, 0, 1, 1);                   // already read
        cupom(l, 100, d, QStringLiteral("000001"), 1, 0, 1);                    // store 100
        cupom(l, 1, d.addDays(1), QStringLiteral("000020"), 1, 0, 1);           // tomorrow
        cupom(l, 1, d, QStringLiteral("000011"), 0, 1, 1);                      // reversed type 1 with a key
        documento(l, 1, d, QStringLiteral("000011"), 1234, kChave);
        cupom(l, 1, d, QStringLiteral("000013"), 0, 1, 1);                      // reversed type 1 without key
        documento(l, 1, d, QStringLiteral("000013"), 1235, QString());
        cupom(l, 1, d, QStringLiteral("000012"), 0, 0, 12);                     // cancellation with a key
        documento(l, 1, d, QStringLiteral("000012"), 1236, kChave.left(43) + QLatin1Char('9'));
        cupom(l, 1, d, QStringLiteral("000014"), 0, 0, 1);                      // unfinished sale
        documento(l, 1, d, QStringLiteral("000014"), 1237, kChave.left(43) + QLatin1Char('8'));
        cupom(l, 2, d.addDays(-1), QStringLiteral("000004"), 1, 0, 1);          // another store
        // The lists are compared in order, so both the selection and its order are checked.
        EXPECT_EQ(ler(l), m.esperado);
    }
}

TEST(Cursor, NoMaximoCemEDocumentoDoCupom)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    // Creates 101 finished, unread receipts of today, numbered 000001 to 000101, one more than the
    // cursor takes.
    for (int i = 1; i <= 101; ++i)
        cupom(l, 1, l.hoje, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), 1, 0, 1);
    documento(l, 1, l.hoje, QStringLiteral("000001"), 777, kChave);
    CursorCupons c(*l.s);
    c.SetSQL([] { return 0; });
    c.abrir();
    // The cursor holds 100 rows, and the first one is 000001, the only receipt with a document.
    EXPECT_EQ(c.quantidade(), 100);
    ASSERT_TRUE(c.primeiro());
    const CupomFrente& cf = c.atual();
    EXPECT_EQ(cf.nrocupom, QStringLiteral("000001"));
    EXPECT_EQ(cf.pdv, QStringLiteral("001"));
    // Document fields come through as strings: the bound integer 777 reads back as "777", and
    // status 1 as "1".
    EXPECT_EQ(cf.NUMERO_NFE, QStringLiteral("777"));
    EXPECT_EQ(cf.CHAVE_NFE, kChave);
    EXPECT_EQ(cf.VPIS, QStringLiteral("0.65"));
    EXPECT_EQ(cf.STATUS_CFE, QStringLiteral("1"));
    // NUM_FAB_SAT holds the value documento writes into protocolo_nfe.
    EXPECT_EQ(cf.NUM_FAB_SAT, QStringLiteral("135260000000001"));
    // The current receipt's details are already loaded once primeiro returns.
    EXPECT_TRUE(c.detalhesCarregados());
    ASSERT_TRUE(c.proximo());
    EXPECT_EQ(c.atual().CHAVE_NFE, QString());  // no document
}

TEST(Cursor, DetalhesDoCupomEFalhaDeCarga)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    cupom(l, 1, l.hoje, QStringLiteral("000001"), 1, 0, 1);
    cupom(l, 1, l.hoje, QStringLiteral("000002"), 1, 0, 6);  // a payment exchange: its own read, when entered
    // Receipt 1 gets one live item and one reversed item (Estornado 1), plus one payment line with
    // code 1.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, Estornado) VALUES (1, '001', ?, '000001', 1, 0), (1, '001', ?, '000001', 2, 1)"),
                   {l.hoje, l.hoje});
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, valor) VALUES (1, '001', ?, '000001', 1, 1, 10)"),
                   {l.hoje});
    CursorCupons c(*l.s);
    c.SetSQL([] { return 0; });
    c.abrir();
    ASSERT_TRUE(c.primeiro());
    EXPECT_EQ(c.detalhes().itens.size(), 1);  // the reversed item is left out
    EXPECT_EQ(c.detalhes().finalizadoras.size(), 1);
    // Finaliz is the payment code padded to two digits, so codfpagto 1 gives "01".
    EXPECT_EQ(c.detalhes().Finaliz, QStringLiteral("01"));

    // The next receipt's sets cannot be read: nothing of the previous receipt stays.
    l.amb.executar(l.amb.mov(), QStringLiteral("DROP TABLE itemtroca"));
    // Moving to receipt 2 still succeeds; only its detail load fails.
    ASSERT_TRUE(c.proximo());
    // Every detail field is cleared rather than left holding receipt 1's items, payment line or
    // Finaliz. The failure is recorded under the AfterScroll title.
    EXPECT_FALSE(c.detalhesCarregados());
    EXPECT_TRUE(c.detalhes().itens.isEmpty());
    EXPECT_TRUE(c.detalhes().finalizadoras.isEmpty());
    EXPECT_TRUE(c.detalhes().Finaliz.isEmpty());
    ASSERT_FALSE(l.porta.ocorrencias.isEmpty());
    EXPECT_EQ(l.porta.ocorrencias.last().titulo, QStringLiteral("CliCupom - AfterScroll"));
}

TEST(Cursor, ReciboDesfeitoAoSairDepoisDeReconexao)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    cupom(l, 1, l.hoje, QStringLiteral("000001"), 1, 0, 1);
    cupom(l, 1, l.hoje, QStringLiteral("000002"), 1, 0, 1);
    cupom(l, 1, l.hoje, QStringLiteral("000003"), 1, 0, 1);
    CursorCupons c(*l.s);
    QStringList desfeitos;
    bool frenteRecusa = false;
    // Both undo callbacks are replaced so that each call is logged in order. atualizaLVfrenteCOO
    // returns false while frenteRecusa is set.
    c.cancelamentoVendaCOO = [&](const CupomFrente& cf) {
        desfeitos << QStringLiteral("cancela ") + cf.nrocupom;
        return true;
    };
    c.atualizaLVfrenteCOO = [&](const CupomFrente& cf) {
        desfeitos << QStringLiteral("nao lido ") + cf.nrocupom;
        return !frenteRecusa;
    };
    c.SetSQL([] { return 0; });
    c.abrir();
    // A reconnection before the cycle: the first receipt is undone when the cursor enters
    // it, unread at the point of sale first and only then in the back office.
    l.s->estado.vEstornaCupom = true;
    ASSERT_TRUE(c.primeiro());
    // The reset at the point of sale runs before the back office cancellation.
    EXPECT_EQ(desfeitos, (QStringList{QStringLiteral("nao lido 000001"), QStringLiteral("cancela 000001")}));
    // Entering the receipt consumes the reconnection flag, so a later move undoes nothing unless
    // the flag is set again.
    EXPECT_FALSE(l.s->estado.vEstornaCupom);
    ASSERT_TRUE(c.proximo());
    EXPECT_EQ(desfeitos.size(), 2);  // no reconnection meanwhile: nothing undone
    // The point of sale refuses the reset: the back office keeps the receipt (it stays
    // read there and carried here) and no reprocessing is announced.
    l.s->estado.vEstornaCupom = true;
    frenteRecusa = true;
    l.porta.ocorrencias.clear();
    ASSERT_TRUE(c.proximo());
    // Only the reset was attempted. Because it was refused, cancelamentoVendaCOO is not called and
    // no reprocessing occurrence is written.
    EXPECT_EQ(desfeitos.mid(2), (QStringList{QStringLiteral("nao lido 000002")}));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());
    // A reconnection during the last receipt: undone on the move past the end.
    frenteRecusa = false;
    l.s->estado.vEstornaCupom = true;
    // proximo returns false past the last receipt but still undoes receipt 3 in the same order.
    // Only this completed undo writes the reprocessing occurrence, with cupom 3 and tipo 1.
    EXPECT_FALSE(c.proximo());
    EXPECT_EQ(desfeitos.mid(3), (QStringList{QStringLiteral("nao lido 000003"), QStringLiteral("cancela 000003")}));
    ASSERT_FALSE(l.porta.ocorrencias.isEmpty());
    const auto& o = l.porta.ocorrencias.last();
    EXPECT_EQ(o.titulo, QStringLiteral("Reprocessamento automático de cupom"));
    EXPECT_EQ(o.texto, QStringLiteral("O cupom será processado novamente"));
    EXPECT_EQ(o.cupom, 3);
    EXPECT_EQ(o.tipo, 1);
}

TEST(VerificacoesCupom, InicioDeDiaCadastroDePdvLogDeVendaELido)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    // Day opening, stored scrambled.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                   {Decrypt2(l.hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00"))});
    QString texto;
    // With the opening stored as today at 07:00, yesterday and today pass and tomorrow does not,
    // so sale dates up to the opening's own day are accepted. texto receives the opening in clear
    // text.
    EXPECT_TRUE(ValidaIniciodeDia(*l.s, l.hoje.addDays(-1), &texto));
    EXPECT_TRUE(ValidaIniciodeDia(*l.s, l.hoje));
    EXPECT_FALSE(ValidaIniciodeDia(*l.s, l.hoje.addDays(1)));
    EXPECT_EQ(texto, l.hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00"));
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = NULL"));
    l.porta.ocorrencias.clear();
    EXPECT_TRUE(ValidaIniciodeDia(*l.s, l.hoje));  // unreadable: recorded, counts as opened
    // Exactly one occurrence is written for the NULL case, titled after the function.
    ASSERT_EQ(l.porta.ocorrencias.size(), 1);
    EXPECT_EQ(l.porta.ocorrencias[0].titulo, QStringLiteral("ValidaIniciodeDia"));

    // Terminal registration (terminal 1 is registered with the store, 7 is not): warned
    // once per process.
    l.porta.ocorrencias.clear();
    // Terminal 1 passes. Terminal 7 fails on both calls, but its second refusal adds no
    // occurrence, as the size check shows.
    EXPECT_TRUE(validaCadastroPDV(*l.s, l.hoje, LojaPraxal(1), 1));
    EXPECT_FALSE(validaCadastroPDV(*l.s, l.hoje, LojaPraxal(1), 7));
    EXPECT_FALSE(validaCadastroPDV(*l.s, l.hoje, LojaPraxal(1), 7));
    ASSERT_EQ(l.porta.ocorrencias.size(), 1);
    EXPECT_EQ(l.porta.ocorrencias[0].texto, QStringLiteral("PDV 7 não cadastrado na loja 1"));
    EXPECT_EQ(l.porta.ocorrencias[0].excecao, QStringLiteral("O movimento deste PDV não será processado até que seja cadastrado."));

    // Sales log: one row per store and day.
    verificaTabLogVenda(*l.s, l.hoje);
    verificaTabLogVenda(*l.s, l.hoje);
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE DES_OBSERVACAO = 'PROCESSADO ON-LINE' AND USUARIO = 'ONLINE'")), 1);

    // Marking read touches that receipt of that day only.
    cupom(l, 1, l.hoje, QStringLiteral("000005"), 1, 0, 1);
    cupom(l, 1, l.hoje.addDays(-3), QStringLiteral("000005"), 1, 0, 1);
    // Two receipts share the number 000005 three days apart. Only the one on the given date
    // becomes read, as both counts show.
    updateCupomLido(*l.s, LojaVexa(1), QStringLiteral("001"), QStringLiteral("000005"), l.hoje);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 1")), 1);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 1 AND dataproc = ?"), {l.hoje}), 1);
}

TEST(VerificacoesCupom, Loja100MarcadaComoLida)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    cupom(l, 100, l.hoje, QStringLiteral("000001"), 1, 0, 1);
    cupom(l, 1, l.hoje, QStringLiteral("000001"), 1, 0, 1);
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, valor) VALUES (100, '001', ?, '000001', 1, 1, 10)"), {l.hoje});
    documento(l, 100, l.hoje, QStringLiteral("000001"), 5, kChave);
    // Store 100's receipt and its payment line become read. Store 1's receipt with the same number
    // stays unread.
    ProcessoLoja100Lorvessa(*l.s);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE nroloja = 100 AND lvretaguarda = 1")), 1);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM fpagtoCupom WHERE lvretaguarda = 1")), 1);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE nroloja = 1 AND lvretaguarda = 0")), 1);
    EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM nfce WHERE lvretaguarda = 0")), 1);  // not touched
}

TEST(Bloqueios, EstoqueEFinanceiro)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    struct Caso {
        QVariant guardado;  // TAB_LOJA.DTA_FECH_EST (clear text, scrambled on the way in)
        QDate lancamento;
        bool bloqueado;
    } casos[] = {
        {QStringLiteral("31/05/2026"), QDate(2026, 5, 30), true},
        {QStringLiteral("31/05/2026"), QDate(2026, 5, 31), false},
        {QStringLiteral("31/05/2026"), QDate(2026, 6, 1), false},
        {QVariant(), QDate(2000, 1, 1), false},
        {QStringLiteral(""), QDate(2000, 1, 1), false},
    };
    // For a stored closing day, a posting the day before is blocked, while the closing day itself
    // and the day after are not. A NULL or empty stored value never blocks.
    for (const auto& c : casos) {
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = ?"),
                       {c.guardado.isNull() ? QVariant() : QVariant(Decrypt2(c.guardado.toString()))});
        // falhou starts true, so the check shows that a successful call resets it to false.
        bool falhou = true;
        EXPECT_EQ(BloqueiaFech(*l.s, 0, LojaPraxal(1), c.lancamento, false, &falhou), c.bloqueado) << c.lancamento.toString().toStdString();
        EXPECT_FALSE(falhou);
    }
    // Financial month closing of 30/06: June and earlier months are closed, July is not.
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) VALUES (1, '2026-06-30', 2)"));
    EXPECT_TRUE(BloqueiaFechMensal(*l.s, 2, LojaPraxal(1), QDate(2026, 6, 30)));
    EXPECT_TRUE(BloqueiaFechMensal(*l.s, 2, LojaPraxal(1), QDate(2026, 5, 31)));
    EXPECT_FALSE(BloqueiaFechMensal(*l.s, 2, LojaPraxal(1), QDate(2026, 7, 31)));
    // A check that cannot answer says so (the driver then holds the receipt).
    l.s->DM.gst().fechar();  // the connection was lost under the check
    bool falhou = false;
    // With the connection closed, the check answers false and sets falhou, so the caller can tell
    // an unknown answer from an open month. The failure is recorded under the function's name.
    EXPECT_FALSE(BloqueiaFechMensal(*l.s, 2, LojaPraxal(1), QDate(2026, 6, 30), &falhou));
    EXPECT_TRUE(falhou);
    EXPECT_EQ(l.porta.ocorrencias.last().titulo, QStringLiteral("BloqueiaFechMensal"));
}

TEST(Cursor, DetalhesDosProximosCuponsLidosJuntos)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    // Three receipts, as each would read its own: a reversed item and a payment line
    // already carried left out, a customer's document, a receipt with nothing.
    for (const char* n : {"000001", "000002", "000003"})
        cupom(l, 1, l.hoje, QLatin1String(n), 1, 0, 1);
    // The trailing space in CgcCliente is trimmed in cpfCnpjCliente, as the expected string shows.
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET CgcCliente = '12345678909 ' WHERE nrocupom = '000001'"));
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, Estornado) VALUES "
                                               "(1, '001', ?, '000001', 1, 0), (1, '001', ?, '000001', 2, 1), "
                                               "(1, '001', ?, '000003', 1, 0), (1, '001', ?, '000003', 2, 0)"),
                   {l.hoje, l.hoje, l.hoje, l.hoje});
    // Receipt 1's second payment line is already marked read and must be left out; receipt 3's
    // code 3 gives Finaliz "03".
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, "
                                               "valor, lvretaguarda) VALUES (1, '001', ?, '000001', 1, 1, 10, 0), "
                                               "(1, '001', ?, '000001', 2, 2, 5, 1), (1, '001', ?, '000003', 1, 3, 7, 0)"),
                   {l.hoje, l.hoje, l.hoje});
    QStringList lidas;
    // The hook records every statement run on that connection, so the test can count how many
    // detail queries the three receipts cost.
    l.s->DMVexa.vexa().aoExecutar = [&](const QString& sql) { lidas << sql; };
    const auto detalhes = [&] {
        CursorCupons c(*l.s);
        c.SetSQL([] { return 0; });
        c.abrir();
        QStringList d;
        for (bool ok = c.primeiro(); ok; ok = c.proximo()) {
            EXPECT_TRUE(c.detalhesCarregados()) << c.atual().nrocupom.toStdString();
            QStringList itens, linhas;
            for (const QSqlRecord& r : c.detalhes().itens)
                itens << r.value(QStringLiteral("item")).toString();
            for (const QSqlRecord& r : c.detalhes().finalizadoras)
                linhas << r.value(QStringLiteral("sequencia")).toString() + QLatin1Char(':')
                              + r.value(QStringLiteral("codfpagto")).toString();
            d << QStringLiteral("%1 itens=%2 linhas=%3 cpf=%4 fin=%5")
                     .arg(c.atual().nrocupom, itens.join(QLatin1Char(',')), linhas.join(QLatin1Char(',')),
                          c.detalhes().cpfCnpjCliente, c.detalhes().Finaliz);
        }
        return d;
    };
    // Receipt 2 has no items, payments or customer, so every field is empty; receipt 1 leaves out
    // its reversed item 2.
    const QStringList esperado{QStringLiteral("000001 itens=1 linhas=1:1 cpf=12345678909 fin=01"),
                               QStringLiteral("000002 itens= linhas= cpf= fin="),
                               QStringLiteral("000003 itens=1,2 linhas=1:3 cpf= fin=03")};
    EXPECT_EQ(detalhes(), esperado);
    const auto porCupom = [&](const char* inicio) {
        return lidas.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(inicio))).size();
    };
    // One query of each kind serves all three receipts, which shows the details were read together
    // rather than per receipt.
    EXPECT_EQ(porCupom("select \\* from itens"), 1) << lidas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(porCupom("select fpagtoCupom\\.\\*"), 1);
    EXPECT_EQ(porCupom("select cupom\\.(CgcCliente|nroloja)"), 1);

    // When they cannot be read together, each receipt reads its own and records its failure.
    l.amb.executar(l.amb.mov(), QStringLiteral("DROP TABLE cheques"));
    lidas.clear();
    CursorCupons c(*l.s);
    c.SetSQL([] { return 0; });
    c.abrir();
    ASSERT_TRUE(c.primeiro());
    // The joint read fails, so the first receipt falls back to its own item query. It still ends
    // without details and records the AfterScroll occurrence.
    EXPECT_FALSE(c.detalhesCarregados());
    ASSERT_FALSE(l.porta.ocorrencias.isEmpty());
    EXPECT_EQ(l.porta.ocorrencias.last().titulo, QStringLiteral("CliCupom - AfterScroll"));
    EXPECT_EQ(porCupom("select \\* from itens where itens.Estornado = 0 and itens.nrocupom"), 1)
        << "the receipt read its own: " << lidas.join(QLatin1Char('\n')).toStdString();
    // Cleared before the test ends because lidas, declared after l, is destroyed first, while the
    // hook holds it by reference.
    l.s->DMVexa.vexa().aoExecutar = nullptr;
}
