// The reprocessing page's runs against real databases, on a store whose two terminals'
// two days (sales with items, card and cash, openings, closings, summary maps) were
// carried by real cycles first: each option, followed by the next cycles, leaves the back
// office as one carrying left it; a refused run changes nothing; a conferred map or
// treasury is kept with its message; a failure on the way ends without the success
// message and loses no receipt.

#include "../reprocessing/loja_reprocesso.h"

#include "common/cipher.h"
#include "service/processos/reprocessamento.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Runs the reprocessing page's ReprocessamentoTela against a seeded store and checks what each run
// leaves in both databases. LojaTela builds the store through LojaReprocesso. diaDoTerminal writes
// two terminals' two days into the point-of-sale tables, and carregar carries them. livrosLoja
// then snapshots the back office as sorted text, so a later snapshot can be compared line for
// line. Every run goes through executar, which clears the recorded output and occurrences and
// turns the service offline first. The usual order is build, snapshot, run, inspect unread rows
// with naoLidos and linhasDe, then voltarOnline and compare the snapshot again.
const QString kSucesso = QStringLiteral("Processo concluído com sucesso!");
const QString kConfirmaLeitura = QStringLiteral("Confirma cancelamento da Leitura de Vendas?");
const QString kFim = QStringLiteral("\r\nReprocesso finalizado.");
// Every accepted run logs these three validation lines first, so each expected log is this list
// followed by the option's own lines.
const QStringList kValidacoes{QStringLiteral("Validando loja e período informado para o reprocesso."),
                              QStringLiteral("Validando fechamento de estoque."),
                              QStringLiteral("Validando fechamento financeiro.")};

// What a run told the window.
struct SaidaGravadora : SaidaTela {
    // Each override appends to its own list, so tests compare whole lists in order. Each question
    // and its text land at the same index of perguntas and textosPerguntas.
    QStringList linhas, mensagens, informacoes;
    QList<Confirmacao> perguntas;
    QStringList textosPerguntas;
    void linhaLog(const QString& t) override { linhas << t; }
    // Empties only the log lines; status texts, message boxes and questions recorded before it
    // stay.
    void limparLog() override { linhas.clear(); }
    void informacao(const QString& t) override { informacoes << t; }
    void mensagem(const QString& t) override { mensagens << t; }
    void pergunta(Confirmacao qual, const QString& texto) override
    {
        perguntas << qual;
        textosPerguntas << texto;
    }
    // Assigning a default-built object resets every list at once, so one run's output never
    // reaches the next run's assertions.
    void limpar() { *this = SaidaGravadora(); }
    // Newline-joined log, used only to explain a failed expectation.
    QString log() const { return linhas.join(QLatin1Char('\n')); }
};

// Two-digit day and month with a four-digit year, the form the log's "Data: " lines carry.
QString dia(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Terminal 2 registered, the map numbered from 10 and the 18 % rate in slot 1.
void preparaLoja(AmbienteLoja& amb)
{
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (1, 2, 'N')"));
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (1, 10)"));
    // Clearing every COD_BC_MR first leaves tributação 1 as the only one in slot 1, whatever the
    // base data held.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = NULL"));
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = 1 WHERE COD_TRIBUTACAO = 1"));
}

OpcoesLojaOnline opcoesTela()
{
    // Every LojaTela is built with these options, so preparaLoja is run as the antesDaPartida hook
    // of each store.
    OpcoesLojaOnline o;
    o.antesDaPartida = preparaLoja;
    return o;
}

// The store: terminals 001 and 002, the day before yesterday (d1) and yesterday (d2),
// each terminal's day with an opening, two sales (1: items A and B, card and cash with
// change; 2: item A, card), a closing and its day-closing row; carried by real cycles.
struct LojaTela : LojaReprocesso {
    // Both days are relative to hoje, so they are always the two days before today, and a closing
    // dated hoje lies after both.
    QDate d1 = hoje.addDays(-2), d2 = hoje.addDays(-1);
    // Kept on the store so tests read it after executar; executar clears it at the start of each
    // run.
    SaidaGravadora saida;

    LojaTela() : LojaReprocesso(opcoesTela())
    {
        // Opening numbers run 1 to 4 in the order d1/001, d1/002, d2/001, d2/002. The same number
        // is reused by the day's closing row and as the ecf row's Reducoes.
        int abertura = 1;
        for (const QDate& d : {d1, d2})
            for (const char* pdv : {"001", "002"})
                diaDoTerminal(QLatin1String(pdv), d, abertura++);
        // All four terminal days are inserted before any cycle runs, so the carrying sees them
        // together.
        carregar();
    }

    void diaDoTerminal(const QString& pdv, const QDate& d, int abertura)
    {
        // Every row here goes to the point-of-sale database and leaves lvretaguarda unset, unlike
        // the rows later tests add with lvretaguarda 1.
        const auto mov = [&](const char* sql, QVariantList v) { amb.executar(amb.mov(), QLatin1String(sql), v); };
        mov("INSERT INTO aberturas (nroloja, Pdv, DataProc, NumAbertura, Operador, DinInicial, HoraMinSeg, nrocupom) "
            "VALUES (1, ?, ?, ?, '5', 100, '07:00:05', '000010')",
            {pdv, d, abertura});
        // Receipt header with operation type 1, not cancelled and finished. The total equals
        // payments minus change: for receipt 000001, 15 by card plus 15 in cash minus 5 change
        // gives 25.
        const auto venda = [&](const char* numero, double total, double troco) {
            mov("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, FlagFimCupom, total, troco, "
                "operador, horafim) VALUES (1, ?, ?, ?, 1, 0, 1, ?, ?, '5', '10:30:15')",
                {pdv, d, QLatin1String(numero), total, troco});
        };
        // valor is the line total and the unit price is derived as valor / qtd. Item A on receipt
        // 1 (2 units, 20) thus gets 10 per unit. trib is the tax code that tribecf totals below.
        const auto item = [&](const char* numero, int seq, const QString& ean, double qtd, double valor, const char* trib) {
            mov("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, valor, valororiginal, "
                "valorunitario, tributaca, horaminseg) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '10:20:30')",
                {pdv, d, QLatin1String(numero), seq, ean, qtd, valor, valor, valor / qtd, QLatin1String(trib)});
        };
        // Means 3 also writes a regtef card row whose seqfpagtos is the payment's sequence. Change
        // is passed in cents, so 500 is the 5 handed back on receipt 1's cash payment.
        const auto pagamento = [&](const char* numero, int seq, int meio, double valor, int trocoCentavos) {
            mov("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco) "
                "VALUES (1, ?, ?, ?, ?, ?, ?, ?)",
                {pdv, d, QLatin1String(numero), seq, meio, valor, trocoCentavos});
            if (meio == 3)
                mov("INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, rede, nrocartao, "
                    "nsutrans, parcelas) VALUES (1, ?, ?, ?, ?, '4', 'REDE', '411111******1111', '123', 1)",
                    {pdv, d, QLatin1String(numero), seq});
        };
        // Receipt 1: items A (20) and B (5) make 25, paid 15 by card (sequence 1) and 15 in cash
        // (sequence 2) with 5 change.
        venda("000001", 25, 5);
        item("000001", 1, kEanA, 2, 20, "1");
        item("000001", 2, kEanB, 1, 5, "I");
        pagamento("000001", 1, 3, 15, 0);
        pagamento("000001", 2, 1, 15, 500);
        // Receipt 2 is one unit of A for 10, all by card. Each terminal day thus holds 2 receipts,
        // 3 item rows, 3 payments and 2 card rows.
        venda("000002", 10, 0);
        item("000002", 1, kEanA, 1, 10, "1");
        pagamento("000002", 1, 3, 10, 0);
        // The closing carries the same opening number as the day's opening row.
        mov("INSERT INTO fechamentos (nroloja, Pdv, DataProc, NumAbertura, Operador, HoraMinSeg, nrocupom) "
            "VALUES (1, ?, ?, ?, '5', '22:10:00', '000011')",
            {pdv, d, abertura});
        // Day-closing row with Reducoes equal to the opening number (1 to 4) and the same fixed
        // totals on every terminal day.
        mov("INSERT INTO ecf (nroloja, lvretaguarda, Pdv, dataproc, Reducoes, Oper_Inicial, Oper_final, GtInicial, GtFinal, "
            "CancelFinal, DescFinal, SubsTrib, Isentas, reinicios, HoraMinSeg) "
            "VALUES (1, 0, ?, ?, ?, 1, 11, 0, 3500, 0, 0, 0, 0, 0, '23:00:00')",
            {pdv, d, abertura});
        mov("INSERT INTO tribecf (nroloja, pdv, dataproc, codtrib, valor) VALUES (1, ?, ?, '1', 30)", {pdv, d});
        mov("INSERT INTO tribecf (nroloja, pdv, dataproc, codtrib, valor) VALUES (1, ?, ?, 'I', 5)", {pdv, d});
    }

    // The cycles that carry what is unread (receipts first, then closings and maps).
    void carregar()
    {
        // Three calls of TimerMainTimer. carregadaUmaVez then asserts that nothing of the four
        // terminal days is left unread.
        for (int i = 0; i < 3; ++i)
            s->TimerMainTimer();
    }

    // What the back office holds of the store's movement, one text per row, sorted
    // (identities the database gives are left out).
    QStringList livrosLoja()
    {
        // For each table, the columns kept out of the text because the database numbers them. Left
        // in, they would differ between a first carrying and a later one.
        const struct {
            const char* tabela;
            QStringList fora;
        } tabelas[] = {
            {"TAB_PRODUTO_PDV", {}},
            {"TST_ESTOQUE", {}},
            {"TAB_CUPOM_FINALIZADORA", {}},
            {"TAB_FLUXO", {QStringLiteral("NUM_REGISTRO")}},
            {"TAB_CUPOM_PDV", {}},
            {"TAB_CAIXA_MOV_TEMP", {}},
            {"TAB_MR", {QStringLiteral("COD_MR")}},
            {"TAB_SEQ_CUPOM", {}},
            {"TAB_TESOURARIA_STATUS", {}},
            {"TAB_CUPOM_CANCELADO", {}},
        };
        QStringList linhas;
        // Each row becomes "TABLE COL=value ..." with trimmed values, so padded character columns
        // compare equal. A failing SELECT throws with the table name instead of giving a shorter
        // list.
        for (const auto& t : tabelas) {
            QSqlQuery q(amb.bo());
            if (!q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(t.tabela)))
                throw std::runtime_error(t.tabela);
            while (q.next()) {
                const QSqlRecord r = q.record();
                QStringList campos{QLatin1String(t.tabela)};
                for (int i = 0; i < r.count(); ++i)
                    if (!t.fora.contains(r.fieldName(i)))
                        campos << r.fieldName(i) + QLatin1Char('=') + q.value(i).toString().trimmed();
                linhas << campos.join(QLatin1Char(' '));
            }
        }
        // Sorting makes the snapshot independent of the order rows come back in. Two snapshots are
        // then equal exactly when they hold the same rows.
        std::sort(linhas.begin(), linhas.end());
        return linhas;
    }
    int linhasDe(const char* tabela, const QDate& d)
    {
        // Date column of each back-office table. Only these five can be counted:
        // linhasDe("TAB_MR", d) runs SELECT COUNT(*) FROM TAB_MR WHERE DTA_LANCAMENTO = ? with d
        // bound.
        static const QHash<QString, QString> colunas{{QStringLiteral("TAB_PRODUTO_PDV"), QStringLiteral("DTA_SAIDA")},
                                                     {QStringLiteral("TAB_MR"), QStringLiteral("DTA_LANCAMENTO")},
                                                     {QStringLiteral("TAB_SEQ_CUPOM"), QStringLiteral("DTA_SEQ")},
                                                     {QStringLiteral("TAB_FLUXO"), QStringLiteral("DTA_ENTRADA")},
                                                     {QStringLiteral("TAB_CAIXA_MOV_TEMP"), QStringLiteral("DTA_MOV")}};
        const QString t = QLatin1String(tabela);
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t, colunas.value(t)), {d});
    }
    // Point-of-sale rows not read, per table ("cupom:2 ecf:1"), of one day (all days when
    // not given) and terminal (all when empty).
    QString naoLidos(const QDate& d = {}, const QString& pdv = {})
    {
        QStringList l;
        // Checks the point-of-sale tables in this fixed order, which is also the order of the
        // parts in the returned text.
        for (const char* t : {"cupom", "aberturas", "fechamentos", "ecf", "fpagtoCupom", "nfce"}) {
            QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE lvretaguarda = 0").arg(QLatin1String(t));
            QVariantList v;
            // A default date or an empty terminal adds no condition, so naoLidos() counts every
            // unread row of every day and terminal.
            if (d.isValid()) {
                sql += QStringLiteral(" AND dataproc = ?");
                v << d;
            }
            if (!pdv.isEmpty()) {
                sql += QStringLiteral(" AND pdv = ?");
                v << pdv;
            }
            // Tables without unread rows are left out, so a fully read movement gives an empty
            // string. Both terminals of one day marked unread give "cupom:4 aberturas:2
            // fechamentos:2 ecf:2 fpagtoCupom:6".
            if (const int n = amb.contar(amb.mov(), sql, v); n > 0)
                l << QStringLiteral("%1:%2").arg(QLatin1String(t)).arg(n);
        }
        return l.join(QLatin1Char(' '));
    }

    // The request comes back with the store selected, the option and the period set. Terminals,
    // receipts, delete flags and confirmations are left for the caller.
    PedidoReprocesso pedido(OpcaoReprocesso opcao, const QDate& de, const QDate& ate)
    {
        PedidoReprocesso p;
        p.lojaSelecionada = true;
        p.opcao = opcao;
        p.de = de;
        p.ate = ate;
        return p;
    }
    // One run offline, as the page does it.
    bool executar(const PedidoReprocesso& p)
    {
        // Output and recorded occurrences are cleared so the assertions see this run only; the
        // databases are not reset.
        saida.limpar();
        porta.ocorrencias.clear();
        // The page refuses to run while online ("ligado" case), so the service is switched offline
        // first. A test that wants the refusal calls btnExeProcClick itself.
        if (s->estado.vOnline)
            s->tsOnlineClick(false);
        // A new page object per run writes into saida. The result is btnExeProcClick's return
        // value.
        return ReprocessamentoTela(*s, saida).btnExeProcClick(p);
    }
    // Back online: the next cycles carry what the run marked unread.
    void voltarOnline()
    {
        // Back online followed by three cycles. These carry into the back office every row the run
        // marked unread.
        s->tsOnlineClick(true);
        carregar();
    }
    void conferirMapa(int pdv, const QDate& d)
    {
        // Only that terminal's map of that day is marked conferred. NUM_PDV is numeric here, so
        // terminal "002" is passed as 2.
        amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'S' WHERE NUM_PDV = ? AND DTA_LANCAMENTO = ?"),
                     {pdv, d});
    }
};

// Headers of the per-day options. Each is followed by one line per day and then kFim.
const QString kMapa = QStringLiteral("\r\nReprocessando Mapa Resumo:\r\n");
const QString kTotal = QStringLiteral("\r\nReprocessando Movimento (Total):\r\n");
const QString kNaoSubiram = QStringLiteral("\r\nReprocessamento de cupons que não subiram:\r\n");

// The log of an option over both days, each done.
QStringList logDosDias(const QString& cabeca, const LojaTela& l)
{
    // d1's line comes before d2's, each ending in " Concluída."; a missing or reordered day fails
    // the whole-list comparison.
    return {cabeca, QStringLiteral("Data: ") + dia(l.d1) + QStringLiteral(" Concluída."),
            QStringLiteral("Data: ") + dia(l.d2) + QStringLiteral(" Concluída."), kFim};
}
// The log of "Total por ECF's" over yesterday, both terminals done.
QStringList logDosPdvs(const LojaTela& l)
{
    // Fixed to d2 and terminals 001 then 002, matching the cases whose ajustar sets that period
    // and list.
    return {QStringLiteral("\r\nReprocessando Movimento (Total por ECF):"), QStringLiteral("\r\nData: ") + dia(l.d2),
            QStringLiteral("PDV: 001 Concluído."), QStringLiteral("PDV: 002 Concluído."), kFim};
}

// All three confirmations are given up front, so a run asks nothing unless a case removes one.
const QList<Confirmacao> kTodas{Confirmacao::CancelamentoLeitura, Confirmacao::CuponsNaoSubiram,
                                Confirmacao::TesourariaConferida};

// The store as carried: everything read, every terminal's day with its items, money and map.
void carregadaUmaVez(LojaTela& l, const QStringList& livros)
{
    // A failed ASSERT inside this void helper returns only from the helper. The calling test goes
    // on, and its later expectations report against the broken store.
    ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    ASSERT_EQ(l.naoLidos(), QString());
    for (const QDate& d : {l.d1, l.d2}) {
        // Six item rows per day: three per terminal (A and B on receipt 1, A on receipt 2) times
        // two terminals. There is one map per terminal and one sequence row per receipt, 2 × 2.
        ASSERT_EQ(l.linhasDe("TAB_PRODUTO_PDV", d), 6);
        ASSERT_EQ(l.linhasDe("TAB_MR", d), 2);
        ASSERT_EQ(l.linhasDe("TAB_SEQ_CUPOM", d), 4);
        ASSERT_EQ(l.linhasDe("TAB_FLUXO", d), 4);
        ASSERT_GT(l.linhasDe("TAB_CAIXA_MOV_TEMP", d), 0);
    }
    ASSERT_FALSE(livros.isEmpty());
}

}  // namespace

TEST(Reprocessamento, CadaOpcaoSeguidaDosCiclosDeixaARetaguardaComoUmaCargaSo)
{
    DRAVO_EXIGE_BANCOS();
    // Each case pairs an option and its two delete flags with the expected audit count and log. It
    // also holds the checks made before going back online and an optional tweak of the request or
    // store.
    const struct Caso {
        const char* nome;
        OpcaoReprocesso opcao;
        bool deletaMapa, deletaFinanceiro;
        int auditorias;  // audit lines of the run
        QStringList (*memo)(const LojaTela&);  // the run's log after the validations
        // What the run changed before the cycles.
        std::function<void(LojaTela&)> depois;
        // When empty, the request stays the full d1..d2 period with no terminal or receipt chosen.
        std::function<void(LojaTela&, PedidoReprocesso&)> ajustar = {};
    } casos[] = {
        {"Mapa-Resumo", OpcaoReprocesso::MapaResumo, false, false, 1,
         [](const LojaTela& l) { return logDosDias(kMapa, l); },
         [](LojaTela& l) {
             // Mapa-Resumo marks only the four ecf rows unread, one per terminal day.
             EXPECT_EQ(l.naoLidos(), QStringLiteral("ecf:4"));
             EXPECT_EQ(l.linhasDe("TAB_MR", l.d1) + l.linhasDe("TAB_MR", l.d2), 4);  // kept: not asked
         }},
        {"Mapa-Resumo, deleta mapa", OpcaoReprocesso::MapaResumo, true, false, 1,
         [](const LojaTela& l) { return logDosDias(kMapa, l); },
         [](LojaTela& l) {
             EXPECT_EQ(l.naoLidos(), QStringLiteral("ecf:4"));
             // With deletaMapa all four maps are gone until the cycles rebuild them.
             EXPECT_EQ(l.linhasDe("TAB_MR", l.d1) + l.linhasDe("TAB_MR", l.d2), 0);
         }},
        {"Financeiro", OpcaoReprocesso::Financeiro, false, false, 1,
         [](const LojaTela&) { return QStringList{}; },
         [](LojaTela& l) { EXPECT_EQ(l.naoLidos(), QString()); }},
        {"Financeiro, deleta financeiro", OpcaoReprocesso::Financeiro, false, true, 1,
         [](const LojaTela&) { return QStringList{}; },
         [](LojaTela& l) { EXPECT_EQ(l.naoLidos(), QString()); }},
        {"Total por ECF's", OpcaoReprocesso::TotalPorEcf, false, false, 2,
         [](const LojaTela& l) { return logDosPdvs(l); },
         [](LojaTela& l) {
             // Only d2 is marked. Per terminal that is 2 receipts, 1 opening, 1 closing, 1 ecf row
             // and 3 payments, times two terminals.
             EXPECT_EQ(l.naoLidos(l.d2), QStringLiteral("cupom:4 aberturas:2 fechamentos:2 ecf:2 fpagtoCupom:6"));
             EXPECT_EQ(l.naoLidos(l.d1), QString());
             // d2's six item rows are out of the back office until the cycles carry them again;
             // d1's six remain.
             EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 0);
             EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d1), 6);
             // Without deletaMapa, d2's two maps stay.
             EXPECT_EQ(l.linhasDe("TAB_MR", l.d2), 2);
         },
         [](LojaTela& l, PedidoReprocesso& p) {
             // Yesterday only, with both terminals, which is the period and list logDosPdvs
             // expects.
             p.de = p.ate = l.d2;
             p.pdvs = QStringList{QStringLiteral("001"), QStringLiteral("002")};
         }},
        {"Total por ECF's, com as duas exclusões", OpcaoReprocesso::TotalPorEcf, true, true, 2,
         [](const LojaTela& l) { return logDosPdvs(l); },
         [](LojaTela& l) {
             EXPECT_EQ(l.naoLidos(l.d2), QStringLiteral("cupom:4 aberturas:2 fechamentos:2 ecf:2 fpagtoCupom:6"));
             EXPECT_EQ(l.linhasDe("TAB_MR", l.d2), 0);
             // With deletaFinanceiro only d2's fluxo rows go; d1 keeps its 4.
             EXPECT_EQ(l.linhasDe("TAB_FLUXO", l.d2), 0);
             EXPECT_EQ(l.linhasDe("TAB_FLUXO", l.d1), 4);
         },
         [](LojaTela& l, PedidoReprocesso& p) {
             p.de = p.ate = l.d2;
             p.pdvs = QStringList{QStringLiteral("1"), QStringLiteral("002")};  // zero-filled as the list keeps them
         }},
        {"Total", OpcaoReprocesso::Total, false, false, 1,
         [](const LojaTela& l) { return logDosDias(kTotal, l); },
         [](LojaTela& l) {
             // Total over both days doubles d2's counts: 8 receipts, 4 openings, 4 closings, 4 ecf
             // rows and 12 payments.
             EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:8 aberturas:4 fechamentos:4 ecf:4 fpagtoCupom:12"));
             // d1's items and d2's receipt sequence rows are both gone until the cycles run.
             EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d1) + l.linhasDe("TAB_SEQ_CUPOM", l.d2), 0);
             // With every sale of item A taken out, its stock is back to 0; the cycles sell it
             // again.
             EXPECT_DOUBLE_EQ(l.estoque(kEanA), 0);
         }},
        {"Total, com as duas exclusões", OpcaoReprocesso::Total, true, true, 1,
         [](const LojaTela& l) { return logDosDias(kTotal, l); },
         [](LojaTela& l) {
             EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:8 aberturas:4 fechamentos:4 ecf:4 fpagtoCupom:12"));
             EXPECT_EQ(l.linhasDe("TAB_MR", l.d1) + l.linhasDe("TAB_FLUXO", l.d2), 0);
         }},
        // Receipt 2 of terminal 2 yesterday reached the back office without its item.
        {"Cupons que Não Subiram", OpcaoReprocesso::CuponsNaoSubiram, false, false, 1,
         [](const LojaTela& l) { return logDosDias(kNaoSubiram, l); },
         [](LojaTela& l) {
             // Only receipt 2 of terminal 002 on d2 is marked. The sequence rows on d2 drop from 4
             // to 3 for that receipt.
             EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:1"));
             EXPECT_EQ(l.naoLidos(l.d2, QStringLiteral("002")), QStringLiteral("cupom:1"));
             EXPECT_EQ(l.linhasDe("TAB_SEQ_CUPOM", l.d2), 3);
         },
         [](LojaTela& l, PedidoReprocesso&) {
             // Runs the back office's cancellation procedure for terminal 2's receipt 2 on d2
             // (month as MMyyyy), then deletes that receipt's item rows. This leaves the receipt
             // in the back office without its item.
             l.amb.executar(l.amb.bo(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO(1, ?, ?, 2, 2)"),
                            {l.d2, l.d2.toString(QStringLiteral("MMyyyy"))});
             l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE NUM_PDV = 2 AND NUM_CUPOM_FISCAL = 2 "
                                                       "AND DTA_SAIDA = ?"),
                            {l.d2});
         }},
        {"Cupom", OpcaoReprocesso::Cupom, false, false, 1,
         [](const LojaTela&) { return QStringList{}; },
         [](LojaTela& l) {
             // Only receipt 000001 of terminal 001 on d2 and its two payments are marked unread.
             EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:1 fpagtoCupom:2"));
             // 6 item rows less receipt 1's two items leaves 4.
             EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 4);
             EXPECT_EQ(l.linhasDe("TAB_FLUXO", l.d2), 4);  // receivables stay
         },
         [](LojaTela& l, PedidoReprocesso& p) {
             p.de = p.ate = l.d2;
             p.pdvCupom = QStringLiteral("001");
             p.cupons = QStringList{QStringLiteral("000001")};
         }},
        {"Cupom, deleta financeiro", OpcaoReprocesso::Cupom, false, true, 1,
         [](const LojaTela&) { return QStringList{}; },
         [](LojaTela& l) {
             EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:1 fpagtoCupom:2"));
             // With deletaFinanceiro the receipt's fluxo row goes, 4 down to 3.
             EXPECT_EQ(l.linhasDe("TAB_FLUXO", l.d2), 3);
         },
         [](LojaTela& l, PedidoReprocesso& p) {
             p.de = p.ate = l.d2;
             // "1" is accepted as terminal 001, as in the ECF case above.
             p.pdvCupom = QStringLiteral("1");
             p.cupons = QStringList{QStringLiteral("000001")};
         }},
    };
    // Each case gets a fresh store, since every run changes both databases.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaTela l;
        const QStringList livros = l.livrosLoja();
        // The snapshot must come from a complete carrying, or the final comparison would prove
        // nothing.
        carregadaUmaVez(l, livros);
        PedidoReprocesso p = l.pedido(c.opcao, l.d1, l.d2);
        p.deletaMapa = c.deletaMapa;
        p.deletaFinanceiro = c.deletaFinanceiro;
        p.confirmadas = kTodas;
        if (c.ajustar)
            c.ajustar(l, p);

        // On failure the log and any recorded titles are printed.
        EXPECT_TRUE(l.executar(p)) << l.saida.log().toStdString() << " | " << l.listaTitulos().toStdString();
        EXPECT_EQ(l.saida.mensagens, QStringList{kSucesso});
        EXPECT_TRUE(l.saida.perguntas.isEmpty());
        // A successful run records no problem title.
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        // The whole log must match, in order: validations first, then the option's own lines.
        EXPECT_EQ(l.saida.linhas, kValidacoes + c.memo(l));
        // Most options write one audit line; Total por ECF's writes two.
        EXPECT_EQ(l.auditoria().size(), c.auditorias) << l.auditoria().join(QStringLiteral(" / ")).toStdString();
        // The status label is first set to "Marcando Reprocessando " and left empty when the run
        // ends.
        EXPECT_EQ(l.saida.informacoes.value(0), QStringLiteral("Marcando Reprocessando "));
        EXPECT_EQ(l.saida.informacoes.value(l.saida.informacoes.size() - 1), QString());
        c.depois(l);

        // After the cycles nothing may stay unread, and the back office must equal the snapshot
        // taken before the run.
        l.voltarOnline();
        EXPECT_EQ(l.naoLidos(), QString());
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.livrosLoja().join(QLatin1Char('\n')).toStdString(), livros.join(QLatin1Char('\n')).toStdString());
    }
}

TEST(Reprocessamento, RecusaOuPerguntaAntesDeMudarQualquerCoisa)
{
    DRAVO_EXIGE_BANCOS();
    // One store serves all cases. Each case undoes its own change in desfazer, and the last check
    // compares with the first snapshot.
    LojaTela l;
    const QStringList livros = l.livrosLoja();
    carregadaUmaVez(l, livros);
    // The current stock-closing value is saved so reabreEstoque writes back exactly what was
    // there.
    const QString fechEst = l.amb.valor(l.amb.bo(), QStringLiteral("SELECT DTA_FECH_EST FROM TAB_LOJA")).toString();
    const auto fechaEstoque = [&l](const QDate& d) {
        // Stores d's dd/MM/yyyy text, passed through Decrypt2, as the store's stock-closing date.
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = ?"),
                       {Decrypt2(d.toString(QStringLiteral("dd/MM/yyyy")))});
    };
    const auto reabreEstoque = [&l, fechEst] {
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = ?"), {fechEst});
    };
    const QString bloqueioEstoque = QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque.");
    const QString bloqueioFinanceiro = QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento Financeiro.");
    const QString tesouraria = QStringLiteral("A tesouraria deste caixa já se encontra conferida e somente os itens serão "
                                              "reprocessados. Deseja continuar?");
    const QString naoSubiram = QStringLiteral("O Reprocesso de cupons que não subiram somente reprocessa cupons aonde itens "
                                              "não subiram, deseja continuar?");
    // Sets the Cupom option on d2 for terminal 001 with both its receipts, the shape several cases
    // below start from.
    const auto cupom = [](LojaTela& l, PedidoReprocesso& p) {
        p.opcao = OpcaoReprocesso::Cupom;
        p.de = p.ate = l.d2;
        p.pdvCupom = QStringLiteral("001");
        p.cupons = QStringList{QStringLiteral("000001"), QStringLiteral("000002")};
    };
    const struct Caso {
        const char* nome;
        std::function<void(LojaTela&, PedidoReprocesso&)> preparar;
        QString mensagem;                     // the refusal's box (empty: none)
        std::optional<Confirmacao> pergunta;  // the confirmation asked instead
        QString textoPergunta;
        // Optional; restores what preparar changed so the next case starts from the carried store.
        std::function<void(LojaTela&)> desfazer = {};
    } casos[] = {
        {"ligado", [](LojaTela& l, PedidoReprocesso&) { l.s->tsOnlineClick(true); },
         QStringLiteral("Aplicação é preciso estar OFF!"), {}, {}, [](LojaTela& l) { l.s->tsOnlineClick(false); }},
        {"sem data", [](LojaTela&, PedidoReprocesso& p) { p.de = QDate(); },
         QStringLiteral("Data Reprocessamento deve ser informada!"), {}, {}},
        {"fim antes do início", [](LojaTela& l, PedidoReprocesso& p) { p.de = l.d2, p.ate = l.d1; },
         QStringLiteral("Data final deve ser igual ou superior a data inicial!"), {}, {}},
        {"sem loja", [](LojaTela&, PedidoReprocesso& p) { p.lojaSelecionada = false; },
         QStringLiteral("Loja deve ser informada!"), {}, {}},
        {"loja do ponto de venda desconhecida", [](LojaTela& l, PedidoReprocesso&) { l.s->estado.CodLojaVexa = LojaVexa(0); },
         QStringLiteral("Loja deve ser informada!"), {}, {}, [](LojaTela& l) { l.s->estado.CodLojaVexa = LojaVexa(1); }},
        // The closing falls inside the period: its end date alone would let it through.
        {"estoque fechado no meio do período", [&](LojaTela& l, PedidoReprocesso&) { fechaEstoque(l.d2); }, bloqueioEstoque,
         {}, {}, [&](LojaTela&) { reabreEstoque(); }},
        {"estoque fechado no meio do período, por PDV",
         [&](LojaTela& l, PedidoReprocesso& p) {
             fechaEstoque(l.d2);
             // The same stock block, when the request names only terminal 001 under Total por
             // ECF's.
             p.opcao = OpcaoReprocesso::TotalPorEcf;
             p.pdvs = QStringList{QStringLiteral("001")};
         },
         bloqueioEstoque, {}, {}, [&](LojaTela&) { reabreEstoque(); }},
        {"mês financeiro fechado",
         [](LojaTela& l, PedidoReprocesso& p) {
             // A closing row of type 2 dated the last day of d1's month, so d1 lies on or before
             // it; the Financeiro option is then refused.
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) "
                                                       "VALUES (1, ?, 2)"),
                            {UltimoDiaMes(l.d1)});
             p.opcao = OpcaoReprocesso::Financeiro;
         },
         bloqueioFinanceiro, {}, {}, [](LojaTela& l) { l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_FECHAMENTO")); }},
        // "Cupom" checks both closings for the receipts' day.
        {"cupom de estoque fechado",
         [&](LojaTela& l, PedidoReprocesso& p) {
             // Closing dated today, after the receipts' day d2.
             fechaEstoque(l.hoje);
             cupom(l, p);
         },
         bloqueioEstoque, {}, {}, [&](LojaTela&) { reabreEstoque(); }},
        {"cupom de mês financeiro fechado",
         [&](LojaTela& l, PedidoReprocesso& p) {
             // Dated the last day of d2's month, so the receipts' day is covered.
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) "
                                                       "VALUES (1, ?, 2)"),
                            {UltimoDiaMes(l.d2)});
             cupom(l, p);
         },
         bloqueioFinanceiro, {}, {}, [](LojaTela& l) { l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_FECHAMENTO")); }},
        {"cupom sem PDV",
         [&](LojaTela& l, PedidoReprocesso& p) {
             cupom(l, p);
             p.pdvCupom.clear();
         },
         QStringLiteral("Nenhum PDV Selecionado."), {}, {}},
        {"cupom sem cupom marcado",
         [&](LojaTela& l, PedidoReprocesso& p) {
             cupom(l, p);
             p.cupons.clear();
         },
         QStringLiteral("Nenhum cupom selecionado."), {}, {}},
        {"cupom de mapa conferido",
         [&](LojaTela& l, PedidoReprocesso& p) {
             // Conferring terminal 1's map of d2 touches the same terminal and day the receipts
             // are on.
             l.conferirMapa(1, l.d2);
             cupom(l, p);
         },
         QStringLiteral("PDV com mapa resumo conferido nesta data e loja. Reprocesso abortado."), {}, {},
         [](LojaTela& l) { l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'N'")); }},
        // Confirmations not given yet: asked, nothing changed.
        {"total sem confirmação", [](LojaTela&, PedidoReprocesso& p) { p.confirmadas.clear(); }, {},
         Confirmacao::CancelamentoLeitura, kConfirmaLeitura},
        {"total por ECF's sem confirmação",
         [](LojaTela&, PedidoReprocesso& p) {
             // Total por ECF's still needs CancelamentoLeitura, which this list leaves out.
             p.opcao = OpcaoReprocesso::TotalPorEcf;
             p.pdvs = QStringList{QStringLiteral("001")};
             p.confirmadas = {Confirmacao::CuponsNaoSubiram, Confirmacao::TesourariaConferida};
         },
         {}, Confirmacao::CancelamentoLeitura, kConfirmaLeitura},
        {"não subiram sem confirmação",
         [](LojaTela&, PedidoReprocesso& p) {
             p.opcao = OpcaoReprocesso::CuponsNaoSubiram;
             // Only CancelamentoLeitura is given, so the CuponsNaoSubiram question is asked.
             p.confirmadas = {Confirmacao::CancelamentoLeitura};
         },
         {}, Confirmacao::CuponsNaoSubiram, naoSubiram},
        {"cupom com tesouraria conferida, sem confirmação",
         [&](LojaTela& l, PedidoReprocesso& p) {
             // A TIPO_STATUS 1 treasury row for terminal 1 on d2. With deletaFinanceiro and no
             // TesourariaConferida among the confirmations, the run asks it.
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, "
                                                       "TIPO_STATUS) VALUES (1, 1, ?, 1)"),
                            {l.d2});
             cupom(l, p);
             p.deletaFinanceiro = true;
             p.confirmadas = {Confirmacao::CancelamentoLeitura};
         },
         {}, Confirmacao::TesourariaConferida, tesouraria,
         [](LojaTela& l) { l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_TESOURARIA_STATUS")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from Total over both days with both deletions and all confirmations;
        // preparar then changes what it tests.
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::Total, l.d1, l.d2);
        p.deletaMapa = p.deletaFinanceiro = true;
        p.confirmadas = kTodas;
        l.saida.limpar();
        c.preparar(l, p);
        // Taken after preparar, so the case's own setup is not counted as a change made by the
        // run.
        const QStringList antes = l.livrosLoja();
        // Only "ligado" leaves the service online. executar would switch it offline and hide the
        // refusal.
        const bool online = l.s->estado.vOnline;
        bool ok = true;
        if (online) {
            // As the page asks it while the service is online.
            ok = ReprocessamentoTela(*l.s, l.saida).btnExeProcClick(p);
        } else {
            ok = l.executar(p);
        }
        // Every case is either refused or stopped at a question.
        EXPECT_FALSE(ok);
        EXPECT_FALSE(l.saida.mensagens.contains(kSucesso)) << l.saida.mensagens.join(QStringLiteral(" / ")).toStdString();
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(l.saida.mensagens, QStringList{c.mensagem});
        }
        // A question is asked instead of any message box.
        if (c.pergunta) {
            EXPECT_EQ(l.saida.perguntas, QList<Confirmacao>{*c.pergunta});
            EXPECT_EQ(l.saida.textosPerguntas, QStringList{c.textoPergunta});
            EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(QStringLiteral(" / ")).toStdString();
        } else {
            EXPECT_TRUE(l.saida.perguntas.isEmpty());
        }
        // Nothing changed: same back office, nothing marked unread, no audit line, no title.
        EXPECT_EQ(l.livrosLoja(), antes);
        EXPECT_EQ(l.naoLidos(), QString());
        EXPECT_TRUE(l.auditoria().isEmpty()) << l.auditoria().join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        // Undo after the checks, so the next case's snapshot is the carried store again.
        if (c.desfazer)
            c.desfazer(l);
    }
    // All undos together bring the back office back to the first snapshot.
    EXPECT_EQ(l.livrosLoja(), livros);
}

TEST(Reprocessamento, MapaConferidoFicaComSuaMensagem)
{
    DRAVO_EXIGE_BANCOS();
    // "Total por ECF's": terminal 1 of the first day is done, terminal 2's conferred map
    // stops the run there, and nothing after it is touched.
    {
        LojaTela l;
        // Terminal 2's map of d1 is conferred, so the run stops at its first terminal day.
        l.conferirMapa(2, l.d1);
        const QStringList livros = l.livrosLoja();
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::TotalPorEcf, l.d1, l.d2);
        p.pdvs = QStringList{QStringLiteral("001"), QStringLiteral("002")};
        p.deletaMapa = p.deletaFinanceiro = true;
        p.confirmadas = kTodas;
        // A stopped run returns false and shows no message box; its log ends at terminal 2's line.
        EXPECT_FALSE(l.executar(p));
        EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(l.saida.linhas, (kValidacoes + QStringList{QStringLiteral("\r\nReprocessando Movimento (Total por ECF):"),
                                                             QStringLiteral("\r\nData: ") + dia(l.d1),
                                                             QStringLiteral("PDV: 001 Concluído."),
                                                             QStringLiteral("PDV: 002 - Não é possível reprocessar vendas de "
                                                                            "ECF com Mapa Resumo Conferido!")}));
        // Only terminal 001's d1 day is marked unread: 2 receipts, 1 opening, 1 closing, 1 ecf row
        // and 3 payments.
        EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:2 aberturas:1 fechamentos:1 ecf:1 fpagtoCupom:3"));
        EXPECT_EQ(l.naoLidos(l.d1, QStringLiteral("001")), l.naoLidos());
        // d1 had 6 item rows; terminal 1's three are removed and terminal 2's three stay.
        EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d1), 3);
        // deletaMapa removed only terminal 1's map of d1; the conferred one stays.
        EXPECT_EQ(l.linhasDe("TAB_MR", l.d1), 1);
        // d2 was never reached and keeps all 6 item rows.
        EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 6);
        EXPECT_EQ(l.auditoria().size(), 2);
        l.voltarOnline();
        EXPECT_EQ(l.naoLidos(), QString());
        EXPECT_EQ(l.livrosLoja(), livros);
    }
    // "Total": any conferred map of the store keeps its whole day; the other day is done.
    {
        LojaTela l;
        // A conferred map of terminal 1 on d1 makes Total skip the whole of d1, terminal 2
        // included.
        l.conferirMapa(1, l.d1);
        const QStringList livros = l.livrosLoja();
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::Total, l.d1, l.d2);
        p.deletaMapa = p.deletaFinanceiro = true;
        p.confirmadas = kTodas;
        // Skipping a day still ends in success, with the skip reported on that day's log line.
        EXPECT_TRUE(l.executar(p));
        EXPECT_EQ(l.saida.mensagens, QStringList{kSucesso});
        EXPECT_EQ(l.saida.linhas,
                  (kValidacoes + QStringList{QStringLiteral("\r\nReprocessando Movimento (Total):\r\n"),
                                             QStringLiteral("Data: ") + dia(l.d1)
                                                 + QStringLiteral(", Não é possível reprocessar vendas de ECF com Mapa "
                                                                  "Resumo Conferido!"),
                                             QStringLiteral("Data: ") + dia(l.d2) + QStringLiteral(" Concluída."), kFim}));
        EXPECT_EQ(l.naoLidos(l.d1), QString());
        // d1's items stay and d2's are removed until the cycles carry them again.
        EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d1), 6);
        EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 0);
        l.voltarOnline();
        EXPECT_EQ(l.livrosLoja(), livros);
    }
    // "Total" over days the back office has no sales log of: nothing is done.
    {
        LojaTela l;
        // With TAB_LOG_VENDA emptied, the log holds only the header and kFim, with no line for
        // either day.
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_LOG_VENDA"));
        const QStringList livros = l.livrosLoja();
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::Total, l.d1, l.d2);
        p.confirmadas = kTodas;
        EXPECT_TRUE(l.executar(p));
        EXPECT_EQ(l.saida.linhas, (kValidacoes + QStringList{QStringLiteral("\r\nReprocessando Movimento (Total):\r\n"), kFim}));
        EXPECT_EQ(l.livrosLoja(), livros);
        EXPECT_EQ(l.naoLidos(), QString());
    }
}

TEST(Reprocessamento, CupomComTesourariaConferidaConfirmadaReprocessaSoOsItens)
{
    DRAVO_EXIGE_BANCOS();
    LojaTela l;
    // A TIPO_STATUS 1 treasury row for terminal 1 on d2, the terminal and day of the receipt
    // chosen below.
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 1, ?, 1)"),
                   {l.d2});
    const QStringList livros = l.livrosLoja();
    PedidoReprocesso p = l.pedido(OpcaoReprocesso::Cupom, l.d2, l.d2);
    p.pdvCupom = QStringLiteral("001");
    p.cupons = QStringList{QStringLiteral("000001")};
    p.deletaFinanceiro = true;
    // Only the treasury confirmation is given; with it the run goes on but keeps the receivables.
    p.confirmadas = {Confirmacao::TesourariaConferida};
    EXPECT_TRUE(l.executar(p)) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.saida.mensagens, QStringList{kSucesso});
    // One audit line for the run.
    EXPECT_EQ(l.auditoria().size(), 1);
    // Receipt 1's two items are out until the cycles carry them again.
    EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 4);
    EXPECT_EQ(l.linhasDe("TAB_FLUXO", l.d2), 4);  // the conferred treasury keeps the receivables
    // The receipt and its two payments are marked unread, so voltarOnline brings back what was
    // removed.
    EXPECT_EQ(l.naoLidos(), QStringLiteral("cupom:1 fpagtoCupom:2"));
    l.voltarOnline();
    EXPECT_EQ(l.livrosLoja(), livros);
}

TEST(Reprocessamento, FalhaNoCaminhoTerminaSemSucessoESemPerderCupom)
{
    DRAVO_EXIGE_BANCOS();
    // "Cupom": the back office refuses to remove the first receipt's items once. That
    // receipt stays as carried (its cancellation rolled back, never marked unread); the
    // second is reprocessed.
    {
        LojaTela l;
        const QStringList livros = l.livrosLoja();
        l.falha(QStringLiteral("DELETE TAB_PRODUTO_PDV"));
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::Cupom, l.d2, l.d2);
        p.pdvCupom = QStringLiteral("001");
        p.cupons = QStringList{QStringLiteral("000001"), QStringLiteral("000002")};
        p.deletaFinanceiro = true;
        EXPECT_FALSE(l.executar(p));
        EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(l.saida.linhas.value(l.saida.linhas.size() - 1),
                  QStringLiteral("Data: ") + dia(l.d2) + QStringLiteral(" PDV: 001 Cupom: 000001, Erro no reprocesso do cupom."));
        // The failure leaves exactly one title, cancelamentoVendaCOO.
        EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("cancelamentoVendaCOO")});
        // Receipt 1 stays read (1); receipt 2 was reprocessed and is unread (0).
        EXPECT_EQ(l.lidoEm(1, 1, l.d2), 1);
        EXPECT_EQ(l.lidoEm(1, 2, l.d2), 0);
        // Only receipt 2's single item left: 6 − 1 = 5 item rows and 4 − 1 = 3 sequence rows on
        // d2.
        EXPECT_EQ(l.linhasDe("TAB_PRODUTO_PDV", l.d2), 5);
        EXPECT_EQ(l.linhasDe("TAB_SEQ_CUPOM", l.d2), 3);
        l.voltarOnline();
        EXPECT_EQ(l.naoLidos(), QString());
        EXPECT_EQ(l.livrosLoja(), livros);
    }
    // "Total por ECF's": the point of sale refuses to mark terminal 2's payments unread.
    // Its whole day stays read (rolled back), the run says so and records it, and a run
    // again once the point of sale accepts brings the day back.
    {
        LojaTela l;
        const QStringList livros = l.livrosLoja();
        // A point-of-sale trigger raises SQLSTATE 45000 on any update of a payment row with pdv
        // '002'. Only terminal 2's marking fails.
        l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TRIGGER tst_recusa_fpagto BEFORE UPDATE ON fpagtoCupom FOR EACH ROW "
                                                   "BEGIN IF NEW.pdv = '002' THEN SIGNAL SQLSTATE '45000' SET "
                                                   "MESSAGE_TEXT = 'recusa de teste'; END IF; END"));
        PedidoReprocesso p = l.pedido(OpcaoReprocesso::TotalPorEcf, l.d2, l.d2);
        p.pdvs = QStringList{QStringLiteral("001"), QStringLiteral("002")};
        p.deletaMapa = p.deletaFinanceiro = true;
        p.confirmadas = kTodas;
        EXPECT_FALSE(l.executar(p));
        EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(QStringLiteral(" / ")).toStdString();
        // The error line is the next-to-last log line, so at least two lines must exist before
        // indexing.
        ASSERT_GE(l.saida.linhas.size(), 2);
        EXPECT_TRUE(l.saida.linhas.at(l.saida.linhas.size() - 2)
                        .startsWith(QStringLiteral("Data: ") + dia(l.d2)
                                    + QStringLiteral(" PDV: 002, Erro durante a atualização do campo LV no frente de caixa: ")))
            << l.saida.log().toStdString();
        EXPECT_FALSE(l.saida.linhas.contains(QStringLiteral("PDV: 002 Concluído.")));
        EXPECT_TRUE(l.saida.linhas.contains(QStringLiteral("PDV: 001 Concluído.")));
        // Exactly one occurrence is recorded, titled for Total por ECF's, for terminal 2 and of
        // type TipoErroDravo.
        ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.porta.ocorrencias.first().titulo, QStringLiteral("Reprocesso Total por ECF"));
        EXPECT_EQ(l.porta.ocorrencias.first().pdv, 2);
        EXPECT_EQ(l.porta.ocorrencias.first().tipo, int(TipoErroDravo));
        // Terminal 2's d2 rows all stay read after the rollback; terminal 1's day is marked as in
        // a normal run.
        EXPECT_EQ(l.naoLidos(l.d2, QStringLiteral("002")), QString());
        EXPECT_EQ(l.naoLidos(l.d2, QStringLiteral("001")), QStringLiteral("cupom:2 aberturas:1 fechamentos:1 ecf:1 fpagtoCupom:3"));
        // Trace 17 of the terminal-day steps was recorded before the failure.
        EXPECT_TRUE(l.tracos.contains(QStringLiteral("17 - Reproc Frente")));

        // With the trigger dropped the same request runs again and succeeds, and the cycles
        // restore the snapshot.
        l.amb.executar(l.amb.mov(), QStringLiteral("DROP TRIGGER tst_recusa_fpagto"));
        EXPECT_TRUE(l.executar(p)) << l.saida.log().toStdString();
        l.voltarOnline();
        EXPECT_EQ(l.naoLidos(), QString());
        EXPECT_EQ(l.livrosLoja(), livros);
    }
}

TEST(Reprocessamento, TerminaisDoPeriodoECuponsDoTerminal)
{
    DRAVO_EXIGE_BANCOS();
    LojaTela l;
    // Another point-of-sale store's terminal is not this store's.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, FlagFimCupom, lvretaguarda) "
                                               "VALUES (2, '003', ?, '000001', 1, 1)"),
                   {l.d2});
    // One page object serves all the lookups below; the lookups are not reprocessing runs.
    ReprocessamentoTela tela(*l.s, l.saida);
    // The store-2 receipt on terminal 003 is left out, and today has no terminal at all.
    EXPECT_EQ(tela.pdvsDoPeriodo(l.d1, l.d2), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    EXPECT_EQ(tela.pdvsDoPeriodo(l.hoje, l.hoje), QStringList{});

    // Terminal "2" finds terminal 002's two receipts on d2, each returned with the terminal
    // zero-filled as "002".
    const QList<CupomReprocesso> cupons = tela.cuponsDoPdv(QStringLiteral("2"), l.d2);
    EXPECT_EQ(cupons, (QList<CupomReprocesso>{{1, QStringLiteral("000001"), QStringLiteral("002"), l.d2},
                                               {1, QStringLiteral("000002"), QStringLiteral("002"), l.d2}}));
    // Terminal 003 only has a receipt of store 2, so nothing is found.
    EXPECT_TRUE(tela.cuponsDoPdv(QStringLiteral("003"), l.d2).isEmpty());

    // A point of sale that cannot answer: recorded, no receipt.
    l.porta.ocorrencias.clear();
    // Renaming the table makes the lookup's query fail. It is renamed back before the assertions
    // so later steps find it.
    l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE cupom TO cupom_fora"));
    EXPECT_TRUE(tela.cuponsDoPdv(QStringLiteral("001"), l.d2).isEmpty());
    l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE cupom_fora TO cupom"));
    // The failed lookup records exactly one occurrence and returns an empty list.
    ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
    const OcorrenciaInfo& o = l.porta.ocorrencias.first();
    EXPECT_EQ(o.titulo, QStringLiteral("Reprocesso por cupom"));
    EXPECT_EQ(o.texto, QStringLiteral("Erro ao buscar os cupons"));
    EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro: "))) << o.excecao.toStdString();
    EXPECT_EQ(o.tipo, int(TipoErroDravo));
}

TEST(Reprocessamento, RegraDeEmpresaEcommerce)
{
    DRAVO_EXIGE_BANCOS();
    LojaTela l;
    // The company runs its online shop as store 7 with the store's CNPJ.
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, TIPO_LOJA, FLG_DESATIVADA) "
                                              "VALUES (7, 'LOJA VIRTUAL', ?, 3, 'N')"),
                   {kCnpjLoja});
    const QStringList livros = l.livrosLoja();
    // Returns the recorded calls of one routine as "store/terminal/receipt" in COD_CHAMADA order;
    // a failing query gives an empty list.
    const auto chamadas = [&l](const char* rotina) {
        QSqlQuery q(l.amb.bo());
        q.prepare(QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CUPOM FROM TST_CHAMADA_PROCEDURE WHERE NOM_PROCEDURE = ? "
                                 "ORDER BY COD_CHAMADA"));
        q.addBindValue(QLatin1String(rotina));
        QStringList r;
        if (q.exec())
            while (q.next())
                r << QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        return r;
    };
    // Earlier recorded calls are cleared so only this test's runs appear.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TST_CHAMADA_PROCEDURE"));

    // Receipts that did not arrive are not looked for under the rule.
    PedidoReprocesso p = l.pedido(OpcaoReprocesso::CuponsNaoSubiram, l.d1, l.d2);
    p.confirmadas = kTodas;
    // Refused with the rule's message, changing nothing and writing no audit line.
    EXPECT_FALSE(l.executar(p));
    EXPECT_EQ(l.saida.mensagens,
              QStringList{QStringLiteral("Este tipo de reprocesso não é permitido para a regra de empresa configurada.\r\n\r\n"
                                         "Para mais informações, entre em contato com nosso suporte.")});
    EXPECT_EQ(l.livrosLoja(), livros);
    EXPECT_TRUE(l.auditoria().isEmpty());

    // A terminal's day and a receipt are cancelled for the e-commerce store too.
    p = l.pedido(OpcaoReprocesso::TotalPorEcf, l.d2, l.d2);
    p.pdvs = QStringList{QStringLiteral("001")};
    p.confirmadas = kTodas;
    EXPECT_TRUE(l.executar(p)) << l.saida.log().toStdString();
    // The terminal-day run cancels once for store 1 and once for store 7, both for terminal 1 with
    // receipt 0.
    EXPECT_EQ(chamadas("STP_LEITURA_VDA_CANCELA"), (QStringList{QStringLiteral("1/1/0"), QStringLiteral("7/1/0")}));
    p = l.pedido(OpcaoReprocesso::Cupom, l.d2, l.d2);
    p.pdvCupom = QStringLiteral("002");
    p.cupons = QStringList{QStringLiteral("000002")};
    EXPECT_TRUE(l.executar(p)) << l.saida.log().toStdString();
    // The receipt run cancels terminal 2's receipt 2 for store 1 and again for store 7, with no
    // title recorded.
    EXPECT_EQ(chamadas("STP_LEITURA_VDA_CANC_TOTAL_COO"), (QStringList{QStringLiteral("1/2/2"), QStringLiteral("7/2/2")}));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(Reprocessamento, TotalPorEcfZeraODiaDoTerminalEmCadaTabelaENadaMais)
{
    DRAVO_EXIGE_BANCOS();
    LojaTela l;
    // Read rows of the tables the sales above do not fill: the terminal's day, and the
    // same terminal of another store, another terminal and another day.
    const struct {
        int loja;
        const char* pdv;
        QDate d;
    } linhas[] = {{1, "001", l.d2}, {2, "001", l.d2}, {1, "002", l.d2}, {1, "001", l.d1}};
    // Four keys per table: the first is the terminal day the run targets; the others differ by
    // store, terminal or day.
    for (const auto& k : linhas) {
        const QVariantList v{k.loja, QLatin1String(k.pdv), k.d};
        // Every row is inserted as already read (lvretaguarda 1), so any 0 afterwards was written
        // by the run.
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO itemRetirada (nroloja, lvretaguarda, Pdv, DataProc, NroRetirada, "
                                                   "CodFpagto, Valor) VALUES (?, 1, ?, ?, 1, 1, 10)"), v);
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom_suprimentos (nroloja, lvretaguarda, pdv, DataProc, nrocupom, "
                                                   "item, valor) VALUES (?, 1, ?, ?, '000020', 1, 10)"), v);
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO contravale (nroloja, lvretaguarda, pdv, dataproc, nrocupom, valor) "
                                                   "VALUES (?, 1, ?, ?, '000021', 5)"), v);
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO receb_diversos (nroloja, lvretaguarda, Pdv, dataproc, NroCupom, "
                                                   "Item, Valor) VALUES (?, 1, ?, ?, '000022', 1, 7)"), v);
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, lvretaguarda, LV, PDV, DataProc, NroCupom) "
                                                   "VALUES (?, 1, 1, ?, ?, '000001')"), v);
    }
    PedidoReprocesso p = l.pedido(OpcaoReprocesso::TotalPorEcf, l.d2, l.d2);
    p.pdvs = QStringList{QStringLiteral("001")};
    p.confirmadas = kTodas;
    ASSERT_TRUE(l.executar(p)) << l.saida.log().toStdString();

    // Per table: the marks of the four rows above, in their order.
    const auto marcas = [&](const char* tabela, const char* pdvCol, const char* dataCol, const char* marca) {
        QString r;
        for (const auto& k : linhas)
            r += QString::number(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT MIN(%1) FROM %2 WHERE nroloja = ? AND %3 = ? "
                                                                          "AND %4 = ?")
                                                                  .arg(QLatin1String(marca), QLatin1String(tabela),
                                                                       QLatin1String(pdvCol), QLatin1String(dataCol)),
                                              QVariantList{k.loja, QLatin1String(k.pdv), k.d}));
        return r.toStdString();
    };
    EXPECT_EQ(marcas("itemRetirada", "Pdv", "DataProc", "lvretaguarda"), "0111");
    EXPECT_EQ(marcas("cupom_suprimentos", "pdv", "DataProc", "lvretaguarda"), "0111");
    EXPECT_EQ(marcas("contravale", "pdv", "dataproc", "lvretaguarda"), "0111");
    EXPECT_EQ(marcas("receb_diversos", "Pdv", "dataproc", "lvretaguarda"), "0111");
    EXPECT_EQ(marcas("nfce", "PDV", "DataProc", "lvretaguarda"), "0111");
    // nfce's LV column is zeroed for the same single key.
    EXPECT_EQ(marcas("nfce", "PDV", "DataProc", "LV"), "0111");
    // The carried tables of the same day: only terminal 1's rows.
    EXPECT_EQ(l.naoLidos(l.d2, QStringLiteral("001")), QStringLiteral("cupom:2 aberturas:1 fechamentos:1 ecf:1 fpagtoCupom:3 nfce:1"));
    // Nothing of another terminal or day is marked.
    EXPECT_EQ(l.naoLidos(), l.naoLidos(l.d2, QStringLiteral("001")));
    // The status label named each subject of the day.
    const QString sufixo = QStringLiteral(" como não processados do dia ") + dia(l.d2) + QStringLiteral("...");
    // The status label must have shown one "Marcando ..." text per subject for d2.
    for (const char* assunto : {"Cupons", "Tesouraria", "Retiradas", "Reforço de Caixa", "Mapa Resumo", "Financeiro",
                                "Recebimentos", "Contra Vale", "NFCE\\SAT"})
        EXPECT_TRUE(l.porta.informacoes.contains(QStringLiteral("Marcando ") + QString::fromUtf8(assunto) + sufixo)) << assunto;
    // Traces 17 through 35, each one, must be recorded.
    for (int traco = 17; traco <= 35; ++traco)
        EXPECT_TRUE(l.tracos.contains(QStringLiteral("%1 - Reproc Frente").arg(traco))) << traco;
}

TEST(Reprocessamento, CuponsNaoSubiramDeixaOsDiasSemInicioDeDia)
{
    DRAVO_EXIGE_BANCOS();
    LojaTela l;
    // The store's last day opening was the day before yesterday.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                   {Decrypt2(dia(l.d1) + QStringLiteral(" 06:00:00"))});
    // Receipt 2 of terminal 1 reached the back office without its item on both days.
    for (const QDate& d : {l.d1, l.d2}) {
        // For each day, the back office cancels terminal 1's receipt 2 (month as MMyyyy) and then
        // loses that receipt's item rows.
        l.amb.executar(l.amb.bo(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO(1, ?, ?, 1, 2)"),
                       {d, d.toString(QStringLiteral("MMyyyy"))});
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE NUM_PDV = 1 AND NUM_CUPOM_FISCAL = 2 AND "
                                                  "DTA_SAIDA = ?"),
                       {d});
    }
    PedidoReprocesso p = l.pedido(OpcaoReprocesso::CuponsNaoSubiram, l.d1, l.d2);
    p.confirmadas = kTodas;
    // The run succeeds while reporting on d2's line that the day opening was not done.
    EXPECT_TRUE(l.executar(p));
    EXPECT_EQ(l.saida.linhas, (kValidacoes + QStringList{kNaoSubiram, QStringLiteral("Data: ") + dia(l.d1) + QStringLiteral(" Concluída."),
                                                         QStringLiteral("Data: ") + dia(l.d2)
                                                             + QStringLiteral(", Início de dia não realizado."),
                                                         kFim}));
    // d1's receipt 2 is marked unread (0); d2's stays read (1).
    EXPECT_EQ(l.lidoEm(1, 2, l.d1), 0);
    EXPECT_EQ(l.lidoEm(1, 2, l.d2), 1);
    // d2 keeps 4 receipt sequence rows after the run.
    EXPECT_EQ(l.linhasDe("TAB_SEQ_CUPOM", l.d2), 4);
}
