// A cheque whose customer the back office does not know, through real cycles: the
// placeholder customer registered with the cheque's document, linked to the store, the
// customer counter advanced, and the cheque's receivable written for it; what a failure
// on the way leaves behind; a receipt read again registers nobody twice.

#include "loja_online.h"

#include "service/data/erros.h"
#include "service/finance/cadastro_automatico.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Cash (key 01) and cheque (key 04: 15 days after the sale); customer codes of store 1
// from 500, of store 2 from 900.
struct LojaCheques : LojaOnline {
    explicit LojaCheques(const OpcoesLojaOnline& o = {}) : LojaOnline(o)
    {
        for (const auto& [codigo, nome, tipo, dias] : {std::tuple{1, "DINHEIRO", 0, 0}, {4, "CHEQUE", 2, 15}}) {
            amb.executar(amb.ctl(), QStringLiteral("INSERT INTO meiospagto (codigo, referencia) VALUES (?, ?)"), {codigo, codigo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, "
                                                  "COD_CATEGORIA, COD_SUBCATEGORIA) VALUES (?, ?, ?, 10, 11)"),
                         {codigo, QLatin1String(nome), tipo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, "
                                                  "COD_CONDICAO, NUM_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, COD_BANCO, DES_CC) "
                                                  "VALUES (?, 1, ?, 2, ?, 0, 'N', 237, 'CC-9')"),
                         {codigo, QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')), dias});
        }
        amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET COD_CIDADE = 3550308, DES_SIGLA = 'SP' WHERE COD_LOJA = 1"));
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO) VALUES (3)"));
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
        contador(1, 500);
        contador(2, 900);
    }
    void contador(int loja, int proximo)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES "
                                              "('CLI_CPREF_LNEGRA', ?, ?)"),
                     {loja, proximo});
    }
    // A receipt paid by one cheque (with or without its CMC-7 line and deposit date),
    // after `dinheiro` in cash when given.
    void vendaCheque(const QString& numero, double valor, const QString& documento, const QString& nrocheque,
                     const QVariant& cmc7 = {}, const QVariant& deposito = {}, double dinheiro = 0)
    {
        cupom(numero);
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET total = ?, horafim = '16:45:12', operador = '8' WHERE "
                                               "nrocupom = ?"),
                     {valor + dinheiro, numero});
        const int seq = dinheiro > 0 ? 2 : 1;
        if (dinheiro > 0)
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, "
                                                   "codfpagto, Valor, troco) VALUES (1, '001', ?, ?, 1, 1, ?, 0)"),
                         {hoje, numero, dinheiro});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, "
                                               "codfpagto, Valor, troco) VALUES (1, '001', ?, ?, ?, 4, ?, 0)"),
                     {hoje, numero, seq, valor});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, "
                                               "nrocheque, cmc7, CpfCgc, datadep) VALUES (1, '001', ?, ?, ?, 341, ?, ?, ?, ?)"),
                     {hoje, numero, seq, nrocheque, cmc7, documento, deposito});
    }
    int contar(const QString& sql, const QVariantList& p = {}) { return amb.contar(amb.bo(), sql, p); }
    QString cliente(int codigo)
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT TRIM(DES_CLIENTE) || '|' || TRIM(NUM_CGC) || '|' || FLG_EMPRESA || "
                                                  "'|' || FLG_EST_CIVIL || FLG_PROFISSAO || FLG_RESIDENCIA || FLG_SEXO || '|' "
                                                  "|| CAST(VAL_LIMITE_CREDITO AS VARCHAR(20)) || '|' || COD_STATUS_PDV || '|' "
                                                  "|| COD_CIDADE || '|' || DES_SIGLA FROM TAB_CLIENTE WHERE COD_CLIENTE = ?"),
                         {codigo})
            .toString();
    }
    QSqlQuery recebivel(int cupom)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT * FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ?"));
        q.addBindValue(cupom);
        if (!q.exec() || !q.next())
            throw std::runtime_error("receivable not found");
        return q;
    }
    QList<int> contadores()
    {
        QList<int> r;
        QSqlQuery q(amb.bo());
        q.exec(QStringLiteral("SELECT PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA' ORDER BY COD_LOJA"));
        while (q.next())
            r << q.value(0).toInt();
        return r;
    }
};

const QString kCmc7 = QStringLiteral("<34100010<0100051234>5678901234");  // cheque 000512 inside the line

}  // namespace

TEST(CadastroAutomatico, ChequesDeClientesDesconhecidosGanhamClienteERecebivel)
{
    DRAVO_EXIGE_BANCOS();
    LojaCheques l;
    // Receipt 1 pays 20.00 in cash first: its cheque is the receipt's first receivable.
    l.vendaCheque(QStringLiteral("000001"), 120.50, QStringLiteral("12345678909"), QStringLiteral("512"), kCmc7, {}, 20);
    l.vendaCheque(QStringLiteral("000002"), 80, QStringLiteral("11222333000181"), QStringLiteral("77"), QVariant(),
                  l.hoje.addDays(10));
    l.vendaCheque(QStringLiteral("000003"), 30, QStringLiteral("00012345000165"), QStringLiteral("9"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // One customer per cheque, numbered from the store's own counter row; both rows advance.
    EXPECT_EQ(l.cliente(500), QStringLiteral("CADASTRO AUTOMATICO|12345678909|N|4650|300.00|1|3550308|SP"));
    EXPECT_EQ(l.cliente(501), QStringLiteral("CADASTRO AUTOMATICO|11222333000181|S|4650|300.00|1|3550308|SP"));
    EXPECT_EQ(l.cliente(502), QStringLiteral("CADASTRO AUTOMATICO|00012345000165|S|4650|300.00|1|3550308|SP"))
        << "a CNPJ starting with zeros is still a company";
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA_CLIENTE WHERE COD_LOJA = 1 AND COD_CLIENTE IN "
                                      "(500, 501, 502)")),
              3);
    EXPECT_EQ(l.contadores(), (QList<int>{503, 903}));

    const struct {
        int cupom, parceiro;
        const char* documento;
        double valor;
        int diasVencimento;
        const char* docto;
        const char* aceite;
        bool comAceite;
    } esperados[] = {
        {1, 500, "12345678909", 120.50, 15, "000512", "S", true},  // the entity's condition; number inside the line
        {2, 501, "11222333000181", 80, 10, "000077", "N", false},  // the deposit date; padded cheque number
        {3, 502, "00012345000165", 30, 15, "000009", "N", false},
    };
    for (const auto& e : esperados) {
        SCOPED_TRACE(e.cupom);
        QSqlQuery r = l.recebivel(e.cupom);
        const auto v = [&](const char* c) { return r.value(QLatin1String(c)); };
        EXPECT_EQ(v("COD_PARCEIRO").toInt(), e.parceiro);
        EXPECT_EQ(v("TIPO_PARCEIRO").toInt(), 0);
        EXPECT_EQ(v("DES_PARCEIRO").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        EXPECT_EQ(v("NUM_CGC_CPF").toString(), QLatin1String(e.documento));
        EXPECT_EQ(v("COD_ENTIDADE").toInt(), 4);
        EXPECT_DOUBLE_EQ(v("VAL_PARCELA").toDouble(), e.valor);
        EXPECT_DOUBLE_EQ(v("VAL_TOTAL_NF").toDouble(), e.valor);
        EXPECT_DOUBLE_EQ(v("VAL_TESOURARIA").toDouble(), e.valor);
        EXPECT_EQ(v("DTA_VENCIMENTO").toDate(), l.hoje.addDays(e.diasVencimento));
        EXPECT_EQ(v("NUM_DOCTO").toString().trimmed(), QLatin1String(e.docto));
        EXPECT_EQ(v("FLG_ACEITE").toString().trimmed(), QLatin1String(e.aceite));
        EXPECT_EQ(v("DTA_ACEITE").isNull(), !e.comAceite);
        EXPECT_EQ(v("COD_BANCO").toInt(), 341);
        EXPECT_EQ(v("COD_BANCO_PGTO").toInt(), 237);
        EXPECT_EQ(v("DES_CC").toString().trimmed(), QStringLiteral("CC-9"));
        EXPECT_EQ(v("COD_TIPO").toInt(), 3);
        EXPECT_EQ(v("NUM_SEQ_FIN").toInt(), 1) << "the receipt's finance sequence, as the receivables number it";
        EXPECT_EQ(v("HRA_MOV").toTime(), QTime(16, 45, 12));
        EXPECT_EQ(v("COD_OPERADOR").toInt(), 8);
        EXPECT_EQ(v("FLG_LEITURA_VDA").toString().trimmed(), QStringLiteral("S"));
    }

    // Read again (its sequence row gone, unread at the point of sale): the customers are
    // found by their documents; nobody is registered twice, no receivable doubles.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE DES_CLIENTE = 'CADASTRO AUTOMATICO'")), 3);
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), 3);
    EXPECT_EQ(l.contadores(), (QList<int>{503, 903}));
}

// A reading stopped after the customer was registered (its rows then undone, the receipt
// unread again) and the reading that follows give the same payment lines and receivables
// as one reading without a stop: the customer is registered before the lines are written,
// so both readings book the customer the back office knows.
TEST(CadastroAutomatico, LeituraInterrompidaDepoisDoCadastroDaOsMesmosRegistros)
{
    DRAVO_EXIGE_BANCOS();
    LojaCheques l;
    l.vendaCheque(QStringLiteral("000001"), 120.50, QStringLiteral("12345678909"), QStringLiteral("512"), kCmc7, {}, 20);
    l.vendaCheque(QStringLiteral("000002"), 80, QStringLiteral("11222333000181"), QStringLiteral("77"));
    // Every row of the tables, date-times and the engine's numbering left out.
    const auto linhas = [&](const char* tabela) {
        QSqlQuery q(l.amb.bo());
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tabela))))
            throw std::runtime_error(tabela);
        QStringList r;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().field(i).metaType().id() != QMetaType::QDateTime
                    && q.record().fieldName(i) != QLatin1String("NUM_REGISTRO"))
                    campos << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString().trimmed();
            r << campos.join(QLatin1Char('|'));
        }
        r.sort();
        return r.join(QLatin1Char('\n')).toStdString();
    };
    l.s->TimerMainTimer();
    ASSERT_EQ(l.lido(QStringLiteral("000002")), 1) << l.listaTitulos().toStdString();
    const std::string finalizadoras = linhas("TAB_CUPOM_FINALIZADORA"), fluxo = linhas("TAB_FLUXO");
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_CLIENTE IN (500, 501)")), 2)
        << "the cheques' lines carry the customers registered for them";

    // The stop: what the readings wrote is undone, the customers stay; read again.
    for (const char* tabela : {"TAB_SEQ_CUPOM", "TAB_CUPOM_FINALIZADORA", "TAB_FLUXO", "TAB_PRODUTO_PDV", "TAB_CAIXA_MOV_TEMP",
                               "TAB_CUPOM_PDV"})
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(linhas("TAB_CUPOM_FINALIZADORA"), finalizadoras);
    EXPECT_EQ(linhas("TAB_FLUXO"), fluxo);
    EXPECT_EQ(l.contadores(), (QList<int>{502, 902}));
}

// What each failure leaves: the registration of the line ends (recorded), no customer of
// code 0 and no receivable without its customer; the treasury already conferred keeps
// the customer and refuses the receivable without a word.
TEST(CadastroAutomatico, FalhasEncerramOCadastroDaLinha)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        std::function<void(LojaCheques&)> preparar;
        QString titulo;  // the one entry ("" none)
        int tipo;
        int clientes, vinculos, recebiveis;
        QList<int> contadores;
    } casos[] = {
        {"sem contador",
         [](LojaCheques& l) { l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_PROXIMO_CODIGO")); },
         QStringLiteral("Valor Próx.Código não encontrado."), 1, 0, 0, 0, {}},
        {"código já usado",
         [](LojaCheques& l) {
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES "
                                                       "(500, 'OUTRO', '99999999999')"));
         },
         QStringLiteral("Erro ao incluir CAD.AUTOMATICO. "), 2, 1, 0, 0, {500, 900}},
        {"tesouraria conferida",
         [](LojaCheques& l) {
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, "
                                                       "TIPO_STATUS) VALUES (1, 1, ?, 1)"),
                            {l.hoje});
         },
         QString(), 0, 1, 1, 0, {501, 901}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaCheques l;
        c.preparar(l);
        l.vendaCheque(QStringLiteral("000001"), 50, QStringLiteral("12345678909"), QStringLiteral("512"), kCmc7);
        l.s->TimerMainTimer();
        const QStringList titulos = l.titulos();
        if (c.titulo.isEmpty()) {
            EXPECT_TRUE(titulos.isEmpty()) << l.listaTitulos().toStdString();
        } else {
            ASSERT_EQ(titulos.size(), 1) << l.listaTitulos().toStdString();
            EXPECT_TRUE(titulos.first().startsWith(c.titulo)) << titulos.first().toStdString();
            EXPECT_EQ(l.porta.ocorrencias.first().tipo, c.tipo);
            EXPECT_EQ(l.porta.ocorrencias.first().cupom, 1);
        }
        EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE COD_CLIENTE BETWEEN 500 AND 899")), c.clientes);
        EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE COD_CLIENTE = 0")), 0);
        EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), c.recebiveis);
        EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA_CLIENTE WHERE COD_CLIENTE BETWEEN 500 AND 899")), c.vinculos);
        EXPECT_EQ(l.contadores(), c.contadores);
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    }
}

// With the registration off, the cheque's missing customer is told and nothing is written.
TEST(CadastroAutomatico, DesligadoNaoCadastra)
{
    DRAVO_EXIGE_BANCOS();
    OpcoesLojaOnline o;
    o.antesDaPartida = [](AmbienteLoja& amb) {
        VizirRecord r = amb.vizir();
        r.definirValor(19, QStringLiteral("0"));
        amb.gravarVizir(r);
    };
    LojaCheques l(o);
    l.vendaCheque(QStringLiteral("000001"), 50, QStringLiteral("12345678909"), QStringLiteral("512"), kCmc7);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.listaTitulos(), QStringLiteral("1 - CLIENTE NÃO ENCONTRADO NO PRAXAL"));
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE COD_CLIENTE BETWEEN 500 AND 899")), 0);
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), 0);
    EXPECT_EQ(l.contadores(), (QList<int>{500, 900}));
}

TEST(CadastroAutomatico, DocumentoDoCheque)
{
    const struct {
        const char* texto;
        const char* numero;
        bool empresa;
    } casos[] = {
        {"12345678909", "12345678909", false},
        {"1234567890", "01234567890", false},
        {"", "00000000000", false},
        {"11222333000181", "11222333000181", true},
        {"123456789012", "00123456789012", true},
        {"00012345000165", "00012345000165", true},  // a valid CNPJ whatever its zeros
        {"00012345000190", "00012345000190", false},  // not a CNPJ: fewer than 12 digits, text kept
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const DocumentoCheque d = documentoDoCheque(QLatin1String(c.texto));
        EXPECT_EQ(d.numero, QLatin1String(c.numero));
        EXPECT_EQ(d.empresa, c.empresa);
    }
    EXPECT_THROW(documentoDoCheque(QStringLiteral("12A")), ErroConversao);
}
