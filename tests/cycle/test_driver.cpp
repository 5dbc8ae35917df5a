// One cycle of the driver end to end: point-of-sale rows in, back-office rows and read
// markers out, with the transfers of later pieces recorded by a stand-in.

#include "loja_online.h"

#include "common/cipher.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/data/erros.h"
#include "service/core/depuracao.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The documents' questions answered by the test, and the transfers of the step table
// recorded (items and cancellations may be told to fail).
class TransferenciasGravadoras : public DocumentosCiclo {
public:
    using DocumentosCiclo::DocumentosCiclo;
    void instalar(QuadroPassos& q)
    {
        const auto anota = [this](const char* passo) {
            return [this, passo](CupomEmCurso& c) {
                anotar(passo, c.cupom);
                return true;
            };
        };
        q.registrar(PassoCupom::TrocaPagamento, anota("troca"));
        q.registrar(PassoCupom::Finalizadoras, anota("finalizadoras"));
        q.registrar(PassoCupom::Recebimento, anota("recebimento"));
        q.registrar(PassoCupom::Cancelamento, [this](CupomEmCurso& c) {
            anotar("cancelamento", c.cupom);
            return !falhaCancelamento.contains(c.cupom.nrocupom);
        });
        q.registrar(PassoCupom::Itens, [this](CupomEmCurso& c) {
            anotar("itens", c.cupom);
            if (falhaItens.contains(c.cupom.nrocupom))
                throw ErroBanco(falhaItens.value(c.cupom.nrocupom));
            return true;
        });
        q.registrar(PassoCupom::Financeiro, anota("financeiro"));
        q.registrar(PassoCupom::Tesouraria, anota("tesouraria"));
        q.registrar(PassoCiclo::Fechamento, [this](const QDate&) {
            passos << QStringLiteral("fechamento");
            throw ErroBanco(QStringLiteral("falha no fechamento"));
        });
        q.registrar(PassoCiclo::MapaResumo, [this](const QDate&) { passos << QStringLiteral("mapa"); });
    }
    bool validaCfeDuplicado(const CupomFrente& c) override { return duplicados.contains(c.nrocupom); }
    std::optional<bool> existeTabSeqCupom(const CupomFrente& c) override
    {
        if (semResposta.contains(c.nrocupom))
            return std::nullopt;
        return jaCarregados.contains(c.nrocupom);
    }

    void anotar(const char* passo, const CupomFrente& c) { chamadas << QString::fromLatin1(passo) + QLatin1Char(' ') + c.nrocupom; }
    QStringList chamadas, passos;
    QStringList duplicados, jaCarregados, semResposta, falhaCancelamento;
    QHash<QString, QString> falhaItens;
};

// Built before the store (first base), so that the store's cycle can hand it the
// recording transfers while it is being built.
struct ComGravadoras {
    TransferenciasGravadoras* t = nullptr;
};

// The shared online store whose cycle has the recorded transfers and the test's answers.
struct Ciclo : ComGravadoras, LojaOnline {
    Ciclo() : ComGravadoras(), LojaOnline(opcoes(t)) {}
    static OpcoesLojaOnline opcoes(TransferenciasGravadoras*& t)
    {
        OpcoesLojaOnline o;
        o.documentos = [&t](Contexto& c) {
            auto d = std::make_unique<TransferenciasGravadoras>(c);
            t = d.get();
            return d;
        };
        o.instalar = [&t](QuadroPassos& q, Contexto&) { t->instalar(q); };
        return o;
    }
    void abrirDia(const QDate& d)
    {
        amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                     {Decrypt2(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
    }
    void cupom(const QString& numero, const QDate& data, int tipo = 1, const QString& pdv = QStringLiteral("001"))
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) VALUES (1, ?, ?, ?, ?, 1)"),
                     {pdv, data, numero, tipo});
    }
    int lido(const QString& numero)
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT lvretaguarda FROM cupom WHERE nrocupom = ?"), {numero});
    }
    QStringList titulos()
    {
        QStringList l;
        for (const auto& o : porta.ocorrencias)
            l << o.titulo;
        return l;
    }
};

}  // namespace

TEST(Driver, CaminhosDeCadaCupom)
{
    DRAVO_EXIGE_BANCOS();
    Ciclo c;
    const QDate d = c.hoje;
    c.cupom(QStringLiteral("000001"), d);                                 // carried
    c.cupom(QStringLiteral("000002"), d, 6);                              // payment exchange, carried
    c.cupom(QStringLiteral("000003"), d, 12);                             // cancellation, then carried
    c.cupom(QStringLiteral("000004"), d, 1, QStringLiteral("009"));       // unregistered terminal
    c.cupom(QStringLiteral("000000"), d);                                 // receipt 0
    c.cupom(QStringLiteral("000005"), d);                                 // duplicate document
    c.cupom(QStringLiteral("000006"), d);                                 // already carried
    c.cupom(QStringLiteral("000007"), d);                                 // cannot tell whether carried
    c.cupom(QStringLiteral("000008"), d);                                 // treasury conferred
    c.cupom(QStringLiteral("000009"), d);                                 // another failure
    c.cupom(QStringLiteral("000010"), d);                                 // after the failures, still carried
    c.cupom(QStringLiteral("000011"), d);                                 // its document was cancelled (state 3)
    c.cupom(QStringLiteral("000012"), d, 12);                             // a cancellation that fails
    c.amb.executar(c.amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, Status, dthr_emit_nfe) "
                                               "VALUES (1, '001', ?, '000011', 5011, '35261211222333000181650010000050111000000117', 3, NOW())"),
                   {d});
    c.t->duplicados << QStringLiteral("000005");
    c.t->jaCarregados << QStringLiteral("000006");
    c.t->semResposta << QStringLiteral("000007");
    c.t->falhaItens.insert(QStringLiteral("000008"), QStringLiteral("Não é possível inserir, tesouraria já conferida"));
    c.t->falhaItens.insert(QStringLiteral("000009"), QStringLiteral("lock conflict on no wait transaction"));
    c.t->falhaCancelamento << QStringLiteral("000012");

    const ResumoCiclo r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(r.lidos, 13);
    EXPECT_EQ(r.transferidos, 5);   // 1, 2, 3, 10, 11
    EXPECT_EQ(r.ignorados, 4);      // 4, 0, 5, 6
    EXPECT_EQ(r.retidos, 4);        // 7, 8, 9, 12
    struct Esperado {
        const char* numero;
        int lido;
    } esperados[] = {{"000001", 1}, {"000002", 1}, {"000003", 1}, {"000004", 1}, {"000000", 1}, {"000005", 1},
                     {"000006", 1}, {"000007", 0}, {"000008", 0}, {"000009", 0}, {"000010", 1}, {"000011", 1},
                     {"000012", 0}};
    for (const auto& e : esperados)
        EXPECT_EQ(c.lido(QString::fromLatin1(e.numero)), e.lido) << e.numero;

    const QStringList ch = c.t->chamadas;
    // The exchange runs only for type 6; the cancellation for type 12, and the receipt goes on.
    EXPECT_TRUE(ch.contains(QStringLiteral("troca 000002")));
    EXPECT_FALSE(ch.contains(QStringLiteral("troca 000001")));
    EXPECT_TRUE(ch.contains(QStringLiteral("cancelamento 000003")));
    EXPECT_TRUE(ch.contains(QStringLiteral("tesouraria 000003")));
    EXPECT_TRUE(ch.contains(QStringLiteral("cancelamento 000011")));  // a cancelled document cancels the receipt
    for (const char* passo : {"itens", "financeiro", "tesouraria"}) {
        // ... and moves nothing; a failed cancellation holds its receipt before anything moves.
        EXPECT_FALSE(ch.contains(QLatin1String(passo) + QStringLiteral(" 000011"))) << passo;
        EXPECT_FALSE(ch.contains(QLatin1String(passo) + QStringLiteral(" 000012"))) << passo;
    }
    EXPECT_FALSE(ch.contains(QStringLiteral("cancelamento 000001")));
    // Order of the transfers of a plain receipt.
    QStringList primeiro;
    for (const QString& x : ch)
        if (x.endsWith(QLatin1String(" 000001")))
            primeiro << x.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(primeiro, (QStringList{"finalizadoras", "recebimento", "itens", "financeiro", "tesouraria"}));
    // Already carried: payment lines and account receipts, then nothing more.
    EXPECT_TRUE(ch.contains(QStringLiteral("recebimento 000006")));
    EXPECT_FALSE(ch.contains(QStringLiteral("itens 000006")));
    // Skipped receipts reach no transfer.
    for (const char* n : {"000004", "000000", "000005"})
        EXPECT_FALSE(ch.contains(QStringLiteral("finalizadoras ") + QLatin1String(n))) << n;

    const QStringList t = c.titulos();
    EXPECT_EQ(t.count(QStringLiteral("Validação Cadastro de PDV")), 1);
    EXPECT_EQ(t.count(QStringLiteral("Cupom Nº0 Encontrado.")), 1);
    EXPECT_EQ(t.count(QStringLiteral("CFE já existente")), 1);
    EXPECT_EQ(t.count(QStringLiteral("ErroBancoDados")), 1);  // 000009 only: the conferred treasury is not recorded
    for (const auto& o : c.porta.ocorrencias) {
        if (o.titulo == QLatin1String("ErroBancoDados")) {
            EXPECT_EQ(o.texto, QStringLiteral("PROCESSANDO ITENS!"));
            EXPECT_EQ(o.cupom, 9);
        }
        if (o.titulo == QLatin1String("Cupom Nº0 Encontrado.")) {
            EXPECT_EQ(o.tipo, 4);
        }
    }
    // A failing day-level pass is recorded and the next ones (and the heartbeat) still run.
    EXPECT_EQ(c.t->passos, (QStringList{QStringLiteral("fechamento"), QStringLiteral("mapa")}));
    EXPECT_EQ(t.count(QStringLiteral("ProcessaFechamento")), 1);
    EXPECT_EQ(c.amb.contar(c.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE COD_LOJA = 1 AND DTA_VENDA = ?"), {d}), 1);
}

TEST(Driver, BloqueiosEInicioDeDia)
{
    DRAVO_EXIGE_BANCOS();
    Ciclo c;
    const QDate d = c.hoje;
    const QDate antigo(2025, 3, 10);
    c.cupom(QStringLiteral("000001"), antigo);           // stock closing after it
    c.cupom(QStringLiteral("000002"), d.addDays(-1));    // fine
    c.amb.executar(c.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = ?"), {Decrypt2(QStringLiteral("01/04/2025"))});
    c.s->tsOnlineClick(false);
    c.s->tsOnlineClick(true);
    auto r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(c.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(c.lido(QStringLiteral("000002")), 1);
    EXPECT_TRUE(c.titulos().contains(QStringLiteral("Fechamento de estoque.")));

    // Financial month closed: the receipt of that month is skipped with its warning.
    c.amb.executar(c.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = NULL"));
    c.amb.executar(c.amb.bo(), QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) VALUES (1, '2025-06-30', 2)"));
    c.cupom(QStringLiteral("000003"), QDate(2025, 6, 15));
    r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(c.lido(QStringLiteral("000003")), 1);
    EXPECT_TRUE(c.titulos().contains(QStringLiteral("Fechamento financeiro.")));

    // Day not opened: the receipts wait, one warning per date and cycle.
    c.abrirDia(d.addDays(-2));
    c.cupom(QStringLiteral("000004"), d);
    c.cupom(QStringLiteral("000005"), d);
    c.porta.ocorrencias.clear();
    r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(r.retidos, 2);
    EXPECT_EQ(c.lido(QStringLiteral("000004")), 0);
    EXPECT_EQ(c.lido(QStringLiteral("000005")), 0);
    EXPECT_EQ(c.titulos().count(QStringLiteral("Início de dia")), 1);
    for (const auto& o : c.porta.ocorrencias) {
        if (o.titulo == QLatin1String("Início de dia")) {
            EXPECT_TRUE(o.texto.startsWith(QStringLiteral("Registro Bloqueado. Inicio de dia não realizado na data do movimento. "
                                                          "Data do último início de dia: ")));
        }
    }
    r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(c.titulos().count(QStringLiteral("Início de dia")), 2);  // again in the next cycle
    // Opened: carried.
    c.abrirDia(d);
    r = c.ext->driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(r.transferidos, 2);
    EXPECT_EQ(c.lido(QStringLiteral("000004")), 1);
}

TEST(Driver, DocumentosSequenciaEReleituraSemDobrar)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    VizirRecord r = amb.vizir();
    r.definirValor(77, kCnpjLoja);
    amb.gravarVizir(r);
    const QDate d = QDate::currentDate();
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (1, 1, 'S')"));
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                 {Decrypt2(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
    // A key in the real layout: state 35, YYMM, CNPJ, model 65, series 001, number 1001, type 1, code, check digit.
    const QString chave = QStringLiteral("3526121122233300018165001000001001112345678") + QLatin1Char('3');
    for (const char* n : {"000001", "000002"})
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) VALUES (1, '001', ?, ?, 1, 1)"),
                     {d, QString::fromLatin1(n)});
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, protocolo_nfe, vPIS, vCOFINS, Status, dthr_emit_nfe) "
                                           "VALUES (1, '001', ?, '000001', 1001, ?, '135260000000001', '0.65', '3.00', 1, NOW())"),
                 {d, chave});
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ExtensoesCiclo ext(s);  // the cycle as the service runs it
    s.definirExtensoes(&ext);
    ASSERT_TRUE(s.FormCreate());
    s.tsOnlineClick(true);

    const auto seq = [&](const char* n) {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND NUM_SEQ = ? AND DTA_SEQ = ?"),
                          {QString::fromLatin1(n).toInt(), d});
    };
    ResumoCiclo rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(rc.transferidos, 2) << porta.textosMensagens().join(" / ").toStdString();
    EXPECT_EQ(seq("000001"), 1);
    EXPECT_EQ(seq("000002"), 1);
    EXPECT_EQ(amb.valor(amb.bo(), QStringLiteral("SELECT NUM_CHAVE_CFE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")).toString(), chave);
    EXPECT_EQ(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0")), 0);

    // Read again (marked unread at the point of sale): recognised as carried, not doubled.
    amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = '000001'"));
    rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(rc.ignorados, 1);
    EXPECT_EQ(seq("000001"), 1);
    EXPECT_EQ(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0")), 0);

    // A reconnection before the cycle: the first receipt is undone, then carried once.
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) VALUES (1, '001', ?, '000003', 1, 1)"), {d});
    s.estado.vEstornaCupom = true;
    rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(rc.transferidos, 1);
    EXPECT_EQ(seq("000003"), 1);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Reprocessamento automático de cupom'")), 1);
    EXPECT_EQ(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0")), 0);
}
