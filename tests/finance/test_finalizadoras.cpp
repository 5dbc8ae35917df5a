// The payment lines of a receipt (TAB_CUPOM_FINALIZADORA) and the payment exchange,
// through real cycles of an online store against the real databases, and the look-ups
// every finance step uses to understand a payment line.

#include "loja_online.h"

#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/quadro_passos.h"
#include "service/finance/instalacao.h"
#include "service/finance/pagamentos.h"
#include "service/sales/instalacao.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The sales steps and the payment lines: what is checked here does not depend on the
// receivables and the treasury.
void instalarComFinalizadoras(QuadroPassos& quadro, Contexto& s)
{
    instalarVendas(quadro, s);
    EstadoPagamentos& estado = quadro.manter(std::make_unique<EstadoPagamentos>());
    quadro.aoIniciarCupom([&estado](const CupomEmCurso&) { estado.novoCupom(); });
    instalarFinalizadoras(quadro, s, estado);
}

OpcoesLojaOnline opcoesPagamentos()
{
    OpcoesLojaOnline o;
    o.instalar = instalarComFinalizadoras;
    return o;
}

const QString kTituloErroLinha = QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ErroBancoDados");

// One row of TAB_CUPOM_FINALIZADORA.
struct Finalizadora {
    int cupom = 0, seq = 0, finalizadora = 0, codTipo = 0, parcela = 0, qtdParcela = 0, tipoTroco = 0;
    double recebido = 0, troco = 0, liquido = 0;
    QDate vencimento;
    QString docto;
    qint64 cliente = 0;
    QString cpfCnpj, nsu, cpfNfx, codBarra;
    QVariant banco;
    int pdv = 0, operador = 0, supervisor = 0, bin = 0, vendedor = 0;
    QTime hora;
    QDate venda;
};

// An online store whose point of sale knows these payment methods, each the key of an
// entity of the store.
struct LojaPagamentos : LojaOnline {
    LojaPagamentos() : LojaOnline(opcoesPagamentos())
    {
        metodo(1, 0, "01");       // cash
        metodo(2, 2, "02");       // cheque
        metodo(3, 1, "03", "N");  // card: one row per instalment
        metodo(4, 1, "04", "S");  // card: the administrator pays the sale at once
        metodo(5, 3, "05");       // agreement
        metodo(7, 7, "07");       // voucher method whose change is change proper
        metodo(8, 7, "08", "N", true);  // voucher method giving a voucher as change
    }
    void metodo(int codigo, int tipo, const char* tecla, const char* parcelaAdm = "N", bool contravale = false)
    {
        meiospagto(codigo, codigo, contravale);
        entidadeLoja(codigo, tipo, QLatin1String(tecla), QLatin1String(parcelaAdm));
    }
    // A finished receipt with its change, operator, seller, end time and consumer document.
    void cupomPago(const QString& numero, double troco = 0, int tipo = 1, const QString& cgcCliente = {})
    {
        cupom(numero, tipo);
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET troco = ?, operador = '12', codVendedor = 3, horafim = "
                                               "'10:20:30', HoraMinSeg = '10:15:00', CgcCliente = ? WHERE nrocupom = ?"),
                     {troco, cgcCliente.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cgcCliente), numero});
    }
    void cliente(int codigo, const QString& cgc, const char* enviaCodigo = "N", int convenio = 0)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO, "
                                              "COD_CONVENIO) VALUES (?, ?, ?, ?, ?)"),
                     {codigo, QStringLiteral("CLIENTE %1").arg(codigo), cgc, QLatin1String(enviaCodigo), convenio});
    }
    void ciclo() { s->TimerMainTimer(); }

    QList<Finalizadora> finalizadoras(std::optional<int> cupom = std::nullopt)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral(
            "SELECT NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, COD_TIPO, NUM_PARCELA, QTD_PARCELA, NUM_TIPO_TROCO, "
            "VAL_RECEBIDO, VAL_TROCO, VAL_LIQUIDO, DTA_VENCIMENTO_CHEQUE, NUM_DOCTO, COD_CLIENTE, NUM_CPF_CNPJ, "
            "NUM_NSU_SITEF, NUM_CPF_NFX, COD_BARRA, COD_BANCO, NUM_PDV, COD_OPERADOR, COD_SUPERVISOR, NUM_BIN_TEF, "
            "COD_VENDEDOR, HORA_MOV, DTA_VENDA FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = 1")
                  + QString::fromLatin1(cupom ? " AND NUM_CUPOM_FISCAL = ?" : "")
                  + QStringLiteral(" ORDER BY NUM_CUPOM_FISCAL, NUM_SEQ_FIN"));
        if (cupom)
            q.addBindValue(*cupom);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        QList<Finalizadora> l;
        while (q.next()) {
            Finalizadora f;
            f.cupom = q.value(0).toInt();
            f.seq = q.value(1).toInt();
            f.finalizadora = q.value(2).toInt();
            f.codTipo = q.value(3).toInt();
            f.parcela = q.value(4).toInt();
            f.qtdParcela = q.value(5).toInt();
            f.tipoTroco = q.value(6).toInt();
            f.recebido = q.value(7).toDouble();
            f.troco = q.value(8).toDouble();
            f.liquido = q.value(9).toDouble();
            f.vencimento = q.value(10).toDate();
            f.docto = q.value(11).toString();
            f.cliente = q.value(12).toLongLong();
            f.cpfCnpj = q.value(13).toString();
            f.nsu = q.value(14).toString();
            f.cpfNfx = q.value(15).toString();
            f.codBarra = q.value(16).toString();
            f.banco = q.value(17);
            f.pdv = q.value(18).toInt();
            f.operador = q.value(19).toInt();
            f.supervisor = q.value(20).toInt();
            f.bin = q.value(21).toInt();
            f.vendedor = q.value(22).toInt();
            f.hora = q.value(23).toTime();
            f.venda = q.value(24).toDate();
            l.append(f);
        }
        return l;
    }
    int pagamentosLidos(const QString& numero)
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT MIN(lvretaguarda) FROM fpagtoCupom WHERE nrocupom = ?"), {numero});
    }
    int ocorrencias(const QString& titulo) const
    {
        int n = 0;
        for (const auto& o : porta.ocorrencias)
            n += o.titulo == titulo ? 1 : 0;
        return n;
    }
};

// The main columns of a row, as the point of sale's payment should give them.
struct Esperada {
    int cupom, seq, finalizadora;
    double recebido, troco, liquido;
    int vencimentoDias;  // days after the sale; -1: no date
    const char* docto;
    int parcela, qtdParcela, codTipo, tipoTroco;
};

void conferir(const QList<Finalizadora>& obtidas, const QList<Esperada>& esperadas, const QDate& hoje)
{
    ASSERT_EQ(obtidas.size(), esperadas.size());
    for (qsizetype i = 0; i < esperadas.size(); ++i) {
        const Finalizadora& f = obtidas.at(i);
        const Esperada& e = esperadas.at(i);
        SCOPED_TRACE(testing::Message() << "cupom " << e.cupom << " seq " << e.seq);
        EXPECT_EQ(f.cupom, e.cupom);
        EXPECT_EQ(f.seq, e.seq);
        EXPECT_EQ(f.finalizadora, e.finalizadora);
        EXPECT_DOUBLE_EQ(f.recebido, e.recebido);
        EXPECT_DOUBLE_EQ(f.troco, e.troco);
        EXPECT_DOUBLE_EQ(f.liquido, e.liquido);
        EXPECT_EQ(f.vencimento, e.vencimentoDias < 0 ? QDate() : hoje.addDays(e.vencimentoDias));
        EXPECT_EQ(f.docto, QLatin1String(e.docto));
        EXPECT_EQ(f.parcela, e.parcela);
        EXPECT_EQ(f.qtdParcela, e.qtdParcela);
        EXPECT_EQ(f.codTipo, e.codTipo);
        EXPECT_EQ(f.tipoTroco, e.tipoTroco);
    }
}

const QString k1 = QStringLiteral("000001");
const QString k2 = QStringLiteral("000002");
const QString k3 = QStringLiteral("000003");

}  // namespace

TEST(Finalizadoras, TrocoChequeEVale)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    // 1: card 20 then cash 50 on the last line; the receipt's change (5) goes to the last line.
    l.cupomPago(k1, 5, 1, QStringLiteral("12345678909"));
    l.fpagtoCupom(k1, 1, 3, 20);
    l.fpagtoCupom(k1, 2, 1, 50);
    // 2: cash 10 with its own change of 250 cents on a line that is not the last; a cheque
    // of 5 without deposit date.
    l.cupomPago(k2);
    l.fpagtoCupom(k2, 1, 1, 10, 250);
    l.fpagtoCupom(k2, 2, 2, 5);
    l.cheques(k2, 2, QStringLiteral("512"), {}, {}, 341, QStringLiteral("<34100012<0180001234>123456789012:"));
    // 3: a cheque with a deposit date, from a registered customer; an operation of type 9
    // (COD_TIPO 91) whose change is change proper.
    l.cupomPago(k3, 2, 9);
    l.cliente(501, QStringLiteral("52998224725"));
    l.fpagtoCupom(k3, 1, 2, 200);
    l.cheques(k3, 1, QStringLiteral("77"), QStringLiteral("52998224725"), l.hoje.addDays(20), 1);
    l.fpagtoCupom(k3, 2, 1, 22);
    // 4: the voucher method whose change is change proper (contravale 0), with a line
    // change of 300 cents; then the one that gives a voucher (its change is never booked).
    l.cupomPago(QStringLiteral("000004"), 4);
    l.fpagtoCupom(QStringLiteral("000004"), 1, 7, 15, 300);
    l.fpagtoCupom(QStringLiteral("000004"), 2, 8, 5);

    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    for (const QString& n : {k1, k2, k3, QStringLiteral("000004")}) {
        EXPECT_EQ(l.lido(n), 1) << n.toStdString();
        EXPECT_EQ(l.pagamentosLidos(n), 1) << n.toStdString();
    }
    const QList<Finalizadora> f = l.finalizadoras();
    conferir(f,
             {
                 {1, 1, 3, 20, 0, 20, -1, "000001", 1, 1, 3, 0},
                 {1, 2, 1, 50, 5, 45, -1, "000001", 1, 1, 3, 0},
                 {2, 1, 1, 10, 2.5, 7.5, -1, "000002", 1, 1, 3, 0},
                 {2, 2, 2, 5, 0, 5, -1, "000512", 1, 1, 3, 0},
                 {3, 1, 2, 200, 0, 200, 20, "000077", 1, 1, 91, 2},  // the receipt's change of 2, type 91
                 {3, 2, 1, 22, 2, 20, -1, "000003", 1, 1, 91, 2},
                 {4, 1, 7, 15, 3, 15, -1, "000004", 1, 1, 3, 2},
                 {4, 2, 8, 5, 0, 5, -1, "000004", 1, 1, 3, 0},
             },
             l.hoje);
    ASSERT_EQ(f.size(), 8);
    // The receipt's own data on every row.
    EXPECT_EQ(f[0].cpfNfx, QStringLiteral("12345678909"));
    EXPECT_EQ(f[2].cpfNfx, QStringLiteral("0"));
    EXPECT_EQ(f[0].pdv, 1);
    EXPECT_EQ(f[0].operador, 12);
    EXPECT_EQ(f[0].vendedor, 3);
    EXPECT_EQ(f[0].hora, QTime(10, 20, 30));
    EXPECT_EQ(f[0].venda, l.hoje);
    EXPECT_EQ(f[0].nsu, QStringLiteral("0"));
    // Cheque data; the customer of the cheque's document, with the document registered.
    EXPECT_EQ(f[3].banco.toInt(), 341);
    EXPECT_EQ(f[3].codBarra, QStringLiteral("<34100012<0180001234>123456789012:"));
    EXPECT_TRUE(f[1].banco.isNull());  // no cheque: no bank
    EXPECT_EQ(f[4].cliente, 501);
    EXPECT_EQ(f[4].cpfCnpj, QStringLiteral("52998224725"));
    EXPECT_EQ(f[1].cliente, 0);  // the receipt's own customer code (none)
}

TEST(Finalizadoras, ParcelasCartaoEConvenio)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    // 1: card 100 in 3 instalments, paid one by one: 33.33, 33.33 and what is left.
    l.cupomPago(k1);
    l.fpagtoCupom(k1, 1, 3, 100);
    l.regtef(k1, 1, 3, QStringLiteral("412345******9876"), QStringLiteral("000123"), QStringLiteral("VISA"));
    // 2: the same sale with an administrator that pays it at once: one row of the net amount.
    l.cupomPago(k2);
    l.fpagtoCupom(k2, 1, 4, 100);
    l.regtef(k2, 1, 3, QStringLiteral("412345******9876"), QStringLiteral("000124"));
    // 3: an agreement sale of 60 in 2 instalments of 30, for the agreement's customer.
    l.cupomPago(k3);
    l.cliente(600, QStringLiteral("98765432100"), "N", 9);
    l.fpagtoCupom(k3, 1, 5, 60);
    l.convenio(k3, 1, 600, QStringLiteral("98765432100"), 2, 30);
    // 4: a cheque in 2 instalments through the agreement (the cheque number leads the document);
    // 5: a card of one instalment (no instalments at all).
    l.cupomPago(QStringLiteral("000004"));
    l.fpagtoCupom(QStringLiteral("000004"), 1, 5, 20);
    l.convenio(QStringLiteral("000004"), 1, 600, QStringLiteral("98765432100"), 2, 10);
    l.cheques(QStringLiteral("000004"), 1, QStringLiteral("512"));
    l.cupomPago(QStringLiteral("000005"));
    l.fpagtoCupom(QStringLiteral("000005"), 1, 3, 40);
    l.regtef(QStringLiteral("000005"), 1, 1, QStringLiteral("5500"), QStringLiteral("77"));

    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    const QList<Finalizadora> f = l.finalizadoras();
    conferir(f,
             {
                 {1, 1, 3, 33.33, 0, 100, 30, "000001/1", 1, 3, 3, 0},
                 {1, 2, 3, 33.33, 0, 100, 60, "000001/2", 2, 3, 3, 0},
                 {1, 3, 3, 33.34, 0, 100, 90, "000001/3", 3, 3, 3, 0},
                 // The counter has jumped to the last instalment when the document is made.
                 {2, 1, 4, 100, 0, 100, 30, "000002/3", 1, 1, 3, 0},
                 {3, 1, 5, 30, 0, 60, 30, "000003/1", 1, 2, 3, 0},
                 {3, 2, 5, 30, 0, 60, 60, "000003/2", 2, 2, 3, 0},
                 {4, 1, 5, 10, 0, 20, 30, "000512/1", 1, 2, 3, 0},
                 {4, 2, 5, 10, 0, 20, 60, "000512/2", 2, 2, 3, 0},
                 {5, 1, 3, 40, 0, 40, -1, "000005", 1, 1, 3, 0},
             },
             l.hoje);
    ASSERT_EQ(f.size(), 9);
    EXPECT_EQ(f[0].bin, 412345);
    EXPECT_EQ(f[0].nsu, QStringLiteral("000123"));
    EXPECT_EQ(f[4].cliente, 600);
    EXPECT_EQ(f[4].cpfCnpj, QStringLiteral("98765432100"));
    EXPECT_EQ(f[8].bin, 5500);
    EXPECT_EQ(f[8].nsu, QStringLiteral("77"));
}

TEST(Finalizadoras, TextosSemDigitosDaoZero)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.cupomPago(k1);
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET operador = 'OPX' WHERE nrocupom = ?"), {k1});
    l.fpagtoCupom(k1, 1, 2, 10);
    l.cheques(k1, 1, QStringLiteral("ABC"), {}, {}, {}, {}, QStringLiteral("SUP"));
    l.fpagtoCupom(k1, 2, 3, 15);
    l.regtef(k1, 2, 0, QStringLiteral("******1234"), QStringLiteral("X"));
    // A method the control database does not know: no key, no entity, code 0.
    l.fpagtoCupom(k1, 3, 99, 5);

    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.lido(k1), 1);
    const QList<Finalizadora> f = l.finalizadoras();
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0].docto, QStringLiteral("000000"));
    EXPECT_EQ(f[0].supervisor, 0);
    EXPECT_EQ(f[0].operador, 0);
    EXPECT_EQ(f[1].bin, 0);
    EXPECT_EQ(f[1].nsu, QStringLiteral("0"));
    EXPECT_EQ(f[2].finalizadora, 0);
    EXPECT_DOUBLE_EQ(f[2].recebido, 5);
}

TEST(Finalizadoras, ReleituraDepoisDeFalhaPosteriorTerminaComTodasAsLinhasSemDobrar)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.cupomPago(k1, 1);
    l.fpagtoCupom(k1, 1, 3, 90);
    l.regtef(k1, 1, 3, QStringLiteral("412345"), QStringLiteral("9"));
    l.fpagtoCupom(k1, 2, 1, 11);
    // The sequence row, after the payment lines, is refused once: the receipt is held.
    l.falha(QStringLiteral("TAB_SEQ_CUPOM"));

    l.ciclo();
    EXPECT_EQ(l.lido(k1), 0);
    EXPECT_EQ(l.pagamentosLidos(k1), 0);  // its payment lines are still there to be read
    ASSERT_EQ(l.finalizadoras(1).size(), 4);

    l.ciclo();
    EXPECT_EQ(l.lido(k1), 1);
    EXPECT_EQ(l.pagamentosLidos(k1), 1);
    const QList<Esperada> esperadas{
        {1, 1, 3, 30, 0, 90, 30, "000001/1", 1, 3, 3, 0},
        {1, 2, 3, 30, 0, 90, 60, "000001/2", 2, 3, 3, 0},
        {1, 3, 3, 30, 0, 90, 90, "000001/3", 3, 3, 3, 0},
        {1, 4, 1, 11, 1, 10, -1, "000001", 1, 1, 3, 0},
    };
    conferir(l.finalizadoras(), esperadas, l.hoje);

    // Read again with two rows of the middle gone (a reprocessing of the receipt): the
    // rows already there stay, the missing ones come back, none twice.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA WHERE NUM_SEQ_FIN IN (2, 4)"));
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0"));
    l.ciclo();
    EXPECT_EQ(l.lido(k1), 1);
    conferir(l.finalizadoras(), esperadas, l.hoje);
    EXPECT_EQ(l.ocorrencias(kTituloErroLinha), 0);
    EXPECT_EQ(l.ocorrencias(QStringLiteral("insereTabSeqCupom")), 1) << l.listaTitulos().toStdString();
}

TEST(Finalizadoras, OutraFalhaDeixaOCupomSemLerRegistradaUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.cupomPago(k1);
    l.fpagtoCupom(k1, 1, 1, 30);
    l.item(k1, 1, kEanA, 1, 30, "1");
    l.cupomPago(k2);
    l.fpagtoCupom(k2, 1, 1, 8);
    l.falha(QStringLiteral("TAB_CUPOM_FINALIZADORA"));

    l.ciclo();
    // The first receipt's row was refused: recorded once with the stage's text, nothing
    // of it carried (not even its items), and the cycle went on with the next receipt.
    EXPECT_EQ(l.lido(k1), 0);
    EXPECT_EQ(l.pagamentosLidos(k1), 0);
    EXPECT_EQ(l.itens(1), 0);
    EXPECT_TRUE(l.finalizadoras(1).isEmpty());
    EXPECT_EQ(l.lido(k2), 1);
    EXPECT_EQ(l.finalizadoras(2).size(), 1);
    ASSERT_EQ(l.titulos(), QStringList{kTituloErroLinha});
    const OcorrenciaInfo& o = l.porta.ocorrencias.first();
    EXPECT_EQ(o.texto, QStringLiteral("PROCESSANDO CUPOM FINALIZADORAS!"));
    EXPECT_TRUE(o.excecao.contains(QStringLiteral("Falha programada"))) << o.excecao.toStdString();
    EXPECT_EQ(o.cupom, 1);
    EXPECT_EQ(o.pdv, 1);
    EXPECT_EQ(o.tipo, 2);
    EXPECT_EQ(l.ocorrenciasGravadas(kTituloErroLinha), 1);

    l.ciclo();
    EXPECT_EQ(l.lido(k1), 1);
    EXPECT_EQ(l.finalizadoras(1).size(), 1);
    EXPECT_EQ(l.itens(1), 1);
    EXPECT_EQ(l.ocorrencias(kTituloErroLinha), 1);
}

TEST(Finalizadoras, TrocaDePagamentoFicaSobOCupomDeOrigem)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.cupomPago(k1);
    l.fpagtoCupom(k1, 1, 1, 30);
    l.fpagtoCupom(k1, 2, 2, 20);
    l.ciclo();
    ASSERT_EQ(l.finalizadoras(1).size(), 2);

    // Receipt 2 exchanges the payment of receipt 1 for a card in 2 instalments.
    l.cupomPago(k2, 0, 6);
    l.itemtroca(k2, k1);
    l.fpagtoCupom(k2, 1, 3, 50);
    l.regtef(k2, 1, 2, QStringLiteral("412345"), QStringLiteral("31"));
    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.lido(k2), 1);
    conferir(l.finalizadoras(),
             {
                 {1, 1, 3, 25, 0, 50, 30, "000002/1", 1, 2, 3, 0},
                 {1, 2, 3, 25, 0, 50, 60, "000002/2", 2, 2, 3, 0},
             },
             l.hoje);
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("CupomTrocaFinalizadora - A")));
}

TEST(Finalizadoras, ConsultaDaTrocaQueFalhaNaoGravaSobOCupomZero)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.cupomPago(k3);
    l.fpagtoCupom(k3, 1, 1, 12);
    // The exchange look-up cannot be answered (the point of sale's table is away).
    l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE itemtroca TO itemtroca_fora"));
    l.ciclo();
    EXPECT_EQ(l.lido(k3), 0);
    EXPECT_TRUE(l.finalizadoras().isEmpty());
    EXPECT_EQ(l.ocorrencias(QStringLiteral("Troca de finalizadora")), 1) << l.listaTitulos().toStdString();
    EXPECT_TRUE(l.tracos.filter(QStringLiteral("Erro na verificação de cupom de troca de finalizadora, erro: ")).size() == 1);

    l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE itemtroca_fora TO itemtroca"));
    l.ciclo();
    EXPECT_EQ(l.lido(k3), 1);
    const QList<Finalizadora> f = l.finalizadoras();
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].cupom, 3);
    EXPECT_EQ(l.ocorrencias(QStringLiteral("Troca de finalizadora")), 1);
}

TEST(Finalizadoras, ClienteEDocumentoSaoDoClienteEscolhido)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    // Customer 10 is sent with its code (first in the look-up's order), customer 20 holds
    // the cheque's document: 20 is chosen, with its own document.
    l.cliente(10, QStringLiteral("11111111111"), "S", 5);
    l.cliente(20, QStringLiteral("52998224725"), "N", 8);
    l.cupomPago(k1);
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET codigocliente = 10 WHERE nrocupom = ?"), {k1});
    l.fpagtoCupom(k1, 1, 2, 10);
    l.cheques(k1, 1, QStringLiteral("1"), QStringLiteral("52998224725"));
    // A document that cannot be read as a number: the look-up fails (recorded) and the
    // line keeps its own document, never the previous line's customer. (The registration
    // of an unknown cheque holder, on by default, finds no counter here and says so.)
    l.fpagtoCupom(k1, 2, 2, 7);
    l.cheques(k1, 2, QStringLiteral("2"), QStringLiteral("529.982.247-25"));

    l.ciclo();
    EXPECT_EQ(l.lido(k1), 1);
    const QList<Finalizadora> f = l.finalizadoras();
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].cliente, 20);
    EXPECT_EQ(f[0].cpfCnpj, QStringLiteral("52998224725"));
    EXPECT_EQ(f[1].cliente, 0);
    EXPECT_EQ(f[1].cpfCnpj, QStringLiteral("529.982.247-25"));
    EXPECT_EQ(l.titulos(), (QStringList{QStringLiteral("BuscaCodigoClientePraxal"),
                                        QStringLiteral("Valor Próx.Código não encontrado.")}));
}

TEST(Finalizadoras, BuscaCodigoClientePraxal)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_CLIENTE SET FLG_ENVIA_CODIGO = 'S', COD_CONVENIO = 4 WHERE COD_CLIENTE = 900"));
    l.cliente(1, QStringLiteral("11222333000181"), "N", 1);   // a CNPJ
    l.cliente(2, QStringLiteral("01234567890"), "N", 2);      // a CPF with a leading zero
    l.cliente(55, QStringLiteral("99999999999"), "S", 3);     // sent with its code
    l.cliente(56, QStringLiteral("0077665544000199"), "N", 6);  // a document that ends in a CNPJ
    l.cliente(57, QStringLiteral("7700000012345"), "N", 7);   // ends in a short number failing both checks
    l.cliente(58, QStringLiteral("9900000000191"), "N", 8);   // ends in a short valid CPF
    l.cliente(59, QStringLiteral("00000000000"), "N", 9);     // a document of zeros
    l.cliente(10, QStringLiteral("33333333333"), "S", 5);     // first in order for code 10 ...
    l.cliente(20, QStringLiteral("52998224725"), "N", 11);    // ... but this one holds the document
    struct Caso {
        const char* nome;
        const char* codigo;
        const char* cgc;
        int cliente;
        int convenio;
        const char* documento;  // NUM_CGC of the row left current
    } casos[] = {
        {"CNPJ exato", "0", "11222333000181", 1, 1, "11222333000181"},
        {"CPF sem o zero da frente", "0", "1234567890", 2, 2, "01234567890"},
        {"CPF com o zero da frente", "0", "01234567890", 2, 2, "01234567890"},
        {"código de até 8 caracteres", "55", "", 55, 3, "99999999999"},
        {"fim do documento", "0", "77665544000199", 56, 6, "0077665544000199"},
        {"número curto sem CPF nem CNPJ válido", "0", "12345", 0, 0, ""},
        {"número curto com CPF válido", "0", "191", 58, 8, "9900000000191"},
        {"documento de zeros", "123456789", "00000000000", 0, 0, ""},
        {"sem cliente nem documento: o cliente à vista", "0", "00000000000000", 900, 4, ""},
        {"a linha escolhida não é a primeira", "10", "52998224725", 20, 11, "52998224725"},
        {"documento ilegível", "0", "529.982.247-25", 0, 0, ""},
    };
    ASSERT_TRUE(l.s->CliCliAVista.has_value());
    EXPECT_EQ(l.s->CliCliAVista->codigo, 900);
    EstadoPagamentos estado;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each look-up starts from the previous case's customer.
        EXPECT_EQ(BuscaCodigoClientePraxal(*l.s, estado, QString::fromUtf8(c.codigo), QString::fromUtf8(c.cgc)), c.cliente);
        EXPECT_EQ(estado.CodConvenio, c.convenio);
        EXPECT_EQ(estado.CliCodCliPraxal.value(QStringLiteral("NUM_CGC")).toString(), QString::fromUtf8(c.documento));
    }
    // Only the unreadable document was a failure.
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("BuscaCodigoClientePraxal")});
}

TEST(Finalizadoras, ConsultasDaLinhaDePagamento)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    const LojaVexa loja(1);
    // The receipt payments are booked under: its own, or the exchange's origin.
    l.itemtroca(k2, QStringLiteral("000017"));
    l.itemtroca(k3, QStringLiteral("000000"));
    EXPECT_EQ(verificaCupomTrocaFinalizadora(*l.s, loja, 1, 1, l.hoje), std::optional<int>(1));
    EXPECT_EQ(verificaCupomTrocaFinalizadora(*l.s, loja, 1, 2, l.hoje), std::optional<int>(17));
    EXPECT_EQ(verificaCupomTrocaFinalizadora(*l.s, loja, 2, 2, l.hoje), std::optional<int>(2));
    EXPECT_EQ(verificaCupomTrocaFinalizadora(*l.s, loja, 1, 2, l.hoje.addDays(-1)), std::optional<int>(2));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(verificaCupomTrocaFinalizadora(*l.s, loja, 1, 3, l.hoje), std::nullopt);  // never receipt 0
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("Troca de finalizadora")});

    // The entity's type of a key for the store; 0 when the key is not registered.
    CupomFrente c;
    c.nroloja = loja;
    c.pdv = QStringLiteral("001");
    c.nrocupom = k1;
    c.dataproc = l.hoje;
    EXPECT_EQ(RetornaTipoFin(*l.s, QStringLiteral("02"), c), 2);
    EXPECT_EQ(RetornaTipoFin(*l.s, QStringLiteral("07"), c), 7);
    EXPECT_EQ(RetornaTipoFin(*l.s, QStringLiteral("7"), c), 0);
    EXPECT_EQ(RetornaTipoFin(*l.s, QStringLiteral("99"), c), 0);
    EXPECT_EQ(RetornaClienteAVista(*l.s), 900);

    // The payment-line mark is only prepared: the rows stay unread until the receipt's
    // sequence row marks them.
    l.cupomPago(k1);
    l.fpagtoCupom(k1, 1, 1, 3);
    AtualizaFinalizadoraCupomFiscal(*l.s, c, QStringLiteral("PROCESSANDO FINANCEIRO!"));
    EXPECT_EQ(l.pagamentosLidos(k1), 0);
    EXPECT_EQ(l.titulos().size(), 1);

    // Pure rules: the payment key, the operation code, the number in a point-of-sale text.
    EXPECT_EQ(teclaFinalizadora(QStringLiteral("7")), QStringLiteral("07"));
    EXPECT_EQ(teclaFinalizadora(QStringLiteral("12")), QStringLiteral("12"));
    const std::pair<int, int> tipos[] = {{1, 3}, {2, 80}, {4, 90}, {5, 70}, {6, 3}, {9, 91}, {12, 11}, {3, 3}, {7, 7}, {0, 0}};
    for (const auto& [tipo, codigo] : tipos)
        EXPECT_EQ(codigoTipoOperacao(tipo), codigo) << tipo;
    const std::pair<const char*, qint64> numeros[] = {{"000512", 512}, {"ABC", 0}, {"", 0}, {"12-34", 1234},
                                                      {"412345******9876", 4123459876}, {"99999999999999999999", 0}};
    for (const auto& [texto, numero] : numeros)
        EXPECT_EQ(numeroDoTexto(QLatin1String(texto)), numero) << texto;
}
