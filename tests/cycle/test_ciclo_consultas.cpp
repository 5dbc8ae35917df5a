// What the payment lines and the receivables ask about a payment method (its key, the
// entity and type of the key, the movement type, the bank, the store's row) is asked once
// per cycle, however many receipts the cycle carries, and asked again by the next cycle:
// a key the back office points elsewhere between two cycles is seen by the second.

#include "loja_online.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The look-ups kept for a cycle, by statement text.
bool consultaDoCiclo(const QString& sql)
{
    static const QRegularExpression padrao(
        QStringLiteral("select referencia from meiospagto|contravale as contraVale from meiospagto|"
                       "tab_entidade_loja\\.flg_cartao_parc_adm from tab_entidade|"
                       "TAB_ENTIDADE_LOJA\\.FLG_CARTAO_PARC_ADM FROM TAB_ENTIDADE|FROM TAB_TIPO_MOV|"
                       "from tab_banco|SELECT COD_LOJA, DES_LOJA, NUM_CGC FROM TAB_LOJA"),
        QRegularExpression::CaseInsensitiveOption);
    return padrao.match(sql).hasMatch();
}

struct LojaConsultas : LojaOnline {
    int consultas = 0;

    LojaConsultas()
    {
        meiospagto(3, 3);
        meiospagto(4, 4);
        entidadeLoja(30, 1, QStringLiteral("03"), QStringLiteral("S"));  // card
        entidadeLoja(40, 2, QStringLiteral("04"));                       // cheque
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (3, 'S')"));
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES "
                                              "(1001, 'CLIENTE', '52998224725')"));
        const auto contar = [this](const QString& sql) { consultas += consultaDoCiclo(sql) ? 1 : 0; };
        s->DM.gst().aoExecutar = contar;
        s->DMVexa.controle().aoExecutar = contar;
        s->DMVexa.vexa().aoExecutar = contar;
    }
    // A sale of 15.00: 10.00 by card, 5.00 by cheque.
    void venda(const QString& numero)
    {
        cupom(numero);
        totalCupom(numero, 15);
        fpagtoCupom(numero, 1, 3, 10);
        regtef(numero, 1, 1, QStringLiteral("411111XXXXXX1111"), QStringLiteral("123"), QStringLiteral("1"),
               QStringLiteral("REDE"));
        fpagtoCupom(numero, 2, 4, 5);
        cheques(numero, 2, QStringLiteral("77"), QStringLiteral("52998224725"), {}, 341);
    }
    // The look-ups of one cycle (the main-timer tick).
    int ciclo()
    {
        consultas = 0;
        s->TimerMainTimer();
        return consultas;
    }
    int recebiveis(int cupom, int entidade)
    {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? AND "
                                                   "COD_ENTIDADE = ?"),
                          {cupom, entidade});
    }
};

}  // namespace

TEST(CicloConsultas, UmaVezPorCicloEDeNovoNoCicloSeguinte)
{
    DRAVO_EXIGE_BANCOS();
    LojaConsultas l;
    l.venda(QStringLiteral("000001"));
    const int umCupom = l.ciclo();
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1) << l.listaTitulos().toStdString();
    EXPECT_GT(umCupom, 0);

    // Three receipts of the same methods: not one look-up more.
    for (const char* numero : {"000002", "000003", "000004"})
        l.venda(QLatin1String(numero));
    EXPECT_EQ(l.ciclo(), umCupom);
    for (int cupom = 1; cupom <= 4; ++cupom) {
        SCOPED_TRACE(cupom);
        EXPECT_EQ(l.recebiveis(cupom, 30), 1);
        EXPECT_EQ(l.recebiveis(cupom, 40), 1);
    }

    // The card key now stands for a cash entity: the next cycle asks afresh and writes no
    // card receivable.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_ENTIDADE SET NUM_TIPO = 0 WHERE COD_ENTIDADE = 30"));
    l.venda(QStringLiteral("000005"));
    EXPECT_GT(l.ciclo(), 0);
    EXPECT_EQ(l.lido(QStringLiteral("000005")), 1) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.recebiveis(5, 30), 0);
    EXPECT_EQ(l.recebiveis(5, 40), 1);
}
