/*
 * Builds the two base screens and the store matching they share. Store lists are read through
 * lerLojasNoTrabalhador, which runs lerLojasCasadas on the worker and waits for it. Each screen
 * keeps its own LojasCasadas and maps codes between the two sides through the shared CNPJ. The
 * search button runs validarPesquisa and calls the virtual pesquisar only when it returns true, so
 * a derived screen's search always finds a valid date and the store texts or store and terminal
 * fields filled. Errors are queued on the main window's message queue, and the file also holds the
 * value, grid and even-cent rounding helpers the screens use.
 */
#include "frm_modelo.h"

#include "conexoes_quadrivo.h"
#include "frm_principal.h"
#include "trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/data/conexao.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cfenv>
#include <cmath>

namespace dravo::quadrivo {

namespace {

// A date picker that may hold no date (its lowest value, shown blank).
const QDate kSemData(1900, 1, 1);

// The minimum date kSemData together with the special value text " " shows the lowest value as
// blank; dataDe turns it back into an invalid QDate. The picker starts on today.
QDateEdit* seletorData(QWidget* pai)
{
    auto* d = new QDateEdit(pai);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setMinimumDate(kSemData);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(QDate::currentDate());
    return d;
}

// The search and close buttons at the end of the parameters, the "Resultados" title and
// the area below it.
struct Rodape {
    QPushButton* pesquisar;
    QPushButton* fechar;
    QLabel* resultados;
    QVBoxLayout* area;
};

// The buttons are appended after the screen's own fields, so parametros must already hold them
// when this runs. The results area gets stretch 1, so it takes the height the parameter row and
// title leave.
Rodape montarRodape(QWidget* tela, QVBoxLayout* raiz, QHBoxLayout* parametros)
{
    Rodape r;
    r.pesquisar = new QPushButton(QStringLiteral("Pesquisar"), tela);
    r.pesquisar->setObjectName(QStringLiteral("spbtnPesquisar"));
    r.fechar = new QPushButton(QStringLiteral("Fechar"), tela);
    r.fechar->setObjectName(QStringLiteral("btnFechar"));
    parametros->addWidget(r.pesquisar);
    parametros->addWidget(r.fechar);
    raiz->addLayout(parametros);
    r.resultados = new QLabel(QStringLiteral("Resultados"), tela);
    raiz->addWidget(r.resultados);
    r.area = new QVBoxLayout;
    raiz->addLayout(r.area, 1);
    return r;
}

// A blank picker becomes an invalid date, which both validarPesquisa methods reject.
QDate dataDe(const QDateEdit* d) { return d->date() == kSemData ? QDate() : d->date(); }

// Reads every remaining row. The CNPJ is trimmed so padded and unpadded values on the two sides
// compare equal.
QList<LojaCnpj> lerLista(QSqlQuery& q)
{
    QList<LojaCnpj> r;
    while (q.next())
        r.append({q.value(QStringLiteral("COD_LOJA")).toInt(), q.value(QStringLiteral("NUM_CGC")).toString().trimmed()});
    return r;
}

// The first entry with the code wins. The pointer refers into the list and is valid only while
// that list is unchanged.
const LojaCnpj* porCodigo(const QList<LojaCnpj>& lista, int codigo)
{
    for (const LojaCnpj& l : lista)
        if (l.codigo == codigo)
            return &l;
    return nullptr;
}

const LojaCnpj* porCnpj(const QList<LojaCnpj>& lista, const QString& cnpj)
{
    for (const LojaCnpj& l : lista)
        if (l.cnpj == cnpj)
            return &l;
    return nullptr;
}

// Two steps: the code on the origin side gives its CNPJ, and that CNPJ gives the first store on
// the destination side. For example, frente {3, X} and praxal {17, X} give casar(frente, praxal,
// 3) = 17, and a code absent from frente gives 0.
int casar(const QList<LojaCnpj>& origem, const QList<LojaCnpj>& destino, int codigo)
{
    const LojaCnpj* o = porCodigo(origem, codigo);
    if (!o)
        return 0;
    const LojaCnpj* d = porCnpj(destino, o->cnpj);
    return d ? d->codigo : 0;
}

}  // namespace

int LojasCasadas::buscaLojaPraxal(int pLojaFrente) const { return casar(frente, praxal, pLojaFrente); }
int LojasCasadas::buscaLojaFrente(int pLojaPraxal) const { return casar(praxal, frente, pLojaPraxal); }

// Walks frente, so the codes follow the point of sale's order. Two point-of-sale stores with the
// same CNPJ yield the same back-office code twice.
QList<int> LojasCasadas::lojasListadas() const
{
    QList<int> r;
    for (const LojaCnpj& l : frente)
        if (const LojaCnpj* p = porCnpj(praxal, l.cnpj))
            r.append(p->codigo);
    return r;
}

// The braces end the first query before the back-office one runs and let the name q be reused.
LojasCasadas lerLojasCasadas(Conexoes& c, const QuerysFrente& querys)
{
    LojasCasadas r;
    {
        QSqlQuery q = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrLojas, {});
        r.frente = lerLista(q);
    }
    QSqlQuery q = c.gestao().executar(QStringLiteral("SELECT COD_LOJA,"
                                                     "       NUM_CGC        "
                                                     "FROM TAB_LOJA"));
    r.praxal = lerLista(q);
    return r;
}

// querys is captured by value, so the lambda holds its own copy. The result travels as a QVariant,
// which needs the LojasCasadas metatype declaration.
Resposta lerLojasNoTrabalhador(AmbienteTela& ambiente)
{
    const QuerysFrente querys = ambiente.querys;
    return ambiente.trabalhador.aguardar(
        [querys](Conexoes& c) { return QVariant::fromValue(lerLojasCasadas(c, querys)); });
}

// Text such as " 001" gives 1; text that is not a number gives 0.
int inteiroFrente(const QVariant& v) { return v.toString().trimmed().toInt(); }

double valorFrente(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString)
        return QLocale::c().toDouble(v.toString().trimmed());
    return v.toDouble();
}

// Fixed two decimals with the C locale, without group separators: 1234.5 gives "1234.50".
QString textoValor(double v) { return QLocale::c().toString(v, 'f', 2); }

void definirColunas(QTableWidget* grade, const QList<ColunaGrade>& colunas)
{
    grade->setColumnCount(colunas.size());
    for (int i = 0; i < colunas.size(); ++i) {
        auto* cab = new QTableWidgetItem(colunas[i].titulo);
        cab->setForeground(colunas[i].cor);
        grade->setHorizontalHeaderItem(i, cab);
    }
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wide enough for each title whole; the rows widen them again when shown.
    grade->resizeColumnsToContents();
}

// The item is returned unowned; the table takes it once the caller places it.
QTableWidgetItem* celulaGrade(const QString& texto, bool valor, bool amarela)
{
    auto* item = new QTableWidgetItem(texto);
    if (valor)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (amarela) {
        item->setBackground(QColor(Qt::yellow));
        item->setForeground(QColor(Qt::black));
    }
    return item;
}

// Trace: marcadas {17, 20}, where 17 matches point-of-sale store 3 and 20 has no match, gives
// vLojas "17 , 20" and vLojasFrente "3". A text left empty becomes "1".
TextosLojas carregaVariaveisLoja(const LojasCasadas& lojas, const QList<int>& marcadas)
{
    QStringList praxal, frente;
    for (int codigo : marcadas) {
        const int f = lojas.buscaLojaFrente(codigo);
        if (f != 0)
            frente << QString::number(f);
        praxal << QString::number(codigo);
    }
    TextosLojas t{praxal.join(QStringLiteral(" , ")), frente.join(QStringLiteral(" , "))};
    if (t.vLojasFrente.isEmpty())
        t.vLojasFrente = QStringLiteral("1");
    if (t.vLojas.isEmpty())
        t.vLojas = QStringLiteral("1");
    return t;
}

// llrint follows the current rounding mode, so the mode is forced to nearest-even for this one
// call and then restored. The product is taken in long double. Example: 0.125 gives 12.5 and
// rounds to 12; 0.375 gives 37.5 and rounds to 38.
long long centavosPar(double valor)
{
    // Round to nearest, ties to even, whatever mode the caller left set.
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long long r = std::llrint(static_cast<long double>(valor) * 100.0L);
    std::fesetround(modo);
    return r;
}

// Example: 0.125 gives 12 cents, so 0.12.
double arredondaPar(double valor) { return static_cast<double>(centavosPar(valor)) / 100.0; }

// --- TFrmModelo --------------------------------------------------------------------------

TFrmModelo::TFrmModelo(AmbienteTela& ambiente, QWidget* parent) : QWidget(parent), m_ambiente(ambiente)
{
    setWindowTitle(QStringLiteral("Modelo"));
    auto* raiz = new QVBoxLayout(this);
    auto* parametros = new QHBoxLayout;
    auto* colLojas = new QVBoxLayout;
    colLojas->addWidget(new QLabel(QStringLiteral(" Loja(s) "), this));
    ClbLojas = new QListWidget(this);
    ClbLojas->setObjectName(QStringLiteral("ClbLojas"));
    ClbLojas->setFlow(QListView::TopToBottom);
    ClbLojas->setWrapping(true);
    ClbLojas->setMaximumHeight(90);
    colLojas->addWidget(ClbLojas);
    parametros->addLayout(colLojas, 1);
    auto* colPeriodo = new QVBoxLayout;
    colPeriodo->addWidget(new QLabel(QStringLiteral(" Periodo "), this));
    CPInicio = seletorData(this);
    CPInicio->setObjectName(QStringLiteral("CPInicio"));
    CPInicio->setToolTip(QStringLiteral("Data inicial"));
    colPeriodo->addWidget(CPInicio);
    colPeriodo->addWidget(new QLabel(QStringLiteral(" Até "), this));
    CPFim = seletorData(this);
    CPFim->setObjectName(QStringLiteral("CPFim"));
    CPFim->setToolTip(QStringLiteral("Data final"));
    colPeriodo->addWidget(CPFim);
    parametros->addLayout(colPeriodo);
    const Rodape r = montarRodape(this, raiz, parametros);
    spbtnPesquisar = r.pesquisar;
    btnFechar = r.fechar;
    pnResultados = r.resultados;
    m_resultados = r.area;

    // CPInicioChange: the end follows the start.
    connect(CPInicio, &QDateEdit::dateChanged, this, [this](const QDate& d) { CPFim->setDate(d); });
    connect(spbtnPesquisar, &QPushButton::clicked, this, &TFrmModelo::spbtnPesquisarClick);
    // Closing hands the screen to the main window's PR_fecharTela instead of closing the widget
    // itself.
    connect(btnFechar, &QPushButton::clicked, this, [this] { m_ambiente.principal.PR_fecharTela(this); });

    // FormCreate
    vLojas.clear();
    // The store texts stay empty until a validation passes.
    vLojasFrente.clear();
    // Runs in the constructor, so creating the screen waits for the worker. On failure the list
    // stays empty and the message is queued.
    PR_CarregaLojas();
}

void TFrmModelo::mostrarErro(const QString& texto, const QString& titulo)
{
    // Queued on the main window's message queue with the error icon; it does not block here.
    m_ambiente.principal.mensagens().enfileirar(titulo, texto, MensagemSistema::Icone::Erro);
}

// An empty point-of-sale list gives an informational message and false, and leaves ClbLojas as it
// was. Otherwise the list is rebuilt with only the matched stores, all unticked.
bool TFrmModelo::PR_CarregaLojas()
{
    const Resposta r = lerLojasNoTrabalhador(m_ambiente);
    if (!r.ok()) {
        mostrarErro(kErroCarregarLojas + r.erro);
        return false;
    }
    m_lojas = r.valor.value<LojasCasadas>();
    if (m_lojas.frente.isEmpty()) {
        m_ambiente.principal.mensagens().enfileirar(QString(), kNenhumaLojaEncontrada);
        return false;
    }
    ClbLojas->clear();
    for (int codigo : m_lojas.lojasListadas()) {
        auto* item = new QListWidgetItem(QString::number(codigo), ClbLojas);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return true;
}

// Finds the entry by reading its text as a number and stops at the first match.
bool TFrmModelo::marcarLoja(int codigo, bool marcada)
{
    for (int i = 0; i < ClbLojas->count(); ++i)
        if (ClbLojas->item(i)->text().toInt() == codigo) {
            ClbLojas->item(i)->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

// Checks run in order and only the first failure is shown. vLojas and vLojasFrente change only
// when every check passes, so a failed search keeps the previous texts. The catch covers
// exceptions from building the texts.
bool TFrmModelo::validarPesquisa()
{
    try {
        if (!dataDe(CPInicio).isValid() || !dataDe(CPFim).isValid()) {
            mostrarErro(kDataNaoInformada);
            return false;
        }
        QList<int> marcadas;
        for (int i = 0; i < ClbLojas->count(); ++i)
            if (ClbLojas->item(i)->checkState() == Qt::Checked)
                marcadas << ClbLojas->item(i)->text().toInt();
        if (marcadas.isEmpty()) {
            mostrarErro(kNenhumaLojaSelecionada);
            return false;
        }
        const TextosLojas t = carregaVariaveisLoja(m_lojas, marcadas);
        vLojas = t.vLojas;
        vLojasFrente = t.vLojasFrente;
        return true;
    } catch (const std::exception& e) {
        mostrarErro(kErroMontarPesquisa + QString::fromUtf8(e.what()));
        return false;
    }
}

// pesquisar runs only after a successful validation.
void TFrmModelo::spbtnPesquisarClick()
{
    if (validarPesquisa())
        pesquisar();
}

// --- TfrmModeloPdv -----------------------------------------------------------------------

TfrmModeloPdv::TfrmModeloPdv(AmbienteTela& ambiente, QWidget* parent) : QWidget(parent), m_ambiente(ambiente)
{
    setWindowTitle(QStringLiteral("Modelo PDV"));
    auto* raiz = new QVBoxLayout(this);
    auto* parametros = new QHBoxLayout;
    parametros->addWidget(new QLabel(QStringLiteral(" Loja "), this));
    // The store and terminal fields start at "1".
    edtLoja = new QLineEdit(QStringLiteral("1"), this);
    edtLoja->setObjectName(QStringLiteral("edtLoja"));
    parametros->addWidget(edtLoja);
    parametros->addWidget(new QLabel(QStringLiteral(" PDV "), this));
    edtPDV = new QLineEdit(QStringLiteral("1"), this);
    edtPDV->setObjectName(QStringLiteral("edtPDV"));
    parametros->addWidget(edtPDV);
    parametros->addWidget(new QLabel(QStringLiteral("Data pesquisa"), this));
    CPInicio = seletorData(this);
    CPInicio->setObjectName(QStringLiteral("CPInicio"));
    parametros->addWidget(CPInicio);
    ckbDiferenca = new QCheckBox(kSomenteDiferenca, this);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    parametros->addWidget(ckbDiferenca);
    const Rodape r = montarRodape(this, raiz, parametros);
    spbtnPesquisar = r.pesquisar;
    btnFechar = r.fechar;
    pnResultados = r.resultados;
    m_resultados = r.area;

    connect(spbtnPesquisar, &QPushButton::clicked, this, &TfrmModeloPdv::spbtnPesquisarClick);
    // Goes through the virtual fechar, so a derived screen decides what closing means.
    connect(btnFechar, &QPushButton::clicked, this, [this] { fechar(); });

    // FormCreate
    abrirLojas();
}

void TfrmModeloPdv::fechar() { m_ambiente.principal.PR_fecharTela(this); }

void TfrmModeloPdv::mostrarErro(const QString& texto, const QString& titulo)
{
    m_ambiente.principal.mensagens().enfileirar(titulo, texto, MensagemSistema::Icone::Erro);
}

// Answers at once when both lists are already open and non-empty. Otherwise it reads again, so an
// empty list is retried on the next call. An empty list is not an error here, unlike
// PR_CarregaLojas.
bool TfrmModeloPdv::abrirLojas()
{
    if (m_lojasAbertas && !m_lojas.frente.isEmpty() && !m_lojas.praxal.isEmpty())
        return true;
    const Resposta r = lerLojasNoTrabalhador(m_ambiente);
    if (!r.ok()) {
        mostrarErro(kErroCarregarLojas + r.erro);
        return false;
    }
    m_lojas = r.valor.value<LojasCasadas>();
    m_lojasAbertas = true;
    return true;
}

// Only checks that the date is set and that the store and terminal fields are not blank. Whether
// they are numbers, or the store exists, is not checked here.
bool TfrmModeloPdv::validarPesquisa()
{
    if (!dataDe(CPInicio).isValid()) {
        mostrarErro(kDataNaoInformada);
        return false;
    }
    if (edtLoja->text().trimmed().isEmpty()) {
        mostrarErro(kLojaNaoInformada);
        return false;
    }
    if (edtPDV->text().trimmed().isEmpty()) {
        mostrarErro(kPdvNaoInformado);
        return false;
    }
    return true;
}

void TfrmModeloPdv::spbtnPesquisarClick()
{
    if (validarPesquisa())
        pesquisar();
}

}  // namespace dravo::quadrivo
