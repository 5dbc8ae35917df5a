// The electronic document sequence against real databases: a day of NFC-e documents
// carried by the service's cycles (sales, a cancelled sale with its cancelling receipt, a
// voided number), then one document's row taken out of the back office and another's key
// changed; the list flags exactly those two, the screen's filter, sorting, marks and
// scheduling, and the service's cycles that carry them again. Also the statements' texts.

#include "apoio_quadrivo.h"
#include "loja_online.h"

#include "common/ui/fila_mensagens.h"
#include "viewer/aplicacao_quadrivo.h"
#include "viewer/frm_principal.h"
#include "viewer/frm_seq_cfe.h"
#include "viewer/inicio.h"
#include "viewer/trabalhador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::quadrivo;
using namespace dravo::teste;

namespace {

QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

// "CF-e frente-type/praxal-type DIV|ok" per row, in the list's order, one row per line.
std::string resumo(const QList<LinhaSeqCfe>& linhas)
{
    QStringList r;
    for (const LinhaSeqCfe& l : linhas)
        r << QStringLiteral("%1 %2/%3 %4%5")
                 .arg(l.NUM_CFE_FRENTE, l.TIPO_REGISTRO_FRENTE, l.TIPO_REGISTRO_PRAXAL.isEmpty() ? QStringLiteral("-")
                                                                                                : l.TIPO_REGISTRO_PRAXAL,
                      l.FLG_DIVERGENTE ? QStringLiteral("DIV") : QStringLiteral("ok"),
                      l.NUM_CUPOM_CANCELADO ? QStringLiteral(" canc:%1").arg(l.NUM_CUPOM_CANCELADO) : QString());
    return r.join(QLatin1Char('\n')).toStdString();
}
std::string linhas(std::initializer_list<const char*> l)
{
    QStringList r;
    for (const char* s : l)
        r << QString::fromUtf8(s);
    return r.join(QLatin1Char('\n')).toStdString();
}

// Today at an NFC-e store (terminal 001, series 1), carried by the service:
//   receipts 1, 2, 3  sales with their authorised documents 11, 12, 13;
//   receipt 4         a sale whose document 14 was cancelled (status 4), and receipt 5
//                     that cancels it (document 15);
//   receipt 6         a voided number, 16 (status 3).
// Then the back office loses document 12's row and holds another key for 13.
struct LojaSequencia {
    LojaOnline l{OpcoesLojaOnline{.pdvNfce = true}};
    Trabalhador trabalhador;
    QuerysFrente querys;
    const QString chaveErrada = chaveNfceTeste(913);

    LojaSequencia()
    {
        for (int n = 1; n <= 6; ++n) {
            l.cupom(seis(n), n == 5 ? 12 : 1, n == 5 ? 4 : 0);
            if (n != 5)
                l.item(seis(n), 1, kEanA, 1, 10.0, "1");
            l.nfce(seis(n), 10 + n, chaveNfceTeste(10 + n), n == 4 ? 4 : n == 6 ? 3 : 1);
        }
        for (int i = 0; i < 3; ++i)
            l.s->TimerMainTimer();
        for (int n = 1; n <= 6; ++n)
            if (l.lido(seis(n)) != 1)
                throw std::runtime_error(("não lido: " + seis(n) + " " + l.listaTitulos()).toStdString());
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 2"));
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CHAVE_CFE = ? WHERE NUM_SEQ = 3"),
                       {chaveErrada});

        vizirDoQuadrivo(l.amb);
        querys = iniciarQuadrivo(trabalhador, l.amb);
    }
    ~LojaSequencia() { trabalhador.parar(); }

    template <class F>
    QVariant noTrabalhador(F f)
    {
        const Resposta r = trabalhador.aguardar(f);
        if (!r.ok())
            throw std::runtime_error(r.erro.toStdString());
        return r.valor;
    }
    QList<LinhaSeqCfe> lista()
    {
        const QuerysFrente q = querys;
        const QDate dia = l.hoje;
        return noTrabalhador([q, dia](Conexoes& c) {
                   const QuerysCfeFrente cfe = alteraQueryCfeFrente(FrenteMySql, verificaCadNFCE(c.gestao(), 1));
                   return QVariant::fromValue(
                       lerSequenciaCfe(c, cfe, lerLojasCasadas(c, q), 1, 1, dia, dia, QStringLiteral("001")));
               })
            .value<QList<LinhaSeqCfe>>();
    }
};

// The boxes the window shows ("title | text"), each closed as soon as it opens.
struct Caixas {
    QStringList vistas;
    explicit Caixas(FrmPrincipal& p)
    {
        QObject::connect(&p.mensagens(), &FilaMensagens::caixaAberta, &p, [this](QMessageBox* c) {
            vistas << c->windowTitle() + QStringLiteral(" | ") + c->text();
            QTimer::singleShot(0, c, [c] { c->done(QMessageBox::Ok); });
        });
    }
    QStringList lidas()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        return std::exchange(vistas, {});
    }
};

}  // namespace

// The statements as text: the device's length in the key by the store's kind, each kind
// of point of sale, and the back office's three kinds of rows.
TEST(SequenciaCfeTextos, PorTipoDeFrenteEDeAparelho)
{
    for (bool nfce : {true, false}) {
        const QString n = QString::number(nfce ? 3 : 9);
        const QuerysCfeFrente m = alteraQueryCfeFrente(FrenteMySql, nfce);
        EXPECT_TRUE(m.disponivel());
        EXPECT_TRUE(m.qrRegSeqCFe.contains(QStringLiteral("substring(nfce.chave_nfe, 23, %1) = :NUM_SERIE_SAT").arg(n)));
        EXPECT_TRUE(m.qrNumSerieCFE.contains(QStringLiteral("substring(nfce.chave_nfe, 23, 9) as CHAVE_CFE_SAT")));
        const QuerysCfeFrente sql = alteraQueryCfeFrente(FrenteSqlServer, nfce);
        EXPECT_TRUE(sql.qrRegSeqCFe.contains(QStringLiteral("SUBSTRING(TAB_NOTA_HEADER.ID_NFE, 23, %1)").arg(n)));
        EXPECT_TRUE(sql.qrRegSeqCFe.contains(QStringLiteral(") AS REGISTROS")));
        EXPECT_TRUE(sql.qrRegSeqCFe.contains(QStringLiteral("UNION ALL")));
        const QuerysCfeFrente ora = alteraQueryCfeFrente(FrenteOracle, nfce);
        EXPECT_TRUE(ora.qrRegSeqCFe.contains(QStringLiteral("SUBSTR(TAB_NOTA_HEADER.ID_NFE, 23, %1)").arg(n)));
        EXPECT_TRUE(ora.qrRegSeqCFe.contains(QStringLiteral(") REGISTROS")));
        EXPECT_FALSE(ora.qrRegSeqCFe.contains(QStringLiteral("SUBSTRING(")));
        EXPECT_TRUE(ora.qrNumSerieCFE.contains(QStringLiteral("SUBSTR(DAZ_M45.M45XB, 23, 3) AS CHAVE_CFE_NFCE")));
        // The Firebird point of sale has none: its screen only warns.
        EXPECT_FALSE(alteraQueryCfeFrente(FrenteFirebird, nfce).disponivel());
    }
    for (const char* tipo : {"0 AS NUM_TIPO_REGISTRO", "1 AS NUM_TIPO_REGISTRO", "2 AS NUM_TIPO_REGISTRO"})
        EXPECT_TRUE(textoRegCFeRet().contains(QLatin1String(tipo))) << tipo;
}

// The list of device 001 flags exactly the document missing in the back office and the
// one with another key; the cancellation, its cancelling receipt and the voided number
// differ only in their types and are not flagged. The devices of the day, in both forms.
TEST(SequenciaCfe, ListaMarcaSoAsChavesDiferentes)
{
    DRAVO_EXIGE_BANCOS();
    LojaSequencia k;
    const QList<LinhaSeqCfe> lista = k.lista();
    EXPECT_EQ(resumo(lista), linhas({"11 Venda/Venda ok", "12 Venda/- DIV", "13 Venda/Venda DIV",
                                      "14 Cancelamento/Cancelamento ok", "15 Cancelamento/Cancelamento ok canc:4",
                                      "16 Inutilização/Cancelamento ok"}))
        << k.l.listaTitulos().toStdString();
    ASSERT_EQ(lista.size(), 6);
    EXPECT_EQ(lista[1].CHAVE_PRAXAL, QString());
    EXPECT_EQ(lista[2].CHAVE_FRENTE, chaveNfceTeste(13));
    EXPECT_EQ(lista[2].CHAVE_PRAXAL.trimmed(), k.chaveErrada);
    EXPECT_EQ(lista[0].COD_LOJA, 1);
    EXPECT_EQ(lista[0].NUM_PDV, 1);
    EXPECT_EQ(lista[0].NUM_CUPOM_FISCAL, 1);
    EXPECT_EQ(lista[0].NUM_SERIE_SAT, QStringLiteral("001"));
    EXPECT_EQ(lista[0].DTA_MOVIMENTO, k.l.hoje);

    // Devices: the 3-character series for an NFC-e store, 9 characters otherwise (which
    // take in the first digits of the document number).
    const QDate dia = k.l.hoje;
    for (bool nfce : {true, false}) {
        const QStringList series = k.noTrabalhador([=](Conexoes& c) {
                                         return QVariant(lerEquipamentos(c, alteraQueryCfeFrente(FrenteMySql, nfce), 1, dia, dia));
                                     })
                                       .toStringList();
        EXPECT_EQ(series, nfce ? QStringList{"001"} : QStringList{"001000000"}) << nfce;
    }
}

// The screen: one store only, the kind-1 warning, the device list, the listing, the
// filters (divergence and literal text), sorting, marks (a cancelled sale takes its
// cancelling receipt), scheduling once, and the service's cycles that clear the rows.
TEST(SequenciaCfe, TelaFiltrosMarcasAgendamentoECiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaSequencia k;
    const auto janela = janelaQuadrivo(k.trabalhador, FrenteMySql, k.querys);
    FrmPrincipal& principal = *janela;
    principal.PR_AbreForm(QStringLiteral("spbtnSeqCFE"), QStringLiteral("Sequencial CF-e"), QStringLiteral("TfrmSeqCFE"));
    auto* tela = principal.findChild<TfrmSeqCFE*>();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Validação de Sequencial CFE"));
    ASSERT_TRUE(tela->marcarLoja(1));
    tela->CPInicio->setDate(k.l.hoje);
    // Nothing listed yet: the list's controls are off.
    EXPECT_FALSE(tela->btnReprocessar->isEnabled());
    EXPECT_FALSE(tela->ckbDivergencia->isEnabled());

    tela->spbtnPesquisar->click();
    ASSERT_EQ(tela->lklstboxEquipSAT->count(), 1);
    EXPECT_EQ(tela->lklstboxEquipSAT->item(0)->text(), QStringLiteral("001"));
    // Listing with no device chosen says so.
    Caixas caixas(principal);
    tela->lklstboxEquipSAT->setCurrentItem(nullptr);
    tela->lklstboxEquipSATDblClick();
    EXPECT_TRUE(tela->MTDados().isEmpty());
    EXPECT_EQ(caixas.lidas(), QStringList{"Sequencial CFe | Nenhum numéro de série selecionado"});
    tela->lklstboxEquipSAT->setCurrentRow(0);
    tela->lklstboxEquipSATDblClick();
    ASSERT_EQ(tela->MTDados().size(), 6);
    EXPECT_EQ(tela->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: 6"));
    EXPECT_TRUE(tela->btnReprocessar->isEnabled());
    // Divergent rows painted while the divergence filter is off.
    const QModelIndex linha12 = tela->grdDados->model()->index(1, ModeloSeqCfe::colCfe);
    EXPECT_EQ(linha12.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(tela->grdDados->model()->index(0, ModeloSeqCfe::colCfe).data(Qt::BackgroundRole).isValid());

    // Filters: the divergent rows; a text taken literally and without regard to case,
    // quotes and percent signs included; the two together.
    const auto cfes = [&] {
        QStringList r;
        for (const LinhaSeqCfe& l : tela->linhasVisiveis())
            r << l.NUM_CFE_FRENTE;
        return r;
    };
    const auto coluna = [&](int c) { tela->cmbFiltroPesq->setCurrentIndex(tela->cmbFiltroPesq->findData(c)); };
    const struct {
        bool divergentes;
        int coluna;
        QString texto;
        QStringList esperado;
    } filtros[] = {
        {true, ModeloSeqCfe::colLoja, {}, {"12", "13"}},
        {false, ModeloSeqCfe::colTipoFrente, QStringLiteral("cancel"), {"14", "15"}},
        {false, ModeloSeqCfe::colTipoPraxal, QStringLiteral("'"), {}},
        {false, ModeloSeqCfe::colTipoFrente, QStringLiteral("%"), {}},
        {false, ModeloSeqCfe::colTipoFrente, QStringLiteral("_"), {}},
        {true, ModeloSeqCfe::colTipoPraxal, QStringLiteral("VENDA"), {"13"}},
        {false, ModeloSeqCfe::colChaveFrente, chaveNfceTeste(16).mid(25, 9).toLower(), {"16"}},
        {false, ModeloSeqCfe::colData, k.l.hoje.toString(QStringLiteral("ddMM")), {"11", "12", "13", "14", "15", "16"}},
        {false, ModeloSeqCfe::colData, k.l.hoje.addDays(1).toString(QStringLiteral("ddMMyyyy")), {}},
    };
    for (const auto& f : filtros) {
        SCOPED_TRACE(f.texto.toStdString());
        tela->ckbDivergencia->setChecked(f.divergentes);
        coluna(f.coluna);
        EXPECT_EQ(tela->edtFiltroPesq->inputMask().isEmpty(), f.coluna != ModeloSeqCfe::colData);
        tela->edtFiltroPesq->clear();
        tela->edtFiltroPesq->insert(f.texto);
        EXPECT_EQ(cfes().join(QLatin1Char(' ')).toStdString(), f.esperado.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(tela->lblQtdEncontrado->text(),
                  QStringLiteral("Registros encontrados: %1").arg(f.esperado.size()));
    }
    tela->edtFiltroPesq->clear();
    tela->ckbDivergencia->setChecked(false);
    coluna(ModeloSeqCfe::colLoja);

    // Sorting: descending on the first click, then ascending.
    tela->ordenarPorColuna(ModeloSeqCfe::colCfe);
    EXPECT_EQ(cfes(), (QStringList{"16", "15", "14", "13", "12", "11"}));
    tela->ordenarPorColuna(ModeloSeqCfe::colCfe);
    EXPECT_EQ(cfes(), (QStringList{"11", "12", "13", "14", "15", "16"}));

    // Marking the cancelled sale (under a filter that hides its cancelling receipt) marks
    // receipt 5 too and clears the filters; unmarking it unmarks both.
    const auto marcados = [&] {
        QList<int> r;
        for (const LinhaSeqCfe& l : tela->MTDados())
            if (l.FLG_REPROCESSA)
                r << l.NUM_CUPOM_FISCAL;
        return r;
    };
    coluna(ModeloSeqCfe::colCfe);
    tela->edtFiltroPesq->insert(QStringLiteral("14"));
    ASSERT_EQ(cfes(), QStringList{"14"});
    tela->alternarMarca(3);
    EXPECT_EQ(marcados(), (QList<int>{4, 5}));
    EXPECT_TRUE(tela->edtFiltroPesq->text().isEmpty());
    EXPECT_EQ(cfes().size(), 6);
    tela->alternarMarca(3);
    EXPECT_TRUE(marcados().isEmpty());
    // The cancelling receipt alone marks only itself.
    tela->alternarMarca(4);
    EXPECT_EQ(marcados(), QList<int>{5});
    tela->alternarMarca(4);

    // "Marcar Todos" with the divergence filter, answered yes: only the divergent rows.
    tela->ckbDivergencia->setChecked(true);
    QStringList perguntas;
    tela->perguntar = [&](const QString& p) {
        perguntas << p;
        return true;
    };
    tela->btnMarcarTodos->click();
    EXPECT_EQ(perguntas, QStringList{TfrmSeqCFE::kPerguntaSomenteDiferenca});
    EXPECT_EQ(marcados(), (QList<int>{2, 3}));
    EXPECT_EQ(tela->btnMarcarTodos->text(), TfrmSeqCFE::kDesmarcarTodos);
    EXPECT_TRUE(tela->ckbDivergencia->isChecked());

    // The printed list takes the rows shown, in their order, and the device.
    RelatorioCfe impresso;
    tela->imprimir = [&](const RelatorioCfe& r) { impresso = r; };
    tela->btnImprimir->click();
    EXPECT_EQ(impresso.numSerie, QStringLiteral("001"));
    EXPECT_EQ(resumo(impresso.linhas), linhas({"12 Venda/- DIV", "13 Venda/Venda DIV"}));

    // Scheduling: both receipts once, TIPO_REPROC 0; a second time writes nothing.
    caixas.lidas();
    tela->btnReprocessar->click();
    tela->btnReprocessar->click();
    EXPECT_EQ(caixas.lidas(), QStringList(2, QStringLiteral("Sequencial CF-e | Cupons agendados para reprocessar. Ative o para "
                                                           "processá-los.")));
    const auto pedidos = [&] {
        return k.l.amb.valor(k.l.amb.bo(), QStringLiteral("SELECT LIST(NUM_CUPOM || ':' || TIPO_REPROC || ':' || FLG_CONCLUIDO "
                                                          "|| ':' || NUM_PDV || ':' || COD_LOJA, ' ') FROM "
                                                          "(SELECT * FROM TAB_FRENTE_REPROC ORDER BY NUM_CUPOM)"))
            .toString();
    };
    EXPECT_EQ(pedidos(), QStringLiteral("2:0:N:1:1 3:0:N:1:1"));

    // The service carries them again: the list has no divergent row left.
    for (int i = 0; i < 3; ++i)
        k.l.s->TimerMainTimer();
    EXPECT_EQ(pedidos(), QStringLiteral("2:0:S:1:1 3:0:S:1:1"));
    tela->lklstboxEquipSATDblClick();
    EXPECT_EQ(resumo(tela->MTDados()), linhas({"11 Venda/Venda ok", "12 Venda/Venda ok", "13 Venda/Venda ok",
                                               "14 Cancelamento/Cancelamento ok", "15 Cancelamento/Cancelamento ok canc:4",
                                               "16 Inutilização/Cancelamento ok"}))
        << k.l.listaTitulos().toStdString();

    // With DRAVO_CAPTURAS set, the screen is saved there as a picture.
    const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
    if (!pasta.isEmpty()) {
        k.l.amb.executar(k.l.amb.bo(), QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CHAVE_CFE = ? WHERE NUM_SEQ = 3"),
                         {k.chaveErrada});
        tela->lklstboxEquipSATDblClick();
        principal.resize(1500, 640);
        principal.show();
        QCoreApplication::processEvents();
        QDir().mkpath(pasta);
        principal.grab().save(QDir(pasta).filePath(QStringLiteral("quadrivo-sequencia.png")));
    }
}

// One store at a time, and a point of sale in Firebird only gets the warning.
TEST(SequenciaCfe, UmaLojaSoEFrenteFirebird)
{
    DRAVO_EXIGE_BANCOS();
    LojaSequencia k;
    k.l.amb.executar(k.l.amb.bo(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC) VALUES (2, 'DOIS', '99')"));
    k.l.amb.executar(k.l.amb.ctl(), QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, razao, nome_fantasia) VALUES (2, '99', 'Dois', 'Dois')"));
    for (int bd : {int(FrenteMySql), int(FrenteFirebird)}) {
        SCOPED_TRACE(bd);
        const auto janela = janelaQuadrivo(k.trabalhador, bd, k.querys);
        FrmPrincipal& principal = *janela;
        principal.PR_AbreForm(QStringLiteral("spbtnSeqCFE"), QStringLiteral("Sequencial CF-e"), QStringLiteral("TfrmSeqCFE"));
        auto* tela = principal.findChild<TfrmSeqCFE*>();
        ASSERT_NE(tela, nullptr);
        ASSERT_EQ(tela->ClbLojas->count(), 2);
        ASSERT_TRUE(tela->marcarLoja(1));
        EXPECT_FALSE(tela->ClbLojas->item(1)->flags() & Qt::ItemIsEnabled);
        tela->marcarLoja(2);  // refused
        EXPECT_EQ(tela->ClbLojas->item(1)->checkState(), Qt::Unchecked);
        tela->marcarLoja(1, false);
        EXPECT_TRUE(tela->ClbLojas->item(1)->flags() & Qt::ItemIsEnabled);
        tela->marcarLoja(1);
        tela->CPInicio->setDate(k.l.hoje);
        Caixas caixas(principal);
        tela->spbtnPesquisar->click();
        EXPECT_EQ(tela->lklstboxEquipSAT->count(), bd == FrenteMySql ? 1 : 0);
        EXPECT_EQ(caixas.lidas(), bd == FrenteMySql ? QStringList{}
                                                    : QStringList{"Sequencial CF-e | Relatório não disponível para o frente "
                                                                  "de caixa Tarvel"});
        if (bd == FrenteMySql) {
            // The NFC-e check failing goes to the handler of unhandled errors; the screen
            // stays and searches again once the back office answers.
            k.l.amb.executar(k.l.amb.bo(), QStringLiteral("ALTER TABLE TAB_PDV ALTER FLG_NFCE TO FLG_NFCE_X"));
            tela->spbtnPesquisar->click();
            QMessageBox* caixa = tela->tratador().mensagens().caixaAtual();
            ASSERT_NE(caixa, nullptr);
            EXPECT_TRUE(caixa->text().startsWith(QStringLiteral("Exceção não tratada. Erro: "))) << caixa->text().toStdString();
            EXPECT_TRUE(caixa->text().contains(QStringLiteral("FLG_NFCE"))) << caixa->text().toStdString();
            EXPECT_EQ(tela->lklstboxEquipSAT->count(), 0);
            caixa->done(QMessageBox::Ok);
            k.l.amb.executar(k.l.amb.bo(), QStringLiteral("ALTER TABLE TAB_PDV ALTER FLG_NFCE_X TO FLG_NFCE"));
            tela->spbtnPesquisar->click();
            EXPECT_EQ(tela->lklstboxEquipSAT->count(), 1);
        }
        EXPECT_EQ(tela->querysCfe().disponivel(), bd == FrenteMySql);
    }
}
