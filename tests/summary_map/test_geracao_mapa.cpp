// The fiscal summary map of each terminal's day, written by real cycles of an online
// store: the bases per rate slot and the ICMS worked out by hand, a terminal that waits
// for its receipts, the ten minutes a closing must age, and what the back office's
// refusals and a failure on the way leave behind.

#include "loja_online.h"

#include "service/summary_map/geracao_mapa.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Rates of the store: 18 % (slot 1), 12 % (slot 2), 7 % (slot 3); exempt, substitution
// and not taxed have no slot. Terminal 1 prints fiscal receipts and truncates its tax,
// terminal 2 issues NFC-e and rounds, terminal 3 prints. The store numbers its maps from 10.
void preparaMapa(AmbienteLoja& amb)
{
    // Every rate first loses its slot, so only the slots set here count; rate 1 takes slot 1.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = NULL"));
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = 1 WHERE COD_TRIBUTACAO = 1"));
    // Each call registers one rate three ways: in the back office under cod with its slot, in the
    // front end under the code the terminals print, and as a conversion from that front-end code
    // to the back office's terminal code, which is cod written as text.
    const auto tributo = [&](const char* frente, double perc, const char* ident, int cod, int tipo, const QVariant& slot) {
        const QString pdv = QString::number(cod);
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, DES_TRIBUTACAO, "
                                              "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (?, ?, ?, ?, ?, ?)"),
                     {cod, pdv, QStringLiteral("TRIB %1").arg(cod), tipo, perc, slot});
        amb.executar(amb.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, Identificacao) VALUES (?, ?, ?)"),
                     {QLatin1String(frente), perc, QLatin1String(ident)});
        amb.executar(amb.ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) "
                                               "VALUES (1, ?, ?, 16)"),
                     {QLatin1String(frente), pdv});
    };
    // Front-end "2" becomes back-office rate 10 in slot 2, "3" becomes rate 11 in slot 3, and "N"
    // becomes rate 12 with no slot.
    tributo("2", 12, "T", 10, 0, 2);
    tributo("3", 7, "T", 11, 0, 3);
    tributo("N", 0, "N", 12, 6, QVariant());
    // TIPO_DECIMAL 1 for terminal 1 and 0 for terminal 2 are what the tests treat as truncating
    // and rounding the tax.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_PDV SET TIPO_DECIMAL = 1 WHERE COD_PDVINT = 1"));
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE, TIPO_DECIMAL) VALUES (1, 2, 'S', 0)"));
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (1, 3, 'N')"));
    // Starting from NUM_MR 10, the first map written gets COD_MR 11 and the next gets 12.
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (1, 10)"));
}

struct LojaMapa : LojaOnline {
    explicit LojaMapa(const OpcoesLojaOnline& o = opcoesMapa()) : LojaOnline(o)
    {
        // A day closing of today at midnight must be ten minutes old.
        while (QTime::currentTime() < QTime(0, 11))
            QThread::sleep(30);
    }
    static OpcoesLojaOnline opcoesMapa()
    {
        OpcoesLojaOnline o;
        // The hook runs before the service starts, so the rates and terminals already exist when
        // it first reads them.
        o.antesDaPartida = preparaMapa;
        return o;
    }
    // A day closing (money in cents) closed at midnight, or just now.
    void ecf(const char* pdv, int reducoes, int operInicial, int operFinal, double gtInicial, double gtFinal, qint64 cancel,
             qint64 desconto, int reinicios, bool agora = false)
    {
        // lvretaguarda 0 marks the closing unread. With agora, the date and time come from
        // CURDATE() and CURTIME() and hoje is left out, so nine placeholders meet nine values
        // instead of ten. GT, cancellations and discounts are in cents: 100000 becomes 1000.00 in
        // the map.
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO ecf (nroloja, lvretaguarda, Pdv, dataproc, Reducoes, Oper_Inicial, "
                                               "Oper_final, GtInicial, GtFinal, CancelFinal, DescFinal, SubsTrib, Isentas, "
                                               "reinicios, HoraMinSeg) VALUES (1, 0, ?, %1, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, %2)")
                                    .arg(agora ? QStringLiteral("CURDATE()") : QStringLiteral("?"),
                                         agora ? QStringLiteral("CURTIME()") : QStringLiteral("'00:00:00'")),
                     agora ? QVariantList{QLatin1String(pdv), reducoes, operInicial, operFinal, gtInicial, gtFinal, cancel,
                                          desconto, reinicios}
                           : QVariantList{QLatin1String(pdv), hoje, reducoes, operInicial, operFinal, gtInicial, gtFinal,
                                          cancel, desconto, reinicios});
    }
    void tribecf(const char* pdv, const char* codigo, double valor)
    {
        // These values are not cents: 100.00 is read as a base of 100.
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO tribecf (nroloja, pdv, dataproc, codtrib, valor) VALUES (1, ?, ?, ?, ?)"),
                     {QLatin1String(pdv), hoje, QLatin1String(codigo), valor});
    }
    int ecfLido(const char* pdv)
    {
        // Reads the oldest closing of the terminal: 1 once read, and 0 while unread or when there
        // is no row, since an invalid value converts to 0.
        return amb.valor(amb.mov(), QStringLiteral("SELECT lvretaguarda FROM ecf WHERE Pdv = ? ORDER BY dataproc LIMIT 1"),
                         {QLatin1String(pdv)})
            .toInt();
    }
    int mapas() { return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")); }
    QVariant coluna(int pdv, const QString& nome)
    {
        // nome is spliced into the query as the column name.
        return amb.valor(amb.bo(), QStringLiteral("SELECT %1 FROM TAB_MR WHERE COD_LOJA = 1 AND NUM_PDV = ? AND "
                                                  "DTA_LANCAMENTO = ?").arg(nome),
                         {pdv, hoje});
    }
    int ocorrencias(const QString& titulo)
    {
        int n = 0;
        for (const auto& o : porta.ocorrencias)
            n += o.titulo == titulo ? 1 : 0;
        return n;
    }
    const OcorrenciaInfo* ocorrencia(const QString& titulo)
    {
        // The pointer refers into porta.ocorrencias and is good only while that list is unchanged.
        for (const auto& o : porta.ocorrencias)
            if (o.titulo == titulo)
                return &o;
        return nullptr;
    }
    // The printing terminal 1's day: 18 % on 100.00, 12 % on 10.99, 7 % on 50.00.
    void diaDoTerminal1()
    {
        // Gross sale 250.75 is 1250.75 minus 1000.00; 150 and 275 cents give 1.50 of cancellations
        // and 2.75 of discounts; 12 reductions and receipts 100 to 180 are copied as given, and 2
        // restarts become NUM_CRO 2.
        ecf("001", 12, 100, 180, 100000, 125075, 150, 275, 2);
        // "F", "I" and "N" land in VAL_SUBSTITUICAO, VAL_ISENTO and VAL_NAO_TRIBUT as 30.00, 20.00
        // and 5.50, outside every slot.
        for (const auto& [codigo, valor] : {std::pair{"1", 100.00}, {"2", 10.99}, {"3", 50.00}, {"F", 30.00}, {"I", 20.00},
                                            {"N", 5.50}})
            tribecf("001", codigo, valor);
    }
};

TEST(GeracaoMapa, DiaDeDoisTerminaisUmMapaCadaComAsBasesEOImpostoDoDia)
{
    DRAVO_EXIGE_BANCOS();
    LojaMapa l;
    l.diaDoTerminal1();
    // Terminal 2 (NFC-e, rounding): 18 % on 33.33, 12 % on 10.99; one receipt of the day
    // is held once (its item meets lock conflicts beyond its attempts), so its map waits.
    l.ecf("002", 5, 1, 40, 0, 5000, 0, 0, 0);
    l.tribecf("002", "1", 33.33);
    l.tribecf("002", "2", 10.99);
    l.tribecf("002", "F", 1.00);
    // The receipt's one item is at rate "1", 18 %, worth 10.00.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                               "FlagFimCupom) VALUES (1, '002', ?, '000050', 1, 0, 1)"),
                   {l.hoje});
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, "
                                               "valor, valororiginal, valorunitario, tributaca, horaminseg) VALUES "
                                               "(1, '002', ?, '000050', 1, ?, 1, 10, 10, 10, '1', '10:20:30')"),
                   {l.hoje, kEanA});
    // The item's write must fail on the first cycle and get through on the second for the
    // expectations below to hold.
    l.falha(QStringLiteral("TAB_PRODUTO_PDV"), 3, QStringLiteral("DEADLOCK"));
    // Terminal 3 closed just now: too recent.
    l.ecf("003", 1, 1, 2, 0, 100, 0, 0, 0, true);

    // The first cycle writes only terminal 1's map: terminal 2 waits for its receipt, and terminal
    // 3's closing is too recent.
    l.s->TimerMainTimer();
    ASSERT_EQ(l.mapas(), 1) << l.listaTitulos().toStdString();
    // Worked out by hand: 18.00 + 1.31 (1.3188 cut) + 3.50 = 22.81.
    const struct {
        const char* coluna;
        double valor;
    } esperado1[] = {{"COD_MR", 11},           {"NUM_REDUCAO_Z", 12},    {"NUM_CUP_INICIAL", 100}, {"NUM_CUP_FINAL", 180},
                     {"VAL_GT_INICIAL", 1000}, {"VAL_GT_FINAL", 1250.75}, {"VAL_VENDA_BRUTA", 250.75},
                     {"VAL_CANCELAMTO", 1.50}, {"VAL_DESCONTOS", 2.75},  {"VAL_SUBSTITUICAO", 30}, {"VAL_ISENTO", 20},
                     {"VAL_NAO_TRIBUT", 5.50}, {"VAL_BC_ICMS_0", 0},     {"VAL_BC_ICMS_1", 100},   {"VAL_BC_ICMS_2", 10.99},
                     {"VAL_BC_ICMS_3", 50},    {"VAL_BC_ICMS_4", 0},     {"VAL_BC_ICMS_8", 0},     {"VAL_BC_ICMS_9", 0},
                     {"VAL_IMPOSTO", 22.81},   {"NUM_CRO", 2}};
    for (const auto& e : esperado1)
        EXPECT_DOUBLE_EQ(l.coluna(1, QLatin1String(e.coluna)).toDouble(), e.valor) << e.coluna;
    EXPECT_EQ(l.ecfLido("001"), 1);
    EXPECT_EQ(l.ecfLido("002"), 0) << "waits for its unread receipt";
    EXPECT_EQ(l.ecfLido("003"), 0) << "closed less than ten minutes ago";

    // The receipt is carried; the map of terminal 2 follows, its tax from the items
    // carried (1.80) rather than the rates' (6.00 + 1.32).
    l.s->TimerMainTimer();
    ASSERT_EQ(l.mapas(), 2) << l.listaTitulos().toStdString();
    // The receipt's item was carried exactly once despite the failed attempts.
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_PDV = 2")), 1);
    EXPECT_DOUBLE_EQ(l.coluna(2, QStringLiteral("VAL_BC_ICMS_1")).toDouble(), 33.33);
    EXPECT_DOUBLE_EQ(l.coluna(2, QStringLiteral("VAL_BC_ICMS_2")).toDouble(), 10.99);
    // 5000 cents of GT give 50.00.
    EXPECT_DOUBLE_EQ(l.coluna(2, QStringLiteral("VAL_GT_FINAL")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(l.coluna(2, QStringLiteral("VAL_IMPOSTO")).toDouble(), 1.80);
    EXPECT_EQ(l.coluna(2, QStringLiteral("COD_MR")).toInt(), 12);
    EXPECT_EQ(l.ecfLido("002"), 1);

    // Nothing more on the next cycle.
    l.s->TimerMainTimer();
    EXPECT_EQ(l.mapas(), 2);
    EXPECT_EQ(l.ocorrencias(QStringLiteral("ERRO AO INSERIR MAPA RESUMO...")), 0);
}

// A failure on the way leaves the day closing unread and ends the pass; the cycle's
// heartbeat still runs, and a later cycle writes the map once.
TEST(GeracaoMapa, FalhaPassageiraDeixaOFechamentoParaOProximoCiclo)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        const char* titulo;  // the one occurrence of the failure
        // falhar breaks something before the first cycle, and corrigir undoes it before the later
        // ones.
        std::function<void(LojaMapa&)> falhar, corrigir;
    } casos[] = {
        {"insert refused by a passing error", "ERRO AO INSERIR MAPA RESUMO...",
         [](LojaMapa& l) { l.falha(QStringLiteral("TAB_MR")); }, [](LojaMapa&) {}},
        {"a day value that cannot be read", "BuscaValorTributacaoMapaResumo",
         [](LojaMapa& l) { l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE tribecf TO tribecf_fora")); },
         [](LojaMapa& l) { l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE tribecf_fora TO tribecf")); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaMapa l;
        l.diaDoTerminal1();
        c.falhar(l);
        // Traces are cleared so that the heartbeat check sees only this cycle's.
        l.tracos.clear();
        l.s->TimerMainTimer();
        EXPECT_EQ(l.mapas(), 0);
        // The closing stays unread, which is what lets a later cycle take it up again.
        EXPECT_EQ(l.ecfLido("001"), 0);
        EXPECT_EQ(l.ocorrencias(QLatin1String(c.titulo)), 1) << l.listaTitulos().toStdString();
        EXPECT_TRUE(l.tracos.contains(QStringLiteral("FIM - 58"))) << "the heartbeat ran";
        // Only the insert failure records this occurrence; its text is a single line, starting
        // with " Erro: " and ending with CRLF.
        if (const auto* o = l.ocorrencia(QStringLiteral("ERRO AO INSERIR MAPA RESUMO..."))) {
            EXPECT_TRUE(o->excecao.startsWith(QStringLiteral(" Erro: "))) << o->excecao.toStdString();
            EXPECT_TRUE(o->excecao.endsWith(QStringLiteral("\r\n")));
            EXPECT_EQ(o->excecao.count(QLatin1Char('\n')), 1);
        }
        c.corrigir(l);
        // After two more cycles there is still exactly one map, with the same 22.81 tax as a clean
        // run, and the closing is read.
        l.s->TimerMainTimer();
        l.s->TimerMainTimer();
        EXPECT_EQ(l.mapas(), 1);
        EXPECT_DOUBLE_EQ(l.coluna(1, QStringLiteral("VAL_IMPOSTO")).toDouble(), 22.81);
        EXPECT_EQ(l.ecfLido("001"), 1);
    }
}

// Refusals for good and closings that make no map: the day closing is read, with the
// store's entry only where there is one to make.
TEST(GeracaoMapa, RecusasDefinitivasMarcamOFechamentoLido)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        const char* pdv;
        std::function<void(LojaMapa&)> preparar;
        int mapas;  // maps after the cycle (a verified one counts)
    } casos[] = {
        {"store without fiscal control", "001",
         [](LojaMapa& l) { l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_CONTROLE_FISCAL")); }, 0},
        {"map already verified", "001",
         [](LojaMapa& l) {
             // A verified map of terminal 1 with a tax of 1.23, which the day's 100.00 at 18 %
             // would never give, so any rewrite would show.
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, "
                                                       "FLG_CONFERIDO, VAL_IMPOSTO) VALUES (5, 1, 1, ?, 'S', 1.23)"),
                            {l.hoje});
         },
         1},
        {"terminal not registered", "009", [](LojaMapa&) {}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaMapa l;
        c.preparar(l);
        l.ecf(c.pdv, 12, 100, 180, 100000, 125075, 150, 275, 2);
        l.tribecf(c.pdv, "1", 100.00);
        l.s->TimerMainTimer();
        // The closing is read in every case, even where no map is written.
        EXPECT_EQ(l.ecfLido(c.pdv), 1);
        EXPECT_EQ(l.mapas(), c.mapas);
        EXPECT_EQ(l.ocorrencias(QStringLiteral("ERRO AO INSERIR MAPA RESUMO...")), 0) << l.listaTitulos().toStdString();
        const OcorrenciaInfo* semControle = l.ocorrencia(QStringLiteral("CONTROLE FISCAL NÃO EXISTE..."));
        if (QLatin1String(c.nome) == QLatin1String("store without fiscal control")) {
            ASSERT_NE(semControle, nullptr) << l.listaTitulos().toStdString();
            EXPECT_EQ(semControle->excecao, QStringLiteral("Não existe controle Fiscal para a loja 1"));
            EXPECT_EQ(semControle->tipo, 1);
        } else {
            EXPECT_EQ(semControle, nullptr);
        }
        if (c.mapas == 1) {
            EXPECT_DOUBLE_EQ(l.coluna(1, QStringLiteral("VAL_IMPOSTO")).toDouble(), 1.23) << "the verified map stays";
        }
    }
}

// Slots that were empty at start (no rate had one yet) are read again before a map.
TEST(GeracaoMapa, FaixasVaziasNaPartidaSaoLidasAntesDoMapa)
{
    DRAVO_EXIGE_BANCOS();
    // Same options, but every slot is cleared after preparaMapa, so the service starts with no
    // slot for any rate.
    OpcoesLojaOnline o = LojaMapa::opcoesMapa();
    o.antesDaPartida = [](AmbienteLoja& amb) {
        preparaMapa(amb);
        amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = NULL"));
    };
    LojaMapa l(o);
    // Rate 1 gets slot 4 only after the start; the map can show it there only if the slots are
    // read again.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = 4 WHERE COD_TRIBUTACAO = 1"));
    l.diaDoTerminal1();
    l.s->TimerMainTimer();
    ASSERT_EQ(l.mapas(), 1) << l.listaTitulos().toStdString();
    EXPECT_DOUBLE_EQ(l.coluna(1, QStringLiteral("VAL_BC_ICMS_4")).toDouble(), 100);
    // 18 % of 100.00, now counted from slot 4.
    EXPECT_DOUBLE_EQ(l.coluna(1, QStringLiteral("VAL_IMPOSTO")).toDouble(), 18);
}

TEST(GeracaoMapa, FaixasDasAliquotas)
{
    // "12.00" and "07.00" share slot 2, "25.00" has none (-1), and "04.00" is given slot 9;
    // map::at throws for any other rate text.
    const std::map<QString, int> codigos{{"18.00", 1}, {"12.00", 2}, {"07.00", 2}, {"25.00", -1}, {"04.00", 9}};
    const auto slot = [&](const QString& a) { return codigos.at(a); };
    const struct {
        const char* nome;
        QList<QString> aliquotas;
        // Expected code and rate text by slot number; a slot from 0 to 8 missing here must have no
        // code and an empty rate text.
        std::map<int, std::pair<int, const char*>> esperado;  // slot -> code, rate text; others empty
    } casos[] = {
        {"one slot each", {"18.00", "12.00"}, {{1, {1, "18.00"}}, {2, {2, "12.00"}}}},
        {"a later rate of the same slot replaces the earlier", {"12.00", "07.00"}, {{2, {2, "07.00"}}}},
        {"a rate without slot marks the unclaimed slots",
         {"18.00", "25.00", "12.00"},
         {{0, {-1, ""}}, {1, {1, "18.00"}}, {2, {2, "12.00"}}, {3, {-1, ""}}, {4, {-1, ""}}, {5, {-1, ""}}, {6, {-1, ""}},
          {7, {-1, ""}}, {8, {-1, ""}}}},
        {"slots of 9 and above are ignored", {"04.00"}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const FaixasMapa f = FaixasMapa::de(c.aliquotas, slot);
        // carregadas is set in every case, even when no slot is filled.
        EXPECT_TRUE(f.carregadas);
        for (int n = 0; n < 9; ++n) {
            const auto it = c.esperado.find(n);
            if (it == c.esperado.end()) {
                EXPECT_FALSE(f.codigo[n].has_value()) << n;
                EXPECT_TRUE(f.aliquota[n].isEmpty()) << n;
            } else {
                EXPECT_EQ(f.codigo[n], it->second.first) << n;
                EXPECT_EQ(f.aliquota[n], QLatin1String(it->second.second)) << n;
            }
        }
    }
}

}  // namespace
