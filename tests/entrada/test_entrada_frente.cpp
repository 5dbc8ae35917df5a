// What the point of sale writes, however wrong, through real cycles of a started store:
// every bad receipt is carried as it stands, held with its occurrence, or refused with its
// occurrence; the good receipts around it are carried; nothing is doubled by a second
// cycle; the service stays online. One store per table.

#include "loja_online.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

// One receipt as the point of sale writes it: its key (put in every row) and its rows.
// The default is a finished sale of one item of A (1 x 10.00) paid with one cash line.
struct Recibo {
    QVariantMap chave;
    QVariantMap cupom;
    QList<QVariantMap> itens, fpagto, cheques, regtef, convenio;
};

Recibo reciboPadrao(const LojaOnline& l, const QString& numero)
{
    Recibo r;
    r.chave = {{"nroloja", 1}, {"pdv", QStringLiteral("001")}, {"dataproc", l.hoje}, {"nrocupom", numero}};
    r.cupom = {{"FlagFimCupom", 1}, {"total", 10.0}, {"troco", 0.0}, {"operador", QStringLiteral("5")},
               {"horafim", QTime(10, 30, 15)}};
    r.itens = {{{"item", 1}, {"codigo", kEanA}, {"quantidade", 1.0}, {"valor", 10.0}, {"valororiginal", 10.0},
                {"valorunitario", 10.0}, {"tributaca", QStringLiteral("1")}, {"horaminseg", QTime(10, 20, 30)}}};
    r.fpagto = {{{"sequencia", 1}, {"codfpagto", 1}, {"Valor", 10.0}, {"troco", 0}}};
    return r;
}

// The payment methods the rows use: point-of-sale code = back-office key = entity.
enum Meio { Dinheiro = 1, Cartao = 2, Cheque = 4, Convenio = 5 };

void inserir(LojaOnline& l, const char* tabela, const QVariantMap& chave, const QVariantMap& campos)
{
    QVariantMap todos = chave;
    todos.insert(campos);
    QStringList marcas(todos.size(), QStringLiteral("?"));
    l.amb.executar(l.amb.mov(),
                   QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(tabela), todos.keys().join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                   todos.values());
}

void escrever(LojaOnline& l, const Recibo& r)
{
    inserir(l, "cupom", r.chave, r.cupom);
    for (const QVariantMap& m : r.itens)
        inserir(l, "itens", r.chave, m);
    for (const QVariantMap& m : r.fpagto)
        inserir(l, "fpagtoCupom", r.chave, m);
    for (const QVariantMap& m : r.cheques)
        inserir(l, "cheques", r.chave, m);
    for (const QVariantMap& m : r.regtef)
        inserir(l, "regtef", r.chave, m);
    for (const QVariantMap& m : r.convenio)
        inserir(l, "convenio", r.chave, m);
}

// A payment line of `meio` for the whole receipt, with its detail row.
void pagarCom(Recibo& r, Meio meio, const QVariantMap& detalhe = {})
{
    r.fpagto[0][QStringLiteral("codfpagto")] = int(meio);
    QVariantMap d = detalhe;
    switch (meio) {
    case Cheque:
        d.insert(QStringLiteral("seqfpagto"), 1);
        r.cheques.append(d);
        break;
    case Cartao:
        d.insert(QStringLiteral("seqfpagtos"), 1);
        r.regtef.append(d);
        break;
    case Convenio:
        d.insert(QStringLiteral("seqfpagtos"), 1);
        r.convenio.append(d);
        break;
    case Dinheiro:
        break;
    }
}

// The store: the four payment methods bound on both sides, a customer the back office
// knows (cheques and the agreement), the zero dates the old point of sale wrote accepted
// by the test's own connection.
struct LojaEntrada : LojaOnline {
    LojaEntrada()
    {
        const struct {
            Meio meio;
            int tipo, condicao, dias;
        } meios[] = {{Dinheiro, 0, 1, 0}, {Cartao, 1, 2, 30}, {Cheque, 2, 2, 15}, {Convenio, 3, 2, 30}};
        for (const auto& m : meios) {
            meiospagto(int(m.meio), int(m.meio));
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) "
                                                  "VALUES (?, ?, ?)"),
                         {int(m.meio), QStringLiteral("MEIO %1").arg(int(m.meio)), m.tipo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, "
                                                  "COD_CONDICAO, NUM_CONDICAO, FLG_SINTETICO, FLG_CARTAO_PARC_ADM) "
                                                  "VALUES (?, 1, ?, ?, ?, 'N', 'N')"),
                         {int(m.meio), QStringLiteral("0%1").arg(int(m.meio)), m.condicao, m.dias});
        }
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) "
                                              "VALUES (50, 'CLIENTE', '12345678909', 7)"));
        amb.executar(amb.mov(), QStringLiteral("SET SESSION sql_mode = ''"));
    }

    int linhas(const char* tabela, const char* colunaCupom, int numero)
    {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                        .arg(QLatin1String(tabela), QLatin1String(colunaCupom)),
                          {numero});
    }
    QVariant fluxo(int numero, const char* coluna)
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT %1 FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ?").arg(QLatin1String(coluna)),
                         {numero});
    }
    QVariant finalizadora(int numero, const char* coluna)
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT %1 FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = ?")
                                        .arg(QLatin1String(coluna)),
                         {numero});
    }
    int lidoChave(const Recibo& r)
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT COALESCE(MIN(lvretaguarda), -1) FROM cupom WHERE nroloja = ? AND "
                                                    "pdv = ? AND dataproc = ? AND nrocupom = ?"),
                          {r.chave["nroloja"], r.chave["pdv"], r.chave["dataproc"], r.chave["nrocupom"]});
    }
    QStringList titulosDoCupom(int numero) const
    {
        QStringList t;
        for (const auto& o : porta.ocorrencias)
            if (o.cupom == numero)
                t << o.titulo;
        return t;
    }
};

// Carregado: in the back office once (its sequence row, its items and payment rows), read at
// the point of sale. CarregadoSemALinha: carried once and read, but one row the back
// office refused is missing (the receipt goes on after such a refusal; its occurrence is
// the staff's cue to reprocess it): the case's check tells which row. Retido: nothing in
// the back office, unread, its occurrence recorded, read again next cycle. Recusado:
// nothing in the back office, marked read, its occurrence recorded.
enum class Destino { Carregado, CarregadoSemALinha, Retido, Recusado };

struct CasoFrente {
    const char* nome;
    QString numero;                           // as the point of sale writes it (distinct per case)
    std::function<void(Recibo&)> alterar;     // what the point of sale got wrong
    Destino destino;
    QString titulo;                           // the receipt's occurrence (empty: none)
    std::function<void(LojaEntrada&, int numero)> conferir;  // what the back office holds (may be empty)
};

void rodarTabela(const std::vector<CasoFrente>& casos, const std::function<void(LojaEntrada&)>& preparar = {})
{
    LojaEntrada l;
    if (preparar)
        preparar(l);
    std::vector<Recibo> recibos;
    for (const CasoFrente& c : casos) {
        Recibo r = reciboPadrao(l, c.numero);
        if (c.alterar)
            c.alterar(r);
        escrever(l, r);
        recibos.push_back(r);
    }
    // A good receipt after every bad one.
    const QString bom = QStringLiteral("000999");
    escrever(l, reciboPadrao(l, bom));

    for (int ciclo = 1; ciclo <= 2; ++ciclo) {
        SCOPED_TRACE(ciclo == 1 ? "primeiro ciclo" : "segundo ciclo: nada dobra");
        l.s->TimerMainTimer();
        EXPECT_TRUE(l.s->estado.vOnline) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.lido(bom), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.itens(999), 1);
        EXPECT_EQ(l.linhas("TAB_CUPOM_FINALIZADORA", "NUM_CUPOM_FISCAL", 999), 1);
        EXPECT_TRUE(l.titulosDoCupom(999).isEmpty()) << l.titulosDoCupom(999).join(" / ").toStdString();
        EXPECT_EQ(l.anexosDoProcesso(), 1) << "nenhuma conexão fica presa a uma transação";

        for (size_t i = 0; i < casos.size(); ++i) {
            const CasoFrente& c = casos[i];
            const Recibo& r = recibos[i];
            SCOPED_TRACE(c.nome);
            const int numero = r.chave["nrocupom"].toString().trimmed().toInt();
            // A terminal that is no number is told without a receipt number.
            bool pdvNumerico = false;
            r.chave["pdv"].toString().toInt(&pdvNumerico);
            const QStringList titulos = l.titulosDoCupom(pdvNumerico ? numero : 0);
            const int seq = l.linhas("TAB_SEQ_CUPOM", "NUM_SEQ", numero);
            const int itens = l.itens(numero);
            const int pagamentos = l.linhas("TAB_CUPOM_FINALIZADORA", "NUM_CUPOM_FISCAL", numero);
            const std::string visto = QStringLiteral("lido %1, seq %2, itens %3, pagamentos %4, ocorrências [%5]")
                                          .arg(l.lidoChave(r))
                                          .arg(seq)
                                          .arg(itens)
                                          .arg(pagamentos)
                                          .arg(titulos.join(QStringLiteral(" / ")))
                                          .toStdString();
            switch (c.destino) {
            case Destino::Carregado:
                EXPECT_EQ(l.lidoChave(r), 1) << visto;
                EXPECT_EQ(seq, 1) << visto;
                EXPECT_EQ(itens, r.itens.size()) << visto;
                EXPECT_EQ(pagamentos, r.fpagto.size()) << visto;
                break;
            case Destino::CarregadoSemALinha:
                EXPECT_EQ(l.lidoChave(r), 1) << visto;
                EXPECT_EQ(seq, 1) << visto;
                EXPECT_FALSE(c.titulo.isEmpty()) << "uma linha recusada sempre tem a sua ocorrência";
                break;
            case Destino::Retido:
                // What its steps wrote before the refusal may stay (each step commits its
                // own); the duplicate checks keep it from doubling when it is read again.
                EXPECT_EQ(l.lidoChave(r), 0) << visto;
                EXPECT_EQ(seq, 0) << visto;
                EXPECT_LE(itens, r.itens.size()) << visto;
                EXPECT_LE(pagamentos, r.fpagto.size()) << visto;
                break;
            case Destino::Recusado:
                EXPECT_EQ(l.lidoChave(r), 1) << visto;
                if (numero != 0) {  // a receipt numbered 0 shares its number with the others of its kind
                    EXPECT_EQ(seq, 0) << visto;
                    EXPECT_EQ(itens, 0) << visto;
                    EXPECT_EQ(pagamentos, 0) << visto;
                }
                break;
            }
            if (c.titulo.isEmpty())
                EXPECT_TRUE(titulos.isEmpty()) << visto;
            else
                EXPECT_TRUE(titulos.contains(c.titulo)) << visto;
            if (c.conferir)
                c.conferir(l, numero);
        }
    }
    EXPECT_EQ(l.linhas("TAB_PRODUTO_PDV", "NUM_CUPOM_FISCAL", 0), 0) << "nenhum cupom de número 0 chega à retaguarda";
}

// Setters for the table rows.
auto cupomCom(const char* coluna, QVariant v)
{
    return [coluna, v](Recibo& r) { r.cupom[QLatin1String(coluna)] = v; };
}
auto itemCom(const char* coluna, QVariant v)
{
    return [coluna, v](Recibo& r) { r.itens[0][QLatin1String(coluna)] = v; };
}
auto pagamentoCom(const char* coluna, QVariant v)
{
    return [coluna, v](Recibo& r) { r.fpagto[0][QLatin1String(coluna)] = v; };
}
auto chaveCom(const char* coluna, QVariant v)
{
    return [coluna, v](Recibo& r) { r.chave[QLatin1String(coluna)] = v; };
}
const QVariant kNulo;

}  // namespace

TEST(EntradaFrente, NulosTextosNaoNumericosDatasECupomZero)
{
    DRAVO_EXIGE_BANCOS();
    rodarTabela({
        // Nulls where values are expected.
        {"valor do item nulo", "000101",
         [](Recibo& r) {
             itemCom("valor", kNulo)(r);
             itemCom("valororiginal", kNulo)(r);
             itemCom("valorunitario", kNulo)(r);
         },
         Destino::Carregado, {}, nullptr},
        {"código do item nulo", "000102", itemCom("codigo", kNulo), Destino::Carregado, {}, nullptr},
        {"tributação do item nula", "000103", itemCom("tributaca", kNulo), Destino::Carregado, {}, nullptr},
        {"valor do pagamento nulo", "000104", pagamentoCom("Valor", kNulo), Destino::Carregado, {}, nullptr},
        {"operador, troco e horas nulos", "000105",
         [](Recibo& r) {
             cupomCom("operador", kNulo)(r);
             cupomCom("troco", kNulo)(r);
             cupomCom("horafim", kNulo)(r);
         },
         Destino::Carregado, {}, nullptr},
        {"cheque sem nenhum dado", "000106",
         [](Recibo& r) {
             pagarCom(r, Cheque, {{"banco", kNulo}, {"nrocheque", kNulo}, {"CpfCgc", kNulo}, {"cmc7", kNulo}, {"datadep", kNulo}});
         },
         // A cheque of nobody: the automatic registration of its customer tells it cannot.
         Destino::Carregado, QStringLiteral("Valor Próx.Código não encontrado."), nullptr},
        {"cartão sem nenhum dado", "000107",
         [](Recibo& r) { pagarCom(r, Cartao, {{"nrocartao", kNulo}, {"nsutrans", kNulo}, {"codbandeira", kNulo}}); },
         Destino::Carregado, {}, nullptr},
        {"convênio sem cpf", "000108", [](Recibo& r) { pagarCom(r, Convenio, {{"codconvenio", 7}, {"cpfcliente", kNulo}}); },
         Destino::Carregado, QStringLiteral("1 - CLIENTE NÃO ENCONTRADO NO PRAXAL"), nullptr},
        // Texts that are not numbers where the back office wants a number.
        {"número do cupom com letras", "A00109", nullptr, Destino::Recusado, QStringLiteral("Cupom Nº0 Encontrado."), nullptr},
        {"número do cupom 0", "000000", nullptr, Destino::Recusado, QStringLiteral("Cupom Nº0 Encontrado."), nullptr},
        {"terminal com letras", "000110", chaveCom("pdv", QStringLiteral("A01")), Destino::Recusado,
         QStringLiteral("Validação Cadastro de PDV"), nullptr},
        {"operador com letras", "000111", cupomCom("operador", QStringLiteral("JOAO")), Destino::Carregado, {},
         [](LojaEntrada& l, int n) { EXPECT_EQ(l.finalizadora(n, "COD_OPERADOR").toInt(), 0); }},
        {"cheque com número, banco e supervisor em letras", "000112",
         [](Recibo& r) {
             pagarCom(r, Cheque, {{"banco", 341}, {"nrocheque", QStringLiteral("ABC")}, {"CpfCgc", QStringLiteral("12345678909")},
                                  {"supervisor", QStringLiteral("CHEFE")}});
         },
         Destino::Carregado, {}, nullptr},
        {"cartão com número e autorização em letras", "000113",
         [](Recibo& r) {
             pagarCom(r, Cartao, {{"nrocartao", QStringLiteral("ABCDEFGH")}, {"nsutrans", QStringLiteral("XYZ")},
                                  {"codbandeira", QStringLiteral("VISA")}, {"parcelas", 1}});
         },
         Destino::Carregado, {}, [](LojaEntrada& l, int n) { EXPECT_EQ(l.fluxo(n, "NUM_BIN_TEF").toInt(), 0); }},
        // Dates out of range.
        {"data do movimento no ano 1000", "000114", chaveCom("dataproc", QDate(1000, 1, 1)), Destino::Carregado, {}, nullptr},
        // Every row of the receipt is found by its date: without one, nothing of it can be
        // read nor marked; it waits, told each cycle, until the point of sale is corrected.
        {"data do movimento zerada", "000115", chaveCom("dataproc", QStringLiteral("0000-00-00")), Destino::Retido,
         QStringLiteral("Data do cupom inválida."), nullptr},
        {"depósito do cheque zerado", "000116",
         [](Recibo& r) {
             pagarCom(r, Cheque, {{"banco", 341}, {"nrocheque", QStringLiteral("77")}, {"CpfCgc", QStringLiteral("12345678909")},
                                  {"datadep", QStringLiteral("0000-00-00")}});
         },
         Destino::Carregado, {}, nullptr},
        {"depósito do cheque em 9999", "000117",
         [](Recibo& r) {
             pagarCom(r, Cheque, {{"banco", 341}, {"nrocheque", QStringLiteral("78")}, {"CpfCgc", QStringLiteral("12345678909")},
                                  {"datadep", QDate(9999, 12, 31)}});
         },
         Destino::Carregado, {}, nullptr},
    });
}

TEST(EntradaFrente, ValoresNegativosEnormesETextosMaioresQueARetaguarda)
{
    DRAVO_EXIGE_BANCOS();
    rodarTabela({
        {"item e pagamento negativos", "000201",
         [](Recibo& r) {
             itemCom("quantidade", -1.0)(r);
             itemCom("valor", -10.0)(r);
             itemCom("valororiginal", -10.0)(r);
             itemCom("valorunitario", 10.0)(r);
             pagamentoCom("Valor", -10.0)(r);
             cupomCom("total", -10.0)(r);
         },
         Destino::Carregado, {}, nullptr},
        // Within what the back office's columns hold: carried as it stands.
        {"item enorme", "000202",
         [](Recibo& r) {
             itemCom("valor", 1e13)(r);
             itemCom("valororiginal", 1e13)(r);
             itemCom("valorunitario", 1e13)(r);
         },
         Destino::Carregado, {}, nullptr},
        {"item absurdo", "000203",
         [](Recibo& r) {
             itemCom("quantidade", 1e300)(r);
             itemCom("valor", 1e300)(r);
             itemCom("valororiginal", 1e300)(r);
             itemCom("valorunitario", 1.0)(r);
         },
         // The item's numbers overflow the back office's columns: the item is refused there.
         Destino::CarregadoSemALinha, QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."),
         [](LojaEntrada& l, int n) { EXPECT_EQ(l.itens(n), 0); }},
        {"pagamento enorme", "000204",
         [](Recibo& r) {
             pagamentoCom("Valor", 1e13)(r);
             cupomCom("total", 1e13)(r);
         },
         Destino::Carregado, {}, nullptr},
        {"pagamento absurdo com troco absurdo", "000205",
         [](Recibo& r) {
             pagamentoCom("Valor", 1e300)(r);
             pagamentoCom("troco", 2147483647)(r);
             cupomCom("troco", 1e300)(r);
             cupomCom("total", 1e300)(r);
         },
         // Beyond any amount of money: refused by the money conversion, never wrapped.
         Destino::Retido, QStringLiteral("ErroConversao"), nullptr},
        {"operador enorme", "000206", cupomCom("operador", QStringLiteral("9999999999")), Destino::Carregado, {}, nullptr},
        {"cartão em parcelas negativas", "000207",
         [](Recibo& r) { pagarCom(r, Cartao, {{"nrocartao", QStringLiteral("411111")}, {"nsutrans", QStringLiteral("1")}, {"parcelas", -3}}); },
         Destino::Carregado, {}, nullptr},
    });
}

TEST(EntradaFrente, TextosMaioresQueARetaguardaEAspasEPontoEVirgula)
{
    DRAVO_EXIGE_BANCOS();
    // A newer point of sale whose columns are wider than the back office's.
    const auto alargar = [](LojaEntrada& l) {
        for (const char* sql : {"ALTER TABLE itens MODIFY codigo VARCHAR(60)", "ALTER TABLE cupom MODIFY CgcCliente VARCHAR(60)",
                                "ALTER TABLE regtef MODIFY nsutrans VARCHAR(60)", "ALTER TABLE cheques MODIFY cmc7 VARCHAR(120)",
                                "ALTER TABLE cupom MODIFY operador VARCHAR(40)"})
            l.amb.executar(l.amb.mov(), QLatin1String(sql));
    };
    const QString longo = QStringLiteral("1234567890").repeated(4);
    const auto intacto = [](const char* coluna, QString esperado) {
        return [coluna, esperado](LojaEntrada& l, int n) { EXPECT_EQ(l.fluxo(n, coluna).toString().trimmed(), esperado) << coluna; };
    };
    rodarTabela(
        {
            // Longer than the back office's column.
            {"código do item de 40", "000301", itemCom("codigo", longo), Destino::CarregadoSemALinha,
             QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."), [](LojaEntrada& l, int n) { EXPECT_EQ(l.itens(n), 0); }},
            {"cpf do cliente de 40", "000302", cupomCom("CgcCliente", longo), Destino::Retido,
             QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ErroBancoDados"), nullptr},
            {"autorização do cartão de 40", "000303",
             [longo](Recibo& r) { pagarCom(r, Cartao, {{"nrocartao", QStringLiteral("411111")}, {"nsutrans", longo}, {"parcelas", 1}}); },
             Destino::CarregadoSemALinha, QStringLiteral("Erro na inclusão do financeiro. ErroBancoDados"),
             [](LojaEntrada& l, int n) { EXPECT_EQ(l.linhas("TAB_FLUXO", "NUM_CUPOM_FISCAL", n), 0); }},
            {"cmc7 de 100 dígitos", "000304",
             [](Recibo& r) {
                 pagarCom(r, Cheque, {{"banco", 341}, {"nrocheque", QStringLiteral("9")}, {"CpfCgc", QStringLiteral("12345678909")},
                                      {"cmc7", QStringLiteral("1234567890").repeated(10)}});
             },
             Destino::Retido, QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ErroBancoDados"), nullptr},
            // Digits the back office's integer cannot hold: taken as no operator.
            {"operador de 40 dígitos", "000305", cupomCom("operador", longo), Destino::Carregado, {},
             [](LojaEntrada& l, int n) { EXPECT_EQ(l.finalizadora(n, "COD_OPERADOR").toInt(), 0); }},
            // Quotes and semicolons in every text that reaches a statement.
            {"aspas no operador e no cpf do cupom", "000310",
             [](Recibo& r) {
                 cupomCom("operador", QStringLiteral("7'; --\"x"))(r);
                 cupomCom("CgcCliente", QStringLiteral("1';DROP TABLE x;--"))(r);
             },
             Destino::Carregado, {}, nullptr},
            {"aspas no código e nas barras do item", "000311",
             [](Recibo& r) {
                 itemCom("codigo", QStringLiteral("789'1;\"--"))(r);
                 itemCom("barras", QStringLiteral("'; DELETE FROM TAB_LOJA;--"))(r);
             },
             Destino::Carregado, {}, nullptr},
            {"aspas em cada dado do cheque", "000312",
             [](Recibo& r) {
                 pagarCom(r, Cheque, {{"banco", 341}, {"agencia", QStringLiteral("0'1;")}, {"conta", QStringLiteral("1';--")},
                                      {"nrocheque", QStringLiteral("5'1;")}, {"cmc7", QStringLiteral("<341'0001;<01000512>")},
                                      {"CpfCgc", QStringLiteral("987';654321")}, {"supervisor", QStringLiteral("S';")}});
             },
             Destino::Carregado, QStringLiteral("Valor Próx.Código não encontrado."), nullptr},
            {"aspas em cada dado do cartão", "000313",
             [](Recibo& r) {
                 pagarCom(r, Cartao, {{"codbandeira", QStringLiteral("4';")}, {"rede", QStringLiteral("RE'DE;--")},
                                      {"codestabelecimento", QStringLiteral("99'8;")}, {"nrocartao", QStringLiteral("4111';11")},
                                      {"nsuhost", QStringLiteral("H'5;")}, {"nsutrans", QStringLiteral("12'3;--")},
                                      {"supervisor", QStringLiteral("S';")}, {"parcelas", 1}});
             },
             Destino::Carregado, {}, intacto("NUM_NSU_SITEF", QStringLiteral("12'3;--"))},
            {"aspas no cpf do convênio", "000314",
             [](Recibo& r) { pagarCom(r, Convenio, {{"codconvenio", 7}, {"cpfcliente", QStringLiteral("123';45678909")}}); },
             Destino::Carregado, QStringLiteral("1 - CLIENTE NÃO ENCONTRADO NO PRAXAL"), nullptr},
            {"aspas no terminal", "000315", chaveCom("pdv", QStringLiteral("1';")), Destino::Recusado,
             QStringLiteral("Validação Cadastro de PDV"), nullptr},
            {"aspas no número do cupom", "1';--", nullptr, Destino::Recusado, QStringLiteral("Cupom Nº0 Encontrado."), nullptr},
        },
        alargar);
}
