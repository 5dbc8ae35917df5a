/*
 * Writes a synthetic store day into the test fixture's databases for the benches. semearPagamentos
 * and semearLojaBench fill the back office with terminals, payment entities, movement types,
 * counters, a second store and two customers. gerarCupons then writes one day of receipts into the
 * point-of-sale movement database, in one transaction, with items, payment lines with their cheque
 * or card rows, and the extras that also touch the back office (orders, open titles). fecharDia
 * adds each terminal's opening, closing and fiscal reduction. gerarDiaLoja runs seeding, receipts
 * and, optionally, the closing in that order for a single-day run.
 */
#include "dia_loja.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace dravo::bench {

namespace {


// Binds the values positionally in list order, so their order must match the placeholders. Any
// failure throws with the SQL and the driver's error text, so generation stops at the first
// failing row.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& p = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const auto& v : p)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

// The payment methods of the bench store: the point of sale's code is its referencia and
// the back office's key ("01" ...).
enum Meio { Dinheiro = 1, Credito = 2, Debito = 3, Cheque = 4, Parcelado = 5 };
// Must equal the number of Meio values, because gerarCupons picks a kind as 1 + (i + 2j) % kMeios.
constexpr int kMeios = 5;
// Holder document of back-office customer 1001, used for every cheque except those with g % 4 ==
// 1.
const QString kCpfCheque = QStringLiteral("52998224725");

// Entities, movement types, banks and the cheque holder the payment lines need.
void semearPagamentos(teste::LojaOnline& loja)
{
    // Condition 1 is paid at once and condition 2 is due some days after emission; each entity
    // below picks one and gives its day count.
    QSqlDatabase bo = loja.amb.bo();
    exec(bo, QStringLiteral("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_DEFINICAO) VALUES (1, 'A VISTA')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_DEFINICAO) VALUES (2, 'DIAS APOS A EMISSAO')"));
    struct Entidade {
        Meio meio;
        const char* nome;
        int tipo, condicao, dias;
        const char* parcelaAdm;
        double taxa;
    };
    static const Entidade entidades[] = {
        {Dinheiro, "DINHEIRO", 0, 1, 0, "N", 0},
        {Credito, "CARTAO DE CREDITO", 1, 2, 30, "S", 2.5},
        {Debito, "CARTAO DE DEBITO", 1, 2, 1, "S", 1.2},
        {Cheque, "CHEQUE", 2, 1, 0, "N", 0},
        {Parcelado, "CARTAO PARCELADO LOJA", 1, 2, 30, "N", 3.0},
    };
    // For each method, the fixture's point-of-sale method is registered, then its back-office
    // entity and its store row. DES_TECLA comes from zero-padding, e.g. Cheque (4) gives "04".
    // Only the debit card gets FLG_SINTETICO 'S', which bench_ciclo describes as booked in
    // summary.
    for (const Entidade& e : entidades) {
        loja.meiospagto(e.meio, e.meio);
        exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                                "COD_SUBCATEGORIA) VALUES (?, ?, ?, 1, ?)"),
             {int(e.meio), QLatin1String(e.nome), e.tipo, int(e.meio)});
        exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                                "NUM_CONDICAO, FLG_SINTETICO, PER_TAXA, NUM_DIA_BASE, FLG_CARTAO_PARC_ADM) VALUES "
                                "(?, 1, ?, ?, ?, ?, ?, 0, ?)"),
             {int(e.meio), QStringLiteral("%1").arg(int(e.meio), 2, 10, QLatin1Char('0')), e.condicao, e.dias,
              QLatin1String(e.meio == Debito ? "S" : "N"), e.taxa, QLatin1String(e.parcelaAdm)});
    }
    // Movement types with their STATUS_TIPO flags, inserted as fixed keys.
    for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}, {21, "S"}, {23, "S"}, {24, "N"}, {95, "N"}, {99, "N"}})
        exec(bo, QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"), {tipo, QLatin1String(status)});
    exec(bo, QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
    // The voucher method (its key 06, entity of kind 7), the customer counter, the
    // settlement batch counter, and the company's e-commerce store.
    loja.meiospagto(6, 6, true);
    exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (6, 'CONTRA VALE', 7)"));
    exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, NUM_CONDICAO, "
                            "FLG_SINTETICO) VALUES (6, 1, '06', 1, 0, 'N')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (16, 'N')"));
    // Counters that the service draws from: customer codes start at 5000, batch codes at 1.
    exec(bo, QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES ('CLI_CPREF_LNEGRA', 1, 5000)"));
    exec(bo, QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES ('COD_BORDERO', 1, 1)"));
    // Store 2 shares the main store's CNPJ. The e-commerce orders written by gerarCupons use
    // COD_LOJA 2.
    exec(bo, QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, TIPO_LOJA, FLG_DESATIVADA) VALUES "
                            "(2, 'LOJA VIRTUAL', ?, 3, 'N')"),
         {teste::kCnpjLoja});
    // Customer 1002 owns the open titles that every fortieth receipt pays at the till.
    exec(bo, QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) VALUES "
                            "(1002, 'CLIENTE DO CREDIARIO', '11144477735', 'S')"));
    // Customer 1001 is the known cheque holder, found by kCpfCheque.
    exec(bo, QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) VALUES "
                            "(1001, 'CLIENTE DO CHEQUE', ?, 'N')"),
         {kCpfCheque});
}

// One payment line of receipt `numero` (sequence `seq`) of kind `meio`, with its cheque or
// card row.
void linhaPagamento(QSqlDatabase mov, const QString& pdv, const QDate& dia, const QString& numero, int seq, Meio meio,
                    double valor, int trocoCentavos, int i)
{
    // The amount already includes any change, and troco is in cents. For example, a last cash line
    // of 10.00 with change is stored as 15.00 with troco 500.
    exec(mov, QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco) "
                             "VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
         {pdv, dia, numero, seq, int(meio), valor, trocoCentavos});
    if (meio == Cheque) {
        // Last six digits of i, zero-padded. For example, i = 1234567 gives "234567" and i = 42
        // gives "000042".
        const QString cheque = QStringLiteral("%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
        // Half of the cheques were read by the CMC-7 reader (the cheque number is inside
        // the line), half are dated for a later deposit.
        const bool cmc7 = i % 2 == 0;
        exec(mov, QStringLiteral("INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, agencia, conta, "
                                 "nrocheque, cmc7, CpfCgc, datadep) VALUES (1, ?, ?, ?, ?, 341, '1234', '567890', ?, ?, ?, ?)"),
             {pdv, dia, numero, seq, cheque,
              cmc7 ? QVariant(QStringLiteral("34112340") + QStringLiteral("018") + cheque + QStringLiteral("5567890123456"))
                   : QVariant(QMetaType(QMetaType::QString)),
              // Every fourth cheque's holder is unknown to the back office (a document of its own).
              i % 4 == 1 ? QStringLiteral("%1").arg(20000000000LL + i) : kCpfCheque,
              cmc7 ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(dia.addDays(15))});
    } else if (meio != Dinheiro) {
        // Installments are 2 for Parcelado, 3 for every credit line with i % 4 == 0, and 1
        // otherwise. nsutrans mixes i and seq so each line differs: i = 1234 with seq 2 gives
        // 812342.
        const int parcelas = meio == Parcelado ? 2 : meio == Credito && i % 4 == 0 ? 3 : 1;
        exec(mov, QStringLiteral("INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, codrede, "
                                 "rede, codestabelecimento, nrocartao, nsuhost, nsutrans, parcelas) VALUES "
                                 "(1, ?, ?, ?, ?, '1', 5, 'REDE', '000123', '411111XXXXXX1111', ?, ?, ?)"),
             {pdv, dia, numero, seq, QString::number(700000 + i), QString::number(800000 + i * 10 + seq), parcelas});
    }
}

}  // namespace

void fecharDia(teste::LojaOnline& loja, const QDate& hoje, int receipts, int terminals)
{
    // Each terminal opened its day with a float and closed it at midnight: its
    // fiscal reduction (grand totals in cents) and totals per tax code; the store
    // numbers its summary maps from 10.
    QSqlDatabase mov = loja.amb.mov();
    // Inserts the control row only when it is missing, so fecharDia can run once per day of the
    // month mode without duplicating it.
    if (loja.amb.contar(loja.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 1")) == 0)
        exec(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (1, 10)"));
    for (int t = 1; t <= terminals; ++t) {
        const QString pdv = QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'));
        // Receipt i belongs to terminal 1 + i % terminals, cancelling ones included. With 3000
        // receipts on 6 terminals, terminal 1 gets the multiples of 6, which is 500 receipts.
        int vendas = 0;  // the receipts of this terminal (1 + i % terminals == t)
        for (int i = 1; i <= receipts; ++i)
            vendas += 1 + i % terminals == t;
        // Opening and closing receipt numbers start at 900000, above the numbers gerarCupons gives
        // while a day has fewer receipts than that.
        const QString abre = QStringLiteral("%1").arg(900000 + t, 6, 10, QLatin1Char('0'));
        const QString fecha = QStringLiteral("%1").arg(900100 + t, 6, 10, QLatin1Char('0'));
        exec(mov, QStringLiteral("INSERT INTO aberturas (nroloja, Pdv, DataProc, NumAbertura, Operador, DinInicial, "
                                 "HoraMinSeg, nrocupom) VALUES (1, ?, ?, ?, '7', 100, '07:00:05', ?)"),
             {pdv, hoje, t, abre});
        exec(mov, QStringLiteral("INSERT INTO fechamentos (nroloja, Pdv, DataProc, NumAbertura, Operador, HoraMinSeg, "
                                 "nrocupom) VALUES (1, ?, ?, ?, '7', '22:10:00', ?)"),
             {pdv, hoje, t, fecha});
        // Each receipt totals 30.00, which is 3000 cents. A terminal with 500 receipts therefore
        // ends at GtFinal 100000 + 1500000 = 1600000.
        exec(mov, QStringLiteral("INSERT INTO ecf (nroloja, lvretaguarda, Pdv, dataproc, Reducoes, Oper_Inicial, Oper_final, "
                                 "GtInicial, GtFinal, CancelFinal, DescFinal, SubsTrib, Isentas, reinicios, HoraMinSeg) "
                                 "VALUES (1, 0, ?, ?, 1, 1, ?, 100000, ?, 0, 0, 0, 0, 0, '00:00:00')"),
             {pdv, hoje, vendas, 100000.0 + 3000.0 * vendas});
        // Each receipt has one 10.00 item per tax code, so each code totals 10.00 times the
        // receipt count.
        for (const char* codigo : {"1", "I", "F"})
            exec(mov, QStringLiteral("INSERT INTO tribecf (nroloja, pdv, dataproc, codtrib, valor) VALUES (1, ?, ?, ?, ?)"),
                 {pdv, hoje, QLatin1String(codigo), 10.0 * vendas});
    }
}

void semearLojaBench(teste::LojaOnline& loja, int terminals)
{
    // Starts at terminal 2; terminal 1 is not inserted here.
    for (int t = 2; t <= terminals; ++t)
        loja.amb.executar(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, ?)"), {t});
    semearPagamentos(loja);
}

int gerarCupons(teste::LojaOnline& loja, const QDate& hoje, int receipts, int terminals, int base)
{
    // A cancelling receipt cancels the sale this many receipts earlier: the same
    // terminal, never another cancelling receipt.
    const int distancia = terminals * ((51 + terminals - 1) / terminals);
    int linhas = 0;
    {
        QSqlDatabase mov = loja.amb.mov();
        // The whole day is written in one transaction and committed only after the last receipt.
        exec(mov, QStringLiteral("START TRANSACTION"));
        for (int i = 1; i <= receipts; ++i) {
            const QString pdv = QStringLiteral("%1").arg(1 + i % terminals, 3, 10, QLatin1Char('0'));
            const QString numero = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            // The i > distancia check ensures the receipt to be cancelled lies inside the same
            // generated day.
            const bool cancela = i % 50 == 0 && i > distancia;
            // bench_ciclo's month mode passes base = k * porDia, so day 1 of 167 receipts per
            // terminal on 20 terminals starts at 3341.
            const int g = base + i;  // unique over the days of a run
            // One to three lines; the kinds turn with the receipt; a last line in cash
            // is paid with 5.00 more and gets it back as change.
            const int n = cancela ? 1 : 1 + i % 3;
            // With n = 3 each line is 10.00. The last line takes 30 minus the others, so the lines
            // always add up to the 30.00 total.
            const double parte = 30.0 / n;
            QList<Meio> meios;
            for (int j = 0; j < n; ++j)
                meios << Meio(1 + (i + 2 * j) % kMeios);
            const bool troco = !cancela && meios.last() == Dinheiro;
            // A cancelling receipt has tipooperacao 12 and names the cancelled receipt in
            // cupcancel. A sale has type 1 and cupcancel 0.
            exec(mov, QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                     "FlagFimCupom, total, troco, operador, HoraMinSeg, horafim) VALUES (1, ?, ?, ?, ?, ?, "
                                     "1, 30, ?, '7', '10:00:00', '10:01:00')"),
                 {pdv, hoje, numero, cancela ? 12 : 1, cancela ? i - distancia : 0, troco ? 5.0 : 0.0});
            static const char* const codigos[] = {"1", "I", "F"};
            // Three 10.00 items, one for each tax code. The product code varies with i % 97, so at
            // most 97 codes are used per item slot.
            for (int item = 1; item <= 3; ++item)
                exec(mov, QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, valor, valororiginal, valorunitario, tributaca, horaminseg, Estornado) "
                                         "VALUES (1, ?, ?, ?, ?, ?, 1, 10, 10, 10, ?, '10:00:00', 0)"),
                     {pdv, hoje, numero, item, QStringLiteral("78910000%1").arg(item * 1000 + i % 97, 5, 10, QLatin1Char('0')),
                      QLatin1String(codigos[item - 1])});
            if (cancela) {
                // A cancelling receipt pays its 30.00 with one cash line and no change.
                linhaPagamento(mov, pdv, hoje, numero, 1, Dinheiro, 30, 0, g);
            } else {
                for (int j = 0; j < n; ++j) {
                    const bool ultima = j == n - 1;
                    const double valor = j == n - 1 ? 30.0 - parte * (n - 1) : parte;
                    linhaPagamento(mov, pdv, hoje, numero, j + 1, meios.at(j), ultima && troco ? valor + 5 : valor,
                                   ultima && troco ? 500 : 0, g);
                }
            }
            // Payment lines of cancelling receipts are counted too. The continue that follows
            // keeps orders, vouchers, titles and withdrawals away from them.
            linhas += n;
            if (cancela)
                continue;
            // The back-office order and the point-of-sale pick-up are linked through g:
            // NUM_PED_SEQ and codigo_comanda are g, and NUM_PEDIDO is 90000 + g.
            if (i % 10 == 0) {
                // The pick-up of an order of the e-commerce store.
                exec(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_PEDIDO (NUM_PED_SEQ, COD_LOJA, NUM_PEDIDO, "
                                                   "COD_PARCEIRO, TIPO_PARCEIRO) VALUES (?, 2, ?, 1, 0)"),
                     {g, 90000 + g});
                exec(mov, QStringLiteral("INSERT INTO pocket_pedidos (nroloja, pdv, nrocupom, datavenda, codigo_comanda) "
                                         "VALUES (1, ?, ?, ?, ?)"),
                     {pdv, numero, hoje, g});
            }
            // A voucher is written only for a receipt that gives change and has i a multiple of
            // 25. It carries the same 5.00.
            if (troco && i % 25 == 0)
                exec(mov, QStringLiteral("INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, operador, horaminseg, "
                                         "valor) VALUES (1, ?, ?, ?, '7', '10:01:00', 5)"),
                     {pdv, hoje, numero});
            // The same document goes to the back office's open receivable and to the till's
            // titulos and receb_diversos rows, e.g. g = 40 gives "T000040". Emission is 20 days
            // back and the due date 10 days ahead.
            if (i % 40 == 0) {
                // A customer pays an open title of 25.00 at the till.
                const QString documento = QStringLiteral("T%1").arg(g, 6, 10, QLatin1Char('0'));
                exec(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, "
                                                   "COD_PARCEIRO, DES_PARCEIRO, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, "
                                                   "DTA_VENCIMENTO, NUM_DOCTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, "
                                                   "FLG_QUITADO, FLG_LEITURA_VDA) VALUES (1, 1, 0, 1002, 'CLIENTE DO "
                                                   "CREDIARIO', 4, ?, ?, ?, ?, 25, 1, 1, 'N', 'N')"),
                     {hoje.addDays(-20), hoje.addDays(-20), hoje.addDays(10), documento});
                exec(mov, QStringLiteral("INSERT INTO titulos (codcliente, nrodocumento, dtemissao, valor, juros, "
                                         "valorrecebido, status) VALUES (1002, ?, ?, 25, 0, 0, 'R')"),
                     {documento, hoje.addDays(-20)});
                exec(mov, QStringLiteral("INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item, codcliente, "
                                         "barras, Valor, valor_doc, desconto, dtvencimento, codreceb, confirmada) VALUES "
                                         "(1, ?, ?, ?, 1, 1002, ?, 25, 25, 0, ?, 4, 1)"),
                     {pdv, hoje, numero, documento, hoje.addDays(10)});
            }
            // A 50.00 cash withdrawal numbered g, written for receipts with i % 100 == 7, such as
            // 7, 107 and 207.
            if (i % 100 == 7) {
                exec(mov, QStringLiteral("INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, Operador, HoraMinSeg, "
                                         "nrocupom) VALUES (1, ?, ?, ?, '7', '10:02:00', ?)"),
                     {pdv, hoje, g, numero});
                exec(mov, QStringLiteral("INSERT INTO itemRetirada (nroloja, Pdv, DataProc, NroRetirada, CodFpagto, Valor) "
                                         "VALUES (1, ?, ?, ?, 1, 50)"),
                     {pdv, hoje, g});
            }
        }
        exec(mov, QStringLiteral("COMMIT"));
    }
    // The count of payment lines written, which bench_ciclo uses as its per-payment-line divisor.
    return linhas;
}

// Seeds, then writes the receipts on the fixture's own day with the default base. The closing rows
// are added only when diaCompleto is set, as chaos_loja does.
int gerarDiaLoja(teste::LojaOnline& loja, int receipts, int terminals, bool diaCompleto)
{
    semearLojaBench(loja, terminals);
    const int linhas = gerarCupons(loja, loja.hoje, receipts, terminals);
    if (diaCompleto)
        fecharDia(loja, loja.hoje, receipts, terminals);
    return linhas;
}

}  // namespace dravo::bench
