// The summary maps of a day against a real back office: whether one was verified, and
// their removal before the day is carried over again (verified maps and terminals of
// treasury status 5 stay; the treasury status of a terminal whose map goes is set back to
// open; the first failure ends the removal).

#include "loja_vendas.h"

#include "service/summary_map/exclusao_mapa.h"
#include "service/summary_map/mapa_resumo.h"
#include "service/core/registro_ocorrencias.h"

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::vendas;

namespace {

const QDate kDiaMapa(2024, 7, 10);

// Builds the same back-office state for each case: maps of the day for terminals 1 to 4, verified
// only for terminal 3, treasury statuses 2, none, 1 and 5, and one unverified map of terminal 1 on
// the previous day; memo keeps every message ExcluirMapa reports.
struct Mapas {
    LojaVendas l;
    QStringList memo;

    Mapas()
    {
        // Terminal: map verified?, treasury status (-1: no row).
        const struct {
            int pdv;
            const char* conferido;
            int status;
        } linhas[] = {{1, "N", 2}, {2, "N", -1}, {3, "S", 1}, {4, "N", 5}};
        // Codes 1 to 4 go to the day's maps in order, and 5 to the previous day's map.
        int cod = 1;
        for (const auto& m : linhas) {
            mapa(cod++, m.pdv, kDiaMapa, m.conferido);
            // A status of -1 inserts no treasury row, which leaves terminal 2 without one.
            if (m.status >= 0)
                l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                                  "VALUES (1, ?, ?, ?)"),
                           {m.pdv, kDiaMapa, m.status});
        }
        mapa(cod, 1, kDiaMapa.addDays(-1), "N");  // another day
    }
    void mapa(int cod, int pdv, const QDate& dia, const char* conferido)
    {
        l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, FLG_CONFERIDO) "
                                          "VALUES (?, 1, ?, ?, ?)"),
                   {cod, pdv, dia, QLatin1String(conferido)});
    }
    void excluir(bool deleta, int pdv, const QDateTime& data)
    {
        // pdv 0 covers every terminal of the day, as the cases below use it; each message the
        // removal reports is appended to memo.
        ExcluirMapa(l.s(), deleta, LojaPraxal(1), pdv, data, 0, [this](const QString& t) { memo << t; });
    }
    // "pdv:status" of the maps left of the day, and of the treasury rows.
    QString mapasDoDia()
    {
        // Space-separated numbers of the terminals 1 to 4 that still have a map on the day: "1 2 3
        // 4" at the start, "1 3 4" once terminal 2's map is gone.
        QStringList r;
        for (int pdv = 1; pdv <= 4; ++pdv)
            if (l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE NUM_PDV = ? AND DTA_LANCAMENTO = ?"),
                         {pdv, kDiaMapa}) > 0)
                r << QString::number(pdv);
        return r.join(QLatin1Char(' '));
    }
    QString situacoes()
    {
        // The day's treasury status of terminals 1 to 4 in order, "-" where the row is missing or
        // null; the starting state reads "2 - 1 5".
        QStringList r;
        for (int pdv = 1; pdv <= 4; ++pdv) {
            const QVariant v = l.valor(l.bo(), QStringLiteral("SELECT TIPO_STATUS FROM TAB_TESOURARIA_STATUS WHERE NUM_PDV = ? "
                                                              "AND DTA_MOV = ?"),
                                       {pdv, kDiaMapa});
            r << (v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("-"));
        }
        return r.join(QLatin1Char(' '));
    }
};

}  // namespace

TEST(ExclusaoMapa, GuardaConferidosEStatus5EReabreATesouraria)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        bool deleta;
        int pdv;
        QDateTime data;
        const char* mapas;      // terminals whose map of the day is left
        const char* situacoes;  // treasury status of terminals 1..4
    } casos[] = {
        {"não pedida", false, 0, QDateTime(kDiaMapa, QTime(0, 0)), "1 2 3 4", "2 - 1 5"},
        // Every terminal of the day; the date carries a time part.
        {"todos", true, 0, QDateTime(kDiaMapa, QTime(15, 30)), "3 4", "0 - 0 5"},
        {"um", true, 2, QDateTime(kDiaMapa, QTime(0, 0)), "1 3 4", "2 - 1 5"},
        {"dia sem mapas", true, 0, QDateTime(kDiaMapa.addDays(1), QTime(0, 0)), "1 2 3 4", "2 - 1 5"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Mapas m;
        m.excluir(c.deleta, c.pdv, c.data);
        EXPECT_EQ(m.mapasDoDia(), QLatin1String(c.mapas));
        EXPECT_EQ(m.situacoes(), QLatin1String(c.situacoes));
        // A removal that succeeds reports nothing through the callback.
        EXPECT_TRUE(m.memo.isEmpty()) << m.memo.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m.l.contar(m.l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE DTA_LANCAMENTO <> ?"), {kDiaMapa}), 1)
            << "another day's map is never touched";
        EXPECT_TRUE(m.l.titulosOcorrencias().isEmpty());
    }
}

// The trigger makes deleting terminal 2's map fail; terminal 2 also gets a treasury row of status
// 3, so that its rollback shows.
TEST(ExclusaoMapa, FalhaDesfazOTerminalEEncerraAExclusao)
{
    DRAVO_EXIGE_BANCOS();
    for (const int pdv : {0, 2}) {
        SCOPED_TRACE(pdv);
        Mapas m;
        m.l.executar(m.l.bo(), QStringLiteral("UPDATE TAB_TESOURARIA_STATUS SET TIPO_STATUS = 2 WHERE NUM_PDV = 1"));
        m.l.executar(m.l.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 2, ?, 3)"),
                     {kDiaMapa});
        // The raised error carries the text 'mapa preso', which the reported message must contain.
        m.l.executar(m.l.bo(), QStringLiteral("CREATE TRIGGER TST_TAB_MR_BD FOR TAB_MR ACTIVE BEFORE DELETE POSITION 0 AS "
                                              "BEGIN IF (OLD.NUM_PDV = 2) THEN EXCEPTION EXC_FALHA_PROGRAMADA 'mapa preso'; END"));
        m.excluir(true, pdv, QDateTime(kDiaMapa, QTime(0, 0)));
        // Terminal 2 is rolled back (its map and its status 3 stay); with every terminal,
        // terminal 1 (before it) stays removed and 3 and 4 are not reached.
        EXPECT_EQ(m.mapasDoDia(), pdv == 0 ? QStringLiteral("2 3 4") : QStringLiteral("1 2 3 4"));
        // With every terminal, terminal 1's status went to 0 along with its map, while terminal 3
        // keeps 1, unlike the successful run where it became 0.
        EXPECT_EQ(m.situacoes(), pdv == 0 ? QStringLiteral("0 3 1 5") : QStringLiteral("2 3 1 5"));
        // One message for the failed terminal, and nothing after it.
        ASSERT_EQ(m.memo.size(), 1);
        // With a single terminal, "PDV: 2" follows the date with no space between them.
        const QString inicio = pdv == 0 ? QStringLiteral("Data: 10/07/2024 Erro na exclusão do mapa resumo: ")
                                        : QStringLiteral("Data: 10/07/2024PDV: 2 Erro na exclusão do mapa resumo: ");
        EXPECT_TRUE(m.memo.first().startsWith(inicio)) << m.memo.first().toStdString();
        EXPECT_TRUE(m.memo.first().contains(QStringLiteral("mapa preso")));
        EXPECT_TRUE(m.l.titulosOcorrencias().isEmpty()) << "nothing goes to the occurrence log";
    }
}

// Only terminal 3's map of the day in store 1 is verified; an unverified map, a terminal without a
// map, another day and another store all give false.
TEST(MapaConferido, SoOVerificadoEQuandoNaoSeSabe)
{
    DRAVO_EXIGE_BANCOS();
    Mapas m;
    const struct {
        QDate dia;
        int pdv;
        bool conferido;
    } casos[] = {{kDiaMapa, 3, true}, {kDiaMapa, 1, false}, {kDiaMapa, 9, false}, {kDiaMapa.addDays(-1), 3, false}};
    for (const auto& c : casos)
        EXPECT_EQ(verificaMapaConferido(m.l.s(), c.dia, LojaPraxal(1), c.pdv), c.conferido) << c.pdv;
    EXPECT_FALSE(verificaMapaConferido(m.l.s(), kDiaMapa, LojaPraxal(2), 3)) << "another store";
    EXPECT_TRUE(m.l.titulosOcorrencias().isEmpty());

    // Unanswerable: counts as verified, so no reprocessing touches the day; recorded.
    SupervisaoConexao semReconexao;
    m.l.s().definirSupervisao(&semReconexao);
    m.l.s().DM.gst().fechar();
    EXPECT_TRUE(verificaMapaConferido(m.l.s(), kDiaMapa, LojaPraxal(1), 1));
    EXPECT_EQ(m.l.titulosOcorrencias(), QStringList{QStringLiteral("verificaMapaConferido")});
    // semReconexao was declared after m and is destroyed first, so m must not keep a pointer to
    // it.
    m.l.s().definirSupervisao(nullptr);
}

// Three rates: 17.5 in slot 4, 7 with no slot, 25 in slot 6; the table is emptied first so that no
// other rate matches.
TEST(MapaConferido, FaixaDaAliquotaDoPontoDeVenda)
{
    DRAVO_EXIGE_BANCOS();
    Mapas m;
    m.l.executar(m.l.bo(), QStringLiteral("DELETE FROM TAB_TRIBUTACAO"));
    const struct {
        int cod;
        double icms;
        QVariant faixa;
    } tributos[] = {{91, 17.5, 4}, {92, 7, QVariant()}, {93, 25, 6}};
    for (const auto& t : tributos)
        m.l.executar(m.l.bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, VAL_ICMS, COD_BC_MR) "
                                              "VALUES (?, ?, ?, ?)"),
                     {t.cod, QString::number(t.cod), t.icms, t.faixa});
    const struct {
        const char* aliquota;
        int faixa;
    } casos[] = {{"17.50", 4}, {"25.00", 6}, {"25", 6}, {"7.00", -1}, {"12.00", -1}};
    for (const auto& c : casos)
        EXPECT_EQ(BuscaCodBCMR(m.l.s(), QString::fromUtf8(c.aliquota)), c.faixa) << c.aliquota;
}
