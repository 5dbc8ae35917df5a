// The maintenance page's runs on a started store, against the real databases: which one
// action a request runs and what it asks first; old movement marked read for the ticked
// groups only, up to the date, of the service's store only; the back office's document
// columns written only where they differ from the latest emission (every store); the
// cancelled documents registered once however often the run is repeated.

#include "loja_vendas.h"

#include "service/processos/manutencao.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

using namespace dravo;
using namespace dravo::teste;
using dravo::vendas::chaveSat;

namespace {

const QString kConcluido = QStringLiteral("Processo concluído com sucesso!");
const QString kSerie = QStringLiteral("900012345");  // the SAT of the fixture's keys

QString d8(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

// What a run told the window.
struct SaidaGravada : SaidaTela {
    QStringList informacoes, mensagens;
    QList<std::pair<Confirmacao, QString>> perguntas;
    void informacao(const QString& t) override { informacoes << t; }
    void mensagem(const QString& t) override { mensagens << t; }
    void pergunta(Confirmacao qual, const QString& t) override { perguntas.append({qual, t}); }
    void limpar()
    {
        informacoes.clear();
        mensagens.clear();
        perguntas.clear();
    }
};

const QList<Confirmacao> kTodas{Confirmacao::AtualizacaoDocumentos, Confirmacao::RegistroCancelamentos,
                                Confirmacao::MarcacaoProcessados};

// A started store switched offline, with the page's run.
struct LojaManutencao : LojaOnline {
    SaidaGravada saida;
    ManutencaoTela tela;
    explicit LojaManutencao(const OpcoesLojaOnline& o = {}) : LojaOnline(o), tela(*s, saida) { s->tsOnlineClick(false); }

    // One press of "Executar"; with every confirmation already given unless told.
    bool executar(PedidoManutencao p, bool confirmado = true)
    {
        saida.limpar();
        if (confirmado)
            p.confirmadas = kTodas;
        p.pausaEntrePdvs = false;
        return tela.btnExeManClick(p);
    }

    // Point of sale: an emission of a receipt (any store, terminal and day).
    void emissao(int loja, const QString& pdv, const QDate& dia, int cupom, const QVariant& numero, const QString& chave,
                 const QString& protocolo = kSerie, const QString& pis = QStringLiteral("0.65"),
                 const QString& cofins = QStringLiteral("3.00"), const QTime& hora = QTime(10, 0), int lv = 1,
                 int status = 1)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO nfce (nroloja, lvretaguarda, PDV, DataProc, NroCupom, numero_nfe, "
                                               "chave_nfe, protocolo_nfe, vPIS, vCOFINS, Status, dthr_emit_nfe) VALUES "
                                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {loja, lv, pdv, dia, seis(cupom), numero.isValid() ? numero : QVariant(QMetaType(QMetaType::Int)),
                      chave, protocolo, pis, cofins, status, QDateTime(dia, hora)});
    }
    // Back office: a sequence row with its document columns.
    void sequencia(int loja, const QDate& dia, int pdv, int cupom, int numero, const QString& chave,
                   const QString& serie = kSerie, double pis = 0.65, double cofins = 3.00)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, "
                                              "NUM_CHAVE_CFE, NUM_SERIE_SAT, VAL_PIS_SAT, VAL_COFINS_SAT) VALUES "
                                              "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {loja, dia, pdv, cupom, numero, chave, serie, pis, cofins});
    }
    // The document columns of a receipt's sequence rows, one text per row.
    QStringList documentos(int loja, int cupom)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT NUM_CFE, NUM_CHAVE_CFE, NUM_SERIE_SAT, VAL_PIS_SAT, VAL_COFINS_SAT FROM TAB_SEQ_CUPOM "
                                 "WHERE COD_LOJA = ? AND NUM_SEQ = ? ORDER BY NUM_CFE"));
        q.addBindValue(loja);
        q.addBindValue(cupom);
        if (!q.exec())
            throw std::runtime_error("TAB_SEQ_CUPOM");
        QStringList l;
        while (q.next())
            l << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toString().trimmed(), q.value(2).toString().trimmed())
                     .arg(q.value(3).toDouble(), 0, 'f', 2)
                     .arg(q.value(4).toDouble(), 0, 'f', 2);
        return l;
    }
    // TAB_CUPOM_CANCELADO, one text per row, in a fixed order.
    QStringList cancelados()
    {
        QSqlQuery q(amb.bo());
        q.exec(QStringLiteral("SELECT COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO "
                              "FROM TAB_CUPOM_CANCELADO ORDER BY COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE"));
        QStringList l;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << (q.value(i).typeId() == QMetaType::QDate ? d8(q.value(i).toDate()) : q.value(i).toString().trimmed());
            l << campos.join(QLatin1Char(' '));
        }
        return l;
    }
    // Activity rows of maintenance (kind 5), in order.
    QStringList atividades()
    {
        QSqlQuery q(amb.bo());
        q.exec(QStringLiteral("SELECT DES_USUARIO, DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5 ORDER BY COD_LOG"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString();
        return l;
    }
};

// The point-of-sale tables the marking reaches, by group, with a row of store, day and
// number for each.
struct TabelaMarcada {
    const char* tabela;
    const char* grupo;  // "M" Mapa-Resumo, "P" Produtos, "F" Financeiro
    const char* insercao;  // values: nroloja, date, number
};
const TabelaMarcada kTabelas[] = {
    {"ecf", "M", "INSERT INTO ecf (nroloja, Pdv, dataproc, Reducoes) VALUES (?, '001', ?, ?)"},
    {"cupom", "P", "INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom) VALUES (?, '001', ?, ?)"},
    {"aberturas", "P", "INSERT INTO aberturas (nroloja, Pdv, DataProc, NumAbertura, Operador) VALUES (?, '001', ?, ?, '5')"},
    {"fechamentos", "P", "INSERT INTO fechamentos (nroloja, Pdv, DataProc, NumAbertura, Operador) VALUES (?, '001', ?, ?, '5')"},
    {"itemRetirada", "P", "INSERT INTO itemRetirada (nroloja, Pdv, DataProc, NroRetirada, CodFpagto) VALUES (?, '001', ?, ?, 1)"},
    {"cupom_suprimentos", "P", "INSERT INTO cupom_suprimentos (nroloja, pdv, DataProc, nrocupom, item) VALUES (?, '001', ?, ?, 1)"},
    {"contravale", "P", "INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom) VALUES (?, '001', ?, ?)"},
    {"fpagtoCupom", "F", "INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor) VALUES "
                         "(?, '001', ?, ?, 1, 1, 10)"},
    {"receb_diversos", "F", "INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item) VALUES (?, '001', ?, ?, 1)"},
};

// Rows of every table for the service's store (1) and another (2), two days ago,
// yesterday and today, all unread; and the marks they hold, by table.
struct MovimentoAntigo {
    LojaManutencao& l;
    explicit MovimentoAntigo(LojaManutencao& loja) : l(loja)
    {
        int n = 1;
        for (const TabelaMarcada& t : kTabelas)
            for (const int loja : {1, 2})
                for (const int dias : {2, 1, 0})
                    l.amb.executar(l.amb.mov(), QLatin1String(t.insercao), {loja, l.hoje.addDays(-dias), seis(n++)});
    }
    void desmarcar()
    {
        for (const TabelaMarcada& t : kTabelas)
            l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE %1 SET lvretaguarda = 0").arg(QLatin1String(t.tabela)));
    }
    // "store/day:mark" of each row, by table.
    std::map<std::string, std::string> marcas()
    {
        std::map<std::string, std::string> m;
        for (const TabelaMarcada& t : kTabelas) {
            QSqlQuery q(l.amb.mov());
            q.exec(QStringLiteral("SELECT nroloja, dataproc, lvretaguarda FROM %1 ORDER BY nroloja, dataproc")
                       .arg(QLatin1String(t.tabela)));
            QStringList linhas;
            while (q.next())
                linhas << QStringLiteral("%1/-%2:%3")
                              .arg(q.value(0).toInt())
                              .arg(q.value(1).toDate().daysTo(l.hoje))
                              .arg(q.value(2).toInt());
            m[t.tabela] = linhas.join(QLatin1Char(' ')).toStdString();
        }
        return m;
    }
    // The marks expected after marking the groups given, up to yesterday.
    static std::map<std::string, std::string> esperado(const QString& grupos)
    {
        std::map<std::string, std::string> m;
        for (const TabelaMarcada& t : kTabelas) {
            const int lido = grupos.contains(QLatin1String(t.grupo)) ? 1 : 0;
            m[t.tabela] = QStringLiteral("1/-2:%1 1/-1:%1 1/-0:0 2/-2:0 2/-1:0 2/-0:0").arg(lido).toStdString();
        }
        return m;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------
// Which action, and its confirmation before anything changes
// ---------------------------------------------------------------------------------

TEST(Manutencao, UmaAcaoPorVezESuaConfirmacaoAntesDeTudo)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    MovimentoAntigo movimento(l);
    const QDate ontem = l.hoje.addDays(-1);
    l.emissao(1, QStringLiteral("001"), ontem, 1, 5, chaveSat(kSerie, 5));
    l.sequencia(1, ontem, 1, 1, 4, chaveSat(kSerie, 4));
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                               "FlagFimCupom, lvretaguarda) VALUES (1, '001', ?, '000009', 12, 8, 1, 1)"),
                 {ontem});
    l.emissao(1, QStringLiteral("001"), ontem, 9, 9, chaveSat(kSerie, 9));
    const auto marcas = movimento.marcas();

    const QString duvida = QStringLiteral("Deseja realmente continuar essa operação?\r\n\r\nCaso tenha alguma duvida sobre "
                                          "esse processo solicite informações junto ao responsável ou a Veltrona.");
    const QString documentos = QStringLiteral("Essa opção atualiza todos os cupons já emitidos como SAT para todas lojas no "
                                              "praxal da data ")
                               + d8(ontem) + QStringLiteral(" Até a data Atual.!\r\n") + duvida;
    const QString cancelamentos = QStringLiteral("Essa opção atualiza as informações de CHAVE e CFE de todos os cupons "
                                                 "cancelados como SAT/NFCE no praxal da data ")
                                  + d8(ontem) + QStringLiteral(" Até a data Atual.!\r\n") + duvida;
    const QString marcacao = QStringLiteral("Ao continuar a operação todos os cupons anterior e referente a data informada "
                                            "serão marcados como Processados!\r\nDeseja realmente continuar essa operação?"
                                            "\r\n\r\nCaso tenha alguma duvida sobre esse processo solicite informações "
                                            "junto ao responsável ou a Veltrona Software.");
    const struct {
        const char* nome;
        bool sat, canc, produtos, total;
        Confirmacao pergunta;
        const QString& texto;
    } casos[] = {
        {"SAT/NFCe", true, false, false, false, Confirmacao::AtualizacaoDocumentos, documentos},
        {"SAT/NFCe e CFe", true, true, false, false, Confirmacao::AtualizacaoDocumentos, documentos},
        {"SAT/NFCe e Total", true, false, false, true, Confirmacao::AtualizacaoDocumentos, documentos},
        {"CFe", false, true, false, false, Confirmacao::RegistroCancelamentos, cancelamentos},
        {"CFe e Produtos", false, true, true, false, Confirmacao::RegistroCancelamentos, cancelamentos},
        {"Total", false, false, false, true, Confirmacao::MarcacaoProcessados, marcacao},
        {"nada marcado", false, false, false, false, Confirmacao::MarcacaoProcessados, marcacao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoManutencao p{.lojaSelecionada = true, .data = ontem, .produtos = c.produtos, .total = c.total,
                           .satNfce = c.sat, .cancSatNfce = c.canc};
        EXPECT_EQ(acaoManutencao(p) == AcaoManutencao::AtualizacaoDocumentos, c.sat);
        EXPECT_FALSE(l.executar(p, false));
        ASSERT_EQ(l.saida.perguntas.size(), 1);
        EXPECT_EQ(l.saida.perguntas[0].first, c.pergunta);
        EXPECT_EQ(l.saida.perguntas[0].second, c.texto);
        EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(" / ").toStdString();

        // Another confirmation does not stand for the one this action needs.
        p.confirmadas = kTodas;
        p.confirmadas.removeAll(c.pergunta);
        EXPECT_FALSE(l.tela.btnExeManClick(p));
        EXPECT_EQ(l.saida.perguntas.size(), 2);
    }
    // Nothing changed on either side, and no activity was logged.
    EXPECT_EQ(movimento.marcas(), marcas);
    EXPECT_EQ(l.documentos(1, 1), QStringList{QStringLiteral("4 %1 %2 0.65 3.00").arg(chaveSat(kSerie, 4), kSerie)});
    EXPECT_TRUE(l.cancelados().isEmpty()) << l.cancelados().join(" / ").toStdString();
    EXPECT_TRUE(l.atividades().isEmpty());
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

// ---------------------------------------------------------------------------------
// Marking as processed
// ---------------------------------------------------------------------------------

TEST(Manutencao, MarcaLidosSoOsGruposMarcadosAteAData)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    MovimentoAntigo movimento(l);
    const QDate ontem = l.hoje.addDays(-1);
    const struct {
        const char* nome;
        bool mapa, produtos, financeiro, total;
        const char* grupos;
        const char* tipoLogado;  // the first option ticked
    } casos[] = {
        {"Mapa-Resumo", true, false, false, false, "M", "Mapa-Resumo"},
        {"Produtos", false, true, false, false, "P", "Produtos"},
        {"Financeiro", false, false, true, false, "F", "Financeiro"},
        {"Mapa-Resumo e Financeiro", true, false, true, false, "MF", "Mapa-Resumo"},
        {"Total", false, false, false, true, "MPF", "Total"},
        {"Total e Produtos", false, true, false, true, "MPF", "Produtos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        movimento.desmarcar();
        l.porta.informacoes.clear();
        const qsizetype atividades = l.atividades().size();
        EXPECT_TRUE(l.executar({.lojaSelecionada = true, .data = ontem, .mapaResumo = c.mapa, .produtos = c.produtos,
                                .financeiro = c.financeiro, .total = c.total}));
        EXPECT_EQ(l.saida.mensagens, QStringList{kConcluido});
        EXPECT_EQ(movimento.marcas(), MovimentoAntigo::esperado(QLatin1String(c.grupos)));
        // Each table once: one label of its member per run.
        for (const auto& [rotulo, grupo] : {std::pair{"Processando Cupons...", 'P'}, {"Processando Mapa Resumo...", 'M'},
                                            {"Processando Recebimento PDV...", 'F'}})
            EXPECT_EQ(l.porta.informacoes.count(QLatin1String(rotulo)), QLatin1String(c.grupos).contains(QLatin1Char(grupo)) ? 1 : 0)
                << rotulo;
        ASSERT_EQ(l.atividades().size(), atividades + 1);
        EXPECT_EQ(l.atividades().last(), QStringLiteral("Manutenção: Data Informada: ") + d8(ontem)
                                             + QStringLiteral(" | Tipo de Manutenção: ") + QLatin1String(c.tipoLogado));
    }
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // A table the point of sale refuses to mark: recorded, the others still marked, and
    // the operator is not told the run is done.
    movimento.desmarcar();
    l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TRIGGER tst_recusa_aberturas BEFORE UPDATE ON aberturas FOR EACH ROW "
                                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusa de teste'"));
    EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = ontem, .total = true}));
    EXPECT_TRUE(l.saida.mensagens.isEmpty()) << l.saida.mensagens.join(" / ").toStdString();
    EXPECT_EQ(l.titulos().size(), 1) << l.listaTitulos().toStdString();
    auto marcas = movimento.marcas();
    auto esperado = MovimentoAntigo::esperado(QStringLiteral("MPF"));
    EXPECT_NE(marcas["aberturas"], esperado["aberturas"]);
    marcas.erase("aberturas");
    esperado.erase("aberturas");
    EXPECT_EQ(marcas, esperado);
}

TEST(Manutencao, MarcacaoRecusadaNaoMudaNada)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    MovimentoAntigo movimento(l);
    const auto marcas = movimento.marcas();
    const QDate ontem = l.hoje.addDays(-1);
    const struct {
        const char* nome;
        PedidoManutencao pedido;
        QString mensagem;
        bool online = false;
    } casos[] = {
        {"hoje", {.lojaSelecionada = true, .data = l.hoje, .total = true}, QStringLiteral("Data deve ser menor que data atual!")},
        {"amanhã", {.lojaSelecionada = true, .data = l.hoje.addDays(1), .total = true},
         QStringLiteral("Data deve ser menor que data atual!")},
        {"sem grupo", {.lojaSelecionada = true, .data = ontem}, QStringLiteral("Tipo Reprocessamento deve ser informado!")},
        {"sem data", {.lojaSelecionada = true, .total = true}, QStringLiteral("Data Manutenção deve ser informada!")},
        {"sem loja", {.data = ontem, .total = true}, QStringLiteral("Loja deve ser informada!")},
        {"online", {.lojaSelecionada = true, .data = ontem, .total = true}, QStringLiteral("Aplicação é preciso estar OFF!"),
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.online)
            l.s->tsOnlineClick(true);
        EXPECT_FALSE(l.executar(c.pedido));
        if (c.online)
            l.s->tsOnlineClick(false);
        EXPECT_EQ(l.saida.mensagens, QStringList{c.mensagem});
        EXPECT_TRUE(l.saida.perguntas.isEmpty());
    }
    // Without the back office nothing at all happens, not even the question.
    l.s->estado.vConectadoDB = false;
    EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = ontem, .total = true}, false));
    l.s->estado.vConectadoDB = true;
    EXPECT_TRUE(l.saida.perguntas.isEmpty());
    EXPECT_TRUE(l.saida.mensagens.isEmpty());

    EXPECT_EQ(movimento.marcas(), marcas);
    EXPECT_TRUE(l.atividades().isEmpty());
}

// The next cycles find nothing to read up to the date: a sale of yesterday stays out of
// the back office, today's is carried.
TEST(Manutencao, DepoisDaMarcacaoOCicloSoLeODiaSeguinte)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    const QDate ontem = l.hoje.addDays(-1);
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 1, 10, "1");
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, FlagFimCupom) VALUES "
                                               "(1, '001', ?, '000002', 1)"),
                   {ontem});
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, "
                                               "valor, valororiginal, valorunitario, tributaca, horaminseg) VALUES "
                                               "(1, '001', ?, '000002', 1, ?, 1, 10, 10, 10, '1', '10:20:30')"),
                   {ontem, kEanA});
    ASSERT_TRUE(l.executar({.lojaSelecionada = true, .data = ontem, .total = true}));
    EXPECT_EQ(l.lido(QStringLiteral("000002")), 1);
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 0);

    l.s->tsOnlineClick(true);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.itens(1), 1);
    EXPECT_EQ(l.itens(2), 0);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -1);
}

// ---------------------------------------------------------------------------------
// "SAT/NFCe": the document columns of the sequence rows
// ---------------------------------------------------------------------------------

TEST(Manutencao, DocumentosAtualizadosSoOndeDiferem)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    const QDate ontem = l.hoje.addDays(-1), hoje = l.hoje;
    // The SAT registered for terminal 2 of store 1 (the serial when nothing else gives one).
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT) VALUES (7, '900077777')"));
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, COD_SAT) VALUES (1, 2, 7)"));
    const QString chaveCurta = QStringLiteral("3524071122233300018159");  // 22 characters: no serial inside

    // Receipt numbers double as document numbers; store 1 terminal 001 unless told.
    struct Caso {
        const char* nome;
        int loja, cupom;
        QString pdv;
        QDate dia;
        std::function<void(LojaManutencao&, const Caso&)> preparar;
        bool escrito;      // a " Quantidade Lido" label rather than "REGISTRO OK"
        QString depois;    // the sequence row afterwards
    };
    const QString c101 = chaveSat(kSerie, 101), c107 = chaveSat(kSerie, 107);
    const auto emDia = [](LojaManutencao& l, const Caso& c) {
        l.emissao(c.loja, c.pdv, c.dia, c.cupom, c.cupom, chaveSat(kSerie, c.cupom));
    };
    const auto linha = [](int numero, const QString& chave, const QString& serie, const char* pis = "0.65",
                          const char* cofins = "3.00") {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(numero).arg(chave, serie, QLatin1String(pis), QLatin1String(cofins));
    };
    const Caso casos[] = {
        {"em dia", 1, 101, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) { emDia(l, c); l.sequencia(1, c.dia, 1, c.cupom, 101, c101); }, false,
         linha(101, c101, kSerie)},
        {"número", 1, 102, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) { emDia(l, c); l.sequencia(1, c.dia, 1, c.cupom, 99, chaveSat(kSerie, 102)); },
         true, linha(102, chaveSat(kSerie, 102), kSerie)},
        {"chave", 1, 103, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) { emDia(l, c); l.sequencia(1, c.dia, 1, c.cupom, 103, chaveSat(kSerie, 99)); },
         true, linha(103, chaveSat(kSerie, 103), kSerie)},
        {"série", 1, 104, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             emDia(l, c);
             l.sequencia(1, c.dia, 1, c.cupom, 104, chaveSat(kSerie, 104), QStringLiteral("000000000"));
         },
         true, linha(104, chaveSat(kSerie, 104), kSerie)},
        {"PIS", 1, 105, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             emDia(l, c);
             l.sequencia(1, c.dia, 1, c.cupom, 105, chaveSat(kSerie, 105), kSerie, 0.66);
         },
         true, linha(105, chaveSat(kSerie, 105), kSerie)},
        {"COFINS", 1, 106, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             emDia(l, c);
             l.sequencia(1, c.dia, 1, c.cupom, 106, chaveSat(kSerie, 106), kSerie, 0.65, 3.01);
         },
         true, linha(106, chaveSat(kSerie, 106), kSerie)},
        // The same amounts written otherwise.
        {"PIS e COFINS só na forma", 1, 107, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             l.emissao(c.loja, c.pdv, c.dia, c.cupom, 107, c107, kSerie, QStringLiteral("0.650"), QStringLiteral("3"));
             l.sequencia(1, c.dia, 1, c.cupom, 107, c107);
         },
         false, linha(107, c107, kSerie)},
        // An earlier emission that agrees does not hide the latest, which does not.
        {"a última emissão vale", 1, 108, "001", hoje,
         [&](LojaManutencao& l, const Caso& c) {
             l.emissao(c.loja, c.pdv, c.dia, c.cupom, 108, chaveSat(kSerie, 108), kSerie, "0.65", "3.00", QTime(9, 0));
             l.emissao(c.loja, c.pdv, c.dia, c.cupom, 1108, chaveSat(kSerie, 1108), kSerie, "0.65", "3.00", QTime(9, 5));
             l.sequencia(1, c.dia, 1, c.cupom, 108, chaveSat(kSerie, 108));
         },
         true, linha(1108, chaveSat(kSerie, 1108), kSerie)},
        // Another point-of-sale store: its number names the back-office store.
        {"outra loja", 2, 109, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) { emDia(l, c); l.sequencia(2, c.dia, 1, c.cupom, 1, QString()); }, true,
         linha(109, chaveSat(kSerie, 109), kSerie)},
        // A key too short for the serial: the point of sale's device serial, else the
        // SAT registered for the terminal.
        {"série do aparelho", 1, 110, "001", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             l.emissao(c.loja, c.pdv, c.dia, c.cupom, 110, chaveCurta, QStringLiteral("900055555"));
             l.sequencia(1, c.dia, 1, c.cupom, 110, QString(), QString());
         },
         true, linha(110, chaveCurta, QStringLiteral("900055555"))},
        {"série do cadastro", 1, 111, "002", ontem,
         [&](LojaManutencao& l, const Caso& c) {
             l.emissao(c.loja, c.pdv, c.dia, c.cupom, 111, chaveCurta, QString());
             l.sequencia(1, c.dia, 2, c.cupom, 111, QString(), QString());
         },
         true, linha(111, chaveCurta, QStringLiteral("900077777"))},
        // No sequence row: nothing to write, none made.
        {"sem linha de sequência", 1, 112, "001", ontem, [&](LojaManutencao& l, const Caso& c) { emDia(l, c); }, true, {}},
        // Before the date: not looked at.
        {"antes da data", 1, 113, "001", ontem.addDays(-1),
         [&](LojaManutencao& l, const Caso& c) { emDia(l, c); l.sequencia(1, c.dia, 1, c.cupom, 1, QString()); }, false,
         linha(1, QString(), kSerie)},
    };
    for (const Caso& c : casos)
        c.preparar(l, c);
    // A terminal that is no number: reported, and the walk goes on.
    l.emissao(1, QStringLiteral("0A1"), ontem, 120, 120, chaveSat(kSerie, 120));

    ASSERT_TRUE(l.executar({.lojaSelecionada = true, .data = ontem, .satNfce = true}));
    EXPECT_EQ(l.saida.mensagens, (QStringList{QStringLiteral("2 - ERRO '0A1' não é um valor inteiro válido (PDV)"), kConcluido}));
    const auto rotulo = [&](const Caso& c) {
        const QString onde = QStringLiteral(" Cupom Atual : ") + seis(c.cupom) + QStringLiteral(" PDV : ") + c.pdv
                             + QStringLiteral(" DATA : ") + d8(c.dia) + QStringLiteral(" LOJA : ") + QString::number(c.loja);
        for (const QString& i : l.saida.informacoes)
            if (i.endsWith(onde))
                return i.startsWith(QStringLiteral(" Quantidade Lido : ")) ? std::string("escrito")
                       : i == QStringLiteral("REGISTRO OK : ") + onde       ? std::string("ok")
                                                                             : i.toStdString();
        return std::string("não visto");
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rotulo(c), c.dia < ontem ? "não visto" : c.escrito ? "escrito" : "ok");
        EXPECT_EQ(l.documentos(c.loja, c.cupom), c.depois.isEmpty() ? QStringList{} : QStringList{c.depois});
    }
    EXPECT_EQ(l.saida.informacoes.last(), QString());
    EXPECT_EQ(l.atividades(), QStringList{QStringLiteral("Manutenção: Data Informada: ") + d8(ontem)
                                          + QStringLiteral(" | Tipo de Manutenção: SAT/NFCe")});
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // Run again: only the row whose serial comes from the terminal's SAT (never equal
    // to the point of sale's empty one) and the receipt without row are written again.
    ASSERT_TRUE(l.executar({.lojaSelecionada = true, .data = ontem, .satNfce = true}));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool deNovo = c.cupom == 111 || c.cupom == 112;
        EXPECT_EQ(rotulo(c), c.dia < ontem ? "não visto" : deNovo ? "escrito" : "ok");
        EXPECT_EQ(l.documentos(c.loja, c.cupom), c.depois.isEmpty() ? QStringList{} : QStringList{c.depois});
    }
}

TEST(Manutencao, AtualizacaoDeDocumentosRecusada)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    const struct {
        const char* nome;
        int versao;
        QDate data;
        QString mensagem;  // empty: asks its confirmation
    } casos[] = {
        {"versão 4999", 4999, l.hoje, QStringLiteral("Versão do Vexa não tem compatibilidade com SAT.")},
        {"30/09/2015", 5000, QDate(2015, 9, 30), QStringLiteral("Opção permitida apartir da data 01/10/2015 !")},
        {"01/10/2015", 5000, QDate(2015, 10, 1), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        l.amb.executar(l.amb.ctl(), QStringLiteral("UPDATE pf_loja SET versao = ?"), {c.versao});
        EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = c.data, .satNfce = true}, false));
        EXPECT_EQ(l.saida.mensagens, c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem});
        EXPECT_EQ(l.saida.perguntas.size(), c.mensagem.isEmpty() ? 1 : 0);
    }
    // The cancellation registration does not look at the version.
    l.amb.executar(l.amb.ctl(), QStringLiteral("UPDATE pf_loja SET versao = 4999"));
    EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = l.hoje, .cancSatNfce = true}, false));
    EXPECT_EQ(l.saida.perguntas.size(), 1);
    l.amb.executar(l.amb.ctl(), QStringLiteral("UPDATE pf_loja SET versao = 5000"));

    // No emission from the date on.
    EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = l.hoje, .satNfce = true}));
    EXPECT_EQ(l.saida.mensagens, QStringList{QStringLiteral("Não Existe nenhum cupom emitido como SAT.")});
}

// A write the back office refuses ends the run, unfinished and told: what was written
// before stays, its own transaction is rolled back, nothing after it is touched.
TEST(Manutencao, AtualizacaoQueFalhaTerminaSemSucesso)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    const QDate ontem = l.hoje.addDays(-1);
    for (const int c : {201, 202, 203})
        l.emissao(1, QStringLiteral("001"), ontem, c, c, chaveSat(kSerie, c));
    l.sequencia(1, ontem, 1, 201, 1, QString());
    // Two rows of one receipt cannot both take its one number (the key of the table).
    l.sequencia(1, ontem, 1, 202, 1, QString());
    l.sequencia(1, ontem, 1, 202, 2, QString());
    l.sequencia(1, ontem, 1, 203, 1, QString());

    EXPECT_FALSE(l.executar({.lojaSelecionada = true, .data = ontem, .satNfce = true}));
    ASSERT_EQ(l.saida.mensagens.size(), 1);
    EXPECT_NE(l.saida.mensagens[0], kConcluido);
    EXPECT_TRUE(l.saida.mensagens[0].contains(QLatin1String("PK_TAB_SEQ_CUPOM"))) << l.saida.mensagens[0].toStdString();
    EXPECT_FALSE(l.s->DM.gst().emTransacao());
    EXPECT_EQ(l.documentos(1, 201), QStringList{QStringLiteral("201 %1 %2 0.65 3.00").arg(chaveSat(kSerie, 201), kSerie)});
    EXPECT_EQ(l.documentos(1, 202), (QStringList{QStringLiteral("1  %1 0.65 3.00").arg(kSerie),
                                                 QStringLiteral("2  %1 0.65 3.00").arg(kSerie)}));
    EXPECT_EQ(l.documentos(1, 203), QStringList{QStringLiteral("1  %1 0.65 3.00").arg(kSerie)});
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("AtualizaDocumentos")});
}

// The pause between terminals: after a written row when the next written one is of
// another terminal, never before the first nor between rows of one terminal.
TEST(Manutencao, PausaSoEntreTerminais)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l;
    const QDate ontem = l.hoje.addDays(-1);
    const struct {
        int cupom;
        const char* pdv;
    } cupons[] = {{301, "001"}, {302, "001"}, {303, "002"}};
    for (const auto& c : cupons) {
        l.emissao(1, QLatin1String(c.pdv), ontem, c.cupom, c.cupom, chaveSat(kSerie, c.cupom));
        l.sequencia(1, ontem, QLatin1String(c.pdv).toInt(), c.cupom, 1, QString());
    }
    const auto duracao = [&] {
        l.saida.limpar();
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(l.tela.btnExeManClick({.lojaSelecionada = true, .data = ontem, .satNfce = true, .confirmadas = kTodas}));
        return t.elapsed();
    };
    EXPECT_GE(duracao(), 1000);
    // Only terminal 001 written: no pause.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CFE = 1 WHERE NUM_PDV = 1"));
    EXPECT_LT(duracao(), 1000);
    EXPECT_EQ(l.saida.informacoes.filter(QStringLiteral(" Quantidade Lido : ")).size(), 2);
}

// ---------------------------------------------------------------------------------
// "CFe (NFCe)": cancelled documents registered
// ---------------------------------------------------------------------------------

TEST(Manutencao, CancelamentosRegistradosUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaManutencao l({.pdvNfce = true});
    const QDate ontem = l.hoje.addDays(-1), anteontem = l.hoje.addDays(-2);
    // A cancellation receipt (type 12) of store, terminal 001 and day, cancelling `cancela`.
    const auto cancelamento = [&](int loja, const QDate& dia, int cupom, int cancela, int lido = 1, int fim = 1) {
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, "
                                                   "cupcancel, FlagFimCupom, lvretaguarda) VALUES (?, '001', ?, ?, 12, ?, ?, ?)"),
                       {loja, dia, seis(cupom), cancela, fim, lido});
    };
    const auto registrado = [&](int cupom, const QVariant& numero, const QString& chave) {
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, "
                                                  "NUM_CFE, NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO) VALUES "
                                                  "(1, ?, 1, ?, ?, ?, 0, 'S')"),
                       {ontem, cupom, numero, chave});
    };
    const auto linha = [&](int loja, const QDate& dia, int cancelado, int numero, const QString& chave, int tipo = 0) {
        return QStringLiteral("%1 %2 1 %3 %4 %5 %6 S").arg(loja).arg(d8(dia)).arg(cancelado).arg(numero).arg(chave).arg(tipo);
    };

    // New: registered under the receipt it cancels, with its own document.
    cancelamento(1, ontem, 10, 1);
    l.emissao(1, QStringLiteral("001"), ontem, 10, 10, chaveSat(kSerie, 10));
    // Already registered with the same number and key: left alone.
    cancelamento(1, ontem, 11, 2);
    l.emissao(1, QStringLiteral("001"), ontem, 11, 11, chaveSat(kSerie, 11));
    registrado(2, 11, chaveSat(kSerie, 11));
    // Registered with another number, or another key: replaced.
    cancelamento(1, ontem, 12, 3);
    l.emissao(1, QStringLiteral("001"), ontem, 12, 12, chaveSat(kSerie, 12));
    registrado(3, 99, chaveSat(kSerie, 12));
    cancelamento(1, ontem, 13, 4);
    l.emissao(1, QStringLiteral("001"), ontem, 13, 13, chaveSat(kSerie, 13));
    registrado(4, 13, chaveSat(kSerie, 99));
    // No document number: 0.
    cancelamento(1, ontem, 14, 5);
    l.emissao(1, QStringLiteral("001"), ontem, 14, QVariant(), chaveSat(kSerie, 14));
    // The latest emission counts.
    cancelamento(1, ontem, 15, 6);
    l.emissao(1, QStringLiteral("001"), ontem, 15, 150, chaveSat(kSerie, 150), kSerie, "0", "0", QTime(9, 0));
    l.emissao(1, QStringLiteral("001"), ontem, 15, 151, chaveSat(kSerie, 151), kSerie, "0", "0", QTime(9, 1));
    // Another store of the point of sale (its number names the back-office store).
    cancelamento(2, ontem, 16, 7);
    l.emissao(2, QStringLiteral("001"), ontem, 16, 16, chaveSat(kSerie, 16));
    // Not taken: store 100, not read yet, not finished, the latest emission without key,
    // before the date.
    cancelamento(100, ontem, 20, 30);
    l.emissao(100, QStringLiteral("001"), ontem, 20, 20, chaveSat(kSerie, 20));
    cancelamento(1, ontem, 21, 31, 0);
    l.emissao(1, QStringLiteral("001"), ontem, 21, 21, chaveSat(kSerie, 21));
    cancelamento(1, ontem, 22, 32, 1, 0);
    l.emissao(1, QStringLiteral("001"), ontem, 22, 22, chaveSat(kSerie, 22));
    cancelamento(1, ontem, 23, 33);
    l.emissao(1, QStringLiteral("001"), ontem, 23, 23, chaveSat(kSerie, 23), kSerie, "0", "0", QTime(9, 0));
    l.emissao(1, QStringLiteral("001"), ontem, 23, 24, QString(), kSerie, "0", "0", QTime(9, 1));
    cancelamento(1, anteontem.addDays(-1), 25, 35);
    l.emissao(1, QStringLiteral("001"), anteontem.addDays(-1), 25, 25, chaveSat(kSerie, 25));
    // Voided numbers of the store (NFC-e terminal 1): one already read the day before
    // yesterday, one not read today; and one of the day before the date.
    l.emissao(1, QStringLiteral("001"), anteontem, 40, 40, chaveNfceTeste(40), kSerie, "0", "0", QTime(9, 0), 1, 3);
    l.emissao(1, QStringLiteral("001"), l.hoje, 41, 41, chaveNfceTeste(41), kSerie, "0", "0", QTime(9, 0), 0, 3);
    l.emissao(1, QStringLiteral("001"), anteontem.addDays(-1), 42, 42, chaveNfceTeste(42), kSerie, "0", "0", QTime(9, 0), 1, 3);

    const QStringList esperado{
        linha(1, anteontem, 40, 40, chaveNfceTeste(40), 1),
        linha(1, ontem, 1, 10, chaveSat(kSerie, 10)),
        linha(1, ontem, 2, 11, chaveSat(kSerie, 11)),
        linha(1, ontem, 3, 12, chaveSat(kSerie, 12)),
        linha(1, ontem, 4, 13, chaveSat(kSerie, 13)),
        linha(1, ontem, 5, 0, chaveSat(kSerie, 14)),
        linha(1, ontem, 6, 151, chaveSat(kSerie, 151)),
        linha(1, l.hoje, 41, 41, chaveNfceTeste(41), 1),
        linha(2, ontem, 7, 16, chaveSat(kSerie, 16)),
    };
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        ASSERT_TRUE(l.executar({.lojaSelecionada = true, .data = anteontem, .cancSatNfce = true}));
        EXPECT_EQ(l.saida.mensagens, QStringList{kConcluido});
        EXPECT_EQ(l.cancelados().join(QLatin1Char('\n')).toStdString(), esperado.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(l.saida.informacoes.filter(QStringLiteral("Atualizando cupons inutiliazados ")),
                  (QStringList{QStringLiteral("Atualizando cupons inutiliazados ") + d8(anteontem),
                               QStringLiteral("Atualizando cupons inutiliazados ") + d8(ontem),
                               QStringLiteral("Atualizando cupons inutiliazados ") + d8(l.hoje)}));
        EXPECT_EQ(l.saida.informacoes.filter(QStringLiteral(" Quantidade Lido : ")).size(), 7);
    }
    // This action logs no activity.
    EXPECT_TRUE(l.atividades().isEmpty());
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // Nothing from the date on: told so, and the day pass still runs.
    ASSERT_TRUE(l.executar({.lojaSelecionada = true, .data = l.hoje.addDays(1), .cancSatNfce = true}));
    EXPECT_EQ(l.saida.mensagens, (QStringList{QStringLiteral("Nenhum Registro de cancelamento encontrado!"), kConcluido}));
}
