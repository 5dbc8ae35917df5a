#pragma once
// The payment methods of a test store and its receipts with their payment lines, as the
// finance suites write them at the point of sale and in the back office.

#include "loja_online.h"

#include <QList>
#include <QString>

#include <initializer_list>

namespace dravo::teste {

// A payment method: point-of-sale code = referencia = payment key = entity, with its
// type, whether the card administrator pays an instalment sale at once, whether it is
// booked in summary, and its condition (kind 2: emission + days).
struct MeioTeste {
    int codigo;
    int tipo;
    const char* parcelaAdm;
    const char* sintetico;
    int dias;
};

inline void cadastrarMeios(LojaOnline& l, std::initializer_list<MeioTeste> meios)
{
    for (const MeioTeste& m : meios) {
        l.meiospagto(m.codigo, m.codigo);
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                                                  "COD_SUBCATEGORIA) VALUES (?, ?, ?, 10, 11)"),
                       {m.codigo, QStringLiteral("ENTIDADE %1").arg(m.codigo), m.tipo});
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                                                  "NUM_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, COD_BANCO, DES_CC, PER_TAXA, "
                                                  "FLG_CARTAO_PARC_ADM) VALUES (?, 1, ?, 2, ?, 0, ?, 237, 'CC-1', 2.5, ?)"),
                       {m.codigo, QStringLiteral("%1").arg(m.codigo, 2, 10, QLatin1Char('0')), m.dias,
                        QLatin1String(m.sintetico), QLatin1String(m.parcelaAdm)});
    }
    // The movement types of a sale and of a cancellation.
    for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}})
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                       {tipo, QLatin1String(status)});
}

struct PagamentoTeste {
    int meio;
    double valor;
    int parcelas = 0;  // card instalments (a card transaction row)
};

// A receipt of the day with its payment lines, the change given on its last line, on
// terminal pdv.
inline void venderComPagamentos(LojaOnline& l, const QString& numero, const QList<PagamentoTeste>& pagamentos,
                                double troco = 0, int tipo = 1, int cupcancel = 0, int pdv = 1)
{
    l.cupom(numero, tipo, cupcancel);
    double total = -troco;
    for (const PagamentoTeste& p : pagamentos)
        total += p.valor;
    l.totalCupom(numero, total, troco);
    for (qsizetype i = 0; i < pagamentos.size(); ++i) {
        const PagamentoTeste& p = pagamentos.at(i);
        l.fpagtoCupom(numero, int(i) + 1, p.meio, p.valor);
        if (p.parcelas > 0)
            l.regtef(numero, int(i) + 1, p.parcelas, QStringLiteral("411111******1111"), QStringLiteral("123"),
                     QStringLiteral("4"), QStringLiteral("REDE"));
    }
    if (pdv != 1)
        for (const char* tabela : {"cupom", "fpagtoCupom", "regtef"})
            l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE %1 SET pdv = ? WHERE nrocupom = ? AND dataproc = ?")
                                            .arg(QLatin1String(tabela)),
                           {QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0')), numero, l.hoje});
}

}  // namespace dravo::teste
