// Read marks written back to the point of sale: by date, by receipt, by document.

#include "loja_vendas.h"

#include "service/sales/retorno_frente.h"

#include <QSqlQuery>

#include <algorithm>

using namespace dravo;
using namespace dravo::vendas;

namespace {

using RotinaData = void (*)(Contexto&, int, const QDate&, int, const MemoReprocesso&);

// Describes one read-mark routine under test: the point-of-sale table it writes, the routine
// itself, the name that titles its recorded failure, the extra key columns and values a row of
// that table needs, the two information lines it is expected to show and the text appended to its
// failure memo.
struct MembroData {
    const char* tabela;
    RotinaData rotina;
    const char* nome;
    const char* colunas;  // key columns besides store, mark, terminal and date
    // Spliced as SQL text right after the date placeholder, so each list begins with ", " and
    // pairs with colunas in the same order; an empty pair, as for ecf, inserts only the four
    // common columns.
    const char* valores;
    const char* primeiroRotulo;
    const char* assunto;
    // Follows "Data: " and the formatted day in the memo line; the ecf entry starts with a space
    // instead of a comma, so its expected memo reads differently.
    const char* caudaMemo;
};

// All nine routines share one signature, so the by-date test and the failure test loop over this
// table; a routine added here goes through both.
const MembroData kMembros[] = {
    {"cupom", AtualizalvretaguardaCupom, "AtualizalvretaguardaCupom", ", nrocupom", ", '000001'",
     "Processando Cupons...", "Cupons", ", Erro ao atualizar o status de leitura do cupom no frente de caixa."},
    {"aberturas", AtualizalvretaguardaAberturas, "AtualizalvretaguardaAberturas", ", NumAbertura, Operador", ", 1, 'OP'",
     "Processando Tesouraria...", "Tesouraria",
     ", Erro ao atualizar o status de leitura dos cupons de abertura no frente de caixa."},
    {"fechamentos", AtualizalvretaguardaFechamentos, "AtualizalvretaguardaFechamentos", ", NumAbertura, Operador",
     ", 1, 'OP'", "Processando Financeiro...", "Tesouraria",
     ", Erro ao atualizar o status de leitura dos cupons de fechamento no frente de caixa."},
    {"itemRetirada", AtualizalvretaguardaRetiradas, "AtualizalvretaguardaRetiradas", ", NroRetirada, CodFpagto", ", 1, 1",
     "Processando Retiradas...", "Retiradas",
     ", Erro ao atualizar o status de leitura dos cupons de retirada no frente de caixa."},
    {"cupom_suprimentos", AtualizalvretaguardaReforco, "AtualizalvretaguardaReforco", ", nrocupom, item", ", '000001', 1",
     "Processando Reforço de Caixa...", "Reforço de Caixa",
     ", Erro ao atualizar o status de leitura dos cupons de reforço no frente de caixa."},
    {"contravale", AtualizalvretaguardaContraVale, "AtualizalvretaguardaContraVale", ", nrocupom", ", '000001'",
     "Processando Contra Vales...", "Contra Vale",
     ", Erro ao atualizar o status de leitura dos cupons de contra-vale no frente de caixa."},
    {"ecf", AtualizalvretaguardaMapaResumo, "AtualizalvretaguardaMapaResumo", "", "", "Processando Mapa Resumo...",
     "Mapa Resumo", " Erro ao marcar mapa resumo como não processado no frente de caixa."},
    {"fpagtoCupom", AtualizalvretaguardaFinanceiro, "AtualizalvretaguardaFinanceiro", ", nrocupom, sequencia, codfpagto",
     ", '000001', 1, 1", "Processando Financeiro...", "Financeiro",
     ", Erro ao atualizar o status de leitura dos registros financeiros no frente de caixa."},
    {"receb_diversos", AtualizalvretaguardaRecebimento, "AtualizalvretaguardaRecebimento", ", NroCupom, Item",
     ", '000001', 1", "Processando Recebimento PDV...", "Recebimentos",
     ", Erro ao atualizar o status de leitura dos cupons de recebimento no frente de caixa."},
};

// Rows of the table: store 1 the day before, the day and the day after; store 2 the day.
struct LinhaData {
    int loja;
    QDate data;
};
// The order is the order of marcasData's result: store 1 the day before, the day, the day after,
// then store 2 the day. Each store and date pair occurs once, so each look-up finds a single row.
const LinhaData kLinhas[] = {{1, kDia.addDays(-1)}, {1, kDia}, {1, kDia.addDays(1)}, {2, kDia}};

// Seeds every row with the same mark, so the marks read back afterwards show exactly which rows
// the routine changed. Terminal '001' is fixed and each member's extra columns fill that table's
// own key.
void semearData(LojaVendas& l, const MembroData& m, int lv)
{
    const QString tabela = QString::fromUtf8(m.tabela);
    // Clearing first matters because each test seeds the same table twice. A second set of rows
    // would duplicate the store and date pairs, and marcasData would read an arbitrary one.
    l.executar(l.mov(), QStringLiteral("DELETE FROM ") + tabela);
    for (const LinhaData& r : kLinhas)
        l.executar(l.mov(),
                   QStringLiteral("INSERT INTO %1 (nroloja, lvretaguarda, pdv, dataproc%2) VALUES (?, ?, '001', ?%3)")
                       .arg(tabela, QString::fromUtf8(m.colunas), QString::fromUtf8(m.valores)),
                   {r.loja, lv, r.data});
}

// Reads one mark per kLinhas row, by store and date only, so the result lines up with kLinhas
// index by index.
QList<int> marcasData(LojaVendas& l, const MembroData& m)
{
    QList<int> lv;
    for (const LinhaData& r : kLinhas)
        lv << l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM %1 WHERE nroloja = ? AND dataproc = ?")
                                   .arg(QString::fromUtf8(m.tabela)),
                      {r.loja, r.data})
                  .toInt();
    return lv;
}

}  // namespace

// Checks two modes of every routine against the four seeded rows. The first puts marks on the
// store's rows up to the day. The second takes the mark off that single day.
TEST(RetornoPorData, CadaTabelaMarcaOsDiasCertosDaLoja)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    for (const MembroData& m : kMembros) {
        SCOPED_TRACE(m.nome);
        // Read: the store's rows of the day and before.
        semearData(l, m, 0);
        l.porta.informacoes.clear();
        // Seeded 0 and called with 1 for store 1 in maintenance: the day before and the day become
        // 1. The day after and store 2 stay 0, hence {1, 1, 0, 0}.
        m.rotina(l.s(), 1, kDia, ProcessoManutencao, {});
        EXPECT_EQ(marcasData(l, m), (QList<int>{1, 1, 0, 0}));
        EXPECT_EQ(l.porta.informacoes, (QStringList{QString::fromUtf8(m.primeiroRotulo),
                                        QStringLiteral("Marcando ") + QString::fromUtf8(m.assunto)
                                            + QStringLiteral(" como Processado no BD Frente, movimentos anterior a: 15/07/2024")}));

        // Not read: that one day of the store only.
        semearData(l, m, 1);
        l.porta.informacoes.clear();
        // Seeded 1 and called with 0 in reprocessing: only store 1's row of the day drops to 0,
        // hence {1, 0, 1, 1}.
        m.rotina(l.s(), 0, kDia, ProcessoReprocessamento, {});
        EXPECT_EQ(marcasData(l, m), (QList<int>{1, 0, 1, 1}));
        // value(1) yields an empty string when fewer than two lines were shown, so a missing line
        // fails the comparison instead of going out of range.
        EXPECT_EQ(l.porta.informacoes.value(1), QStringLiteral("Marcando ") + QString::fromUtf8(m.assunto)
                                        + QStringLiteral(" como não processados do dia 15/07/2024..."));
    }
    // Occurrences are never cleared in this loop, so this one check covers all nine routines.
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

TEST(RetornoPorData, TipoProcDravo1EnderecaALoja1)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    const MembroData& cupom = kMembros[0];
    // The served store is set to 2, so the two modes mark different rows. With TipoProcDravo 0 the
    // routine resets store 2's row; with 1 it resets store 1's row although the served store is 2.
    l.s().estado.CodLojaVexa = LojaVexa(2);
    for (const int tipoProc : {0, 1}) {
        SCOPED_TRACE(tipoProc);
        l.s().estado.TipoProcDravo = tipoProc;
        semearData(l, cupom, 1);
        AtualizalvretaguardaCupom(l.s(), 0, kDia, ProcessoReprocessamento, {});
        const QList<int> lv = marcasData(l, cupom);
        // Rows were seeded 1 and the routine writes 0, so 0 marks the store the routine addressed.
        EXPECT_EQ(lv.at(1), tipoProc == 1 ? 0 : 1);  // store 1 of the day
        EXPECT_EQ(lv.at(3), tipoProc == 1 ? 1 : 0);  // store 2 of the day
    }
}

TEST(RetornoPorData, FalhaRegistraEEscreveNoMemoSoNoReprocessamento)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    for (const MembroData& m : kMembros) {
        SCOPED_TRACE(m.nome);
        const QString tabela = QString::fromUtf8(m.tabela);
        // Renaming the table makes every statement of the routine fail. It is renamed once per
        // member and restored only after both processes have run.
        l.executar(l.mov(), QStringLiteral("RENAME TABLE %1 TO fora_%1").arg(tabela));
        for (const int processo : {ProcessoReprocessamento, ProcessoManutencao}) {
            l.porta.ocorrencias.clear();
            QStringList memo;
            // The lambda collects whatever the routine sends to the memo, so the test can see that
            // only reprocessing writes there.
            m.rotina(l.s(), 0, kDia, processo, [&](const QString& t) { memo << t; });
            ASSERT_EQ(l.porta.ocorrencias.size(), 1);
            const OcorrenciaInfo& o = l.porta.ocorrencias.first();
            EXPECT_EQ(o.titulo, QString::fromUtf8(m.nome));
            EXPECT_EQ(o.texto, QStringLiteral("Erro na procedure ") + QString::fromUtf8(m.nome));
            EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro : "))) << o.excecao.toStdString();
            EXPECT_EQ(o.tipo, 2);
            EXPECT_EQ(memo, processo == ProcessoReprocessamento
                                ? QStringList{QStringLiteral("Data: 15/07/2024") + QString::fromUtf8(m.caudaMemo)}
                                : QStringList{});
        }
        l.executar(l.mov(), QStringLiteral("RENAME TABLE fora_%1 TO %1").arg(tabela));
    }
}

namespace {

// Every row of one receipt (itemRetirada and ecf are the terminal's day), read mark lv.
void semearCupom(LojaVendas& l, int loja, const QDate& d, const QString& pdv, const QString& cupom, int lv)
{
    // The numeric form of the receipt fills each table's second key column: cupcancel,
    // NumAbertura, item, sequencia, Item, operador, numero_nfe and NroRetirada.
    const int n = cupom.toInt();
    // Every statement takes the same six values in the same order (store, mark, terminal, date,
    // receipt text, receipt number), so each column list must follow that order.
    auto ins = [&](const QString& sql) { l.executar(l.mov(), sql, {loja, lv, pdv, d, cupom, n}); };
    ins(QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, cupcancel) VALUES (?,?,?,?,?,?)"));
    ins(QStringLiteral("INSERT INTO aberturas (nroloja, lvretaguarda, Pdv, DataProc, nrocupom, NumAbertura, Operador) "
                       "VALUES (?,?,?,?,?,?,'OP')"));
    ins(QStringLiteral("INSERT INTO fechamentos (nroloja, lvretaguarda, Pdv, DataProc, nrocupom, NumAbertura, Operador) "
                       "VALUES (?,?,?,?,?,?,'OP')"));
    ins(QStringLiteral("INSERT INTO cupom_suprimentos (nroloja, lvretaguarda, pdv, DataProc, nrocupom, item) VALUES (?,?,?,?,?,?)"));
    ins(QStringLiteral("INSERT INTO fpagtoCupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, sequencia, codfpagto) "
                       "VALUES (?,?,?,?,?,?,1)"));
    ins(QStringLiteral("INSERT INTO receb_diversos (nroloja, lvretaguarda, Pdv, dataproc, NroCupom, Item) VALUES (?,?,?,?,?,?)"));
    ins(QStringLiteral("INSERT INTO contravale (nroloja, lvretaguarda, pdv, dataproc, nrocupom, operador) VALUES (?,?,?,?,?,?)"));
    // nfce carries its own LV column, seeded 1 independently of lvretaguarda.
    ins(QStringLiteral("INSERT INTO nfce (nroloja, lvretaguarda, PDV, DataProc, NroCupom, numero_nfe, LV) VALUES (?,?,?,?,?,?,1)"));
    // itemRetirada has no receipt column: the receipt text lands in CodFpagto and the number in
    // NroRetirada, which is how marcasCupom finds it.
    ins(QStringLiteral("INSERT INTO itemRetirada (nroloja, lvretaguarda, Pdv, DataProc, CodFpagto, NroRetirada) "
                       "SELECT ?,?,?,?,?,? FROM DUAL"));
    // ecf is keyed by store, terminal and day only. IGNORE skips an insert that would duplicate a
    // key, as when two receipts of one terminal and day are seeded.
    l.executar(l.mov(), QStringLiteral("INSERT IGNORE INTO ecf (nroloja, lvretaguarda, Pdv, dataproc) VALUES (?,?,?,?)"),
               {loja, lv, pdv, d});
}

// These tables can all be looked up by store, date, terminal and nrocupom; itemRetirada and ecf
// are read separately.
const QStringList kTabelasDoCupom{QStringLiteral("cupom"),       QStringLiteral("aberturas"),
                                  QStringLiteral("fechamentos"), QStringLiteral("cupom_suprimentos"),
                                  QStringLiteral("fpagtoCupom"), QStringLiteral("receb_diversos"),
                                  QStringLiteral("contravale"),  QStringLiteral("nfce")};

// Marks of the receipt's rows, by table (nfce's own mark as "nfce.LV").
QMap<QString, int> marcasCupom(LojaVendas& l, int loja, const QDate& d, const QString& pdv, const QString& cupom)
{
    QMap<QString, int> m;
    // In the same order as the placeholders of the per-table query below.
    const QVariantList chave{loja, d, pdv, cupom};
    for (const QString& t : kTabelasDoCupom)
        m[t] = l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM %1 WHERE nroloja = ? AND dataproc = ? AND pdv = ? "
                                               "AND nrocupom = ?").arg(t), chave).toInt();
    // nfce's second mark gets its own key, so a routine that updates only one of nfce's two marks
    // shows in the map.
    m[QStringLiteral("nfce.LV")] = l.valor(l.mov(), QStringLiteral("SELECT LV FROM nfce WHERE nroloja = ? AND "
                                                                   "dataproc = ? AND pdv = ? AND nrocupom = ?"), chave).toInt();
    m[QStringLiteral("itemRetirada")] = l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM itemRetirada WHERE "
                                                                        "nroloja = ? AND dataproc = ? AND pdv = ? AND "
                                                                        "NroRetirada = ?"),
                                                {loja, d, pdv, cupom.toInt()}).toInt();
    // Found without a receipt number, so this mark belongs to the whole terminal day, not only to
    // the receipt.
    m[QStringLiteral("ecf")] = l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM ecf WHERE nroloja = ? AND "
                                                               "dataproc = ? AND pdv = ?"), {loja, d, pdv}).toInt();
    return m;
}

// Builds an expected map with the same keys as marcasCupom, so QMap equality compares every mark
// at once. Without nfce both nfce keys are dropped, for a front end whose nfce table is gone.
QMap<QString, int> todas(int lv, bool comNfce = true)
{
    QMap<QString, int> m;
    for (const QString& t : kTabelasDoCupom)
        m[t] = lv;
    m[QStringLiteral("nfce.LV")] = lv;
    if (!comNfce) {
        m.remove(QStringLiteral("nfce"));
        m.remove(QStringLiteral("nfce.LV"));
    }
    m[QStringLiteral("itemRetirada")] = lv;
    m[QStringLiteral("ecf")] = lv;
    return m;
}

}  // namespace

TEST(RetornoPorCupom, MarcaOCupomNaoLidoEmCadaTabelaDeleEMaisNada)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // The receipt is of point-of-sale store 2 (the store served is 1).
    semearCupom(l, 2, kDia, QStringLiteral("007"), QStringLiteral("001234"), 1);
    semearCupom(l, 2, kDia, QStringLiteral("007"), QStringLiteral("001235"), 1);  // next receipt of the terminal
    semearCupom(l, 1, kDia, QStringLiteral("007"), QStringLiteral("001234"), 1);  // same receipt, store served
    // Each neighbour differs from the target in one key (receipt, store or day), and all of them
    // must stay at 1.
    semearCupom(l, 2, kDia.addDays(-1), QStringLiteral("007"), QStringLiteral("001234"), 1);

    // Terminal and receipt as numbers: filled to the point of sale's texts.
    atualizaLVfrenteCOO(l.s(), kDia, LojaVexa(2), QStringLiteral("7"), QStringLiteral("1234"));

    // Every receipt table and nfce's LV go to 0. itemRetirada and ecf keep 1, since they are not
    // tied to the receipt.
    QMap<QString, int> esperado = todas(0);
    esperado[QStringLiteral("itemRetirada")] = 1;
    esperado[QStringLiteral("ecf")] = 1;
    EXPECT_EQ(marcasCupom(l, 2, kDia, QStringLiteral("007"), QStringLiteral("001234")), esperado);
    EXPECT_EQ(marcasCupom(l, 2, kDia, QStringLiteral("007"), QStringLiteral("001235")), todas(1));
    EXPECT_EQ(marcasCupom(l, 1, kDia, QStringLiteral("007"), QStringLiteral("001234")), todas(1));
    EXPECT_EQ(marcasCupom(l, 2, kDia.addDays(-1), QStringLiteral("007"), QStringLiteral("001234")), todas(1));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("atualizaLVfrenteCOO - Atualizando LV como lido: Cupom")));
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("atualizaLVfrenteCOO - Atualizando LV como lido: nfce")));
}

TEST(RetornoPorCupom, FalhaNaUltimaTabelaDeixaOCupomComoEstava)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    semearCupom(l, 1, kDia, QStringLiteral("007"), QStringLiteral("001234"), 1);
    // nfce comes last: without its own mark its statement fails.
    l.executar(l.mov(), QStringLiteral("ALTER TABLE nfce CHANGE LV LV_fora TINYINT(1) NOT NULL DEFAULT 0"));
    atualizaLVfrenteCOO(l.s(), kDia, LojaVexa(1), QStringLiteral("007"), QStringLiteral("001234"));
    l.executar(l.mov(), QStringLiteral("ALTER TABLE nfce CHANGE LV_fora LV TINYINT(1) NOT NULL DEFAULT 0"));

    // nfce failed last, yet the earlier tables keep their 1 too, so no part of the receipt's
    // update remains.
    EXPECT_EQ(marcasCupom(l, 1, kDia, QStringLiteral("007"), QStringLiteral("001234")), todas(1));
    // The failure is recorded under the routine's name, and its error text goes to the trace.
    const OcorrenciaInfo* o = l.ocorrencia(QStringLiteral("atualizaLVfrenteCOO"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->texto, QStringLiteral("Erro na procedure atualizaLVfrenteCOO"));
    EXPECT_EQ(o->tipo, 2);
    EXPECT_TRUE(std::any_of(l.tracos.begin(), l.tracos.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("atualizaLVfrenteCOO - Erro: "));
    }));
}

TEST(RetornoPorCupom, FrenteSemDocumentosEletronicosMarcaAsOutrasTabelas)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    semearCupom(l, 1, kDia, QStringLiteral("007"), QStringLiteral("001234"), 1);
    l.executar(l.mov(), QStringLiteral("DROP TABLE nfce"));
    // Sets the front end's version for this receipt update, with nfce gone.
    l.versaoFrente(4999);

    atualizaLVfrenteCOO(l.s(), kDia, LojaVexa(1), QStringLiteral("007"), QStringLiteral("001234"));

    // nfce is gone: the other tables are read by themselves.
    QMap<QString, int> esperado = todas(0, false);
    esperado[QStringLiteral("itemRetirada")] = 1;
    esperado[QStringLiteral("ecf")] = 1;
    QMap<QString, int> marcas;
    // marcasCupom would query the dropped nfce table, so marks are read here directly. The receipt
    // tables are read by nrocupom, while itemRetirada and ecf hold a single row each and are read
    // whole.
    for (const QString& t : esperado.keys()) {
        const bool doCupom = t != QLatin1String("itemRetirada") && t != QLatin1String("ecf");
        marcas[t] = doCupom ? l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM %1 WHERE nrocupom = '001234'").arg(t)).toInt()
                            : l.valor(l.mov(), QStringLiteral("SELECT lvretaguarda FROM %1").arg(t)).toInt();
    }
    EXPECT_EQ(marcas, esperado);
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}

TEST(RetornoDocumentos, MarcaAsEmissoesDaChaveSoEmLojaComNfce)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Two distinct keys for receipt numbers 1234 and 1299 of store 1.
    const QString chave = chaveNfce(1, 1234);
    const QString outra = chaveNfce(1, 1299);
    l.nfce(1, QStringLiteral("007"), kDia, QStringLiteral("001234"), 1234, chave);
    l.nfce(1, QStringLiteral("007"), kDia.addDays(1), QStringLiteral("001234"), 1234, chave);  // re-sent the day after
    l.nfce(1, QStringLiteral("007"), kDia, QStringLiteral("001234"), 1299, outra);
    l.nfce(2, QStringLiteral("007"), kDia, QStringLiteral("001234"), 1234, chave);
    // Ordered by id, so the list follows the order of the four nfce inserts above.
    auto marcas = [&] {
        QList<int> m;
        QSqlQuery q(l.mov());
        q.exec(QStringLiteral("SELECT lvretaguarda FROM nfce ORDER BY id"));
        while (q.next())
            m << q.value(0).toInt();
        return m;
    };

    // The store has no NFC-e terminal: nothing is done, nothing traced.
    l.pdv(1, 7, QStringLiteral("N"));
    AtualizalvRetaguardaNfce(l.s(), 1, kDia, LojaVexa(1), 1234, QStringLiteral("7"), chave);
    EXPECT_EQ(marcas(), (QList<int>{0, 0, 0, 0}));
    EXPECT_FALSE(std::any_of(l.tracos.begin(), l.tracos.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("AtualizalvRetaguardaNfce"));
    }));

    // With one: every emission of that receipt and key, whatever its date; not the other
    // key, not another store.
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET FLG_NFCE = 'S'"));
    AtualizalvRetaguardaNfce(l.s(), 1, kDia, LojaVexa(1), 1234, QStringLiteral("7"), chave);
    // Both emissions with this store, number and key are marked, on either day. The other key and
    // store 2's emission stay 0.
    EXPECT_EQ(marcas(), (QList<int>{1, 1, 0, 0}));
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("AtualizalvRetaguardaNfce 2")));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(", ").toStdString();
}
