#include "visualizador_log.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"

#include <QSqlQuery>

namespace dravo {

const QList<CampoLog>& camposLog()
{
    static const QList<CampoLog> campos{
        {QStringLiteral("DES_TIPO_OCORRENCIA"), QStringLiteral("Tipo Log"), false},
        {QStringLiteral("COD_LOJA"), QStringLiteral("Loja"), false},
        {QStringLiteral("DTA_OCORRENCIA"), QStringLiteral("Data Log"), false},
        {kCampoDataCupom, QStringLiteral("Data Cupom"), true},
        {QStringLiteral("NUM_PDV"), QStringLiteral("PDV"), true},
        {kCampoFiltroPadrao, QStringLiteral("Cupom Fiscal"), true},
        {QStringLiteral("DES_TITULO"), QStringLiteral("Título"), true},
        {QStringLiteral("DES_EXCECAO"), QStringLiteral("Ocorrência"), true},
        {QStringLiteral("DES_TEXTO"), QStringLiteral("Observação"), true},
        {QStringLiteral("DES_SQL"), QStringLiteral("SQL"), true},
    };
    return campos;
}

int indiceCampoLog(const QString& campo)
{
    const QList<CampoLog>& campos = camposLog();
    for (int i = 0; i < campos.size(); ++i)
        if (campos.at(i).campo == campo)
            return i;
    return -1;
}

bool campoFiltravel(const QString& campo)
{
    const int i = indiceCampoLog(campo);
    return i >= 0 && camposLog().at(i).filtravel;
}

FiltroLog FiltroLog::doDia(const QDate& data)
{
    FiltroLog f;
    f.data = data;
    return f;
}

QStringList textosGrade(const LinhaLog& l)
{
    return {l.tipoOcorrencia,
            QString::number(l.codLoja),
            l.dataLog.isValid() ? l.dataLog.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString(),
            l.dataCupom.isValid() ? l.dataCupom.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            QString::number(l.pdv),
            QString::number(l.cupom),
            l.titulo,
            l.ocorrencia,
            l.observacao,
            l.sql};
}

namespace {

// A date as a literal of this database kind, written from the date itself (never from
// what the operator typed) in a form that does not depend on the session's settings.
QString literalData(const Dialeto& d, const QDate& data) { return d.literalData(data); }

// A text of the list cut to its width first, so that a longer one cannot fail the cast.
QString textoCortado(const Dialeto& d, const QString& campo)
{
    return QStringLiteral("CAST(%1 AS VARCHAR(%2)) AS %3")
        .arg(d.inicioTexto(campo, kLarguraTextoLog), QString::number(kLarguraTextoLog), campo);
}

QString concatenacao(const Dialeto& d, const QStringList& literais, const QStringList& campos)
{
    const QString operador = d.operadorConcatenacao();
    QStringList partes;
    for (int i = 0; i < literais.size(); ++i) {
        partes << literais.at(i);
        partes << QStringLiteral("COALESCE(%1, '')").arg(campos.at(i));
    }
    return partes.join(operador);
}

// The day as a half-open range of the timestamp: the same rows as comparing its date
// part, and an index on the column can serve it.
QString condicaoDia(const Dialeto& d, const QString& campo, const QDate& dia)
{
    return QStringLiteral("%1 >= %2 AND %1 < %3").arg(campo, literalData(d, dia), literalData(d, dia.addDays(1)));
}

// Room for the pattern of any text the filter edit holds, escapes included.
constexpr int kLarguraPadraoFirebird = 8000;

// The character that escapes the wildcards of the operator's text in LIKE.
constexpr QChar kEscape = QLatin1Char('!');

// The operator's text as a LIKE pattern that matches it literally anywhere in the value.
QString padraoContem(const Dialeto& d, const QString& texto)
{
    QString padrao;
    padrao.reserve(texto.size() + 8);
    for (const QChar c : texto.toUpper()) {
        // SQL Server also reads "[" as the start of a character class.
        if (c == kEscape || c == QLatin1Char('%') || c == QLatin1Char('_') || (d.likeComClasses() && c == QLatin1Char('[')))
            padrao += kEscape;
        padrao += c;
    }
    return QLatin1Char('%') + padrao + QLatin1Char('%');
}

}  // namespace

ConsultaLog montarConsultaLog(const Dialeto& d, int codLoja, const FiltroLog& filtro)
{
    if (!filtro.data.isValid())
        throw ErroDravo(QStringLiteral("Data inválida para a pesquisa do log."));

    ConsultaLog c;
    c.parametros.append({QStringLiteral(":COD_LOJA"), codLoja});

    QStringList externas{
        QStringLiteral("CAST(COD_LOJA AS INTEGER) AS COD_LOJA"),
        QStringLiteral("DTA_OCORRENCIA"),
        QStringLiteral("DTA_CUPOM"),
        QStringLiteral("CAST(NUM_PDV AS INTEGER) AS NUM_PDV"),
        QStringLiteral("CAST(NUM_CUPOM_FISCAL AS INTEGER) AS NUM_CUPOM_FISCAL"),
    };
    for (const char* campo : {"DES_TITULO", "DES_EXCECAO", "DES_TEXTO", "DES_SQL", "DES_TIPO_OCORRENCIA"})
        externas << textoCortado(d, QString::fromLatin1(campo));
    externas << QStringLiteral("NUM_TIPO");

    const QString ocorrencias =
        QStringLiteral("SELECT COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, "
                       "DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO, "
                       "CASE NUM_TIPO WHEN 0 THEN 'Sem classificação' WHEN 1 THEN 'Aviso - Dravo' "
                       "WHEN 2 THEN 'Erro - Dravo' WHEN 3 THEN 'Aviso - Frente de caixa' "
                       "WHEN 4 THEN 'Erro - Frente de caixa' END AS DES_TIPO_OCORRENCIA "
                       "FROM TAB_OCORRENCIA_ONLINE WHERE COD_LOJA = :COD_LOJA AND ")
        + condicaoDia(d, QStringLiteral("DTA_OCORRENCIA"), filtro.data);

    const QString textoEvento = concatenacao(
        d,
        {QStringLiteral("'Usuário: '"), QStringLiteral("' | Maquina: '"), QStringLiteral("' | Path Aplicação: '"),
         QStringLiteral("' | IP:'")},
        {QStringLiteral("DES_USUARIO"), QStringLiteral("DES_MAQUINA"), QStringLiteral("DES_PATH_APLICACAO"),
         QStringLiteral("NUM_IP")});
    // The constants of this half are typed as varying texts: Firebird would otherwise take
    // the union's column as fixed-width and pad every label with blanks.
    const QString eventos =
        QStringLiteral("SELECT COD_LOJA, DTA_LOG AS DTA_OCORRENCIA, DTA_MR AS DTA_CUPOM, NUM_PDV, "
                       "0 AS NUM_CUPOM_FISCAL, "
                       "CASE NUM_TIPO_LOG WHEN 4 THEN 'Reprocessamento' WHEN 5 THEN 'Manutenção' "
                       "ELSE 'Validações e Controle' END AS DES_TITULO, "
                       "DES_LOG AS DES_EXCECAO, %1 AS DES_TEXTO, CAST('' AS VARCHAR(1)) AS DES_SQL, 1 AS NUM_TIPO, "
                       "CAST('Aviso - Dravo' AS VARCHAR(30)) AS DES_TIPO_OCORRENCIA "
                       "FROM TAB_LOG_ONLINE WHERE COD_LOJA = :COD_LOJA AND ")
            .arg(textoEvento)
        + condicaoDia(d, QStringLiteral("DTA_LOG"), filtro.data);

    QStringList condicoes;
    if (filtro.tipo >= 0) {
        condicoes << QStringLiteral("NUM_TIPO = :NUM_TIPO");
        c.parametros.append({QStringLiteral(":NUM_TIPO"), filtro.tipo});
    }
    if (!filtro.texto.isEmpty()) {
        if (!campoFiltravel(filtro.coluna))
            throw ErroDravo(QStringLiteral("Coluna de filtro do log desconhecida: %1").arg(filtro.coluna));
        if (filtro.coluna == kCampoDataCupom) {
            // Only a whole, valid date filters; a date still being typed shows the day.
            const QDate dataCupom = QDate::fromString(filtro.texto, QStringLiteral("dd/MM/yyyy"));
            if (dataCupom.isValid())
                condicoes << QStringLiteral("DTA_CUPOM = ") + literalData(d, dataCupom);
        } else {
            // Firebird sizes the pattern after the column; a text longer than a short column
            // must find nothing, not fail.
            const QString padrao = d.parametroPadrao(QStringLiteral(":FILTRO"), kLarguraPadraoFirebird);
            condicoes << QStringLiteral("UPPER(%1) LIKE %2 ESCAPE '%3'").arg(filtro.coluna, padrao, kEscape);
            c.parametros.append({QStringLiteral(":FILTRO"), padraoContem(d, filtro.texto)});
        }
    }

    c.sql = QStringLiteral("SELECT ") + externas.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + ocorrencias
            + QStringLiteral(" UNION ALL ") + eventos + QStringLiteral(") X");
    if (!condicoes.isEmpty())
        c.sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    c.sql += QStringLiteral(" ORDER BY DTA_OCORRENCIA DESC");
    return c;
}

QList<LinhaLog> pesquisaLogOnline(Conexao& gst, const Dialeto& dialeto, int codLoja, const FiltroLog& filtro,
                                  const std::function<void(const QString&)>& rastro)
{
    auto rastrear = [&](const char* texto) {
        if (rastro)
            rastro(QString::fromUtf8(texto));
    };
    rastrear("pesquisaLogOnline - Fechamento do DataSet");
    const ConsultaLog consulta = montarConsultaLog(dialeto, codLoja, filtro);
    rastrear("pesquisaLogOnline - Alimentação da Query ao componente");
    QSqlQuery q = gst.executar(consulta.sql, consulta.parametros);
    rastrear("pesquisaLogOnline - Abertura do Dataset");

    QList<LinhaLog> linhas;
    while (q.next()) {
        LinhaLog l;
        l.codLoja = q.value(0).toInt();
        l.dataLog = q.value(1).toDateTime();
        l.dataCupom = q.value(2).toDate();
        l.pdv = q.value(3).toInt();
        l.cupom = q.value(4).toInt();
        l.titulo = q.value(5).toString();
        l.ocorrencia = q.value(6).toString();
        l.observacao = q.value(7).toString();
        l.sql = q.value(8).toString();
        l.tipoOcorrencia = q.value(9).toString();
        l.numTipo = q.value(10).toInt();
        linhas.append(l);
    }
    return linhas;
}

AtualizacaoLog::AtualizacaoLog(Acoes acoes) : m_acoes(std::move(acoes)) {}

void AtualizacaoLog::definirFiltro(const FiltroLog& filtro)
{
    m_filtro = filtro;
    atualizar();
}

void AtualizacaoLog::reiniciar(const QDate& data)
{
    m_filtro = FiltroLog::doDia(data);
    atualizar();
}

bool AtualizacaoLog::atualizar()
{
    // Reached again from the report of this refresh's own failure: that report must not
    // refresh (and fail, and report) once more.
    if (m_emAndamento)
        return false;
    m_emAndamento = true;
    struct Fim {
        bool& emAndamento;
        ~Fim() { emAndamento = false; }
    } fim{m_emAndamento};
    QList<LinhaLog> linhas;
    try {
        linhas = m_acoes.consultar(m_filtro);
    } catch (const std::exception& e) {
        if (m_acoes.falha)
            m_acoes.falha(e);
        return false;
    }
    if (m_acoes.entregar)
        m_acoes.entregar(linhas);
    return true;
}

void registrarTiposLog()
{
    qRegisterMetaType<dravo::FiltroLog>("dravo::FiltroLog");
    qRegisterMetaType<dravo::LinhaLog>("dravo::LinhaLog");
    qRegisterMetaType<QList<dravo::LinhaLog>>("QList<dravo::LinhaLog>");
}

}  // namespace dravo
