#include "vencimentos.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

namespace dravo {

namespace {

const QString kSqlFeriado = QStringLiteral(
    "SELECT NUM_DIA, NUM_MES, DES_FERIADO FROM TAB_FERIADO WHERE NUM_DIA = :NUM_DIA AND NUM_MES = :NUM_MES");
const QString kSqlCarencia =
    QStringLiteral("SELECT QTD_DIAS_CARENCIA FROM TAB_ENTIDADE WHERE COD_ENTIDADE = :COD_ENTIDADE");

// The holiday look-up, prepared once for a walk over many days.
class Feriados {
public:
    explicit Feriados(Conexao& bo) : m_bo(bo), m_qry(CriaSQLQry(bo))
    {
        if (!m_qry->prepare(kSqlFeriado))
            throw ErroBanco(m_qry->lastError(), kSqlFeriado);
    }
    ~Feriados() { LimpaSQLQry(m_qry); }

    bool feriado(const QDate& d)
    {
        m_qry->bindValue(QStringLiteral(":NUM_DIA"), d.day());
        m_qry->bindValue(QStringLiteral(":NUM_MES"), d.month());
        m_bo.executar(*m_qry);
        const bool achou = m_qry->next();
        m_qry->finish();
        return achou;
    }

    // Saturdays, Sundays and holidays do not count. A walk that meets more than a year
    // of days off in a row (a holiday table listing every day) stops with an error.
    bool util(const QDate& d)
    {
        const int semana = dateDayOfWeek(d);
        if (semana != 0 && semana != 6 && !feriado(d)) {
            m_folgasSeguidas = 0;
            return true;
        }
        if (++m_folgasSeguidas > 366)
            throw ErroDravo(QStringLiteral("Nenhum dia útil encontrado até %1.").arg(d.toString(QStringLiteral("dd/MM/yyyy"))));
        return false;
    }

private:
    Conexao& m_bo;
    std::unique_ptr<QSqlQuery> m_qry;
    int m_folgasSeguidas = 0;
};

// Weekday as the payment conditions number it: 1 Sunday ... 7 Saturday.
int diaSemanaCondicao(const QDate& d)
{
    return dateDayOfWeek(d) + 1;
}

[[noreturn]] void diaInexistente(int dia, int mes, int ano)
{
    throw ErroConversao(QStringLiteral("'%1/%2/%3' não é uma data válida")
                            .arg(dia, 2, 10, QLatin1Char('0'))
                            .arg(mes, 2, 10, QLatin1Char('0'))
                            .arg(ano, 4, 10, QLatin1Char('0')));
}

// Day `dia` of the month; past the month's last day it is the last day.
QDate diaDoMes(int ano, int mes, int dia)
{
    if (dia < 1 || mes < 1 || mes > 12 || ano < 1)
        diaInexistente(dia, mes, ano);
    const QDate primeiro(ano, mes, 1);
    return QDate(ano, mes, qMin(dia, dateDaysInMonth(primeiro)));
}

// Day `dia` of the month with RetornaDataValida's rule: February never past the 28th.
QDate diaDoMesValido(int ano, int mes, int dia)
{
    if (mes == 2 && dia > 28)
        dia = 28;
    return diaDoMes(ano, mes, dia);
}

QString textoData(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Day n of a month, without a base day.
QDate diaFixoSemBase(int n, const QDate& emissao)
{
    const int dia = emissao.day();
    const int mes = emissao.month();
    const int ano = emissao.year();
    if (n < dia && mes == 12)
        return n >= 1 ? QDate(ano + 1, 1, n) : emissao.addDays(n);
    if (n < 1 || n > dateDaysInMonth(emissao))
        return emissao.addDays(n);
    if (mes == 1 && dia >= 29 && n >= 29)
        return QDate(ano, 2, 28);
    const QDate doMes(ano, mes, n);
    if (n > dia)
        return doMes;
    // On or after the due day: the next month's (a sale on the due day pays next month).
    return doMes.addMonths(1);
}

// Day n of a month for a customer whose period closes on day b.
QDate diaFixoComBase(int n, int b, const QDate& emissao)
{
    const QDate base = diaDoMes(emissao.year(), emissao.month(), b);
    const QDate baseAnterior = base.addMonths(-1);
    const QDate vencimento = diaDoMesValido(base.year(), base.month(), n);
    const bool foraDoPeriodo = emissao <= baseAnterior || emissao >= base;
    int meses;
    if (n < b)
        meses = foraDoPeriodo ? 2 : 1;
    else
        meses = foraDoPeriodo ? 1 : 0;
    return vencimento.addMonths(meses);  // the day kept where the month has it, else its last day
}

}  // namespace

bool DiaFeriado(Conexao& bo, const QDate& Dta)
{
    return Feriados(bo).feriado(Dta);
}

QDate RetornaDataValida(const QString& pData)
{
    if (pData.size() != 10)
        return diaZero();
    bool okDia = false, okMes = false, okAno = false;
    const int dia = pData.mid(0, 2).toInt(&okDia);
    const int mes = pData.mid(3, 2).toInt(&okMes);
    const int ano = pData.mid(6, 4).toInt(&okAno);
    const bool digitos = SoNumero(pData).size() == 8;
    if (!okDia || !okMes || !okAno || !digitos || pData.at(2) != QLatin1Char('/') || pData.at(5) != QLatin1Char('/'))
        throw ErroConversao(QStringLiteral("'%1' não é uma data válida").arg(pData));
    return diaDoMesValido(ano, mes, dia);
}

int DiasUteis(Conexao& bo, int NumCond, int DiaBase, const QDate& DtaEmissao)
{
    if (DiaBase < 0)
        return 0;

    // End of the base period.
    QDate fim = DtaEmissao;
    if (DiaBase >= 1 && DiaBase <= 7) {
        const int semana = diaSemanaCondicao(DtaEmissao);
        if (semana < DiaBase)
            fim = DtaEmissao.addDays(DiaBase - semana);
        else if (semana > DiaBase)
            fim = DtaEmissao.addDays(7 - semana + DiaBase);  // that weekday of the next week
    } else if (DiaBase >= 8) {
        const int t = DiaBase - 7;
        const int dia = DtaEmissao.day();
        const QDate desteMes = diaDoMes(DtaEmissao.year(), DtaEmissao.month(), t);
        if (dia <= desteMes.day()) {
            fim = desteMes;
        } else {
            const QDate proximo = DtaEmissao.addMonths(1);
            fim = diaDoMes(proximo.year(), proximo.month(), t);
        }
    }
    if (DtaEmissao > fim)
        return 0;

    // Working days after the end of the period, and the days off met on the way.
    int folgas = 0;
    if (NumCond > 0) {
        Feriados feriados(bo);
        int uteis = 0;
        for (QDate d = fim.addDays(1); uteis < NumCond; d = d.addDays(1)) {
            if (feriados.util(d))
                ++uteis;
            else
                ++folgas;
        }
    }
    return static_cast<int>(DtaEmissao.daysTo(fim)) + NumCond + folgas;
}

QDate DiaUtilFixo(Conexao& bo, int NumCond, int DiaBase, const QDate& DtaEmissao)
{
    if (DiaBase <= 0)
        return DtaEmissao;
    if (DiaBase <= 7) {
        const QDate semana = DtaEmissao.addDays(7LL * NumCond);
        QDate r = semana.addDays(DiaBase - diaSemanaCondicao(semana));
        const int dia = dateDayOfWeek(r);
        if (dia == 0)
            r = r.addDays(1);
        else if (dia == 6)
            r = r.addDays(2);
        return r;
    }
    const int dia = DtaEmissao.day();
    QDate d(DtaEmissao.year(), DtaEmissao.month(), 1);
    if (!(dia < NumCond && dia < DiaBase - 7))
        d = d.addMonths(1);
    if (NumCond <= 0)
        return d;
    Feriados feriados(bo);
    for (int uteis = 0;; d = d.addDays(1)) {
        if (feriados.util(d) && ++uteis >= NumCond)
            return d;
    }
}

QDate CalcDataCondicao(Conexao& bo, int NumCond, int CodCond, int DiaBase, const QDate& DtaEmissao,
                       const QDate& DtaEntrada)
{
    const int n = NumCond;
    const int dia = DtaEmissao.day();
    const int diasMes = dateDaysInMonth(DtaEmissao);
    switch (CodCond) {
    case CondicaoAVista:
        return DtaEmissao;
    case CondicaoDiasEmissao:
        return DtaEmissao.addDays(n);
    case CondicaoDiasEntrada:
        return DtaEntrada.addDays(n);
    case CondicaoForaSemana:
        return DtaEmissao.addDays(n + (7 - dateDayOfWeek(DtaEmissao)) % 7);
    case CondicaoForaQuinzena:
        return DtaEmissao.addDays(n + (dia > 15 ? diasMes - dia : 15 - dia));
    case CondicaoForaMes:
        return DtaEmissao.addDays(n + diasMes - dia);
    case CondicaoForaDezena: {
        const int fimPeriodo = dia <= 10 ? 10 : dia <= 20 ? 20 : diasMes;
        return DtaEmissao.addDays(fimPeriodo - dia + n);
    }
    case CondicaoDiaFixo:
        return DiaBase == 0 ? diaFixoSemBase(n, DtaEmissao) : diaFixoComBase(n, DiaBase, DtaEmissao);
    case CondicaoDiasUteis:
        return DtaEmissao.addDays(DiasUteis(bo, NumCond, DiaBase, DtaEmissao));
    case CondicaoDiaUtilFixo:
        return DiaUtilFixo(bo, NumCond, 8, DtaEmissao);
    default:
        return DtaEmissao.addDays(n);
    }
}

QDate CalculaCarencia(Conexao& bo, RegistroOcorrencias& log, int NumCond, int CodEntidade, const QDate& DtaVenda,
                      const QDate& DtaVencCalculado)
{
    try {
        QSqlQuery q = bo.executar(kSqlCarencia, {{QStringLiteral(":COD_ENTIDADE"), CodEntidade}});
        const int carencia = q.next() ? q.value(0).toInt() : 0;  // null reads as 0
        q.finish();
        if (carencia == 0)
            return RetornaDataValida(textoData(DtaVencCalculado));
        const QDate fixo = diaDoMes(DtaVencCalculado.year(), DtaVencCalculado.month(), NumCond);
        const QDate inicio = fixo.addDays(-carencia);
        if (inicio <= DtaVenda && DtaVenda <= fixo)
            return RetornaDataValida(textoData(fixo.addMonths(1)));
        return RetornaDataValida(textoData(DtaVencCalculado));
    } catch (const std::exception& e) {
        log.registrarErroRotina(QStringLiteral("CalculaCarencia"), true, e);
        // The due date without the grace period, rather than a title due on day zero.
        return DtaVencCalculado;
    }
}

}  // namespace dravo
